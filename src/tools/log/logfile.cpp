#include "tools/log/logfile.h"

#include "base/nativepath.h"
#include "base/posixfile.h"
#include "document/codepage.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// Two copies of the program may share one log. The lock keeps one copy's
// archiving (copy, then empty) from swallowing a line the other appends in
// between. Without lock support the lines are still appended whole.
class FileLock {
public:
    explicit FileLock(int fd) : m_fd(fd) {
        while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FileLock() { release(); }
    void release() {
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_UN);
        m_fd = -1;
    }

private:
    int m_fd;
};
} // namespace

LogLocale LogLocale::from(const QLocale &qlocale) {
    LogLocale result;
    result.dateSeparator = QStringLiteral("/");
    const QString format = qlocale.dateFormat(QLocale::ShortFormat);
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && !c.isLetter() && !c.isSpace()) {
            result.dateSeparator = c;
            break;
        }
    }
    result.timeSeparator = ::timeSeparator(qlocale);
    // Many locales end an abbreviation with a full stop ("Dez."); next to
    // a date separator that gives "15.Dez..2026".
    for (int month = 1; month <= 12; ++month) {
        QString name = qlocale.monthName(month, QLocale::ShortFormat);
        if (name.endsWith(QLatin1Char('.')))
            name.chop(1);
        result.shortMonthNames << name;
    }
    result.codePage = legacyAnsiCodePageName(qlocale.name());
    return result;
}

QString formatLogTimestamp(const QString &pattern, const QDateTime &when, const LogLocale &locale) {
    const QDate date = when.date();
    const QTime time = when.time();
    QString out;
    bool afterHour = false;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype end = pattern.indexOf(c, i + 1);
            if (end < 0)
                end = pattern.size();
            out += pattern.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (c == QLatin1Char('/') || c == QLatin1Char(':')) {
            out += c == QLatin1Char('/') ? locale.dateSeparator : locale.timeSeparator;
            ++i;
            continue;
        }
        if (!c.isLetter()) {
            out += c;
            ++i;
            continue;
        }
        const QChar letter = c.toLower();
        qsizetype n = 1;
        while (i + n < pattern.size() && pattern[i + n].toLower() == letter)
            ++n;
        const char kind = letter.unicode() < 128 ? char(letter.unicode()) : 0;
        const bool minutes = kind == 'n' || (kind == 'm' && afterHour);
        if (minutes)
            out += n == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
        else if (kind == 'm' && n >= 3)
            out += locale.shortMonthNames.value(date.month() - 1);
        else if (kind == 'm')
            out += n == 1 ? QString::number(date.month()) : twoDigits(date.month());
        else if (kind == 'd')
            out += n == 1 ? QString::number(date.day()) : twoDigits(date.day());
        else if (kind == 'y')
            out += n <= 2 ? twoDigits(date.year() % 100)
                          : QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
        else if (kind == 'h')
            out += n == 1 ? QString::number(time.hour()) : twoDigits(time.hour());
        else if (kind == 's')
            out += n == 1 ? QString::number(time.second()) : twoDigits(time.second());
        else
            out += pattern.mid(i, n);
        afterHour = kind == 'h';
        i += n;
    }
    return out;
}

TFnugryLogFile::TFnugryLogFile(QObject *owner)
    : QObject(owner), clock([] { return currentClock()(); }), locale(LogLocale::from(QLocale())) {}

TFnugryLogFile::~TFnugryLogFile() {
    try {
        Close();
    } catch (const PlatformError &error) {
        qWarning("%s", qPrintable(error.text()));
    }
}

void TFnugryLogFile::SetMaxSize(qint64 bytes) {
    if (bytes < 1024)
        throw ELogError(QStringLiteral("Invalid MaxSize value"));
    m_maxSize = bytes;
}

void TFnugryLogFile::Loaded() {
    if (AutoOpen)
        Open();
}

