/*
 * Paints the small ornaments of the help windows and keeps their colours legible under any
 * palette. The labels draw their text twice, shadow first, and the bevel draws nested light and
 * dark outlines. Links change colour and underline while hovered or focused, then put back the
 * palette and font saved at that moment. Link colours go through the contrast check, which falls
 * back from the wanted colour to the palette's own.
 */
#include "tools/help/decorations.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <iterator>

namespace {
// The contrast normal-sized text needs to be read comfortably.
constexpr double ReadableContrast = 4.5;
} // namespace

// The order of the candidates is their priority: with ratios of 2.0, 3.1, 5.0 and 9.0 the third is
// returned, although the fourth contrasts more. The wanted colour therefore stays whenever it
// reaches the limit.
QColor readableOn(const QColor &wanted, const QColor &ground, const QPalette &palette) {
    const QColor candidates[] = {wanted, palette.color(QPalette::Link),
                                 palette.color(QPalette::WindowText),
                                 palette.color(QPalette::ButtonText)};
    for (const QColor &candidate : candidates)
        if (contrastRatio(candidate, ground) >= ReadableContrast)
            return candidate;
    // A theme whose text colours all read badly: the least bad one.
    return *std::max_element(std::begin(candidates), std::end(candidates),
                             [&](const QColor &a, const QColor &b) {
                                 return contrastRatio(a, ground) < contrastRatio(b, ground);
                             });
}

QColor readableOnWindow(const QColor &wanted, const QPalette &palette) {
    return readableOn(wanted, palette.color(QPalette::Window), palette);
}

ShadowLabel::ShadowLabel(QWidget *parent) : QLabel(parent) {}

void ShadowLabel::setStyleColor(const QColor &color) {
    m_styleColor = color;
    update();
}

void ShadowLabel::setShadowOffset(const QPoint &offset) {
    m_offset = offset;
    update();
}

void ShadowLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setFont(font());
    QRect area = contentsRect();
    const int flags = int(alignment()) | (wordWrap() ? int(Qt::TextWordWrap) : 0);
    // A word wider than the label (the product name in its big type) is
    // narrowed to fit, shadow included, instead of being cut off.
    int widest = 0;
    for (const QString &word : text().split(QLatin1Char(' ')))
        widest = qMax(widest, fontMetrics().horizontalAdvance(word));
    // The shadow's sideways shift counts too. A widest word of 116 with an offset of 4 needs 120;
    // in an area 90 wide the painter scales x by 0.75, and the area is widened to 120 so that it
    // still covers 90 on screen.
    const int needed = widest + qAbs(m_offset.x());
    if (area.width() > 0 && needed > area.width()) {
        painter.scale(double(area.width()) / needed, 1.0);
        area.setWidth(needed);
    }
    painter.setPen(m_styleColor);
    // The shadow goes first so that the text covers it where they overlap.
    painter.drawText(area.translated(m_offset), flags, text());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(area, flags, text());
}

HighlightLabel::HighlightLabel(QWidget *parent) : ShadowLabel(parent) {
    setShadowOffset({1, 1});
    setStyleColor(palette().color(QPalette::Light));
}

void HighlightLabel::changeEvent(QEvent *event) {
    // The shadow colour is a copy taken from the palette, so it has to be fetched again when the
    // theme changes.
    if (event->type() == QEvent::PaletteChange)
        setStyleColor(palette().color(QPalette::Light));
    ShadowLabel::changeEvent(event);
}

RaisedBevel::RaisedBevel(QWidget *parent) : QWidget(parent) {
    // Lets clicks through to whatever lies beneath the bevel.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RaisedBevel::setBevelWidth(int width) {
    m_width = width;
    update();
}

void RaisedBevel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    const int w = width(), h = height();
    // Each pass moves one pixel inward: at width 10, pass 1 draws its top line from x 1 to 8. The
    // dark lines come last and so own the top right and bottom left corners.
    for (int i = 0; i < m_width; ++i) {
        // Light along the top and left, shadow along the bottom and right.
        painter.setPen(light);
        painter.drawLine(i, i, w - 1 - i, i);
        painter.drawLine(i, i, i, h - 1 - i);
        painter.setPen(dark);
        painter.drawLine(i, h - 1 - i, w - 1 - i, h - 1 - i);
        painter.drawLine(w - 1 - i, i, w - 1 - i, h - 1 - i);
    }
}

WebLinkLabel::WebLinkLabel(QWidget *parent) : QLabel(parent) {
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the link but a click does not focus it, so a clicked link loses its highlight
    // once the mouse leaves.
    setFocusPolicy(Qt::TabFocus);
}

void WebLinkLabel::setHover(bool hover) {
    // Mouse and focus can both ask for the highlight. Without this check the second request would
    // save the highlighted look as the normal one.
    if (hover == m_hover)
        return;
    m_hover = hover;
    if (hover) {
        m_normalPalette = palette();
        m_normalFont = font();
        QPalette p = palette();
        // Blue where it reads well; a dark theme's window would swallow it.
        p.setColor(QPalette::WindowText, readableOnWindow(Qt::blue, p));
        setPalette(p);
        QFont f = font();
        f.setUnderline(true);
        setFont(f);
    } else {
        setPalette(m_normalPalette);
        setFont(m_normalFont);
    }
}

void WebLinkLabel::enterEvent(QEnterEvent *event) {
    setHover(true);
    QLabel::enterEvent(event);
}

void WebLinkLabel::leaveEvent(QEvent *event) {
    // The highlight ends only when both causes are gone; focusOutEvent makes the matching check
    // for the mouse.
    if (!hasFocus())
        setHover(false);
    QLabel::leaveEvent(event);
}

void WebLinkLabel::focusInEvent(QFocusEvent *event) {
    setHover(true);
    QLabel::focusInEvent(event);
}

void WebLinkLabel::focusOutEvent(QFocusEvent *event) {
    if (!underMouse())
        setHover(false);
    QLabel::focusOutEvent(event);
}

void WebLinkLabel::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        emit activated(QUrl(m_target));
        // The key stays accepted, so Enter on a link does not also press the dialog's default
        // button.
        return;
    default:
        QLabel::keyPressEvent(event);
    }
}

void WebLinkLabel::mouseReleaseEvent(QMouseEvent *event) {
    // Dragging off the link before letting go abandons the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit activated(QUrl(m_target));
    QLabel::mouseReleaseEvent(event);
}
