#pragma once
// Stands for a compositor that never gives a window the focus (Wayland
// without a keyboard, a window manager that does not focus new windows):
// the window's activations are swallowed before the program sees them.

#include <QEvent>
#include <QObject>
#include <QTest>
#include <QWidget>

class ActivationBlocker : public QObject {
public:
    // Filters installed later run first: install it before showing.
    explicit ActivationBlocker(QWidget *window) : QObject(window), m_window(window) {
        window->installEventFilter(this);
    }
    // Lets activations through again and brings the focus to the window from
    // another one, as a click on it would: its first activation.
    bool release() {
        m_window->removeEventFilter(this);
        QWidget other;
        other.show();
        other.activateWindow();
        if (!QTest::qWaitForWindowActive(&other))
            return false;
        m_window->activateWindow();
        return QTest::qWaitForWindowActive(m_window);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        return watched == m_window && event->type() == QEvent::WindowActivate;
    }

private:
    QWidget *m_window;
};
