/*
 * Counts up before emitting, so listeners already read the new value.
 */
#include "AppSignal.h"

void AppSignal::raise()
{
    ++m_value;
    Q_EMIT valueChanged(m_value);
}
