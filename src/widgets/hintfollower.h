#pragma once
// The status bar's hint follows the mouse over a main window.

#include <QList>
#include <QObject>

class QAction;
class QMainWindow;

// Qt announces a hint only when the mouse enters a control that has one.
// Entering any other control of the window makes the nearest enclosing
// control's hint current, or none: over the Editor the panel empties, also
// after a dialog closed with its own control's hint showing. The status bar
// itself leaves the hint as it is. Installed on the application.
class HintFollower : public QObject {
public:
    explicit HintFollower(QMainWindow *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMainWindow *m_window;
};

// A menu's hint belongs to the item that opens it, where the menu bar and
// the parent menu look for it.
void giveMenuHintsToItems(const QList<QAction *> &actions);
