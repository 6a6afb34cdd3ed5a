#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// An application signal: an integer counter raised by one at a time. Every
// listener runs synchronously, once per increment, before raise() returns.
// Listeners connect to valueChanged (direct connections only).
class AppSignal : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int value READ value NOTIFY valueChanged)
public:
    using QObject::QObject;

    int value() const { return m_value; }
    Q_INVOKABLE void raise();

Q_SIGNALS:
    void valueChanged(int value);

private:
    int m_value = 0;
};
