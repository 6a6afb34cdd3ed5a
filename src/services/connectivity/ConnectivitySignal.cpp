/*
 * Copies a received message's fields; service() is then the sender's unique bus name.
 */
#include "ConnectivitySignal.h"

ConnectivitySignal::ConnectivitySignal(const QDBusMessage &message)
    : m_sender(message.service())
    , m_path(message.path())
    , m_interface(message.interface())
    , m_member(message.member())
    , m_signature(message.signature())
    , m_arguments(message.arguments())
{
}
