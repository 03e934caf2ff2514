#pragma once
// How well two colours tell apart, as the Web Content Accessibility Guidelines measure it.

#include <QColor>

// From 1 (the same brightness) to 21 (black on white). Text wants 4.5, a picture or a mark 3.
double contrastRatio(const QColor &a, const QColor &b);
