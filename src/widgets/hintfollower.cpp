/*
 * Watches for the mouse entering widgets of one main window and sends that window the status tips
 * Qt would not send by itself. A separate helper copies the hints of menus to the actions that
 * open them, through all submenus.
 */
#include "widgets/hintfollower.h"

#include <QAction>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>
#include <QStatusTipEvent>

HintFollower::HintFollower(QMainWindow *window) : QObject(window), m_window(window) {}

bool HintFollower::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::Enter || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (widget->window() != m_window || !widget->statusTip().isEmpty())
        return false;
    // Pointing at the status bar keeps its hint, so that the panel's
    // tool tip can show a hint that is cut off.
    if (m_window->statusBar()->isAncestorOf(widget) || widget == m_window->statusBar())
        return false;
    QString hint;
    // The walk stops below the window itself. If no parent has a hint, the empty one is sent,
    // which clears the status bar.
    for (QWidget *w = widget->parentWidget(); w && w != m_window && hint.isEmpty();
         w = w->parentWidget())
        hint = w->statusTip();
    QStatusTipEvent tip(hint);
    QCoreApplication::sendEvent(m_window, &tip);
    // The event is not consumed: the widget still needs its Enter for hover effects.
    return false;
}

void giveMenuHintsToItems(const QList<QAction *> &actions) {
    for (QAction *action : actions) {
        if (QMenu *menu = action->menu()) {
            action->setStatusTip(menu->statusTip());
            giveMenuHintsToItems(menu->actions());
        }
    }
}
