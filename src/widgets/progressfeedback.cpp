#include "widgets/progressfeedback.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

// Each bar shown, for whoever watches the program (system tests wait for it).
Q_LOGGING_CATEGORY(lcProgress, "vornemo.progress", QtWarningMsg)

namespace {
int shownCount = 0;

bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}
} // namespace

// Once Cancel is shown: every key, shortcut, click and close request of
// the application goes nowhere, but for a click on Cancel; Escape cancels.
class ProgressFeedback::InputGuard : public QObject {
public:
    explicit InputGuard(QPushButton *button) : m_button(button) {
        qApp->installEventFilter(this);
        connect(m_button, &QPushButton::clicked, this, [this] { cancelled = true; });
    }
    ~InputGuard() override { qApp->removeEventFilter(this); }
    bool cancelled = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Shortcut)
            return true;
        // Input reaches a window first and its widget after: the widget decides.
        if (!watched->isWidgetType())
            return false;
        if (event->type() == QEvent::Close) {
            // The window stays open until the load is over.
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::ShortcutOverride) {
            // Claimed, so that no shortcut of the window runs; the key then
            // goes to the widget, and nowhere.
            event->accept();
            return true;
        }
        if (!isInput(event->type()))
            return false;
        if (watched == m_button)
            return false;
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            cancelled = true;
        return true;
    }

private:
    QPushButton *m_button;
};

ProgressFeedback::ProgressFeedback(QStatusBar *bar, QString text, Cancel cancel)
    : m_bar(bar), m_text(std::move(text)), m_cancel(cancel) {
    m_started.start();
}

ProgressFeedback::~ProgressFeedback() {
    m_guard.reset();
    delete m_button;
    delete m_progress;
}

int ProgressFeedback::barsShown() { return shownCount; }

void ProgressFeedback::operator()(qint64 done, qint64 total) {
    if (total < Threshold || !m_bar)
        return;
    if (!m_progress) {
        m_progress = new QProgressBar(m_bar);
        m_progress->setObjectName(QStringLiteral("FileProgress"));
        m_progress->setRange(0, 1000);
        m_progress->setFormat(m_text + QStringLiteral(" %p%"));
        m_progress->setTextVisible(true);
        // Laid over the right end of the status bar, outside its layout:
        // a widget added to the bar would raise the window's minimum width
        // and so widen the window.
        m_progress->show();
        ++shownCount;
        qCDebug(lcProgress, "shown: %s", qUtf8Printable(m_text));
    }
    if (m_cancel == Cancel::Yes && !m_button && m_started.hasExpired(CancelAfterMs)) {
        m_button = new QPushButton(QStringLiteral("Cancel"), m_bar);
        m_button->setObjectName(QStringLiteral("FileProgressCancel"));
        m_button->setFocusPolicy(Qt::NoFocus);
        m_button->show();
        m_guard = std::make_unique<InputGuard>(m_button);
        qCDebug(lcProgress, "cancellable: %s", qUtf8Printable(m_text));
    }
    const QRect area = m_bar->contentsRect();
    const int width = qMin(250, area.width() / 2);
    m_progress->setGeometry(area.right() + 1 - width, area.top(), width, area.height());
    m_progress->raise();
    if (m_button) {
        const int buttonWidth = m_button->sizeHint().width();
        m_button->setGeometry(area.right() + 1 - width - buttonWidth, area.top(), buttonWidth,
                              area.height());
        m_button->raise();
    }
    m_progress->setValue(int(done * 1000 / total));
    // No timers: the Editor's idle work on the old text (wrapping it in
    // 10 ms slices) would run at every step.
    if (!m_guard) {
        // Paint, but take no input yet: it comes once the load or the save
        // is done, as typed.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::X11ExcludeTimers);
        return;
    }
    // Paint and let the window be moved; input other than Cancel goes
    // nowhere (the guard).
    QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
    if (m_guard->cancelled)
        throw ProgressCancelled{};
}
