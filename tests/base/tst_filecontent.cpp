// A file told by its content: the hash of a file read in blocks is the hash
// of its bytes, and what is no regular file has none.

#include "base/filecontent.h"
#include "base/nativepath.h"
#include "filebytes.h"

#include <QTemporaryDir>
#include <QtTest>

class TestFileContent : public QObject {
    Q_OBJECT

private slots:
    void fileHashIsTheHashOfItsBytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("short") << QByteArray("Dear Sir,\r\n");
        // Across the reader's blocks, with a piece of one at the end.
        QTest::newRow("several blocks") << everyByte().repeated(3 * 4096 + 17);
    }
    void fileHashIsTheHashOfItsBytes() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath("file");
        writeFile(path, bytes);
        QCOMPARE(contentHashOfFile(nativePath(path)), std::optional<quint64>(contentHash(bytes)));
    }

    void fileHashOfWhatIsNoFile() {
        QTemporaryDir dir;
        QCOMPARE(contentHashOfFile(nativePath(dir.filePath("none"))), std::nullopt);
        QCOMPARE(contentHashOfFile(nativePath(dir.path())), std::nullopt);
        QCOMPARE(contentHashOfFile(QByteArray("/dev/null")), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestFileContent)
#include "tst_filecontent.moc"
