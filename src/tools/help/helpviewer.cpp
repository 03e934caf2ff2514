#include "tools/help/helpviewer.h"

#include "base/posixfile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QPalette>
#include <QProcess>
#include <QStandardPaths>
#include <QVersionNumber>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef VORNEMO_DATADIR
#define VORNEMO_DATADIR ""
#endif

bool HelpViewer::desktopIsDark() {
    // Assistant follows the same desktop palette: a window darker than its text is dark.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightnessF() <
           palette.color(QPalette::WindowText).lightnessF();
}

HelpViewer::Places HelpViewer::defaultPlaces() {
    Places p;
    p.programDir = QCoreApplication::applicationDirPath();
    p.dataDirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    const QString installed = QFileInfo(QStringLiteral(VORNEMO_DATADIR)).path();
    if (!installed.isEmpty() && installed != QStringLiteral(".") && !p.dataDirs.contains(installed))
        p.dataDirs << installed;
    p.documentationDir = QLibraryInfo::path(QLibraryInfo::DocumentationPath);
    p.runtimeDir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    p.darkDesktop = desktopIsDark();
    return p;
}

HelpViewer::HelpViewer(Places places) : m_places(std::move(places)) {}

HelpViewer::~HelpViewer() = default;

HelpViewer &HelpViewer::instance() {
    static HelpViewer viewer;
    // The desktop may have turned dark or light since the last request.
    viewer.setDarkDesktop(desktopIsDark());
    return viewer;
}

QString HelpViewer::pageUrl(const QString &page) {
    return QStringLiteral("qthelp://%1/doc/%2").arg(Namespace, page);
}

