// Files made beside a user's file: nobody else may read them while they are
// written, they get their final permissions only at the end, and the next
// start removes one that a run cut short left, by the note of its name and
// identity, and nothing else.

#include "base/stagedfile.h"
#include "base/statefolder.h"
#include "childprocess.h"
#include "filebytes.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
mode_t modeOf(const QByteArray &path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The notes in the state folder.
QStringList notes() {
    return QDir(stateFolder()).entryList({QStringLiteral("*.note")}, QDir::Files | QDir::Hidden);
}

QByteArray aclOf(const QByteArray &path) {
    QProcess p;
    p.start(QStringLiteral("getfacl"),
            {QStringLiteral("--omit-header"), QStringLiteral("--absolute-names"),
             QFile::decodeName(path)});
    p.waitForFinished();
    return p.readAllStandardOutput();
}

// A run that is killed while it writes a file for target, as a save cut
// short: the file it left.
QByteArray leftByAKilledRun(const QByteArray &target) {
    int pipe[2];
    if (::pipe(pipe) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        StagedFile file(target, O_RDWR);
        writeAll(file.handle(), QByteArrayView("the first part of a text"));
        writeAll(pipe[1], file.path() + '\n');
        ::raise(SIGKILL);
    }
    ::close(pipe[1]);
    QByteArray path;
    char c = 0;
    while (::read(pipe[0], &c, 1) == 1 && c != '\n')
        path += c;
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? path : QByteArray();
}
} // namespace

class TestStagedFile : public QObject {
    Q_OBJECT

private slots:
    // How the file ends: it takes the target's name, or goes with its note.
    void privateUntilItTakesTheName_data() {
        QTest::addColumn<QString>("end");
        QTest::newRow("committed") << "commit";
        QTest::newRow("cancelled") << "cancel";
        QTest::newRow("given up") << "destroy";
    }
    void privateUntilItTakesTheName() {
        QFETCH(QString, end);
        QTemporaryDir dir;
        const QByteArray target = QFile::encodeName(dir.filePath("letter.txt"));
        writeFile(QFile::decodeName(target), "old");
        QVERIFY(::chmod(target.constData(), 0644) == 0);
        auto file = std::make_unique<StagedFile>(target, O_RDWR);
        QVERIFY(file->isOpen());
        const QByteArray staged = file->path();
        QVERIFY2(staged.startsWith(QFile::encodeName(dir.filePath(".letter.txt."))),
                 staged.constData());
        QCOMPARE(modeOf(staged), mode_t(0600));
        QCOMPARE(notes().size(), 1);
        QVERIFY(writeAll(file->handle(), QByteArrayView("new")));
        if (end == "commit") {
            QVERIFY(::fchmod(file->handle(), 0640) == 0);
            QCOMPARE(file->commit(), 0);
            QCOMPARE(readFile(QFile::decodeName(target)), QByteArray("new"));
            QCOMPARE(modeOf(target), mode_t(0640));
        } else {
            if (end == "cancel")
                file->cancel();
            else
                file.reset();
            QCOMPARE(readFile(QFile::decodeName(target)), QByteArray("old"));
        }
        QCOMPARE(filesIn(dir.path()), QStringList{"letter.txt"});
        QCOMPARE(notes(), QStringList());
    }

    // A new file gets what any file made in its folder gets: the umask's
    // share of 666, or the folder's default ACL.
    void newFileModeIsTheFolders_data() {
        QTest::addColumn<int>("umask");
        QTest::addColumn<QString>("defaultAcl"); // setfacl -d -m; empty: none
        QTest::newRow("umask 022") << 022 << "";
        QTest::newRow("umask 077") << 077 << "";
        QTest::newRow("umask 002") << 002 << "";
        QTest::newRow("default ACL with a named user") << 022 << "u:nobody:rwx,g::rx,o::r";
        QTest::newRow("default ACL, mask narrower") << 077 << "u:nobody:rw,m::r,o::-";
    }
    void newFileModeIsTheFolders() {
        QFETCH(int, umask);
        QFETCH(QString, defaultAcl);
        QTemporaryDir dir;
        if (!defaultAcl.isEmpty())
            QVERIFY2(QProcess::execute(
                         QStringLiteral("setfacl"),
                         {QStringLiteral("-d"), QStringLiteral("-m"), defaultAcl, dir.path()}) == 0,
                     "setfacl (package acl) is needed");
        const mode_t before = ::umask(mode_t(umask));
        const auto restore = qScopeGuard([before] { ::umask(before); });
        // What any program's new file there gets.
        const QByteArray reference = QFile::encodeName(dir.filePath("reference"));
        ::close(::open(reference.constData(), O_WRONLY | O_CREAT | O_EXCL, 0666));
        const QByteArray target = QFile::encodeName(dir.filePath("new.txt"));
        StagedFile file(target, O_RDWR);
        QVERIFY(file.isOpen());
        QCOMPARE(modeOf(file.path()), mode_t(0600));
        QVERIFY(aclOf(file.path()).contains("mask::---") || defaultAcl.isEmpty());
        QVERIFY(file.takeNewFileMode());
        QCOMPARE(file.commit(), 0);
        QCOMPARE(modeOf(target), modeOf(reference));
        QCOMPARE(aclOf(target).replace("new.txt", "x"), aclOf(reference).replace("reference", "x"));
    }

