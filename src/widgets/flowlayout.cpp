/*
 * Holds the layout's items in a list and breaks them into rows. Both of Qt's questions end in
 * arrange(): heightForWidth() runs it without moving anything, to learn the height, and
 * setGeometry() runs it again to place the items. One routine for both keeps the announced height
 * in step with the rows drawn.
 */
#include "widgets/flowlayout.h"

#include <QWidget>
#include <QWidgetItem>

FlowLayout::FlowLayout(QWidget *parent) : QLayout(parent) { setSpacing(0); }

FlowLayout::~FlowLayout() {
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item) { m_items.append(item); }

void FlowLayout::insertWidget(int index, QWidget *widget) {
    // Comes before the index is clamped: it takes the widget out of a layout that already holds
    // it, and if that is this one, m_items gets shorter.
    addChildWidget(widget);
    m_items.insert(qBound(0, index, int(m_items.size())), new QWidgetItem(widget));
    invalidate();
}

int FlowLayout::indexOf(const QWidget *widget) const {
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i]->widget() == widget)
            return i;
    return -1;
}

QLayoutItem *FlowLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const {
    // One item must fit; the height follows from the width the parent gets.
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Places the items row by row, each row as high as its tallest item with the
// items centred in it; returns the height used.
int FlowLayout::arrange(const QRect &rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int y = area.y();
    int i = 0;
    while (i < m_items.size()) {
        int rowEnd = i;
        int rowWidth = 0;
        int rowHeight = 0;
        while (rowEnd < m_items.size()) {
            const QLayoutItem *item = m_items[rowEnd];
            // The item of a hidden widget is empty: it takes no room, but rowEnd must still move
            // past it.
            if (item->isEmpty()) {
                ++rowEnd;
                continue;
            }
            const QSize hint = item->sizeHint();
            // Without the rowWidth test an item wider than the area would leave rowEnd at i and
            // the outer loop would not end; so it gets a row of its own. With 100 pixels and items
            // of 40, the third (80 + 40) starts a new row.
            if (rowWidth > 0 && rowWidth + hint.width() > area.width())
                break;
            rowWidth += hint.width();
            rowHeight = qMax(rowHeight, hint.height());
            ++rowEnd;
        }
        if (apply) {
            int x = area.x();
            for (int k = i; k < rowEnd; ++k) {
                QLayoutItem *item = m_items[k];
                if (item->isEmpty())
                    continue;
                const QSize hint = item->sizeHint();
                item->setGeometry(QRect(QPoint(x, y + (rowHeight - hint.height()) / 2), hint));
                x += hint.width();
            }
        }
        y += rowHeight;
        i = rowEnd;
    }
    // The height of rect plays no part in the result, so heightForWidth() can pass 0.
    const QMargins m = contentsMargins();
    return y - area.y() + m.top() + m.bottom();
}
