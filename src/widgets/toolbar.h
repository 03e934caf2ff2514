#pragma once
// The main window's tool bar: one flat button per action added to it, in the
// order added, wrapping onto further rows when the window is too narrow.
// An action carrying the property "separatorWidth" becomes a gap of that width.

#include <QFrame>
#include <QHash>
#include <QIcon>

class FlowLayout;
class QAction;
class QToolButton;

class TToolBar : public QFrame {
    Q_OBJECT
public:
    explicit TToolBar(QWidget *parent = nullptr);

    // Places a widget (the dictionary-language box) before an action's button.
    void insertWidget(QAction *before, QWidget *widget);
    QToolButton *buttonFor(QAction *action) const { return m_buttons.value(action); }

protected:
    void actionEvent(QActionEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Gives the action a picture that stands out from the bar (see glyphink.h).
    void inkPicture(QAction *action);

    FlowLayout *m_layout;
    QHash<QAction *, QToolButton *> m_buttons;
    QHash<QAction *, QWidget *> m_items;
    // The pictures the actions came with, and the cache keys of those given them.
    QHash<QAction *, QIcon> m_drawnIcons;
    QHash<QAction *, qint64> m_givenIcons;
};
