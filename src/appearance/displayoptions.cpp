#include "appearance/displayoptions.h"

#include "settings/reginifile.h"

#include <algorithm>
#include <cmath>

DisplayOptions readDisplayOptions(const TRegIniFile &store, const QString &currentExtensions) {
    const QString font = QStringLiteral("Font");
    DisplayOptions o;
    o.fontName = store.ReadString(font, QStringLiteral("Name"), o.fontName);
    o.fontSize = store.ReadInteger(font, QStringLiteral("Size"), o.fontSize);
    o.bold = store.ReadBool(font, QStringLiteral("Bold"), false);
    o.italic = store.ReadBool(font, QStringLiteral("Italic"), false);
    o.underline = store.ReadBool(font, QStringLiteral("Underline"), false);
    o.strikeOut = store.ReadBool(font, QStringLiteral("StrikeOut"), false);
    o.fontColor = store.ReadInteger(font, QStringLiteral("Color"), o.fontColor);
    o.backgroundColor = store.ReadInteger(QStringLiteral("Background Color"), QString(), o.backgroundColor);
    o.tabWidth = store.ReadInteger(QStringLiteral("TabWidth"), QString(), o.tabWidth);
    o.backup = store.ReadBool(QStringLiteral("Backup"), QString(), false);
    o.wordWrap = store.ReadBool(QStringLiteral("WordWrap"), QString(), false);
    o.extensions = store.ReadString(QStringLiteral("Extensions"), QString(), currentExtensions);
    o.toolBar = store.ReadBool(QStringLiteral("ToolBar"), QString(), false);
    return o;
}

int tabPlaceUnit(int widthOf20Blanks) { return widthOf20Blanks / 10; }

qint64 tabStepPoints(int widthOf20Blanks, int tabWidth) {
    return qint64(tabPlaceUnit(widthOf20Blanks)) * tabWidth;
}

int tabStepPixels(qint64 stepPoints, int dpi, int maxPixels) {
    const double pixels = std::round(double(stepPoints) * dpi / 72.0);
    return int(std::clamp(pixels, 0.0, double(qMax(0, maxPixels))));
}
