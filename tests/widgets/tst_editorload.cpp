// A load into the Editor that stops halfway (the user cancelled, memory ran
// out) leaves the text before it exactly as it was.

#include "widgets/richedit.h"

#include <QtTest>

namespace {
struct Stopped {};
} // namespace

class TestEditorLoad : public QObject {
    Q_OBJECT
private slots:
    void stoppedLoadKeepsTheOldText() {
        TRichEdit editor;
        editor.setTextBytes("old text\r\n");
        editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 4L);
        editor.insert(QStringLiteral("typed "));
        editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, 1L, 2L);
        QVERIFY(editor.isModified());
        const QByteArray big(12 << 20, 'x'); // three blocks
        int steps = 0;
        QVERIFY_THROWS_EXCEPTION(Stopped, editor.setTextBytes(big, [&](qint64, qint64) {
            if (++steps == 3)
                throw Stopped{};
        }));
        QCOMPARE(editor.textBytes(), QByteArrayView("old typed text\r\n"));
        QVERIFY(editor.isModified());
        QCOMPARE(editor.SendScintilla(QsciScintillaBase::SCI_GETANCHOR), 1L);
        QCOMPARE(editor.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), 2L);
        // Its history too: undo takes back the typing, and then nothing is changed.
        QVERIFY(editor.isUndoAvailable());
        editor.undo();
        QCOMPARE(editor.textBytes(), QByteArrayView("old text\r\n"));
        QVERIFY(!editor.isModified());
        // A load that completes replaces it.
        editor.setTextBytes(big);
        QCOMPARE(editor.textBytes().size(), big.size());
        QVERIFY(!editor.isUndoAvailable());
    }
};

QTEST_MAIN(TestEditorLoad)
#include "tst_editorload.moc"
