#pragma once

#include <QString>

// What a Wi-Fi passphrase may be, as NetworkManager checks it before it
// stores a profile. Plain C++, no bus: the password sheet checks a passphrase
// before anything is sent.
//
// WPA/WPA2 personal ("wpa-psk", IEEE 802.11i): 8 to 63 printable ASCII
// characters, or the 256-bit key itself as exactly 64 hexadecimal digits.
// WPA3 personal ("sae") has no such rule: NetworkManager 1.42 stores an SAE
// password of any length and any characters (it hands one that is not a WPA
// passphrase to the supplicant as "sae_password"), so only an empty one,
// which NetworkManager takes for a missing secret, is refused here.
namespace WifiPassphrase {

inline constexpr int minLength = 8;
inline constexpr int maxLength = 63;
inline constexpr int hexKeyLength = 64;

// Key management of a WPA3-personal profile; anything else gets the WPA rule.
inline const QString saeKeyManagement = QStringLiteral("sae");

// The WPA/WPA2 rule.
bool isValid(const QString &passphrase);
// The rule of the profile's key management ("wpa-psk", "sae").
bool isValidFor(const QString &passphrase, const QString &keyManagement);
// What is expected, for a hint under the field.
QString requirement();
QString requirementFor(const QString &keyManagement);

} // namespace WifiPassphrase
