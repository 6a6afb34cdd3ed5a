/*
 * Converts the "802-11-wireless" section between D-Bus entries and a record. The name travels as
 * bytes, so reading goes through decodeSsid() and writing through toUtf8(); because decoding is
 * strict and keeps a byte order mark, the same bytes come out again. Reading checks the name
 * first, then "mode", then "hidden", and reports the first failure.
 */
#include "NetworkManagerSettingWireless.h"

#include <QStringDecoder>

std::optional<QString> NetworkManagerSettingWireless::decodeSsid(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end an error: the lone byte C3 fails, while C3 A9
    // gives "é". Without ConvertInitialBom a leading mark would be dropped.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // decode() is lazy: the conversion to QString runs it, so hasError() has a meaning only
    // afterwards.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<NetworkManagerSettingWireless> NetworkManagerSettingWireless::de(const NmSettingsSection &section,
                                                                               QString *error)
{
    const QString ssidKey = QStringLiteral("ssid");
    const QVariant *ssidValue = section.value(ssidKey);
    if (!ssidValue) {
        setNmSettingsError(error, QStringLiteral("key \"%1\" is missing in section \"%2\"").arg(ssidKey, section.name));
        return std::nullopt;
    }
    if (ssidValue->typeId() != QMetaType::QByteArray) {
        setNmSettingsError(error,
                           QStringLiteral("key \"%1\" in section \"%2\" is not a byte array").arg(ssidKey, section.name));
        return std::nullopt;
    }
    const auto ssid = decodeSsid(ssidValue->toByteArray());
    if (!ssid) {
        setNmSettingsError(error,
                           QStringLiteral("key \"%1\" in section \"%2\" is not valid UTF-8").arg(ssidKey, section.name));
        return std::nullopt;
    }
    const auto mode = nmRequiredText(section, QStringLiteral("mode"), error);
    if (!mode)
        return std::nullopt;
    const QString hiddenKey = QStringLiteral("hidden");
    if (!nmOptionalBoolIsValid(section, hiddenKey, error))
        return std::nullopt;
    const QVariant *hidden = section.value(hiddenKey);
    // An absent "hidden" reads as false.
    return NetworkManagerSettingWireless{*ssid, *mode, hidden && hidden->toBool()};
}

QList<NmSettingsEntry> NetworkManagerSettingWireless::ser() const
{
    // "hidden" only for a hidden network; otherwise NetworkManager's default.
    QList<NmSettingsEntry> entries{
        {QStringLiteral("ssid"), ssid.toUtf8()},
        {QStringLiteral("mode"), mode},
    };
    if (hidden)
        entries.append({QStringLiteral("hidden"), true});
    return entries;
}