QString HelpViewer::program() {
    // Distributions name Qt 6's Assistant differently; Debian keeps it in Qt's
    // own binary folder only. A plain "assistant" on the path may be Qt 5's.
    for (const char *name : {"assistant-qt6", "assistant6"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    const QString qtBin =
        QLibraryInfo::path(QLibraryInfo::BinariesPath) + QStringLiteral("/assistant");
    if (QFileInfo(qtBin).isExecutable())
        return qtBin;
    return QStandardPaths::findExecutable(QStringLiteral("assistant"));
}

QString HelpViewer::collectionFile() const {
    QStringList names{CollectionName};
    if (m_places.darkDesktop)
        names.prepend(DarkCollectionName);
    for (const QString &name : names) {
        // Beside the program in the build tree, then where an install into any
        // prefix puts it (<prefix>/bin/vornemo, <prefix>/share/vornemo/).
        QStringList candidates{
            QDir(m_places.programDir).filePath(name),
            QDir::cleanPath(
                QDir(m_places.programDir).filePath(QStringLiteral("../share/vornemo/") + name))};
        for (const QString &dir : m_places.dataDirs)
            candidates << QDir(dir).filePath(QStringLiteral("vornemo/") + name);
        for (const QString &file : candidates)
            if (QFileInfo(file).isFile())
                return QFileInfo(file).absoluteFilePath();
    }
    return CollectionName;
}

QStringList HelpViewer::commands(Request request) const {
    switch (request) {
    case Request::Contents:
        // No syncContents: Assistant builds its contents tree after the
        // window opens, so a sync sent with the page finds no item and says
        // "Could not find the associated content item." in its status bar.
        return {QStringLiteral("show contents"),
                QStringLiteral("setSource ") + pageUrl(QStringLiteral("index.html"))};
    case Request::KeywordIndex:
        // The index with an empty "Look for" field: no keyword given.
        return {QStringLiteral("show index")};
    case Request::HelpOnHelp: {
        const QString manual =
            QDir(m_places.documentationDir).filePath(QStringLiteral("qtassistant.qch"));
        if (QFileInfo(manual).isFile()) {
            // Qt names its manuals' namespaces after the Qt version, e.g. 6.4.2 -> 642.
            const QVersionNumber v = QLibraryInfo::version();
            const QString ns = QStringLiteral("org.qt-project.qtassistant.%1%2%3")
                                   .arg(v.majorVersion())
                                   .arg(v.minorVersion())
                                   .arg(v.microVersion());
            return {QStringLiteral("register ") + manual,
                    QStringLiteral("setSource qthelp://%1/qtassistant/assistant-quick-guide.html")
                        .arg(ns)};
        }
        return {QStringLiteral("setSource ") + pageUrl(QStringLiteral("usinghelp.html"))};
    }
    }
    return {};
}

QString HelpViewer::pipePath() const {
    // One Assistant per collection: another build's Assistant is not reused.
    const QByteArray key =
        QCryptographicHash::hash(collectionFile().toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(12);
    return QDir(m_places.runtimeDir)
        .filePath(QStringLiteral("vornemo-help-") + QString::fromLatin1(key));
}

bool HelpViewer::show(Request request) { return send(commands(request)); }

bool HelpViewer::showUrl(const QString &url) { return send({QStringLiteral("setSource ") + url}); }

bool HelpViewer::writeTo(int fd, const QByteArray &data) {
    // Short writes to a pipe are atomic; a full pipe means a hung Assistant.
    return ::write(fd, data.constData(), size_t(data.size())) == data.size();
}

bool HelpViewer::send(const QStringList &commands) {
    // Assistant takes one line from its input each time the input becomes
    // readable; further lines of the same write wait in its buffer until the
    // next request arrives. So a request goes as one line, its commands
    // separated by ';' as Assistant's remote control allows.
    const QByteArray data = commands.join(QLatin1Char(';')).toUtf8() + '\n';

    // The Assistant started by this run, unless it shows the other collection: the desktop
    // turned dark or light since.
    if (m_pipe && m_pipeCollection != collectionFile()) {
        m_pipe.reset();
        m_pid = 0;
    }
    if (m_pipe) {
        if (m_pid > 0 && (::kill(m_pid, 0) == 0 || errno == EPERM))
            return writeTo(m_pipe.get(), data);
        m_pipe.reset();
        m_pid = 0;
    }
    // An Assistant left by an earlier run: opening for writing without
    // blocking succeeds only while a reader holds the pipe.
    const QByteArray path = QFile::encodeName(pipePath());
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && S_ISFIFO(st.st_mode) && st.st_uid == ::getuid()) {
        const FileDescriptor fd(::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        if (fd)
            return writeTo(fd.get(), data);
    }
    return start(data);
}

bool HelpViewer::start(const QByteArray &data) {
    const QString assistant = program();
    if (assistant.isEmpty())
        return false;
    QDir().mkpath(m_places.runtimeDir);
    const QByteArray path = QFile::encodeName(pipePath());
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && !(S_ISFIFO(st.st_mode) && st.st_uid == ::getuid()))
        ::unlink(path.constData());
    if (::mkfifo(path.constData(), 0600) != 0 && errno != EEXIST)
        return false;
    // Read and write: never blocks, and keeps the commands in the pipe until
    // Assistant has opened it.
    FileDescriptor fd(::open(path.constData(), O_RDWR | O_CLOEXEC));
    if (!fd)
        return false;
    writeTo(fd.get(), data);
    // Assistant reads its commands from standard input. The shell opens the
    // pipe for reading and writing as that input, so Assistant holds a writer
    // itself and never sees the end of its input when this program ends.
    QProcess process;
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments({QStringLiteral("-c"),
                          QStringLiteral("exec 0<>\"$1\"; shift; exec \"$@\""),
                          QStringLiteral("sh"), QFile::decodeName(path), assistant,
                          QStringLiteral("-collectionFile"), collectionFile(),
                          QStringLiteral("-enableRemoteControl")});
    // Its messages must not hold this program's output open after it ends.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!process.startDetached(&pid))
        return false;
    m_pipe = std::move(fd);
    m_pid = pid_t(pid);
    m_pipeCollection = collectionFile();
    return true;
}
