#pragma once

#include <QString>
#include <QStringView>

#include <array>

// The six-digit code that guards the cloud QR code. Kept as text, since
// leading zeros count. Neither the stored code nor an entered one is ever
// put into a log line or a message.
class AccessCode
{
public:
    static constexpr int kLength = 6;

    // An unset code, which refuses every entry.
    AccessCode() = default;
    // The code in `text`, or an unset code with problem() saying why.
    static AccessCode parse(QStringView text);

    bool isSet() const { return m_set; }
    // Why the text was not taken, without quoting it; empty when set.
    const QString &problem() const { return m_problem; }

    bool matches(QStringView entered) const
    {
        return matchesReading(entered, [](qsizetype) {});
    }

    // matches(), telling `onRead` each position of `entered` it looks at.
    template<typename OnRead>
    bool matchesReading(QStringView entered, OnRead onRead) const
    {
        // No early exit: the time taken must not tell how many leading digits were right.
        unsigned difference = m_set ? 0u : 1u;
        difference |= entered.size() == kLength ? 0u : 1u;
        for (qsizetype i = 0; i < kLength; ++i) {
            onRead(i);
            const char16_t digit = i < entered.size() ? entered[i].unicode() : u'\0';
            difference |= unsigned(digit ^ m_digits[size_t(i)]);
        }
        return difference == 0;
    }

private:
    std::array<char16_t, kLength> m_digits{};
    bool m_set = false;
    QString m_problem;
};
