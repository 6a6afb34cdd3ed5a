#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// State of the device pairing page (placeholder).
class DevicesWidgetState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
public:
    explicit DevicesWidgetState(QObject *parent = nullptr);
};
