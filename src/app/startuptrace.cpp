/*
 * Measures the time until a view is first painted with its document and logs it once. watch()
 * creates the object only while the category's info level is on; it then filters the view's events
 * and deletes itself after the note, or goes with the view, its parent.
 */
#include "app/startuptrace.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QWidget>

namespace {
Q_LOGGING_CATEGORY(startupLog, "vornemo.startup", QtWarningMsg)
}

void StartupTrace::watch(QWidget *view, std::function<bool()> ready) {
    if (startupLog().isInfoEnabled())
        new StartupTrace(view, std::move(ready));
}

StartupTrace::StartupTrace(QWidget *view, std::function<bool()> ready)
    : QObject(view), m_ready(std::move(ready)) {
    m_clock.start();
    view->installEventFilter(this);
}

bool StartupTrace::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Paint && m_ready()) {
        // After this paint; the note goes out as soon as it is on the screen.
        watched->removeEventFilter(this);
        // Read before the call is queued, so the wait in the event queue does not count.
        const qint64 ms = m_clock.elapsed();
        QMetaObject::invokeMethod(
            this,
            [this, ms] {
                qCInfo(startupLog,
                       "first painted with the document, %lld ms after the window was made",
                       static_cast<long long>(ms));
                deleteLater();
            },
            Qt::QueuedConnection);
    }
    // The paint must still reach the view.
    return false;
}
