// Reading the file a document comes from: regular files only, in blocks
// with progress, with the stamp taken at the opening.

#include "base/nativepath.h"
#include "base/platformerror.h"
#include "document/documentfile.h"
#include "filebytes.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Holds one progress call. The tests append these in call order, so the list shows how often the
// reading reported as well as what it reported.
struct Step {
    qint64 done;
    qint64 expected;
};

// The term i / 251 breaks the repeat that i * 7 alone would have after 256 bytes: byte 0 is 0,
// while byte 256 is 1792 + 1, which is 1 as a char. A block read twice, dropped or put in the
// wrong place therefore shows up in the comparison.
QByteArray patterned(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + i / 251);
    return bytes;
}

// The seconds are widened to 64 bits before the multiplication. 1700000000 s and 123456789 ns give
// 1700000000123456789, the same unit the stamp uses.
qint64 modifiedNs(const struct stat &st) {
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}
} // namespace

class TestDocumentFile : public QObject {
    Q_OBJECT

private slots:
    void readsARegularFileInBlocks_data() {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<qint64>("block");
        QTest::newRow("empty") << qsizetype(0) << qint64(16);
        QTest::newRow("less than a block") << qsizetype(10) << qint64(16);
        QTest::newRow("exactly one block") << qsizetype(16) << qint64(16);
        QTest::newRow("several blocks, the last part filled") << qsizetype(100) << qint64(16);
        QTest::newRow("several whole blocks") << qsizetype(64) << qint64(16);
        // Five bytes beyond the default block leave a short second block after the full one.
        // DocumentFile::DefaultBlock is also passed on explicitly, since the test hands its block
        // column to readInBlocks() in every row.
        QTest::newRow("the default block")
            << qsizetype(DocumentFile::DefaultBlock + 5) << DocumentFile::DefaultBlock;
    }
    void readsARegularFileInBlocks() {
        QFETCH(qsizetype, size);
        QFETCH(qint64, block);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("text.txt"));
        const QByteArray bytes = patterned(size);
        writeFile(path, bytes);

        DocumentFile file(path);
        QVERIFY2(file.opened(), qPrintable(file.message()));
        QVERIFY(file.message().isEmpty());
        QList<Step> steps;
        const QByteArray read = file.readInBlocks(
            [&](qint64 done, qint64 expected) {
                steps.append({done, expected});
            },
            block);
        QCOMPARE(read, bytes);

