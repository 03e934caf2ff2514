// The Editor's position code on documents with large (64-bit) positions,
// which only texts of a gigabyte and more get: here the size from which a
// text gets them is set low, so small texts go the same way, and each case
// runs on both kinds of document.

#include "search/editorsearch.h"
#include "widgets/richedit.h"

#include <QApplication>
#include <QClipboard>
#include <QScopeGuard>
#include <QtTest>

namespace {
// What a change listener heard, as text.
class Recorder : public TRichEdit::ChangeListener {
public:
    QStringList heard;
    void changing() override {}
    void inserted(qint64 position, QByteArrayView bytes) override {
        heard << QStringLiteral("+%1 %2").arg(position).arg(QString::fromUtf8(bytes));
    }
    void deleted(qint64 position, qint64 length) override {
        heard << QStringLiteral("-%1 %2").arg(position).arg(length);
    }
    void replaced(QByteArrayView text) override { heard << QStringLiteral("=%1").arg(text.size()); }
    void settled() override {}
};

QByteArray numberedLines(int count) {
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "line " + QByteArray::number(i) + " fox\r\n";
    return text;
}
} // namespace

class TestLargePositions : public QObject {
    Q_OBJECT
    qint64 m_threshold = TRichEdit::largeTextFrom;

private slots:
    void cleanup() { TRichEdit::largeTextFrom = m_threshold; }

    void steps_data() {
        QTest::addColumn<bool>("large");
        QTest::newRow("32-bit line starts") << false;
        QTest::newRow("large positions") << true;
    }

    // Keys, the caret's place, Go to Line, Find, Highlight All and the
    // changes a listener hears come out alike on both kinds of document.
    void steps() {
        QFETCH(bool, large);
        TRichEdit::largeTextFrom = large ? 0 : m_threshold;
        TRichEdit editor;
        editor.resize(400, 300);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        const QByteArray text = numberedLines(2000);
        editor.setTextBytes(text);
        QCOMPARE(editor.hasLargePositions(), large);
        QCOMPARE(editor.textBytes(), QByteArrayView(text));
        QCOMPARE(search::lineCount(&editor), 2001);

        Recorder recorder;
        editor.setChangeListener(&recorder);
        const auto stopListening = qScopeGuard([&] { editor.setChangeListener(nullptr); });
        // Ctrl+End and a word typed there.
        QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(editor.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), text.size());
        QTest::keyClicks(&editor, QStringLiteral("end"));
        editor.settleChanges();
        QVERIFY(editor.textBytes().endsWith("fox\r\nend"));
        QTest::keyClick(&editor, Qt::Key_Backspace);
        QCOMPARE(recorder.heard, (QStringList{QStringLiteral("+%1 e").arg(text.size()),
                                              QStringLiteral("+%1 n").arg(text.size() + 1),
                                              QStringLiteral("+%1 d").arg(text.size() + 2),
                                              QStringLiteral("-%1 1").arg(text.size() + 2)}));

        search::goToLine(&editor, 1500);
        QCOMPARE(search::caretLine(&editor), 1500);
        const TRichEdit::Place place = editor.place();
        QCOMPARE(place.line, 1500L);
        editor.setTextBytes(text);
        editor.setPlace(place);
        QCOMPARE(search::caretLine(&editor), 1500);

        // After a selection up to the start of line 1500 the next "fox" is on that line.
        editor.SendScintilla(QsciScintillaBase::SCI_SETSEL,
                             editor.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 1499L),
                             editor.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 1500L));
        const search::Match found = search::findInEditor(&editor, QStringLiteral("fox"), 0);
        QCOMPARE(found.position, text.indexOf("line 1500 fox") + 10);
        QCOMPARE(search::highlightAll(&editor, QStringLiteral("fox"), 0), 2000);
    }

    // A text that grows past the size comes over into a document with
    // large positions: a fill past its hint, and a paste, which undo takes
    // back in two steps.
    void growingTextMovesToLargePositions() {
        TRichEdit::largeTextFrom = 1000;
        TRichEdit editor;
        editor.setTextBytes("abc");
        QVERIFY(!editor.hasLargePositions());
        const QByteArray text = numberedLines(100); // about 1600 bytes
        editor.replaceWholeText(10, [&](const TRichEdit::Append &append) {
            for (qsizetype at = 0; at < text.size(); at += 100)
                append(QByteArrayView(text).sliced(at, qMin<qsizetype>(100, text.size() - at)));
            return 0L;
        });
        QVERIFY(editor.hasLargePositions());
        QCOMPARE(editor.textBytes(), QByteArrayView(text));
        editor.undo();
        QCOMPARE(editor.textBytes(), QByteArrayView("abc"));
        QVERIFY(!editor.hasLargePositions());

        editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 1L);
        QApplication::clipboard()->setText(QString::fromUtf8(text));
        editor.paste();
        QVERIFY(editor.hasLargePositions());
        QCOMPARE(editor.textBytes(), QByteArrayView("a" + text + "bc"));
        QVERIFY(editor.isModified());
        editor.undo();
        QCOMPARE(editor.textBytes(), QByteArrayView("abc"));
        QVERIFY(editor.hasLargePositions());
        editor.undo();
        QCOMPARE(editor.textBytes(), QByteArrayView("abc"));
        QVERIFY(!editor.hasLargePositions());
        QVERIFY(!editor.isModified());
        // Scintilla's own paste key goes the same way.
        QTest::keyClick(&editor, Qt::Key_Insert, Qt::ShiftModifier);
        QVERIFY(editor.hasLargePositions());
        QCOMPARE(editor.textBytes(), QByteArrayView("a" + text + "bc"));
    }
};

QTEST_MAIN(TestLargePositions)
#include "tst_largepositions.moc"
