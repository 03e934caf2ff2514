#pragma once
// Painted pieces of the About box: a label with a coloured drop shadow, a
// label with a highlight edge, a raised bevel round a window's edge and a
// label that works as a link. The forms declare them as custom widgets.

#include "widgets/contrast.h"

#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QPoint>
#include <QUrl>
#include <QWidget>

// The colour wanted where it reads well on ground; otherwise the first of the
// palette's link, window-text and button-text colours that does. Keeps a fixed
// colour of a light design readable on a dark theme.
QColor readableOn(const QColor &wanted, const QColor &ground, const QPalette &palette);
// The same on the palette's window colour.
QColor readableOnWindow(const QColor &wanted, const QPalette &palette);

// The caption drawn first in styleColor, moved by shadowOffset, then in the
// label's text colour at its place.
class ShadowLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QColor styleColor READ styleColor WRITE setStyleColor)
    Q_PROPERTY(QPoint shadowOffset READ shadowOffset WRITE setShadowOffset)
public:
    explicit ShadowLabel(QWidget *parent = nullptr);
    QColor styleColor() const { return m_styleColor; }
    void setStyleColor(const QColor &color);
    QPoint shadowOffset() const { return m_offset; }
    void setShadowOffset(const QPoint &offset);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_styleColor = Qt::white;
    QPoint m_offset{4, -4};
};

// Engraved-looking text: the caption in the palette's light colour one pixel
// right and down, then in the text colour.
class HighlightLabel : public ShadowLabel {
    Q_OBJECT
public:
    explicit HighlightLabel(QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;
};

// A raised rectangular bevel along the widget's edge, bevelWidth pixels wide.
class RaisedBevel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int bevelWidth READ bevelWidth WRITE setBevelWidth)
public:
    explicit RaisedBevel(QWidget *parent = nullptr);
    int bevelWidth() const { return m_width; }
    void setBevelWidth(int width);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_width = 2;
};

// A label that turns blue (or, where blue is hard to read, the palette's link
// or text colour) and underlined under the mouse and asks for its
// target to be opened when clicked.
class WebLinkLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString target READ target WRITE setTarget)
public:
    explicit WebLinkLabel(QWidget *parent = nullptr);
    QString target() const { return m_target; }
    void setTarget(const QString &target) { m_target = target; }
    bool isHighlighted() const { return m_hover; }

signals:
    void activated(const QUrl &target);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Reached with Tab as well: focused, it looks as under the mouse, and
    // Return or Space follows it.
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setHover(bool hover);

    QString m_target;
    bool m_hover = false;
    QPalette m_normalPalette;
    QFont m_normalFont;
};
