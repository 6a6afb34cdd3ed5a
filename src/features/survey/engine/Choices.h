#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <optional>

// One answer option of a question, as written in the question catalogue.
// `selected` is the answer screen's mark and is shared with it.
class Choices
{
public:
    std::optional<QString> icon;
    // Raw colour literal; parsed only when drawn (see colorArgb()).
    std::optional<QString> color;
    bool selected = false;
    QString label;
    std::optional<QString> next;
    // Only presence matters: the option is exclusive ("none of the above").
    std::optional<QJsonArray> reset;

    // nullopt (and *error set) when "label" is missing or a member has the
    // wrong JSON type.
    static std::optional<Choices> fromJson(const QJsonValue &json, QString *error = nullptr);

    bool isExclusive() const { return reset.has_value(); }
    // An empty "icon" draws nothing, so the option is a text button and the
    // grid lays it out as one.
    bool hasIcon() const { return icon.has_value() && !icon->isEmpty(); }

    // The colour mark as 0xAARRGGBB, or nullopt when there is none or the
    // literal is not an integer (the option is then drawn without colour).
    std::optional<quint32> colorArgb() const;
    // Decimal or "0x" hexadecimal integer literal, optional sign; the low
    // 32 bits of the value.
    static std::optional<quint32> parseColor(const QString &literal);

    // Diagnostic text form.
    QString toString() const;
};
