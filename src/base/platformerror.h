#pragma once
// An error raised by a platform operation (a file that cannot be read, a
// settings value of the wrong type, no printer). The program's own code does
// not catch it: it ends the running handler and the main window shows it in
// the application's error box.

#include <QString>
#include <exception>

class PlatformError : public std::exception {
public:
    explicit PlatformError(QString text) : m_text(std::move(text)), m_utf8(m_text.toUtf8()) {}
    const QString &text() const noexcept { return m_text; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};