        // One step per block that brought bytes, the last one at the size.
        QCOMPARE(steps.size(), (size + block - 1) / block);
        // With 100 bytes in blocks of 16 there are (100 + 15) / 16 = 7 steps, done at 16, 32 and
        // so on to 96, then 100. An empty file gives 15 / 16 = 0 steps, so the callback is not
        // called and this loop checks nothing.
        for (qsizetype i = 0; i < steps.size(); ++i) {
            QCOMPARE(steps[i].expected, qint64(size));
            QCOMPARE(steps[i].done, qMin<qint64>((i + 1) * block, size));
        }
    }

    void followsALinkToAFile() {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("target.txt"));
        const QString link = dir.filePath(QStringLiteral("link.txt"));
        writeFile(target, "linked");
        QCOMPARE(::symlink(nativePath(target).constData(), nativePath(link).constData()), 0);
        DocumentFile file(link);
        QVERIFY(file.opened());
        QCOMPARE(file.readInBlocks(), QByteArray("linked"));
    }

    void refusesWhatIsNoRegularFile_data() {
        QTest::addColumn<QString>("kind");
        // Opening a pipe for reading normally blocks until somebody opens it for writing. No
        // writer comes here, so the refusal has to happen without such a wait.
        QTest::newRow("pipe without a writer") << QStringLiteral("fifo");
        QTest::newRow("folder") << QStringLiteral("folder");
        QTest::newRow("device") << QStringLiteral("device");
    }
    void refusesWhatIsNoRegularFile() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString path = dir.filePath(kind);
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(nativePath(path).constData(), 0600), 0);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir(dir.path()).mkdir(kind));
        else
            path = QStringLiteral("/dev/null");

        // Should the opening wait for a writer, the alarm ends the program.
        ::alarm(10);
        // The constructor must come back before the alarm rings. A refusal is no exception here:
        // it shows in opened() and message(), and only the later read throws.
        DocumentFile file(path);
        ::alarm(0);
        QVERIFY(!file.opened());
        QCOMPARE(file.message(), QStringLiteral("\"%1\" is not a regular file - it cannot be "
                                                "opened.")
                                     .arg(path));
        // Nothing is read from it: the reading says the same.
        try {
            file.readInBlocks();
            QFAIL("read a file that was refused");
        } catch (const PlatformError &error) {
            QCOMPARE(error.text(), file.message());
        }
    }

    void saysWhenAFileCannotBeOpened_data() {
        QTest::addColumn<bool>("unreadable");
        QTest::newRow("missing") << false;
        QTest::newRow("no read permission") << true;
    }
    void saysWhenAFileCannotBeOpened() {
        QFETCH(bool, unreadable);
        // Permission bits do not stop root from reading, so the opening would succeed and the row
        // would prove nothing.
        if (unreadable && ::geteuid() == 0)
            QSKIP("root reads a file whatever its permissions");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("closed.txt"));
        if (unreadable) {
            writeFile(path, "secret");
            // Mode 0 takes the read permission from the owner too, and the owner is the user
            // running the test. The temporary folder can still remove the file, because that takes
            // write permission on the folder.
            QCOMPARE(::chmod(nativePath(path).constData(), 0), 0);
        }
        DocumentFile file(path);
        QVERIFY(!file.opened());
        // Both rows expect the same text. The message names the path but gives no system reason,
        // so a missing file and a forbidden one read alike.
        QCOMPARE(file.message(), QStringLiteral("Cannot open file %1").arg(path));
    }

    void namesWithStrayBytesKeepThem() {
        QTemporaryDir dir;
        // Latin-1 "é", no valid UTF-8.
        const QByteArray native = nativePath(dir.path()) + "/caf\xe9.txt";
        // The file is made through the raw bytes, so the name on disk holds 0xE9 whatever QString
        // makes of it. O_EXCL makes the call fail if the name is already there.
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "caf", 3), ssize_t(3));
        ::close(fd);
        DocumentFile file(pathFromNative(native));
        QVERIFY2(file.opened(), qPrintable(file.message()));
        QCOMPARE(file.readInBlocks(), QByteArray("caf"));
        // The temporary folder's own removal would lose the stray byte.
        QCOMPARE(::unlink(native.constData()), 0);
    }

    void stampIsTheFileAtTheOpening() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("stamped.txt"));
        writeFile(path, "twelve bytes");
        // A time with nanoseconds, as a file system that keeps them has it.
        const timespec times[2] = {{1700000000, 123456789}, {1700000000, 123456789}};
        // The time is set explicitly and then read back with stat(). The stamp is compared with
        // what the file system kept, so a system that rounds the nanoseconds does not fail the
        // test.
        QCOMPARE(::utimensat(AT_FDCWD, nativePath(path).constData(), times, 0), 0);
        struct stat st {};
        QCOMPARE(::stat(nativePath(path).constData(), &st), 0);

        DocumentFile file(path);
        QVERIFY(file.opened());
        QCOMPARE(file.stamp().size, qint64(st.st_size));
        QCOMPARE(file.stamp().modifiedNs, modifiedNs(st));
        QCOMPARE(file.stamp().size, qint64(12));

        // A change after the opening is read, but the stamp keeps the file
        // as it was: the text differs from the stamp, never the reverse.
        QFile grow(path);
        // Nine bytes are appended through a second handle while the DocumentFile stays open, which
        // makes 21 bytes on disk against the 12 in the stamp.
        QVERIFY(grow.open(QIODevice::Append));
        grow.write(" and more");
        grow.close();
        QList<Step> steps;
        QCOMPARE(file.readInBlocks([&](qint64 done, qint64 expected) {
            steps.append({done, expected});
        }),
                 QByteArray("twelve bytes and more"));
        QCOMPARE(file.stamp().size, qint64(12));
        QCOMPARE(file.stamp().modifiedNs, modifiedNs(st));
        // The bar never runs past its end.
        QVERIFY(!steps.isEmpty());
        // The read returned 21 bytes, yet the last step reports 12 of 12: the progress is capped
        // at the size taken at the opening.
        QCOMPARE(steps.last().done, qint64(12));
        QCOMPARE(steps.last().expected, qint64(12));
    }
};

QTEST_GUILESS_MAIN(TestDocumentFile)
#include "tst_documentfile.moc"
