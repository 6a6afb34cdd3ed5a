/*
 * Builds a reader that holds its own copy of the root folder, so it stays usable after the call.
 */
#include "SurveyAssets.h"

#include <QFile>

namespace SurveyAssets {

Reader fromDirectory(const QString &root)
{
    return [root](const QString &name) -> std::optional<QByteArray> {
        QFile file(root + QLatin1Char('/') + name);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    };
}

} // namespace SurveyAssets
