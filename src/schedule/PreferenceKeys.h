#pragma once

#include <QString>

// Keys of the schedule store.
namespace PreferenceKeys {
inline const QString surveyAt = QStringLiteral("survey_at");
inline const QString crucialSymptomsAt = QStringLiteral("crucial_symptoms_at");
inline const QString crucialSymptoms = QStringLiteral("crucial_symptoms");
inline const QString measureWeightAt = QStringLiteral("measure_weight_at");
inline const QString protocolTill = QStringLiteral("protocol_till");
} // namespace PreferenceKeys
