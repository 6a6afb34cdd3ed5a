#pragma once

#include <QMap>
#include <QString>
#include <QVariantMap>

// What the measuring dialog shows for a reading.
enum class weightDialogMode { Measuring, InvalidContact, Complete };

// Each mode's "color" (QColor), "heading" and "text" (QString). Built on
// first use, never changed.
const QMap<weightDialogMode, QVariantMap> &weightDialogueProperties();
