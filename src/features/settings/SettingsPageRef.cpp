/*
 * Gives a page reference the nested map the QML frame reads, and a hash for use as a key.
 */
#include "SettingsPageRef.h"

#include <QHashFunctions>

QVariantMap SettingsPageRef::toVariant() const
{
    return {
        { QStringLiteral("heading"), heading },
        { QStringLiteral("page"),
          QVariantMap { { QStringLiteral("source"), source }, { QStringLiteral("properties"), properties } } },
    };
}

size_t qHash(const SettingsPageRef &page, size_t seed)
{
    // The properties stay out of the hash, so pages differing only there collide and operator==
    // tells them apart.
    return qHashMulti(seed, page.heading, page.source);
}
