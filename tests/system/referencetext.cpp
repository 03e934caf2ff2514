// Draws one line of text the way the Editor's QScintilla asks Qt to draw it
// (the same font settings, QPainter::drawText at a baseline), black on white,
// into a PPM picture at the screen's resolution: the reference that
// test_scripts.py compares the program's pixels with.
//
//   reference_text FAMILY POINTS TEXT PICTURE
//
// Run on the program's display, so that Qt picks the same fonts at the same
// resolution. A second picture, PICTURE with ".M" before its extension, holds
// an "M" at the same baseline, which tells the rows of the capitals.

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <cstdio>

namespace {

QImage draw(const QFont &font, const QString &text, QSize size, qreal baseline, qreal dpi) {
    QImage image(size, QImage::Format_RGB32);
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(10, baseline), text);
    return image;
}
} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fputs("usage: reference_text FAMILY POINTS TEXT PICTURE\n", stderr);
        return 2;
    }
    // As QScintilla's Font::Create makes the font of a style.
    QFont font;
    font.setStyleStrategy(QFont::PreferDefault);
    font.setFamily(args[1]);
    font.setPointSizeF(args[2].toDouble());
    font.setItalic(false);
    font.setWeight(QFont::Normal);

    const qreal dpi = app.primaryScreen()->logicalDotsPerInchY();
    QImage probe(1, 1, QImage::Format_RGB32);
    probe.setDotsPerMeterX(qRound(dpi / 0.0254));
    probe.setDotsPerMeterY(qRound(dpi / 0.0254));
    const QFontMetricsF metrics(font, &probe);
    const QSize size(int(metrics.horizontalAdvance(args[3]) + metrics.height() * 2 + 20),
                     int(metrics.height() * 2 + 20));
    const qreal baseline = 10 + metrics.height();
    QString mPicture = args[4];
    mPicture.insert(mPicture.lastIndexOf(QLatin1Char('.')), QStringLiteral(".M"));
    const bool saved = draw(font, args[3], size, baseline, dpi).save(args[4], "PPM") &&
                       draw(font, QStringLiteral("M"), size, baseline, dpi).save(mPicture, "PPM");
    return saved ? 0 : 1;
}
