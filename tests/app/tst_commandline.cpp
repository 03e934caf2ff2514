// The command line, as a shell or a desktop hands it over.

#include "app/commandline.h"

#include <QtTest>

using Action = CommandLine::Action;
// QTest::addColumn and QFETCH carry values in a QVariant, so Action must be a known metatype; the
// macro has to stand at namespace scope, before the class uses it.
Q_DECLARE_METATYPE(Action)

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this with parse() by name and runs that once per row. Values are streamed in
    // column order, and names and types must match the QFETCH lines there.
    void parse_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("file"); // empty: none
        QTest::addColumn<QStringList>("further");
        const QStringList none;
        // The first entry is the program's own name and never counts as a file.
        QTest::newRow("no argument") << QStringList{"vornemo"} << Action::Edit << QString() << none;
        QTest::newRow("relative path unchanged")
            << QStringList{"vornemo", "notes/a.txt"} << Action::Edit << "notes/a.txt" << none;
        // Only the order decides which file is first; the URL among the further ones stays
        // undecoded.
        QTest::newRow("further files kept as given")
            << QStringList{"vornemo", "a.txt", "b c.txt", "file:///d"} << Action::Edit << "a.txt"
            << QStringList{"b c.txt", "file:///d"};
        QTest::newRow("--help") << QStringList{"vornemo", "--help"} << Action::ShowHelp << QString()
                                << none;
        QTest::newRow("--help after a file")
            << QStringList{"vornemo", "a.txt", "--help"} << Action::ShowHelp << QString() << none;
        QTest::newRow("--version")
            << QStringList{"vornemo", "--version"} << Action::ShowVersion << QString() << none;
        QTest::newRow("--help wins over --version") << QStringList{"vornemo", "--version", "--help"}
                                                    << Action::ShowHelp << QString() << none;
        // The "--" itself is dropped, so "--help" becomes the file and "--version" a further one.
        QTest::newRow("-- ends the options")
            << QStringList{"vornemo", "--", "--help", "--version"} << Action::Edit << "--help"
            << QStringList{"--version"};
        QTest::newRow("a second -- is a file")
            << QStringList{"vornemo", "--", "--"} << Action::Edit << "--" << none;
        QTest::newRow("another option is a file, as before")
            << QStringList{"vornemo", "-reverse"} << Action::Edit << "-reverse" << none;
    }
    void parse() {
        QFETCH(QStringList, args);
        QFETCH(Action, action);
        QFETCH(QString, file);
        QFETCH(QStringList, further);
        const CommandLine line = parseCommandLine(args);
        QCOMPARE(line.action, action);
        // A missing file and an empty one compare equal here, which lets the rows write "none" as
        // QString().
        QCOMPARE(line.file.value_or(QString()), file);
        QCOMPARE(line.furtherFiles, further);
    }

    void fileOfArgument_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("file");
        QTest::newRow("file URL") << "file:///home/u/My%20Notes.txt"
                                  << "/home/u/My Notes.txt";
        QTest::newRow("file URL, bytes that are not UTF-8")
            << "file:///home/u/r%E9sum%E9%20%C3%A9.txt"
            << QStringLiteral("/home/u/r") + QChar(0xDCE9) + QStringLiteral("sum") + QChar(0xDCE9) +
                   QString::fromUtf8(" \xc3\xa9.txt");
        QTest::newRow("localhost") << "file://localhost/home/u/a%20b.txt"
                                   << "/home/u/a b.txt";
        QTest::newRow("localhost in capitals") << "file://LocalHost/tmp/x"
                                               << "/tmp/x";
        QTest::newRow("another host is no local path") << "file://server/tmp/x"
                                                       << "//server/tmp/x";
        // Starts with "file" but has no scheme, so it must come back untouched.
        QTest::newRow("not a URL") << "file-list.txt"
                                   << "file-list.txt";
        QTest::newRow("other scheme stays") << "http://x/y"
                                            << "http://x/y";
    }
    void fileOfArgument() {
        QFETCH(QString, argument);
        QFETCH(QString, file);
        // Without the leading :: the name would find this slot, which takes no argument, and not
        // compile.
        QCOMPARE(::fileOfArgument(argument), file);
    }
};

// Creates a QCoreApplication only, so these tests need no display.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
