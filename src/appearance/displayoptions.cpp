/*
 * Reads the stored display options into one struct, builds the font from them and works out the
 * tab distance. That distance passes from the width of 20 blanks through tabPlaceUnit() and
 * tabStepPoints() to tabStepPixels().
 */
#include "appearance/displayoptions.h"

#include "settings/settings.h"

#include <algorithm>
#include <cmath>

DisplayOptions readDisplayOptions(const Settings &settings, const QString &currentExtensions) {
    DisplayOptions o;
    o.fontName = settings.value(Setting::FontName);
    o.fontSize = settings.value(Setting::FontSize);
    o.bold = settings.value(Setting::FontBold);
    o.italic = settings.value(Setting::FontItalic);
    o.underline = settings.value(Setting::FontUnderline);
    o.strikeOut = settings.value(Setting::FontStrikeOut);
    o.fontColor = settings.value(Setting::FontColor);
    o.backgroundColor = settings.value(Setting::BackgroundColor);
    o.tabWidth = settings.value(Setting::TabWidth);
    o.backup = settings.value(Setting::Backup);
    o.wordWrap = settings.value(Setting::WordWrap);
    o.extensions = settings.value(Setting::Extensions, currentExtensions);
    o.toolBar = settings.value(Setting::ToolBar);
    return o;
}

int tabPlaceUnit(int widthOf20Blanks) { return widthOf20Blanks / 10; }

qint64 tabStepPoints(int widthOf20Blanks, int tabWidth) {
    // Widened before multiplying. A width of 87 gives unit 8, and with tab width 8 a step of 64
    // points.
    return qint64(tabPlaceUnit(widthOf20Blanks)) * tabWidth;
}

int tabStepPixels(qint64 stepPoints, int dpi, int maxPixels) {
    // 64 points at 96 dpi are 85.33, so 85 pixels. Clamping comes before the cast, as an int could
    // not hold every double, and a negative maxPixels counts as 0.
    const double pixels = std::round(double(stepPoints) * dpi / 72.0);
    return int(std::clamp(pixels, 0.0, double(qMax(0, maxPixels))));
}

QFont storedFont(const DisplayOptions &o) {
    QFont font(o.fontName);
    // Qt needs a point size above 0.
    font.setPointSize(o.fontSize > 0 ? o.fontSize : 10);
    font.setBold(o.bold);
    font.setItalic(o.italic);
    font.setUnderline(o.underline);
    font.setStrikeOut(o.strikeOut);
    // The hint steers matching to a fixed-pitch font when the named one is missing.
    if (o.fontName.compare(QLatin1String("Fixedsys"), Qt::CaseInsensitive) == 0 ||
        o.fontName.compare(QLatin1String("Terminal"), Qt::CaseInsensitive) == 0 ||
        o.fontName.compare(QLatin1String("Courier"), Qt::CaseInsensitive) == 0)
        font.setStyleHint(QFont::TypeWriter);
    return font;
}
