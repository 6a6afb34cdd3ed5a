/*
 * Supplies the colour, heading and text of the measuring dialog as one property map per mode,
 * looked up by the enum value.
 */
#include "WeightDialogMode.h"

#include <QColor>

const QMap<weightDialogMode, QVariantMap> &weightDialogueProperties()
{
    // A function-local static is initialised once, even with concurrent first calls, so the
    // returned reference stays good. QColor's QRgb constructor ignores alpha: 0xFF8A00 is opaque.
    static const QMap<weightDialogMode, QVariantMap> table {
        { weightDialogMode::Measuring,
          { { QStringLiteral("color"), QColor(0xFF8A00) },
            { QStringLiteral("heading"), QStringLiteral("Measuring") },
            { QStringLiteral("text"), QStringLiteral("Continue standing on the scale") } } },
        { weightDialogMode::InvalidContact,
          { { QStringLiteral("color"), QColor(0xFF0000) },
            { QStringLiteral("heading"), QStringLiteral("Invalid Contact") },
            { QStringLiteral("text"), QStringLiteral("Place both feet directly on the electrodes") } } },
        { weightDialogMode::Complete,
          { { QStringLiteral("color"), QColor(0x6BD301) },
            { QStringLiteral("heading"), QStringLiteral("Reading Complete") },
            { QStringLiteral("text"), QString() } } },
    };
    return table;
}
