#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>

// A framed settings page: the page's view, the properties it is created with,
// and the heading the frame shows above it.
struct SettingsPageRef
{
    QString heading;
    QUrl source;
    QVariantMap properties;

    friend bool operator==(const SettingsPageRef &, const SettingsPageRef &) = default;

    // The form the QML frame takes: {heading, page: {source, properties}}.
    QVariantMap toVariant() const;
};

size_t qHash(const SettingsPageRef &page, size_t seed = 0);
