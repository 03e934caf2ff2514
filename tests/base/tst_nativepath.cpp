// Native paths: a file name is bytes, and whatever the bytes the path gives
// them back; a name shown with U+FFFD still finds its file.

#include "base/longpath.h"
#include "base/nativepath.h"
#include "nativefiles.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <QScopeGuard>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

class TestNativePath : public QObject {
    Q_OBJECT

private slots:
    // Names are bytes: whatever the bytes, the path gives them back.
    void nativePathKeepsEveryByte_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        const QString r = QString(QChar(0xFFFD));
        QTest::newRow("utf-8") << QByteArray("/tmp/r\xc3\xa9sum\xc3\xa9 \xf0\x9f\x93\x84.txt")
                               << QString::fromUtf8(
                                      "/tmp/r\xc3\xa9sum\xc3\xa9 \xf0\x9f\x93\x84.txt");
        QTest::newRow("latin-1 byte") << QByteArray("caf\xe9-folder/r\xe9sum\xe9.txt")
                                      << "caf" + r + "-folder/r" + r + "sum" + r + ".txt";
        QTest::newRow("truncated at the end") << QByteArray("name\xe2\x82") << "name" + r + r;
        QTest::newRow("encoded surrogate") << QByteArray("a\xed\xa0\x80"
                                                         "b")
                                           << "a" + r + r + r + "b";
        QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf"
                                                      "b")
                                        << "a" + r + r + "b";
        QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << r + r + r + r;
        QTest::newRow("lone continuation") << QByteArray("\x80x\xbf") << r + "x" + r;
    }

    void nativePathKeepsEveryByte() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QCOMPARE(nativePath(pathFromNative(bytes)), bytes);
        QCOMPARE(displayPath(pathFromNative(bytes)), shown);
    }

    void randomNamesRoundTrip() {
        auto *random = QRandomGenerator::global();
        for (int i = 0; i < 2000; ++i) {
            QByteArray bytes(random->bounded(1, 40), Qt::Uninitialized);
            for (char &b : bytes)
                b = char(random->bounded(1, 256));
            QCOMPARE(nativePath(pathFromNative(bytes)), bytes);
        }
    }

    // A name shown by a dialog with U+FFFD finds the file it stands for:
    // in a folder whose own name is not UTF-8, unless two names look alike.
    void displayedPathFindsTheFile() {
        QTemporaryDir dir;
        const QString root = dir.path();
        const QString folder = root + pathFromNative("/caf\xe9");
        QVERIFY(::mkdir(nativePath(folder).constData(), 0700) == 0);
        const QString file = folder + pathFromNative("/r\xe9sum\xe9.txt");
        writeBytes(file, "cv");
        QCOMPARE(resolveDisplayedPath(displayPath(file)), file);
        QCOMPARE(readBytes(resolveDisplayedPath(displayPath(file))), QByteArray("cv"));
        // A new name in that folder: the folder is found, the name is kept.
        const QString fresh = displayPath(folder) + QString::fromUtf8("/new \xef\xbf\xbd.txt");
        QCOMPARE(resolveDisplayedPath(fresh), folder + QString::fromUtf8("/new \xef\xbf\xbd.txt"));
        // Two names shown alike: neither is guessed.
        writeBytes(folder + pathFromNative("/r\xe8sum\xe9.txt"), "other");
        QCOMPARE(resolveDisplayedPath(displayPath(file)),
                 folder + QString::fromUtf8("/r\xef\xbf\xbdsum\xef\xbf\xbd.txt"));
        // Plain names are untouched, the folder not even read.
        QCOMPARE(resolveDisplayedPath(root + "/plain.txt"), root + "/plain.txt");
    }

    // A file whose absolute path is longer than one system call takes is
    // found, read and told apart from a missing one, through links too.
    void pathsPastPathMax() {
        QTemporaryDir dir;
        const QByteArray name(200, 'd');
        // Each level's folder, made and at the end removed through its parent.
        std::vector<int> levels{
            ::open(QFile::encodeName(dir.path()).constData(), O_PATH | O_DIRECTORY)};
        const auto removeAll = qScopeGuard([&] {
            ::unlinkat(levels.back(), "deep.txt", 0);
            ::unlinkat(levels.back(), "back", 0);
            for (size_t i = levels.size() - 1; i > 0; --i) {
                ::close(levels[i]);
                ::unlinkat(levels[i - 1], name.constData(), AT_REMOVEDIR);
            }
            ::close(levels[0]);
        });
        QByteArray deep = QFile::encodeName(dir.path());
        for (int level = 0; level < 25; ++level) {
            QVERIFY(::mkdirat(levels.back(), name.constData(), 0700) == 0);
            levels.push_back(::openat(levels.back(), name.constData(), O_PATH | O_DIRECTORY));
            deep += '/' + name;
        }
        const int out = ::openat(levels.back(), "deep.txt", O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(out >= 0 && ::write(out, "deep", 4) == 4);
        ::close(out);
        QVERIFY(::symlinkat(".", levels.back(), "back") == 0);
        const QByteArray file = deep + "/deep.txt";
        QVERIFY(file.size() > PATH_MAX);
        struct stat info {};
        QVERIFY(::stat(file.constData(), &info) != 0 && errno == ENAMETOOLONG);

        QVERIFY(statPath(file, info) && S_ISREG(info.st_mode) && info.st_size == 4);
        const FileDescriptor fd = openPath(file, O_RDONLY);
        char bytes[8] = {};
        QVERIFY(fd && ::read(fd.get(), bytes, sizeof bytes) == 4);
        QCOMPARE(QByteArray(bytes), QByteArray("deep"));
        const NativeFileStatus status = fileStatus(pathFromNative(file));
        QVERIFY(status.exists && status.regular);
        // Through the link, and the link itself.
        QVERIFY(statPath(deep + "/back/deep.txt", info) && S_ISREG(info.st_mode));
        QVERIFY(statPath(deep + "/back", info, false) && S_ISLNK(info.st_mode));
        QVERIFY(fileStatus(pathFromNative(deep + "/back"), false).link);
        // Gone or never there: the system's reason.
        QVERIFY(!statPath(deep + "/missing.txt", info) && errno == ENOENT);
        QVERIFY(!fileStatus(pathFromNative(deep + "/missing.txt")).exists);
        QByteArray missingFolder = deep;
        missingFolder.replace(missingFolder.size() - 1, 1, "x");
        QVERIFY(!openPath(missingFolder + "/deep.txt", O_RDONLY) && errno == ENOENT);
        QVERIFY(!statPath(QByteArray(PATH_MAX + 10, 'n'), info) && errno == ENAMETOOLONG);
        // From inside the deep folder its file is in reach by its own name;
        // a short path and one elsewhere stay as they are.
        const FileDescriptor here(::open(".", O_PATH | O_DIRECTORY));
        QVERIFY(::fchdir(levels.back()) == 0);
        const auto back = qScopeGuard([&] { QVERIFY(::fchdir(here.get()) == 0); });
        QCOMPARE(pathWithinReach(pathFromNative(file)), QStringLiteral("deep.txt"));
        QCOMPARE(pathWithinReach(dir.path()), dir.path());
        const QString elsewhere = QStringLiteral("/elsewhere") + pathFromNative(file);
        QCOMPARE(pathWithinReach(elsewhere), elsewhere);
    }
};

QTEST_GUILESS_MAIN(TestNativePath)
#include "tst_nativepath.moc"
