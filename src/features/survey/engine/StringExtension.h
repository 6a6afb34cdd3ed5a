#pragma once

#include <QString>

namespace StringExtension {
// First character upper case, every other character lower case.
// An empty text stays empty.
QString capitalize(const QString &text);
} // namespace StringExtension
