#include "widgets/activation.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

ActivationTracker::ActivationTracker(QWidget *mainWindow)
    : QObject(mainWindow), m_main(mainWindow) {
    m_main->installEventFilter(this);
}

void ActivationTracker::addModeless(QWidget *window) {
    m_modeless.append(window);
    window->installEventFilter(this);
}

void ActivationTracker::entered(QWidget *window) {
    if (window == m_record)
        return;
    m_record = window;
    if (window == m_main)
        emit mainWindowActivated();
}

// Only the watched windows (the main window and the modeless ones) are seen
// here, so every other window's activation leaves the record alone.
bool ActivationTracker::eventFilter(QObject *watched, QEvent *event) {
    auto *window = static_cast<QWidget *>(watched);
    if (event->type() == QEvent::WindowActivate) {
        entered(window);
    } else if (event->type() == QEvent::Hide && window == m_record && window != m_main &&
               !QApplication::activeModalWidget()) {
        // A modeless window hidden while it holds the focus hands it back to
        // the main window, which is then activated. While a modal box is open
        // the focus goes back to that box instead, and the record stays.
        m_main->activateWindow();
        entered(m_main);
    }
    return QObject::eventFilter(watched, event);
}
