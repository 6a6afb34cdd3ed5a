#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

// NetworkManager's settings dictionary of one profile ("a{sa{sv}}"), kept in
// insertion order: NetworkManager's own tools write the keys in a fixed order
// and a sorted map would lose it.
//
// Values written: QString for "s", QByteArray for "ay", bool for "b". Values
// read back keep their D-Bus type (uint for "u", qint64 for "x", QStringList
// for "as", QVariantMap for "a{sv}", QVariantList for other arrays and tuples).
struct NmSettingsEntry
{
    QString key;
    QVariant value;
};

struct NmSettingsSection
{
    QString name;
    QList<NmSettingsEntry> entries;

    // The first value under `key`, or nullptr when there is none.
    const QVariant *value(const QString &key) const;
};

using NmSettingsDict = QList<NmSettingsSection>;

// The first section called `name`, or nullptr when there is none.
const NmSettingsSection *section(const NmSettingsDict &settings, const QString &name);

// A value's text form: strings as they are, booleans "true"/"false", numbers
// in decimal, lists as "[a, b]" and dictionaries as "{k: v}".
QString nmValueText(const QVariant &value);

// For the section readers. Each sets *error (when given) on failure; the
// text names the section and key, never a value.
void setNmSettingsError(QString *error, const QString &text);
std::optional<QString> nmRequiredText(const NmSettingsSection &section, const QString &key, QString *error);
std::optional<QString> nmOptionalText(const NmSettingsSection &section, const QString &key);
// True when `key` is absent or holds a boolean.
bool nmOptionalBoolIsValid(const NmSettingsSection &section, const QString &key, QString *error);
