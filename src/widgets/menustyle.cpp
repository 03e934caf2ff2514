/*
 * Draws menus and tool buttons flat on top of the Fusion style and leaves the rest to it. Qt asks
 * sizeFromContents() and pixelMetric() for the room first and then calls drawPrimitive() for the
 * panel and drawControl() for the items, so the sizes in the former must fit what the latter
 * paint. The colours come from the palette in the style option through mix() and tint(), and no
 * state is kept between calls.
 */
#include "widgets/menustyle.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>
#include <qdrawutil.h>

namespace {
// Integer blend per channel: 200 mixed with 60 percent of 255 gives (200 * 40 + 255 * 60) / 100 =
// 233. The percentage must lie within 0 to 100, or a channel can leave its range. The result is
// opaque, as alpha is not carried over.
QColor mix(const QColor &color, const QColor &other, int percentOther) {
    const int w = percentOther;
    return QColor((color.red() * (100 - w) + other.red() * w) / 100,
                  (color.green() * (100 - w) + other.green() * w) / 100,
                  (color.blue() * (100 - w) + other.blue() * w) / 100);
}

// Light text on a dark window: a dark theme.
bool isDark(const QPalette &pal) {
    return pal.color(QPalette::Window).lightness() < pal.color(QPalette::WindowText).lightness();
}

// A tint of the colour away from the text: lighter on light themes, darker
// on dark ones, so the text stays readable on every tint.
QColor tint(const QPalette &pal, const QColor &color, int percent) {
    return mix(color, isDark(pal) ? QColor(Qt::black) : QColor(Qt::white), percent);
}

// The item area beside the picture column.
QColor itemArea(const QPalette &pal) {
    // Used for both the panel and the items, so that no seam shows between them.
    return tint(pal, pal.color(QPalette::Button), isDark(pal) ? 35 : 60);
}
} // namespace

