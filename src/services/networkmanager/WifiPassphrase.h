#pragma once

#include <QString>

// What a WPA passphrase may be (IEEE 802.11i, as NetworkManager checks it):
// 8 to 63 printable ASCII characters, or the 256-bit key itself as exactly 64
// hexadecimal digits. Plain C++, no bus: the password sheet checks a
// passphrase before anything is sent.
namespace WifiPassphrase {

inline constexpr int minLength = 8;
inline constexpr int maxLength = 63;
inline constexpr int hexKeyLength = 64;

bool isValid(const QString &passphrase);
// What is expected, for a hint under the field.
QString requirement();

} // namespace WifiPassphrase
