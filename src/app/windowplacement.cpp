// Where the main window opens: centred on the primary screen at its stored
// size, and fitted into the screen's free area once the window manager's
// frame is known.

#include "app/mainform.h"

#include <QGuiApplication>
#include <QLayout>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>

void TMainForm::showFirst() {
    // Centred on the primary screen with the size FormCreate set; the stored
    // left and top never take effect. A size stored while the window was
    // maximised, or on a larger screen, is shrunk to the screen's free area,
    // and a width below the window's minimum counts as that minimum.
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    if (screen) {
        ensurePolished();
        if (QLayout *l = layout())
            l->activate();
        const QSize least = minimumSize().expandedTo(minimumSizeHint());
        resize(qMax(least.width(), qMin(width(), area.width())),
               qMax(least.height(), qMin(height(), area.height())));
        centreIn(area);
    }
    // A window manager adds its frame only once the window is shown: the
    // frame is fitted in when it is known.
    m_fitFramePending = true;
    const QSize planned = size();
    show();
    // The first exposure opens the document, activated or not.
    if (QWindow *handle = windowHandle())
        handle->installEventFilter(this);
    // Showing may still enlarge a window to its least size.
    if (screen && size() != planned)
        centreIn(area);
    activateWindow();
    raise();
}

void TMainForm::centreIn(const QRect &area) {
    // A window's position is its frame's.
    const QSize outer = frameGeometry().size();
    move(area.x() + qMax(0, (area.width() - outer.width()) / 2),
         area.y() + qMax(0, (area.height() - outer.height()) / 2));
}

void TMainForm::fitFrame() {
    QScreen *screen = this->screen();
    const QRect frame = frameGeometry();
    if (!m_fitFramePending || !screen || frame.size() == size())
        return;
    m_fitFramePending = false;
    const QRect area = screen->availableGeometry();
    if (frame.width() <= area.width() && frame.height() <= area.height())
        return;
    const QSize margins = frame.size() - size();
    const QSize least = minimumSize().expandedTo(minimumSizeHint());
    resize(qMax(least.width(), qMin(width(), area.width() - margins.width())),
           qMax(least.height(), qMin(height(), area.height() - margins.height())));
    centreIn(area);
}

void TMainForm::moveEvent(QMoveEvent *event) {
    QMainWindow::moveEvent(event);
    if (m_fitFramePending)
        QMetaObject::invokeMethod(this, &TMainForm::fitFrame, Qt::QueuedConnection);
}

void TMainForm::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    if (!m_fitFramePending)
        return;
    // Still unframed: the layout may yet enlarge the window to its least
    // size after it was shown; it stays centred.
    if (frameGeometry().size() == size() && event->oldSize().isValid())
        if (QScreen *screen = this->screen())
            centreIn(screen->availableGeometry());
    QMetaObject::invokeMethod(this, &TMainForm::fitFrame, Qt::QueuedConnection);
}
