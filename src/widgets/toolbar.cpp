/*
 * Builds the widgets of a wrapping tool bar from the actions added to it and keeps their pictures
 * readable against the bar's colours. Adding an action creates a button or an etched gap, and
 * removing it deletes that widget and its records. Buttons are inked when added, when their action
 * gets another picture and when the palette changes. Inking sets the action's icon, which comes
 * back as a change event; the stored cache key ends that loop.
 */
#include "widgets/toolbar.h"

#include "widgets/flowlayout.h"
#include "widgets/glyphink.h"

#include <QActionEvent>
#include <QPainter>
#include <QToolButton>

namespace {
// A gap between groups of buttons with an etched line in its middle.
class Separator : public QWidget {
public:
    Separator(int width, QWidget *parent) : QWidget(parent) { setFixedSize(width, 22); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        // With a width of 8 the dark line is at 3 and the light one at 4.
        const int x = width() / 2 - 1;
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(x, 2, x, height() - 3);
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(x + 1, 2, x + 1, height() - 3);
    }
};
} // namespace

TToolBar::TToolBar(QWidget *parent) : QFrame(parent), m_layout(new FlowLayout(this)) {
    setFrameStyle(QFrame::Box | QFrame::Sunken); // etched edges on all four sides
    setLineWidth(1);
    m_layout->setContentsMargins(1, 1, 1, 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
}

void TToolBar::insertWidget(QAction *before, QWidget *widget) {
    // An action with no item here finds no widget; the negative index then puts the new one last.
    const int index = m_layout->indexOf(m_items.value(before));
    widget->setParent(this);
    // Screen readers name a tool-bar control by its hint, as they do a button.
    if (widget->accessibleName().isEmpty())
        widget->setAccessibleName(widget->toolTip());
    m_layout->insertWidget(index < 0 ? m_layout->count() : index, widget);
    // Giving a widget a new parent hides it, so it has to be shown again.
    widget->show();
}

void TToolBar::actionEvent(QActionEvent *event) {
    QAction *action = event->action();
    switch (event->type()) {
    case QEvent::ActionAdded: {
        QWidget *item = nullptr;
        // Read only here, so the property must be set before the action is added.
        const QVariant gap = action->property("separatorWidth");
        if (gap.isValid()) {
            item = new Separator(gap.toInt(), this);
        } else {
            auto *button = new QToolButton(this);
            button->setDefaultAction(action);
            button->setAutoRaise(true);
            button->setFixedSize(23, 22);
            button->setIconSize(QSize(16, 16));
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
            button->setCursor(Qt::PointingHandCursor);
            button->setFocusPolicy(Qt::NoFocus);
            button->setToolTipDuration(2500); // shown after half a second, for 2.5 s
            button->setObjectName(action->objectName() + QStringLiteral("Button"));
            m_buttons.insert(action, button);
            item = button;
        }
        const int index = m_layout->indexOf(m_items.value(event->before()));
        m_layout->insertWidget(index < 0 ? m_layout->count() : index, item);
        m_items.insert(action, item);
        if (m_buttons.contains(action))
            inkPicture(action);
        break;
    }
    case QEvent::ActionChanged:
        // A picture set afresh is the one drawn; the one given here changes nothing.
        if (m_buttons.contains(action) && action->icon().cacheKey() != m_givenIcons.value(action))
            inkPicture(action);
        break;
    case QEvent::ActionRemoved:
        delete m_items.take(action);
        m_buttons.remove(action);
        m_drawnIcons.remove(action);
        m_givenIcons.remove(action);
        break;
    default:
        break;
    }
    QFrame::actionEvent(event);
}

void TToolBar::changeEvent(QEvent *event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        for (QAction *action : m_buttons.keys())
            inkPicture(action);
}

void TToolBar::inkPicture(QAction *action) {
    // A key other than the stored one means the action got its picture from elsewhere, and that
    // picture becomes the source. After a palette change the key still matches, so the new ink
    // starts from the source and not from the earlier result.
    if (action->icon().cacheKey() != m_givenIcons.value(action))
        m_drawnIcons.insert(action, action->icon());
    const QIcon icon = readableIcon(m_drawnIcons.value(action), palette().color(QPalette::Button),
                                    palette().color(QPalette::ButtonText));
    // Stored before setIcon, whose change event arrives at once: otherwise actionEvent would take
    // the inked picture for a fresh one and ink it again.
    m_givenIcons.insert(action, icon.cacheKey());
    if (icon.cacheKey() != action->icon().cacheKey())
        action->setIcon(icon);
}
