/*
 * Hands a button to the view as a map; callBack stays out, since taps return by index.
 */
#include "MainButtonModel.h"

#include "ui/theme/Icons.h"

QVariantMap MainButtonModel::toVariant() const
{
    return {
        { QStringLiteral("title"), title },
        { QStringLiteral("icon"), icon.isEmpty() ? Glyph::circleOutline : icon },
        { QStringLiteral("isActive"), isActive },
        { QStringLiteral("color"), color },
    };
}
