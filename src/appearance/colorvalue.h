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
