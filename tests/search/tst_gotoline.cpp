// Go to Line without widgets: the line the typed text names, and the note
// that says where the caret is.

#include "search/gotoline.h"

#include <QtTest>

// Runs a table of typed texts through search::typedLine and checks the wording of
// search::caretLineNote. typedLine_data fills the table, and Qt Test calls typedLine once for each
// row, where QFETCH reads the columns by name. The typed number counts from 1 while the result
// counts from 0, so "7" gives 6.
class TestGoToLine : public QObject {
    Q_OBJECT

private slots:
    void typedLine_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<int>("line"); // counted from 0; -1: no line, nothing changes
        QTest::newRow("first") << "1" << 10 << 0;
        QTest::newRow("middle") << "7" << 10 << 6;
        QTest::newRow("last") << "10" << 10 << 9;
        QTest::newRow("past the end") << "11" << 10 << 9;
        // Too large for a 64-bit integer, so a conversion that overflows must still end at the
        // last line, 9, and not count as text without a number.
        QTest::newRow("far past the end") << "99999999999999999999999999" << 10 << 9;
        QTest::newRow("zero is the first") << "0" << 10 << 0;
        QTest::newRow("leading zeros") << "007" << 10 << 6;
        QTest::newRow("blanks around") << "  3\t" << 10 << 2;
        QTest::newRow("one line") << "5" << 1 << 0;
        QTest::newRow("other script's digits") << QString::fromUtf16(u"٣") << 10 << 2;
        QTest::newRow("empty") << "" << 10 << -1;
        QTest::newRow("blanks only") << "   " << 10 << -1;
        QTest::newRow("letters") << "ten" << 10 << -1;
        QTest::newRow("digits and letters") << "3a" << 10 << -1;
        QTest::newRow("minus sign") << "-3" << 10 << -1;
        QTest::newRow("plus sign") << "+3" << 10 << -1;
        QTest::newRow("fraction") << "2.5" << 10 << -1;
        QTest::newRow("digit groups") << "1,000" << 10000 << -1;
        QTest::newRow("blank inside") << "1 2" << 100 << -1;
        // A superscript two is a number in Unicode but no decimal digit, unlike the Arabic digit
        // three above, which does name a line.
        QTest::newRow("superscript") << QString::fromUtf16(u"²") << 10 << -1;
    }
    void typedLine() {
        QFETCH(QString, typed);
        QFETCH(int, lineCount);
        QFETCH(int, line);
        const std::optional<qsizetype> named = search::typedLine(typed, lineCount);
        // Lines count from 0, so -1 can stand for an empty optional without being mistaken for a
        // line.
        QCOMPARE(named ? int(*named) : -1, line);
    }

    void caretLineNote() {
        QCOMPARE(search::caretLineNote(17, 1234),
                 QStringLiteral("The caret is on line 17 of 1234."));
    }
};

QTEST_GUILESS_MAIN(TestGoToLine)
#include "tst_gotoline.moc"
