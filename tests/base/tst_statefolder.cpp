// The state folder: where it is, and that it is private to the user.

#include "base/statefolder.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// Checks which path stateFolder() derives from the environment, and what makePrivateFolder()
// creates or refuses. The path test runs once per data row and changes XDG_STATE_HOME for the
// whole process, so each run puts the old value back. The folder tests build their cases inside a
// temporary directory that goes when they return.
class TestStateFolder : public QObject {
    Q_OBJECT

private slots:
    // XDG_STATE_HOME counts only as an absolute path.
    void stateFolderFollowsTheXdgRule_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("expected");
        const QString fallback = QDir::homePath() + "/.local/state/vornemo";
        QTest::newRow("absolute") << QByteArray("/srv/state") << "/srv/state/vornemo";
        QTest::newRow("relative is ignored") << QByteArray("state") << fallback;
        QTest::newRow("empty") << QByteArray("") << fallback;
    }
    void stateFolderFollowsTheXdgRule() {
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        const QByteArray old = qgetenv("XDG_STATE_HOME");
        // Set up before the variable changes: a failing QCOMPARE returns at once, and the guard
        // still runs.
        const auto restore = qScopeGuard([&] { qputenv("XDG_STATE_HOME", old); });
        qputenv("XDG_STATE_HOME", value);
        QCOMPARE(stateFolder(), expected);
    }

    void privateFolderIsMadeWithItsParents() {
        QTemporaryDir dir;
        const QString folder = dir.filePath("a/b/vornemo");
        QVERIFY(makePrivateFolder(folder));
        for (const QString &made : {dir.filePath("a"), dir.filePath("a/b"), folder}) {
            struct stat st {};
            QCOMPARE(::lstat(QFile::encodeName(made).constData(), &st), 0);
            QVERIFY(S_ISDIR(st.st_mode));
            // No bit for group or others, on the parents too: 0700 & 0077 is 0, while 0755 would
            // leave 0055 and fail.
            QCOMPARE(st.st_mode & 0077, 0u);
        }
        QVERIFY(makePrivateFolder(folder)); // an existing one is fine
    }

    // Never a link to a folder, nor a file in the folder's place.
    void otherThingsInItsPlaceAreRefused() {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("real")));
        QVERIFY(QFile::link(dir.filePath("real"), dir.filePath("link")));
        // The link leads to a real folder, so a check that followed links would accept it.
        QVERIFY(!makePrivateFolder(dir.filePath("link")));
        QFile file(dir.filePath("file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(!makePrivateFolder(dir.filePath("file")));
    }
};

QTEST_GUILESS_MAIN(TestStateFolder)
#include "tst_statefolder.moc"
