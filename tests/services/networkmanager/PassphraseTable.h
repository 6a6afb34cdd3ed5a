#pragma once

#include <QList>
#include <QString>

// Passphrases at the edges of the WPA rule, with whether NetworkManager takes
// them for a WPA-PSK profile. The rule's unit test and the round trip through
// the real daemon share this table, so our rule refuses exactly what the
// daemon refuses here.
struct PassphraseCase
{
    const char *name;
    QString passphrase;
    bool accepted;
};

inline QList<PassphraseCase> passphraseEdgeCases()
{
    // Every printable ASCII character from the space on: 0x20..0x5e is 63 of them.
    QString printable63;
    for (char16_t c = 0x20; c < 0x20 + 63; ++c)
        printable63 += QChar(c);
    const QString hex64 = QStringLiteral("0123456789abcdefABCDEF0123456789abcdefABCDEF0123456789abcdefABCD");
    return {
        {"empty", QString(), false},
        {"7 characters", QStringLiteral("seven!7"), false},
        {"8 printable ASCII", QStringLiteral("a b~c!d#"), true},
        {"63 printable ASCII", printable63, true},
        {"64 hex digits", hex64, true},
        {"64 characters not hex", hex64.left(63) + u'g', false},
        {"65 characters", printable63 + QStringLiteral("xy"), false},
    };
}

// WPA3 (SAE) passphrases, with whether the shell's rule takes them.
// NetworkManager 1.42 stores every one of them, the empty one too, which it
// then takes for a missing secret: the shell asks for at least a character.
inline QList<PassphraseCase> saePassphraseCases()
{
    return {
        {"empty", QString(), false},
        {"1 character", QStringLiteral("x"), true},
        {"7 characters", QStringLiteral("seven!7"), true},
        {"64 characters not hex", QString(64, u'g'), true},
        {"200 characters", QString(200, u'p'), true},
        {"non-ASCII letters", QStringLiteral("Käse-Brötchen"), true},
    };
}