    // What a killed run left, and what the next start does about it.
    void startRemovesOnlyTheFileThatWasMade_data() {
        QTest::addColumn<QString>("since");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<bool>("named");
        QTest::newRow("left as it was") << "nothing" << true << false;
        QTest::newRow("removed by the user") << "removed" << false << false;
        QTest::newRow("another file under its name") << "replaced" << false << false;
        QTest::newRow("a link under its name") << "link" << false << false;
        QTest::newRow("its folder may not be written") << "read-only folder" << false << true;
    }
    void startRemovesOnlyTheFileThatWasMade() {
        // As an ordinary user, whom a read-only folder stops.
        if (!inChildProcess()) {
            runInChild({.unprivileged = true});
            return;
        }
        QFETCH(QString, since);
        QFETCH(bool, removed);
        QFETCH(bool, named);
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path());
        const QByteArray target = folder + "/letter.txt";
        writeFile(QFile::decodeName(target), "the saved text");
        QVERIFY(::chmod(target.constData(), 0644) == 0);
        const QByteArray left = leftByAKilledRun(target);
        QVERIFY(!left.isEmpty());
        // Nobody else may read what the killed run left.
        QCOMPARE(modeOf(left), mode_t(0600));
        QCOMPARE(readFile(QFile::decodeName(left)), QByteArray("the first part of a text"));
        QCOMPARE(notes().size(), 1);
        const QByteArray other = "a file the user made";
        if (since == "removed") {
            QVERIFY(::unlink(left.constData()) == 0);
        } else if (since == "replaced") {
            writeFile(dir.filePath("other"), other);
            QVERIFY(::rename(QFile::encodeName(dir.filePath("other")).constData(),
                             left.constData()) == 0);
        } else if (since == "link") {
            QVERIFY(::unlink(left.constData()) == 0);
            QVERIFY(::symlink("letter.txt", left.constData()) == 0);
        } else if (since == "read-only folder") {
            QVERIFY(::chmod(folder.constData(), 0555) == 0);
        }
        const QList<UnremovedFile> unremoved = removeUnfinishedFiles();
        ::chmod(folder.constData(), 0700);
        QCOMPARE(unremoved.size(), qsizetype(named));
        if (named) {
            QCOMPARE(unremoved[0].path, QFile::decodeName(left));
            QCOMPARE(unremoved[0].error, EACCES);
        }
        struct stat st {};
        QCOMPARE(::lstat(left.constData(), &st) == 0, !removed && since != "removed");
        if (since == "replaced")
            QCOMPARE(readFile(QFile::decodeName(left)), other);
        if (since == "link")
            QVERIFY(S_ISLNK(st.st_mode));
        // The note goes either way: it is never acted on twice.
        QCOMPARE(notes(), QStringList());
        QCOMPARE(readFile(QFile::decodeName(target)), QByteArray("the saved text"));
    }

    // The note of a file still being written is left alone, and so is the
    // file.
    void fileOfARunStillGoingIsLeftAlone() {
        QTemporaryDir dir;
        const QByteArray target = QFile::encodeName(dir.filePath("letter.txt"));
        StagedFile file(target, O_RDWR);
        QVERIFY(writeAll(file.handle(), QByteArrayView("being written")));
        const QByteArray staged = file.path();
        QCOMPARE(removeUnfinishedFiles().size(), 0);
        QCOMPARE(readFile(QFile::decodeName(staged)), QByteArray("being written"));
        QCOMPARE(notes().size(), 1);
        QVERIFY(file.takeNewFileMode());
        QCOMPARE(file.commit(), 0);
        QCOMPARE(readFile(QFile::decodeName(target)), QByteArray("being written"));
        QCOMPARE(notes(), QStringList());
    }

    // Without a state folder the file is still made; only the note is
    // missing.
    void noStateFolderStillMakesTheFile() {
        QTemporaryDir dir;
        const QByteArray blocked = QFile::encodeName(dir.filePath("state"));
        writeFile(QFile::decodeName(blocked), "a file where the folder should be");
        const QByteArray old = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", blocked);
        const auto restore = qScopeGuard([old] { qputenv("XDG_STATE_HOME", old); });
        const QByteArray target = QFile::encodeName(dir.filePath("letter.txt"));
        StagedFile file(target, O_RDWR);
        QVERIFY(file.isOpen());
        QVERIFY(writeAll(file.handle(), QByteArrayView("text")));
        QCOMPARE(file.commit(), 0);
        QCOMPARE(readFile(QFile::decodeName(target)), QByteArray("text"));
    }

    // A folder that takes no new file: nothing made, the system's reason
    // kept, no note left.
    void missingFolderKeepsTheReason() {
        QTemporaryDir dir;
        StagedFile file(QFile::encodeName(dir.filePath("gone/letter.txt")), O_RDWR);
        QVERIFY(!file.isOpen());
        QCOMPARE(errno, ENOENT);
        QCOMPARE(notes(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestStagedFile)
#include "tst_stagedfile.moc"
