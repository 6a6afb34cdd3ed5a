#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// State of the status bar (placeholder).
class StatusBarWidgetState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
public:
    explicit StatusBarWidgetState(QObject *parent = nullptr);
};
