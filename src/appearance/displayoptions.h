#pragma once
// The stored display options, read in one go so that an error in the store
// leaves the Editor untouched instead of half-changed.

#include <QString>

class TRegIniFile;

struct DisplayOptions {
    QString fontName = QStringLiteral("Fixedsys");
    int fontSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    // Without a stored colour the text takes the desktop's colour for text,
    // as the paper takes its window colour: dark themes stay readable.
    qint32 fontColor = qint32(0x80000008u);
    qint32 backgroundColor = qint32(0x80000005u);
    int tabWidth = 2;
    bool backup = false;
    bool wordWrap = false;
    QString extensions;
    bool toolBar = false;
};

// Reads every option; a missing or unconvertible value gives its default, the
// extensions list defaulting to the current one.
DisplayOptions readDisplayOptions(const TRegIniFile &store, const QString &currentExtensions);

// One place of the tab width in points: the width in pixels of 20 blanks in
// the window's own font, divided by 10 (integer division).
int tabPlaceUnit(int widthOf20Blanks);
// The distance between tab stops in points for a stored tab width. 64 bits:
// any stored width multiplies without overflow.
qint64 tabStepPoints(int widthOf20Blanks, int tabWidth);
// The tab distance in pixels at the given resolution, kept between 0 and
// maxPixels (a tab stop beyond the screen's width shows nothing more).
int tabStepPixels(qint64 stepPoints, int dpi, int maxPixels);
