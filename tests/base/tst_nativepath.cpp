// Native paths: a file name is bytes, and whatever the bytes the path gives
// them back; a name shown with U+FFFD still finds its file.

#include "base/nativepath.h"
#include "nativefiles.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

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
};

QTEST_GUILESS_MAIN(TestNativePath)
#include "tst_nativepath.moc"
