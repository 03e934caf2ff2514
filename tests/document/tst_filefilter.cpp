// The file dialogs' types: the filter built from the standard extensions,
// its description and pattern pairs, and the patterns a dialog matches.

#include "document/filefilter.h"

#include <QtTest>

// Checks two steps from a list of standard extensions to what a file dialog matches.
// fileDialogFilter joins descriptions and patterns into one string with bars, parseFilter cuts
// such a string back into pairs, and matchPatterns turns one pair's patterns into a list. The
// tests hold no state and need no order.
class TestFileFilter : public QObject {
    Q_OBJECT

private slots:
    void dialogFilter() {
        QCOMPARE(fileDialogFilter(QStringLiteral("*.txt;*.c;*.cpp;*.h;*.pas;*.bat")),
                 QStringLiteral(
                     "Save As (*.txt;*.c;*.cpp;*.h;*.pas;*.bat)|*.txt;*.c;*.cpp;*.h;*.pas;*.bat|"
                     "All Files (*.*)|*.*"));
    }

    void filterFileTypes_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("descriptions");
        QTest::addColumn<QStringList>("patterns");
        QTest::newRow("standard list") << fileDialogFilter("*.txt;*.c")
                                       << QStringList{"Save As (*.txt;*.c)", "All Files (*.*)"}
                                       << QStringList{"*.txt;*.c", "*.*"};
        // The empty pattern between two bars must keep its place; dropped, it would pair "Save As
        // ()" with "All Files (*.*)".
        QTest::newRow("empty list")
            << fileDialogFilter("") << QStringList{"Save As ()", "All Files (*.*)"}
            << QStringList{"", "*.*"};
        // A bar in the list is not escaped: it splits description and patterns alike, so six parts
        // make three pairs.
        QTest::newRow("list holding a bar")
            << fileDialogFilter("*.a|*.b") << QStringList{"Save As (*.a", "*.a", "All Files (*.*)"}
            << QStringList{"*.b)", "*.b", "*.*"};
        QTest::newRow("initial Save dialog")
            << InitialSaveFilter << QStringList{"Text Files", "Batch Files", "Pascal Files"}
            << QStringList{"*.Txt", "*.bat", "*.pas"};
        // An odd last part has no pattern to go with it and gives no pair.
        QTest::newRow("description without pattern")
            << "Text|*.txt|Lonely" << QStringList{"Text"} << QStringList{"*.txt"};
    }
    void filterFileTypes() {
        QFETCH(QString, filter);
        QFETCH(QStringList, descriptions);
        QFETCH(QStringList, patterns);
        const QList<FileType> types = parseFilter(filter);
        QStringList gotDescriptions, gotPatterns;
        for (const FileType &t : types) {
            gotDescriptions << t.description;
            gotPatterns << t.patterns;
        }
        QCOMPARE(gotDescriptions, descriptions);
        QCOMPARE(gotPatterns, patterns);
    }

    void matchPatternsTakeAllFilesLiterally() {
        // As a wildcard "*.*" would miss names without a dot, hence the plain "*".
        QCOMPARE(matchPatterns({"All Files (*.*)", "*.*"}), QStringList{"*"});
        QCOMPARE(matchPatterns({"x", "*.txt; *.c;;"}), (QStringList{"*.txt", "*.c"}));
        QVERIFY(matchPatterns({"x", ""}).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFileFilter)
#include "tst_filefilter.moc"
