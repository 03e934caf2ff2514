#pragma once
// What the save cases with and without the main window share: a large test
// document, the save helper run as a child (its path comes from SAVEHELPER),
// and a private folder for the safety copies.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <grp.h>
#include <unistd.h>

// About 5 MB of numbered lines, different for each tag and length.
inline QByteArray document(const QByteArray &tag, int lines) {
    QByteArray out;
    out.reserve(lines * 48);
    for (int i = 0; i < lines; ++i)
        out += tag + " line " + QByteArray::number(i) + " of the document\r\n";
    return out;
}

struct Run {
    QProcess::ExitStatus status;
    int exitCode;
    QByteArray output;
};

// Runs the save helper; as nobody when asked and we are root. stateHome is
// where its safety copies are noted.
inline Run runHelper(const QStringList &args, const QString &stateHome = {},
                     bool asNobody = false) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!stateHome.isEmpty())
        env.insert(QStringLiteral("XDG_STATE_HOME"), stateHome);
    p.setProcessEnvironment(env);
    if (asNobody && geteuid() == 0)
        p.setChildProcessModifier([] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(97);
        });
    p.start(QStringLiteral(SAVEHELPER), args);
    p.waitForFinished(-1);
    return {p.exitStatus(), p.exitCode(), p.readAll()};
}

struct StateHome {
    StateHome() {
        QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir.path()));
    }
    ~StateHome() { qputenv("XDG_STATE_HOME", previous); }
    void clear() const { QDir(dir.filePath(QStringLiteral("vornemo"))).removeRecursively(); }
    const QByteArray previous = qgetenv("XDG_STATE_HOME");
    QTemporaryDir dir;
};