void TFnugryLogFile::Open() {
    if (Active())
        return;
    // The current folder's name may not be UTF-8: its bytes are kept.
    // Where it is too long to be named whole, the log is named relatively.
    m_baseDir = absolutePath(QStringLiteral("."));
    m_baseDir.chop(m_baseDir == QStringLiteral(".") ? 0 : 2);
    const QString path = inBaseDir(LogFileName);
    FileDescriptor dir(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    // A link in the log's place is refused: following it would append to,
    // archive and empty whatever file it points at.
    FileDescriptor fd(
        !dir ? -1
             : ::openat(dir.get(), nativePath(LogFileName).constData(),
                        O_RDWR | O_CREAT | O_APPEND | O_DSYNC | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!fd)
        throw ELogOpenError(QStringLiteral("Could not open log file \"%1\"").arg(LogFileName));
    m_fd = std::move(fd);
    m_dirFd = std::move(dir);
    m_path = path;
    FileLock lock(m_fd.get());
    try {
        applySizeRule();
        if (options & logSession)
            writeLine(QStringLiteral("\r\n*** Log file opened %1 ***\r\n"));
    } catch (...) {
        lock.release();
        m_fd.reset();
        m_dirFd.reset();
        throw;
    }
}

void TFnugryLogFile::Close() {
    if (!Active())
        return;
    FileLock lock(m_fd.get());
    auto closeFile = [&] {
        lock.release();
        m_fd.reset();
        m_dirFd.reset();
    };
    try {
        if (options & logSession)
            writeLine(QStringLiteral("\r\n*** Log file closed %1 ***\r\n"));
    } catch (...) {
        closeFile();
        throw;
    }
    closeFile();
}

void TFnugryLogFile::writeLine(const QString &format) {
    const QString line = format.arg(formatLogTimestamp(TimestampFormat, clock(), locale));
    const SingleByteCodePage page(locale.codePage);
    QByteArray bytes;
    bytes.reserve(line.size());
    for (const char32_t c : line.toUcs4()) {
        uchar byte = '?';
        page.fromUnicode(c, &byte);
        bytes.append(char(byte));
    }
    if (!writeAll(m_fd.get(), bytes.constData(), bytes.size()))
        throw ELogWriteError(QStringLiteral("Could not write log file \"%1\"").arg(LogFileName));
    applySizeRule();
}

QString TFnugryLogFile::inBaseDir(const QString &name) const {
    if (name.startsWith(QLatin1Char('/')))
        return name;
    return m_baseDir.endsWith(QLatin1Char('/')) ? m_baseDir + name
                                                : m_baseDir + QLatin1Char('/') + name;
}

// Relative to the log's folder unless ArchiveDir is absolute.
QString TFnugryLogFile::archiveName(const QDateTime &now, int counter) const {
    const QString name =
        QStringLiteral("%1-%2.%3")
            .arg(LogFileName, formatLogTimestamp(QStringLiteral("mm-yyyy"), now, locale))
            .arg(counter);
    return ArchiveDir.isEmpty() ? name : ArchiveDir + QLatin1Char('/') + name;
}

void TFnugryLogFile::applySizeRule() {
    if (ArchiveMode != bkSize)
        return;
    const QString backupError = QStringLiteral("Error saving log backup");
    struct stat info {};
    if (::fstat(m_fd.get(), &info) != 0)
        throw ELogBackupError(backupError);
    if (info.st_size < m_maxSize)
        return;

    // The first free name; creating it exclusively never overwrites an
    // archive, not even one another copy of the program makes meanwhile,
    // and never writes through a link standing under that name.
    const QDateTime now = clock();
    QString target;
    FileDescriptor out;
    for (int counter = 1; !out; ++counter) {
        target = archiveName(now, counter);
        out.reset(::openat(m_dirFd.get(), nativePath(target).constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!out && errno != EEXIST)
            throw ELogBackupError(backupError);
    }
    bool copied = true;
    char buffer[65536];
    for (off_t offset = 0;;) {
        const ssize_t n = ::pread(m_fd.get(), buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            copied = n == 0;
            break;
        }
        if (!writeAll(out.get(), buffer, n)) {
            copied = false;
            break;
        }
        offset += n;
    }
    // The archive must be on the disk before the live log is emptied.
    copied = ::fsync(out.get()) == 0 && copied;
    copied = out.close() && copied;
    if (!copied) {
        ::unlinkat(m_dirFd.get(), nativePath(target).constData(), 0);
        throw ELogBackupError(backupError);
    }

    if (::ftruncate(m_fd.get(), 0) != 0 || ::lseek(m_fd.get(), 0, SEEK_SET) < 0)
        throw ELogError(QStringLiteral("Invalid Operation"));

    // Linux has no settable creation time; access and modification times are set.
    const qint64 ms = now.toMSecsSinceEpoch();
    const timespec stamp{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    const timespec times[2] = {stamp, stamp};
    if (::futimens(m_fd.get(), times) != 0)
        throw ELogBackupError(backupError);
}

namespace {
// xdg-open says by its exit status that it found no program for the file
// (or that the one it asked failed); Qt's opener only says whether it found
// xdg-open. The opener may run as long as the viewer it started: it is
// watched, never awaited, and has no parent, because deleting a running
// QProcess kills it and the viewer must outlive the editor.
void showWithDesktop(const QUrl &url, const std::function<void()> &notShown) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        if (!QDesktopServices::openUrl(url))
            notShown();
        return;
    }
    auto *process = new QProcess;
    process->setProgram(opener);
    process->setArguments({QString::fromLatin1(url.toEncoded())});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::finished, process,
                     [process, notShown](int code, QProcess::ExitStatus status) {
                         // Killed (the session ending) is no answer about the file.
                         if (status == QProcess::NormalExit && code != 0)
                             notShown();
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, notShown](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         notShown();
                         process->deleteLater();
                     });
    process->start();
}
} // namespace

FileViewer &fileViewer() {
    static FileViewer viewer = showWithDesktop;
    return viewer;
}
