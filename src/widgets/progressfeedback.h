#pragma once
// Feedback while a large file is read or written: a progress bar in the
// status bar, with the window repainting between blocks. Small files show
// nothing.

#include <QString>

class QProgressBar;
class QStatusBar;

class ProgressFeedback {
public:
    ProgressFeedback(QStatusBar *bar, QString text);
    ~ProgressFeedback();
    ProgressFeedback(const ProgressFeedback &) = delete;
    ProgressFeedback &operator=(const ProgressFeedback &) = delete;

    void operator()(qint64 done, qint64 total);

    // Files from this size on show the bar.
    static constexpr qint64 Threshold = 2 << 20;
    // How many bars were shown in this run (tests look at it).
    static int barsShown();

private:
    QStatusBar *m_bar;
    QString m_text;
    QProgressBar *m_progress = nullptr;
};
