// The history of whole-text replacements alone, with numbered documents in
// place of the Editor's: which document comes back to be shown, the hook of
// each replacement, which documents still match the saved file, and that
// every document the history drops is released once.

#include "widgets/replacementhistory.h"

#include <QMap>
#include <QtTest>

#include <array>
#include <optional>

namespace {

enum Op { Replace, Undo, Redo, Edit, Save, MarkUnsaved, NewText };

// One step of a walk and what follows it.
struct Step {
    Op op;
    int inView;   // the document shown, 0 the first
    bool unsaved; // whether it differs from the saved file
    bool canUndo;
    bool canRedo;
};
using Walk = QList<Step>;

// The Editor's side: documents are numbered in the order replacements make
// them; a kept document remembers its number as its caret.
class Editor {
public:
    Editor() {
        history.emplace([this](void *document) { ++released[number(document)]; });
    }

    void run(Op op) {
        switch (op) {
        case Replace: {
            const int made = ++m_made;
            history->replaced(keep(), [this, made](bool redone) {
                heard << QString::number(made) +
                             (redone ? QStringLiteral(" redone") : QStringLiteral(" undone"));
            });
            inView = made;
            break;
        }
        case Undo:
        case Redo:
            show(op == Undo ? history->undo(keep()) : history->redo(keep()), op == Redo);
            break;
        case Edit:
            history->dropRedo();
            break;
        case Save:
            history->saved();
            break;
        case MarkUnsaved:
            history->markUnsaved();
            break;
        case NewText:
            history->clear();
            // The document in view is the Editor's own to drop.
            ++released[inView];
            inView = ++m_made;
            break;
        }
    }

    std::optional<ReplacementHistory> history;
    int inView = 0;
    QStringList heard;
    QMap<int, int> released; // document, times released
    int made() const { return m_made; }
    // Documents handed back with another one's view.
    QList<int> mixedUp;

private:
    ReplacementHistory::Kept keep() {
        ReplacementHistory::Kept kept;
        kept.document = &m_documents[inView];
        kept.caret = inView;
        return kept;
    }
    void show(const ReplacementHistory::Kept &kept, bool redone) {
        inView = number(kept.document);
        if (kept.caret != inView)
            mixedUp << inView;
        if (kept.hook)
            kept.hook(redone);
    }
    int number(void *document) const {
        return int(static_cast<int *>(document) - m_documents.data());
    }

    std::array<int, 16> m_documents{};
    int m_made = 0;
};

} // namespace

Q_DECLARE_METATYPE(Walk)

class TestReplacementHistory : public QObject {
    Q_OBJECT

private slots:
    void walks_data();
    void walks();
};

void TestReplacementHistory::walks_data() {
    QTest::addColumn<Walk>("walk");
    QTest::addColumn<QStringList>("heard");
    QTest::addColumn<QList<int>>("released"); // the documents dropped by the walk's end

    QTest::newRow("one replacement undone and redone")
        << Walk{{Replace, 1, true, true, false},
                {Undo, 0, false, false, true},
                {Redo, 1, true, true, false}}
        << QStringList{"1 undone", "1 redone"} << QList<int>{};
    QTest::newRow("two replacements, undone and redone in turn")
        << Walk{{Replace, 1, true, true, false}, {Replace, 2, true, true, false},
                {Undo, 1, true, true, true},     {Undo, 0, false, false, true},
                {Redo, 1, true, true, true},     {Redo, 2, true, true, false}}
        << QStringList{"2 undone", "1 undone", "1 redone", "2 redone"} << QList<int>{};
    QTest::newRow("a new replacement drops the one undone")
        << Walk{{Replace, 1, true, true, false},
                {Undo, 0, false, false, true},
                {Replace, 2, true, true, false},
                {Undo, 0, false, false, true},
                {Redo, 2, true, true, false}}
        << QStringList{"1 undone", "2 undone", "2 redone"} << QList<int>{1};
    QTest::newRow("an edit takes the redo away") << Walk{{Replace, 1, true, true, false},
                                                         {Undo, 0, false, false, true},
                                                         {Edit, 0, false, false, false}}
                                                 << QStringList{"1 undone"} << QList<int>{1};
    QTest::newRow("after a save only the document in view matches the file")
        << Walk{{Replace, 1, true, true, false},
                {Save, 1, false, true, false},
                {Undo, 0, true, false, true},
                {Redo, 1, false, true, false}}
        << QStringList{"1 undone", "1 redone"} << QList<int>{};
    QTest::newRow("a document saved while out of view")
        << Walk{{Replace, 1, true, true, false}, {Replace, 2, true, true, false},
                {Undo, 1, true, true, true},     {Save, 1, false, true, true},
                {Redo, 2, true, true, false},    {Undo, 1, false, true, true},
                {Undo, 0, true, false, true}}
        << QStringList{"2 undone", "2 redone", "2 undone", "1 undone"} << QList<int>{};
    QTest::newRow("changed before the replacement, changed after its undo")
        << Walk{{MarkUnsaved, 0, true, false, false},
                {Replace, 1, true, true, false},
                {Undo, 0, true, false, true}}
        << QStringList{"1 undone"} << QList<int>{};
    QTest::newRow("a new text forgets every replacement")
        << Walk{{Replace, 1, true, true, false},
                {Replace, 2, true, true, false},
                {Undo, 1, true, true, true},
                {NewText, 3, false, false, false}}
        << QStringList{"2 undone"} << QList<int>{0, 1, 2};
}

void TestReplacementHistory::walks() {
    QFETCH(Walk, walk);
    QFETCH(QStringList, heard);
    QFETCH(QList<int>, released);

    Editor editor;
    for (int i = 0; i < walk.size(); ++i) {
        const Step &step = walk[i];
        editor.run(step.op);
        const QByteArray at = "after step " + QByteArray::number(i + 1);
        QVERIFY2(editor.inView == step.inView, at.constData());
        QVERIFY2(editor.history->unsavedInView() == step.unsaved, at.constData());
        QVERIFY2(editor.history->canUndo() == step.canUndo, at.constData());
        QVERIFY2(editor.history->canRedo() == step.canRedo, at.constData());
    }
    QCOMPARE(editor.heard, heard);
    QCOMPARE(editor.mixedUp, QList<int>{});
    QCOMPARE(editor.released.keys(), released);

    // At its end the history releases what it still holds: every document
    // but the one in view, each once.
    editor.history.reset();
    for (int document = 0; document <= editor.made(); ++document) {
        if (document == editor.inView)
            QVERIFY2(!editor.released.contains(document), "the document in view was released");
        else
            QVERIFY2(editor.released.value(document) == 1, qPrintable(QString::number(document)));
    }
}

QTEST_GUILESS_MAIN(TestReplacementHistory)
#include "tst_replacementhistory.moc"
