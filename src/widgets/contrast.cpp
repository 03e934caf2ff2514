/*
 * Computes the contrast of two colours from their luminance, a weighted sum of the linearised red,
 * green and blue.
 */
#include "widgets/contrast.h"

#include <QtGlobal>

#include <cmath>

namespace {
// Relative luminance of a colour on an sRGB screen.
double luminance(const QColor &color) {
    const auto linear = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}
} // namespace

double contrastRatio(const QColor &a, const QColor &b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // Black and white give 1.05 / 0.05 = 21, in either argument order.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}
