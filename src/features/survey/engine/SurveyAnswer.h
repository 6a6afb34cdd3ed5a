#pragma once

#include <QList>
#include <optional>
#include <variant>

// One entry of the controller's answer list: the option position of a
// single-choice question, the selected positions of a multi-choice question,
// or nothing yet (a follow-up question slotted in before answers that were
// already given to later questions).
using SurveyAnswer = std::variant<std::monostate, int, QList<int>>;

inline bool isAnswered(const SurveyAnswer &answer)
{
    return !std::holds_alternative<std::monostate>(answer);
}

// The answer read as one option position; nullopt for a list or no answer.
inline std::optional<int> singleOption(const SurveyAnswer &answer)
{
    if (const int *option = std::get_if<int>(&answer))
        return *option;
    return std::nullopt;
}
