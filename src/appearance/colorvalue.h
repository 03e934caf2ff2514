#pragma once
// Stored colour numbers: below 0x80000000 an RGB colour as 00BBGGRR; with the
// top byte 0x80 a system colour by index (5 the window background, 8 the
// window text).

#include "settings/settings.h"

#include <QColor>
#include <QPalette>

bool isSystemColor(qint32 value);
// The colour a value stands for, system colours taken from the palette.
QColor colorFromValue(qint32 value, const QPalette &palette);
// The RGB number stored for a chosen colour: pure red is 255, white 16777215.
qint32 valueFromColor(const QColor &color);
// The number stored for the text colour the font dialog gave back. A colour left as the
// palette's text colour the dialog opened with stays the system window-text colour, so the
// text follows the next theme; only a colour the user picked is stored as RGB.
qint32 textColorValue(const QColor &chosen, const QColor &offered, const QPalette &palette);
