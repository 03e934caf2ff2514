#pragma once
// Runs one test function of this test program again in a child process,
// for cases the test process itself cannot show: permission checks (which
// never fail for root, so the child drops to the unprivileged user nobody)
// and a write that fails part way (a small soft file-size limit, with
// SIGXFSZ ignored so that the write reports the failure instead of killing
// us).
//
//     if (!inChildProcess()) {
//         runInChild({.unprivileged = true});
//         return;
//     }
//     ... the test itself, run by the child

#include "privatefolders.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

struct ChildLimits {
    bool unprivileged = false;                           // as nobody when we are root
    qint64 fileSizeLimit = -1;                           // bytes, RLIMIT_FSIZE
    QList<std::pair<QString, QString>> environment = {}; // extra variables for the child
};

inline bool inChildProcess() { return qEnvironmentVariableIsSet("VORNEMO_TEST_CHILD"); }

inline void runInChild(const ChildLimits &limits) {
    QString function = QString::fromLatin1(QTest::currentTestFunction());
    if (QTest::currentDataTag() && *QTest::currentDataTag())
        function += QLatin1Char(':') + QString::fromLatin1(QTest::currentDataTag());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VORNEMO_TEST_CHILD"), QStringLiteral("1"));
    // Folders of the child's own (privatefolders.h), the user nobody's when
    // the child drops to it.
    const bool dropRoot = limits.unprivileged && geteuid() == 0;
    QTemporaryDir base;
    const PrivateFolders folders = makePrivateFolders(base.path());
    if (dropRoot) {
        QDirIterator all(base.path(), QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
        QStringList paths{base.path()};
        while (all.hasNext())
            paths.append(all.next());
        for (const QString &path : paths)
            QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
    }
    env.insert(QStringLiteral("HOME"), folders.home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folders.config);
    env.insert(QStringLiteral("XDG_STATE_HOME"), folders.state);
    env.insert(QStringLiteral("XDG_DATA_HOME"), folders.data);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), folders.cache);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folders.runtime);
    for (const auto &[name, value] : limits.environment)
        env.insert(name, value);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const qint64 fsize = limits.fileSizeLimit;
    child.setChildProcessModifier([dropRoot, fsize] {
        if (fsize >= 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            // Only the soft limit: the test may lift it again, as when
            // space comes back or the user picks another disk.
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = rlim_t(fsize);
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (dropRoot) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(97);
        }
    });
    child.start(QCoreApplication::applicationFilePath(), {function});
    QVERIFY(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             output.constData());
    // The child must really have run the test, not skipped it.
    QVERIFY2(output.contains("PASS   :") &&
                 output.contains(function.section(QLatin1Char(':'), 0, 0).toLatin1()),
             output.constData());
}
