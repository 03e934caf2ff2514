#pragma once
// The program's log of runs. The main window owns one TFnugryLogFile; once
// its layout is built the log opens and appends a session line, and when the
// window is destroyed it appends the closing line. Nothing else writes to it.
//
// The file is opened with O_APPEND, so every line lands at the file's current
// end even while another copy of the program writes to it, and with O_DSYNC,
// so a line is on the disk when the write returns. No data is kept in the
// process between writes. A symbolic link in the log's place is never
// followed: it counts as a log that cannot be opened, so neither the lines
// nor the archiving ever touch the file it points at.

#include "base/datetimetext.h"
#include "base/platformerror.h"
#include "base/posixfile.h"

#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <functional>

class ELogError : public PlatformError {
public:
    using PlatformError::PlatformError;
};
class ELogOpenError : public ELogError {
public:
    using ELogError::ELogError;
};
class ELogWriteError : public ELogError {
public:
    using ELogError::ELogError;
};
class ELogBackupError : public ELogError {
public:
    using ELogError::ELogError;
};

// What the timestamp takes from the locale.
struct LogLocale {
    QString dateSeparator;
    QString timeSeparator;
    QStringList shortMonthNames; // January first, without a closing '.'
    // The log is a file of 8-bit text in the locale's legacy code page
    // ("CP1252" for Western languages), as its readers expect.
    QByteArray codePage = "CP1252";

    // The separators of the locale's short formats; '/' and ':' when the
    // locale has none (the C locale writes its short date with blanks).
    static LogLocale from(const QLocale &locale);
};

// Formats a date and time by a pattern of groups of letters:
//   d dd        day of the month, dd with a leading zero
//   m mm        month number; mmm (or longer) the abbreviated month name.
//               A group of m that follows a group of h with no other letter
//               in between means minutes instead.
//   n nn        minutes
//   yy yyyy     year, two or four digits
//   h hh        hour on the 24-hour clock
//   s ss        seconds
//   / :         the locale's date and time separators
// Letters are matched case-insensitively; text in single or double quotes
// and every other character are copied as they are.
QString formatLogTimestamp(const QString &pattern, const QDateTime &when, const LogLocale &locale);

class TFnugryLogFile : public QObject {
    Q_OBJECT
public:
    enum Option { logSession = 0x1 };
    Q_DECLARE_FLAGS(Options, Option)
    enum TArchiveMode { bkNone, bkSize };

    explicit TFnugryLogFile(QObject *owner = nullptr);
    // Closes the log; an error while closing is reported on standard error,
    // because the owner is going away and nobody can take it.
    ~TFnugryLogFile() override;

    // Settings. They take effect at the next opening.
    bool AutoOpen = false;
    Options options = logSession;
    QString LogFileName;
    TArchiveMode ArchiveMode = bkNone;
    QString ArchiveDir; // empty: archives stand beside the log
    QString TimestampFormat = QStringLiteral("dd/mmm/yyyy hh:mm:ss ");
    qint64 MaxSize() const { return m_maxSize; }
    void SetMaxSize(qint64 bytes); // ELogError below 1024 bytes

    // Injected by tests; the program's clock and locale by default.
    Clock clock;
    LogLocale locale;

    // Called by the owner once its settings are all set: opens the log when
    // AutoOpen is set.
    void Loaded();
    void Open();
    void Close();
    bool Active() const { return m_fd.isOpen(); }

    // The log file as it was resolved at opening (absolute); empty before.
    QString FilePath() const { return m_path; }

private:
    // format holds %1 for the timestamp.
    void writeLine(const QString &format);
    void applySizeRule();

    FileDescriptor m_fd;
    // The current folder at opening: names resolve against it. The files
    // are opened through the folder's handle, so that a folder whose full
    // name is longer than the system takes still holds the log.
    FileDescriptor m_dirFd;
    QString m_path;
    QString m_baseDir;
    QString inBaseDir(const QString &name) const;
    QString archiveName(const QDateTime &now, int counter) const;
    qint64 m_maxSize = 1048576;
};
Q_DECLARE_OPERATORS_FOR_FLAGS(TFnugryLogFile::Options)

// Shows a file in the desktop's text viewer without waiting for it. When the
// desktop has no program that shows it, notShown is called, at once or
// later from the event loop. Tests replace it to see what would be opened.
using FileViewer = std::function<void(const QUrl &, const std::function<void()> &notShown)>;
FileViewer &fileViewer();
