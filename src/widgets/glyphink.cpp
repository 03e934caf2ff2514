/*
 * Judges by counting pixels whether an icon can be seen on a background, and recolours it if not.
 * readableIcon() renders the available sizes at a device pixel ratio of 1 and lets standsOut()
 * judge them; if one size fails, inkedBlack() redoes them all, so that the sizes of one icon do
 * not differ in ink.
 */
#include "widgets/glyphink.h"

#include "widgets/contrast.h"

#include <QHash>
#include <QPixmap>

namespace {
// Least contrast of a picture that is no text.
constexpr double PictureContrast = 3.0;
} // namespace

bool standsOut(const QImage &picture, const QColor &ground) {
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    // Blended edges and single dots are not what the eye reads a picture by.
    const int least = qMax(4, argb.width() * argb.height() / 64);
    // Counted by exact colour: a 16 by 16 picture needs 4 pixels of one colour, a 32 by 32 one
    // needs 16.
    QHash<QRgb, int> counts;
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) == 255)
                ++counts[line[x]];
    }
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() >= least && contrastRatio(QColor(it.key()), ground) >= PictureContrast)
            return true;
    return false;
}

QImage inkedBlack(const QImage &picture, const QColor &ink) {
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    // qRgb() sets alpha to 255, so half-transparent edges and near-blacks keep their colour.
    const QRgb black = qRgb(0, 0, 0);
    const QRgb inked = ink.rgb();
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if (line[x] == black)
                line[x] = inked;
    }
    return out;
}

QIcon readableIcon(const QIcon &icon, const QColor &ground, const QColor &ink) {
    const QList<QSize> sizes = icon.availableSizes();
    // An icon without sizes leaves this true and comes back unchanged.
    bool readable = true;
    for (const QSize &size : sizes)
        readable = readable && standsOut(icon.pixmap(size, 1.0).toImage(), ground);
    if (readable)
        return icon;
    QIcon inked;
    for (const QSize &size : sizes)
        inked.addPixmap(QPixmap::fromImage(inkedBlack(icon.pixmap(size, 1.0).toImage(), ink)));
    return inked;
}
