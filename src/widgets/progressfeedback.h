#pragma once
// Feedback while a large file is read or written: a progress bar in the
// status bar, with the window repainting between blocks. Small files show
// nothing. Input waits until the work is done, as typed, so that no command
// runs in the middle of a load or a save. A load that goes on for longer
// than a moment can be stopped: a Cancel button appears beside the bar, and
// it or Escape makes the next step throw ProgressCancelled; from then on
// other keys and clicks go nowhere.

#include <QElapsedTimer>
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
    // How long a load goes on before it can be cancelled.
    static constexpr qint64 CancelAfterMs = 1000;
    // How many bars were shown in this run (tests look at it).
    static int barsShown();

private:
    class InputGuard;
    QStatusBar *m_bar;
    QString m_text;
    Cancel m_cancel;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_button = nullptr;
    QElapsedTimer m_started;
    std::unique_ptr<InputGuard> m_guard;
};
