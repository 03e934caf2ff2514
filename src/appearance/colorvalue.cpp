/*
 * Converts between stored colour numbers and QColor. A top byte of 0x80 makes the low byte an
 * index into the palette, with unlisted indexes giving the window colour; otherwise the low three
 * bytes are red, green and blue.
 */
#include "appearance/colorvalue.h"

bool isSystemColor(qint32 value) { return (quint32(value) & 0xFF000000u) == 0x80000000u; }

QColor colorFromValue(qint32 value, const QPalette &palette) {
    const quint32 v = quint32(value);
    if (isSystemColor(value)) {
        switch (v & 0xFFu) {
        case 5:
            return palette.color(QPalette::Base);
        case 8:
            return palette.color(QPalette::Text);
        case 13:
            return palette.color(QPalette::Highlight);
        case 14:
            return palette.color(QPalette::HighlightedText);
        case 15:
            return palette.color(QPalette::Button);
        case 18:
            return palette.color(QPalette::ButtonText);
        default:
            return palette.color(QPalette::Window);
        }
    }
    return QColor(int(v & 0xFFu), int((v >> 8) & 0xFFu), int((v >> 16) & 0xFFu));
}

qint32 valueFromColor(const QColor &color) {
    const QColor rgb = color.toRgb();
    // Red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023; alpha is dropped.
    return qint32(quint32(rgb.red()) | (quint32(rgb.green()) << 8) | (quint32(rgb.blue()) << 16));
}

qint32 textColorValue(const QColor &chosen, const QColor &offered, const QPalette &palette) {
    const QRgb text = palette.color(QPalette::Text).rgb();
    // An unchanged colour alone is not enough: one stored as RGB must stay RGB when the dialog
    // returns it.
    if (chosen.rgb() == offered.rgb() && offered.rgb() == text)
        return SystemWindowTextColor;
    return valueFromColor(chosen);
}
