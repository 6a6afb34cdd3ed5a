#pragma once

#include <QString>

// Keys of the schedule store.
namespace PreferenceKeys {
inline const QString surveyAt = QStringLiteral("survey_at");
inline const QString crucialSymptomsAt = QStringLiteral("crucial_symptoms_at");
inline const QString crucialSymptoms = QStringLiteral("crucial_symptoms");
inline const QString measureWeightAt = QStringLiteral("measure_weight_at");
inline const QString protocolTill = QStringLiteral("protocol_till");
// The passcode lock-out: wrong access codes in a row, and the instant (ms)
// until which the keypad is locked. Kept here rather than with the device
// settings, which the shell cannot write.
inline const QString passcodeFailures = QStringLiteral("passcode_failures");
inline const QString passcodeLockedUntil = QStringLiteral("passcode_locked_until");
} // namespace PreferenceKeys
