#pragma once
// The stored display options, read in one go so that an error in the store
// leaves the Editor untouched instead of half-changed.

#include <QFont>
#include <QString>

class Settings;

// Without a stored colour the text takes the desktop's colour for text, as
// the paper takes its window colour: dark themes stay readable.
struct DisplayOptions {
    QString fontName;
    int fontSize = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    qint32 fontColor = 0;
    qint32 backgroundColor = 0;
    int tabWidth = 0;
    bool backup = false;
    bool wordWrap = false;
    QString extensions;
    bool toolBar = false;
};

// Reads every option; a missing or unconvertible value gives its default, the
// extensions list defaulting to the current one.
DisplayOptions readDisplayOptions(const Settings &settings, const QString &currentExtensions);

// The font the options name. Fonts of the old system that Linux lacks keep
// their names; matching picks a stand-in of the same kind.
QFont storedFont(const DisplayOptions &options);

// One place of the tab width in points: the width in pixels of 20 blanks in
// the window's own font, divided by 10 (integer division).
int tabPlaceUnit(int widthOf20Blanks);
// The distance between tab stops in points for a stored tab width. 64 bits:
// any stored width multiplies without overflow.
qint64 tabStepPoints(int widthOf20Blanks, int tabWidth);
// The tab distance in pixels at the given resolution, kept between 0 and
// maxPixels (a tab stop beyond the screen's width shows nothing more).
int tabStepPixels(qint64 stepPoints, int dpi, int maxPixels);
