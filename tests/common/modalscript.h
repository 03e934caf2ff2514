#pragma once
// Works a modal window from inside the modal loop that shows it:
//
//     ModalScript<QMessageBox> box([](QMessageBox *b) { b->accept(); });
//     command that opens the box and waits for it;
//
// The script polls for the first active modal window of type T. It fails the
// running test when that window does not come within the deadline or is still
// open after the script's work (it is then closed, so that the test goes on
// instead of waiting for ever), and when it goes out of scope without having
// seen the window. It stops polling when it goes out of scope, so it never
// acts on a later test's window.

#include <QApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <source_location>

template <class T> class ModalScript {
public:
    explicit ModalScript(std::function<void(T *)> act,
                         std::source_location where = std::source_location::current())
        : m_act(std::move(act)), m_where(where) {
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { poll(); });
        m_poll.start();
    }
    ~ModalScript() {
        m_poll.stop();
        if (!m_seen && !m_failed)
            fail("the modal window never came");
    }
    ModalScript(const ModalScript &) = delete;
    ModalScript &operator=(const ModalScript &) = delete;

    // Whether the window came and the script worked it.
    bool seen() const { return m_seen; }

private:
    void poll() {
        auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
        if (w && w->isVisible() && w->isActiveWindow()) {
            m_poll.stop();
            m_seen = true;
            QPointer<T> shown(w);
            m_act(w);
            if (shown &&
                !QTest::qWaitFor([&] { return !shown || !shown->isVisible(); }, CloseWait)) {
                fail("the modal window stayed open");
                shown->close();
            }
            return;
        }
        if (m_deadline.hasExpired()) {
            m_poll.stop();
            fail("the modal window never came");
            // Whatever else is open would keep the test waiting.
            if (QWidget *other = QApplication::activeModalWidget())
                other->close();
        }
    }

    void fail(const char *what) {
        m_failed = true;
        QTest::qFail(what, m_where.file_name(), int(m_where.line()));
    }

    static constexpr int CloseWait = 5000;
    std::function<void(T *)> m_act;
    std::source_location m_where;
    QTimer m_poll;
    QDeadlineTimer m_deadline{30000};
    bool m_seen = false;
    bool m_failed = false;
};
