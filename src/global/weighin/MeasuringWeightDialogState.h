#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// State of one measuring dialog (placeholder).
class MeasuringWeightDialogState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
public:
    explicit MeasuringWeightDialogState(QObject *parent = nullptr);
};
