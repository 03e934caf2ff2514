// Backup names and backup copies: the name that replaces the character after
// the first dot, and the copy that replaces an older backup, never through a
// link.

#include "document/backupname.h"
#include "filebytes.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <QDeadlineTimer>
#include <QThread>

#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

class TestBackupName : public QObject {
    Q_OBJECT

private slots:
    void backupName_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("backup");
        QTest::newRow("extension") << "/home/ann/letter.txt"
                                   << "/home/ann/letter.~xt";
        QTest::newRow("no dot") << "/home/ann/README"
                                << "/home/ann/README.~";
        QTest::newRow("dot in a folder") << "/home/a.b/letter.txt"
                                         << "/home/a.b/letter.~xt";
        QTest::newRow("dot only in a folder") << "/home/a.b/README"
                                              << "/home/a.b/README.~";
        QTest::newRow("name ending in a dot") << "/home/ann/letter."
                                              << "/home/ann/letter.~";
        QTest::newRow("two extensions") << "/home/ann/archive.tar.gz"
                                        << "/home/ann/archive.~ar.gz";
        QTest::newRow("hidden file") << "/home/ann/.profile"
                                     << "/home/ann/.~rofile";
        QTest::newRow("relative") << "letter.txt"
                                  << "letter.~xt";
        QTest::newRow("character outside the BMP")
            << QStringLiteral(u"/tmp/x.\U0001F600z") << QStringLiteral("/tmp/x.~z");
    }
    void backupName() {
        QFETCH(QString, path);
        QFETCH(QString, backup);
        QCOMPARE(MakeBackupName(path), backup);
    }

    void backupCopyReplacesAnOlderOneAndKeepsPermissions() {
        QTemporaryDir dir;
        const QString source = dir.filePath("letter.txt");
        const QString target = dir.filePath("letter.~xt");
        writeFile(source, "new\r\n");
        writeFile(target, "older backup\r\n");
        QVERIFY(::chmod(QFile::encodeName(source).constData(), 0640) == 0);
        QVERIFY(copyReplacing(source, target));
        QCOMPARE(readFile(target), QByteArray("new\r\n"));
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(target).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 0777), 0640);
        // No such folder: nothing is made and nothing is reported but false.
        QVERIFY(!copyReplacing(source, dir.filePath("missing/letter.~xt")));
        QVERIFY(!QFile::exists(dir.filePath("missing")));
    }

    // A backup name that is a symbolic link: the link is replaced by the
    // backup, the file it named stays as it was.
    void backupCopyNeverWritesThroughALink() {
        QTemporaryDir dir;
        const QString source = dir.filePath("doc.txt");
        const QString backup = dir.filePath("doc.~xt");
        const QString victim = dir.filePath("victim.txt");
        writeFile(source, "the old doc\r\n");
        writeFile(victim, "the victim\r\n");
        QVERIFY(QFile::link("victim.txt", backup));
        QVERIFY(copyReplacing(source, backup));
        QCOMPARE(readFile(victim), QByteArray("the victim\r\n"));
        QVERIFY(!QFileInfo(backup).isSymLink());
        QVERIFY(QFileInfo(backup).isFile());
        QCOMPARE(readFile(backup), QByteArray("the old doc\r\n"));
        QCOMPARE(filesIn(dir.path()), (QStringList{"doc.txt", "doc.~xt", "victim.txt"}));
    }

    // While the copy is written nobody but us may read it, however open its
    // source is; it gets the source's mode once complete. The source is a
    // pipe here, so that the copy can be looked at half way.
    void backupIsPrivateWhileItIsWritten_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("a private file") << 0600;
        QTest::newRow("a file everyone may read") << 0644;
        QTest::newRow("a file its group may write") << 0664;
    }
    void backupIsPrivateWhileItIsWritten() {
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QByteArray source = QFile::encodeName(dir.filePath("letter.txt"));
        const QString backup = dir.filePath("letter.~xt");
        QVERIFY(::mkfifo(source.constData(), 0600) == 0 &&
                ::chmod(source.constData(), mode_t(mode)) == 0);
        std::optional<mode_t> halfWay;
        std::thread writer([&] {
            const int fd = ::open(source.constData(), O_WRONLY);
            ::write(fd, "the first half, ", 16);
            // The copy beside the backup name, once it holds the first half.
            const QDeadlineTimer deadline(30000);
            while (!halfWay && !deadline.hasExpired()) {
                for (const QString &name : filesIn(dir.path())) {
                    struct stat st {};
                    if (name.startsWith(".letter.~xt.") &&
                        ::stat(QFile::encodeName(dir.filePath(name)).constData(), &st) == 0 &&
                        st.st_size == 16)
                        halfWay = st.st_mode & 07777;
                }
                QThread::msleep(1);
            }
            ::write(fd, "the second half", 15);
            ::close(fd);
        });
        const bool copied = copyReplacing(QFile::decodeName(source), backup);
        writer.join();
        QVERIFY(copied);
        QVERIFY2(halfWay, "no copy was seen half way");
        QCOMPARE(int(*halfWay), 0600);
        QCOMPARE(readFile(backup), QByteArray("the first half, the second half"));
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(backup).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 07777), mode);
    }
};

QTEST_GUILESS_MAIN(TestBackupName)
#include "tst_backupname.moc"
