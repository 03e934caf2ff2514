#pragma once
// Feedback while a large file is read or written: a progress bar in the
// status bar, with the window repainting between blocks. Small files show
// nothing. A load can be stopped: a Cancel button beside the bar, or
// Escape, makes the next step throw ProgressCancelled. Meanwhile the window
// repaints and can be moved, but takes no other input: no command can run
// in the middle of a load or a save.

#include <QString>
#include <memory>

class QProgressBar;
class QPushButton;
class QStatusBar;

// Thrown by a step of a feedback that the user cancelled.
struct ProgressCancelled {};

class ProgressFeedback {
public:
    enum class Cancel { No, Yes };
    ProgressFeedback(QStatusBar *bar, QString text, Cancel cancel = Cancel::No);
    ~ProgressFeedback();
    ProgressFeedback(const ProgressFeedback &) = delete;
    ProgressFeedback &operator=(const ProgressFeedback &) = delete;

    // Shows done of total and lets the window repaint; throws
    // ProgressCancelled once the user cancelled.
    void operator()(qint64 done, qint64 total);

    // Files from this size on show the bar.
    static constexpr qint64 Threshold = 2 << 20;
    // How many bars were shown in this run (tests look at it).
    static int barsShown();

private:
    class InputGuard;
    QStatusBar *m_bar;
    QString m_text;
    Cancel m_cancel;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_button = nullptr;
    std::unique_ptr<InputGuard> m_guard;
};
