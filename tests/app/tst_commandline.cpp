// The file named on the command line, as a desktop hands it over.

#include "app/commandline.h"

#include <QtTest>

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void commandLineFile_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("file"); // empty: none
        QTest::newRow("none") << QStringList{"vornemo"} << QString();
        QTest::newRow("relative path unchanged")
            << QStringList{"vornemo", "notes/a.txt"} << "notes/a.txt";
        QTest::newRow("later arguments ignored")
            << QStringList{"vornemo", "a.txt", "b.txt"} << "a.txt";
        QTest::newRow("file URL") << QStringList{"vornemo", "file:///home/u/My%20Notes.txt"}
                                  << "/home/u/My Notes.txt";
        QTest::newRow("file URL, bytes that are not UTF-8")
            << QStringList{"vornemo", "file:///home/u/r%E9sum%E9%20%C3%A9.txt"}
            << QStringLiteral("/home/u/r") + QChar(0xDCE9) + QStringLiteral("sum") + QChar(0xDCE9) +
                   QString::fromUtf8(" \xc3\xa9.txt");
        QTest::newRow("not a URL") << QStringList{"vornemo", "file-list.txt"} << "file-list.txt";
        QTest::newRow("other scheme stays") << QStringList{"vornemo", "http://x/y"} << "http://x/y";
    }
    void commandLineFile() {
        QFETCH(QStringList, args);
        QFETCH(QString, file);
        QCOMPARE(::commandLineFile(args).value_or(QString()), file);
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
