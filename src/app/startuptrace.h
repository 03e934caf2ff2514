#pragma once
// A note on the logging category "vornemo.startup" (off unless enabled, for
// example with QT_LOGGING_RULES="vornemo.startup.info=true") when the Editor
// is first painted with the document of the opening in it (the command-line
// file loaded, whether or not the window was activated): the
// moment start-up is over for a user. Benchmarks time the program by it.

#include <QElapsedTimer>
#include <QObject>
#include <functional>

class QWidget;

class StartupTrace : public QObject {
public:
    // Watches view; a paint counts once ready() says the document is in.
    static void watch(QWidget *view, std::function<bool()> ready);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    StartupTrace(QWidget *view, std::function<bool()> ready);
    std::function<bool()> m_ready;
    QElapsedTimer m_clock;
};
