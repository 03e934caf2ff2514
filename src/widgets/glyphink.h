#pragma once
// Tool-bar pictures are drawn for a light bar. On a dark one a picture of black strokes only
// (the letters "ABC" of the spell checker) would vanish: such a picture gets its black
// strokes in the bar's text colour instead.

#include <QColor>
#include <QIcon>
#include <QImage>

// Whether a colour of at least a few opaque pixels of the picture stands out from ground
// as a picture must (3:1).
bool standsOut(const QImage &picture, const QColor &ground);
// The picture with its opaque black pixels in ink.
QImage inkedBlack(const QImage &picture, const QColor &ink);
// The icon as it is where each of its pictures stands out from ground; otherwise each
// picture with its black strokes in ink.
QIcon readableIcon(const QIcon &icon, const QColor &ground, const QColor &ink);
