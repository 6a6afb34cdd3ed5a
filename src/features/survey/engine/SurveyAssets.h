#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// Where the survey reads its two JSON documents from. The application ships
// them as Qt resources; tests point the reader at the source tree.
namespace SurveyAssets {

inline const QString questionsName = QStringLiteral("questions.json");
inline const QString gradingName = QStringLiteral("survey_grading.json");

// Returns the bytes of the named asset, or nullopt when it cannot be read.
using Reader = std::function<std::optional<QByteArray>(const QString &name)>;

// Reads <root>/<name>; the default root is the resource folder ":/assets".
Reader fromDirectory(const QString &root = QStringLiteral(":/assets"));

} // namespace SurveyAssets
