#include "widgets/progressfeedback.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QStatusBar>

namespace {
int shownCount = 0;
}

ProgressFeedback::ProgressFeedback(QStatusBar *bar, QString text)
    : m_bar(bar), m_text(std::move(text)) {}

ProgressFeedback::~ProgressFeedback() { delete m_progress; }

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
    }
    const QRect area = m_bar->contentsRect();
    const int width = qMin(250, area.width() / 2);
    m_progress->setGeometry(area.right() + 1 - width, area.top(), width, area.height());
    m_progress->raise();
    m_progress->setValue(int(done * 1000 / total));
    // Paint, but take no input: the document is half read or written. Nor
    // timers: the Editor's idle work on the old text (wrapping it in 10 ms
    // slices) would run at every step.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::X11ExcludeTimers);
}