// The proxy style takes ownership of the Fusion style it is given.
FlatMenuStyle::FlatMenuStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int FlatMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                               const QWidget *widget) const {
    switch (metric) {
    case PM_MenuPanelWidth:
        return 1;
    case PM_MenuHMargin:
    case PM_MenuVMargin:
        return 1;
    case PM_SmallIconSize:
        return 16;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int FlatMenuStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                             QStyleHintReturn *returnData) const {
    switch (hint) {
    case SH_ToolTip_WakeUpDelay:
        return 500;
    case SH_ToolTip_FallAsleepDelay:
        return 2500;
    // 0 turns off the blink of a chosen item before its menu closes.
    case SH_Menu_FlashTriggeredItem:
        return 0;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

QSize FlatMenuStyle::sizeFromContents(ContentsType type, const QStyleOption *option,
                                      const QSize &size, const QWidget *widget) const {
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_MenuItem) {
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        // 22 pixels hold the 20-pixel box that drawControl() puts round a 16-pixel picture, with
        // one pixel to spare above and below. A larger font can still make an item taller, while a
        // separator is 5 high whatever the font.
        if (item && item->menuItemType != QStyleOptionMenuItem::Separator)
            result.setHeight(qMax(result.height(), 22));
        else if (item)
            result.setHeight(5);
        result.rwidth() += 8;
    }
    return result;
}

void FlatMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                  QPainter *painter, const QWidget *widget) const {
    const QPalette &pal = option->palette;
    switch (element) {
    case PE_PanelMenu:
    case PE_FrameMenu: {
        // The three-dimensional outer frame stays; inside it the item area is
        // a light tint of button face.
        painter->fillRect(option->rect, itemArea(pal));
        qDrawShadePanel(painter, option->rect, pal, false, 1);
        return;
    }
    case PE_PanelButtonTool: {
        // A button at rest gets no panel, so the bar shows through.
        if (option->state & (State_MouseOver | State_Sunken | State_On)) {
            const QColor high = pal.color(QPalette::Highlight);
            // drawRect() with a one-pixel pen covers one pixel more to the right and below than
            // its rectangle, hence the -1 here and in the frame. A pressed button mixes in 50
            // percent instead of 70 and so shows more of the highlight colour.
            painter->fillRect(option->rect.adjusted(0, 0, -1, -1),
                              tint(pal, high, (option->state & State_Sunken) ? 50 : 70));
            painter->setPen(high);
            painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        }
        return;
    }
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void FlatMenuStyle::drawControl(ControlElement element, const QStyleOption *option,
                                QPainter *painter, const QWidget *widget) const {
    if (element != CE_MenuItem) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (!item) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const QPalette &pal = item->palette;
    const QRect r = item->rect;
    const QColor face = pal.color(QPalette::Button);
    const QColor high = pal.color(QPalette::Highlight);
    // The pen, brush, font and render hint change below; the separator's early return and the end
    // of the method both have to restore them.
    painter->save();
    painter->fillRect(r, itemArea(pal));
    // Painted over the item area at full height, so that the column runs unbroken from item to
    // item.
    painter->fillRect(QRect(r.left(), r.top(), IconColumn, r.height()), face);

    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        const int y = r.center().y();
        painter->setPen(mix(face, pal.color(QPalette::WindowText), 25));
        // Starts right of the picture column, which stays free of the line.
        painter->drawLine(r.left() + IconColumn + 6, y, r.right() - 2, y);
        painter->restore();
        return;
    }

    const bool enabled = item->state & State_Enabled;
    // A disabled item under the mouse gets no highlight.
    const bool selected = (item->state & State_Selected) && enabled;
    if (selected) {
        // Leaves one pixel free at either side: in a row 200 wide the frame covers pixels 1 to
        // 198.
        painter->fillRect(r.adjusted(1, 0, -2, -1), tint(pal, high, 70));
        painter->setPen(high);
        painter->drawRect(r.adjusted(1, 0, -2, -1));
    }

    // Picture column: the item's picture, or its check or radio mark. A
    // checked item gets a frame in the highlight colour round a tinted box;
    // with a picture, a tick in a highlight-coloured badge at its corner says
    // "on" even where the picture hides most of the box.
    const QRect iconRect(r.left() + (IconColumn - 16) / 2, r.top() + (r.height() - 16) / 2, 16, 16);
    const bool checked = item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked;
    const bool hasIcon = !item->icon.isNull();
    if (checked) {
        const QRect box = iconRect.adjusted(-2, -2, 2, 2);
        painter->fillRect(box, tint(pal, high, 70));
        painter->setPen(QPen(high, 2));
        // A pen 2 wide reaches one pixel to either side of its line; moving the line in by one
        // keeps the frame inside the box.
        painter->drawRect(QRectF(box).adjusted(1, 1, -1, -1));
    }
    if (hasIcon)
        item->icon.paint(painter, iconRect, Qt::AlignCenter,
                         enabled ? QIcon::Normal : QIcon::Disabled);
    painter->setRenderHint(QPainter::Antialiasing);
    if (checked && hasIcon) {
        // right() is the last pixel, 15 past the left edge, so the badge starts 10 into the
        // picture and overhangs it by 3. With the picture at 4 it ends at 23, still inside the
        // column of 24.
        const QRectF badge(iconRect.right() - 5, iconRect.bottom() - 5, 9, 9);
        painter->setPen(Qt::NoPen);
        painter->setBrush(high);
        painter->drawEllipse(badge);
        painter->setPen(QPen(pal.color(QPalette::HighlightedText), 1.5));
        painter->setBrush(Qt::NoBrush);
        // Leaves 5 by 4 for the tick, which goes from the middle of the left side to a foot 40
        // percent across, then up to the right corner.
        const QRectF c = badge.adjusted(2, 2.5, -2, -2.5);
        painter->drawPolyline(QPolygonF({QPointF(c.left(), c.center().y()),
                                         QPointF(c.left() + c.width() * 0.4, c.bottom()),
                                         QPointF(c.right(), c.top())}));
    } else if (checked) {
        painter->setPen(QPen(pal.color(QPalette::WindowText), 1.6));
        painter->setBrush(pal.color(QPalette::WindowText));
        // An exclusive item is one of a group and gets a radio dot 6 pixels across; others get a
        // tick.
        if (item->checkType == QStyleOptionMenuItem::Exclusive) {
            painter->drawEllipse(QRectF(iconRect).center(), 3, 3);
        } else {
            const QRectF c = QRectF(iconRect).adjusted(3, 4, -3, -4);
            painter->setBrush(Qt::NoBrush);
            painter->drawPolyline(QPolygonF({QPointF(c.left(), c.center().y()),
                                             QPointF(c.left() + c.width() * 0.4, c.bottom()),
                                             QPointF(c.right(), c.top())}));
        }
    }
    painter->setRenderHint(QPainter::Antialiasing, false);

    // Text and shortcut.
    QString text = item->text;
    QString shortcut;
    // Qt passes the shortcut in the item's text behind a tab: "Save\tCtrl+S" becomes "Save" and
    // "Ctrl+S".
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab >= 0) {
        shortcut = text.mid(tab + 1);
        text = text.left(tab);
    }
    const QColor textColor = enabled ? pal.color(QPalette::WindowText)
                                     : pal.color(QPalette::Disabled, QPalette::WindowText);
    painter->setPen(textColor);
    painter->setFont(item->font);
    const QRect textRect = r.adjusted(IconColumn + 8, 0, -8, 0);
    const int flags = Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextSingleLine;
    painter->drawText(textRect, flags | Qt::AlignLeft, text);
    // The further 8 pixels end the shortcut 16 before the row's right edge, clear of the place
    // where a submenu's arrow starts.
    if (!shortcut.isEmpty())
        painter->drawText(textRect.adjusted(0, 0, -8, 0), flags | Qt::AlignRight, shortcut);
    if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
        // A copy, as the option is const; it keeps just the base part, which is enough for an
        // arrow.
        QStyleOption arrow = *option;
        arrow.rect = QRect(r.right() - 14, r.top() + (r.height() - 9) / 2, 9, 9);
        arrow.palette.setColor(QPalette::ButtonText, textColor);
        // Goes through proxy(), so that a style wrapped round this one can still take over the
        // arrow.
        proxy()->drawPrimitive(PE_IndicatorArrowRight, &arrow, painter, widget);
    }
    painter->restore();
}
