#pragma once

#include <QColor>

// Contrast of two colours as WCAG 2.1 measures it, for text that must stay
// readable on a coloured ground.
namespace Contrast {
// Relative luminance, 0 (black) to 1 (white).
double luminance(const QColor &color);
// The contrast ratio, 1 (none) to 21 (black on white).
double ratio(const QColor &a, const QColor &b);
// Enough for text: 4.5:1, or 3:1 for large text (24 px, or 19 px bold).
double required(double pixelSize, bool bold);
} // namespace Contrast
