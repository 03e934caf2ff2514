// The search steps, the Find and Find & Replace dialogs and the three
// search commands of the main window.

#include "modalscript.h"
#include "scriptedprompts.h"
#include "search/editorsearch.h"
#include "search/textsearch.h"
#include "ui_ersetzen.h"
#include "ui_mainform.h"
#include "ui_suchen.h"
#include "windowfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusTipEvent>
#include <QTimer>
#include <QtTest>
#include <functional>

using search::MatchCase;
using search::StepKind;
using search::WholeWord;

namespace {

// Drives the search commands of a real main window and checks the selection, the text, the
// messages, the marks and the focus that follow. Most tests fill the two global search dialogs
// through setFind and setReplace, set FLastSearch to the kind of step wanted and call AgainClick,
// which repeats that kind; others run the dialogs themselves. ScriptedPrompts records messages and
// questions and supplies the answers, and a ModalScript acts on a dialog while it is open. Both
// must be in place before the command that needs them. Editor positions are byte offsets in UTF-8,
// not characters.
long sci(TRichEdit *e, unsigned int msg, unsigned long w = 0, long l = 0) {
    return e->SendScintilla(msg, w, l);
}

// The caret goes to the second position, so a start greater than the end makes a backwards
// selection.
void setSelection(TRichEdit *e, int start, int end) {
    sci(e, QsciScintillaBase::SCI_SETSEL, start, end);
}
// Gives the smaller position first whichever way the selection was made, so a comparison with this
// pair says nothing about where the caret is. Tests that care read SCI_GETCURRENTPOS as well.
QPair<int, int> selection(TRichEdit *e) {
    return {int(sci(e, QsciScintillaBase::SCI_GETSELECTIONSTART)),
            int(sci(e, QsciScintillaBase::SCI_GETSELECTIONEND))};
}

// Both check boxes are set on each call, so a flag left from an earlier row is cleared when it is
// missing here. The tests make their WindowFixture before they touch this global dialog.
void setFind(const QString &text, int flags = 0) {
    SearchDialog->ui()->SuchEdit->setText(text);
    SearchDialog->ui()->Wort->setChecked(flags & WholeWord);
    SearchDialog->ui()->GrossKlein->setChecked(flags & MatchCase);
}
// The search field here is "Suchedit" and the one in the Find dialog is "SuchEdit". They are
// separate fields, and tests often give them different texts to see which one a command reads.
void setReplace(const QString &text, const QString &replacement, int flags = 0) {
    FindReplace->ui()->Suchedit->setText(text);
    FindReplace->ui()->ErsatzEdit->setText(replacement);
    FindReplace->ui()->Wort->setChecked(flags & WholeWord);
    FindReplace->ui()->GrossKlein->setChecked(flags & MatchCase);
}

// One Find Next of a walk: the kind of step (Find; Find and Replace; or an
// Undo instead of a step), the answer to the question it may ask, and what
// follows: the selection, the text, and how many "Not Found" messages and
// questions were shown so far.
struct WalkStep {
    StepKind kind; // None: an Undo instead of a step
    // Queued before the step and dropped after it, so it has no effect when the step asks nothing.
    Prompts::Answer answer;
    QPair<int, int> selection; // not checked when negative
    QString text;
    int messages;
    int questions;
};
using Walk = QList<WalkStep>;

// A text of numbered lines, "line 0" to "line <count - 1>", each ending
// with a CR LF, so that the Editor has count + 1 lines.
QString numberedLines(int count, const QString &extra = {}) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("line %1%2\r\n").arg(i).arg(extra);
    return text;
}

long caretLine(TRichEdit *e) {
    return sci(e, QsciScintillaBase::SCI_LINEFROMPOSITION,
               sci(e, QsciScintillaBase::SCI_GETCURRENTPOS));
}

// Scintilla counts the first visible line in display lines, so the comparison with a line of the
// text holds only while no line above it is wrapped or hidden. The maximum with 1 keeps the first
// line in view when the Editor is too low to show a whole line.
bool lineInView(TRichEdit *e, long line) {
    const long first = sci(e, QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
    const long shown = sci(e, QsciScintillaBase::SCI_LINESONSCREEN);
    return first <= line && line < first + qMax(shown, 1L);
}

// The stretches that Highlight All marked, as [start, end) byte ranges.
QList<QPair<int, int>> foundMarks(TRichEdit *e) {
    QList<QPair<int, int>> marks;
    const long length = sci(e, QsciScintillaBase::SCI_GETLENGTH);
    for (long at = 0; at < length;) {
        // The end of the stretch that holds this position, marked or not. The loop thus steps over
        // marked stretches and the gaps between them in turn, and the value at the position tells
        // which of the two it is. Marks that touch come back as one range.
        const long end = sci(e, QsciScintillaBase::SCI_INDICATOREND, TRichEdit::FoundIndicator, at);
        if (sci(e, QsciScintillaBase::SCI_INDICATORVALUEAT, TRichEdit::FoundIndicator, at))
            marks << qMakePair(int(at), int(end));
        // Without progress the loop would never end, so it stops when the reported end is not past
        // the current position.
        if (end <= at)
            break;
        at = end;
    }
    return marks;
}

// Paints the Editor as the screen would.
void paint(TRichEdit *e) {
    // The tests look for marks after a paint, because marks are brought to the lines in view and
    // not set for the whole text at once. repaint draws at once, and processEvents then handles
    // what is still queued.
    e->viewport()->repaint();
    QCoreApplication::processEvents();
}

// The count in Highlight All's message, or -1 when it says no count.
int countIn(const QString &message) {
    // The number is what stands before the first blank: "6000 occurrences" gives 6000. In a
    // message without a blank the position is -1, left then returns the whole text, and the
    // conversion decides.
    const qsizetype blank = message.indexOf(QLatin1Char(' '));
    bool ok = false;
    const int n = message.left(blank).toInt(&ok);
    return ok ? n : -1;
}

} // namespace

// Test table columns store their values by meta type, so both types are declared to Qt. The macro
// has to stand outside any namespace, which is why it follows the closing brace above.
Q_DECLARE_METATYPE(Walk)
Q_DECLARE_METATYPE(StepKind)

class TestSearch : public QObject {
    Q_OBJECT

private slots:
    // ---- find steps on the Editor -----------------------------------------

    void findStep_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selEnd");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("foundStart"); // -1: not found, selection kept
        QTest::addColumn<int>("foundEnd");
        // An empty selection does not count as a starting place. The search begins at the start of
        // the text and finds 0 to 3, although another "cat" follows the caret at 8.
        QTest::newRow("caret mid, search from start")
            << "cat dog cat" << 6 << 6 << "cat" << 0 << 0 << 3;
        // With a selection the search goes on from its end, 5, and the next "cat" is at 8. The
        // backwards selection in the next row gives the same result because its greater position
        // counts, not the caret.
        QTest::newRow("after selection") << "cat dog cat" << 0 << 5 << "cat" << 0 << 8 << 11;
        QTest::newRow("backwards selection") << "cat dog cat" << 5 << 0 << "cat" << 0 << 8 << 11;
        // The search starts at 4, inside the second "cat", where only "at" is left. It neither
        // steps back to 3 nor wraps around to 0, so nothing is found.
        QTest::newRow("selection end inside") << "catcat" << 0 << 4 << "cat" << 0 << -1 << 0;
        QTest::newRow("occurrence ends the text") << "a cat" << 2 << 5 << "cat" << 0 << -1 << 0;
        // "a" is at 0, the CR at 1, the LF at 2, "b" at 3 and the blank at 4, so "cat" starts at
        // 5.
        QTest::newRow("line break counts two") << "a\r\nb cat" << 0 << 0 << "cat" << 0 << 5 << 8;
        // The umlaut takes two bytes, which makes the first word four bytes long and puts "cat" at
        // 5. Counted in characters it would be at 4.
        QTest::newRow("positions are bytes")
            << QString::fromUtf16(u"für cat") << 0 << 0 << "cat" << 0 << 5 << 8;
        QTest::newRow("capitals covered exactly") << "A CAT." << 0 << 0 << "cat" << 0 << 2 << 5;
        QTest::newRow("whole word") << "cats cat" << 0 << 0 << "cat" << int(WholeWord) << 5 << 8;
        QTest::newRow("match case") << "Cat cat" << 0 << 0 << "cat" << int(MatchCase) << 4 << 7;
        // An empty search text matches nothing and is reported with the same "Not Found" message,
        // not passed over in silence.
        QTest::newRow("empty search text") << "abc" << 0 << 0 << "" << 0 << -1 << 0;
    }
    void findStep() {
        QFETCH(QString, text);
        QFETCH(int, selStart);
        QFETCH(int, selEnd);
        QFETCH(QString, needle);
        QFETCH(int, flags);
        QFETCH(int, foundStart);
        QFETCH(int, foundEnd);
        ScriptedPrompts prompts;
        WindowFixture w;
        w.editor()->setText(text);
        sci(w.editor(), QsciScintillaBase::SCI_SETSEL, selStart, selEnd);
        const auto before = selection(w.editor());
        setFind(needle, flags);
        // The Find and Replace dialog gets texts that do not occur here, so a Find step that read
        // the wrong dialog would fail the row.
        setReplace("zzz", "yyy");
        // Setting the kind directly lets AgainClick take a Find step without the dialog being
        // shown. The check after the call makes sure that the step leaves the kind as it was.
        w.main->FLastSearch = StepKind::Find;
        w.main->AgainClick();
        QCOMPARE(w.main->FLastSearch, StepKind::Find);
        if (foundStart < 0) {
            QCOMPARE(prompts.messages, QStringList{search::notFoundMessage(needle)});
            QCOMPARE(selection(w.editor()), before);
        } else {
            QVERIFY(prompts.messages.isEmpty());
            QCOMPARE(selection(w.editor()), qMakePair(foundStart, foundEnd));
            // The selection check cannot see its direction. The caret must be at the end of the
            // occurrence, not at its start.
            QCOMPARE(int(sci(w.editor(), QsciScintillaBase::SCI_GETCURRENTPOS)), foundEnd);
        }
        QVERIFY(prompts.questions.isEmpty());
        QCOMPARE(w.editor()->text(), text);
        QCOMPARE(w.main->focusWidget(), w.editor());
    }

    // Walks of Find Next through a text: steps never overlap nor wrap, a
    // replacement that holds the search text is stepped over, an empty
    // replacement deletes in one undo step, and each step repeats the kind
    // of the step before it.
    void findNextWalks_data() {
        using A = Prompts::Answer;
        using K = StepKind;
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replace");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("notFound");
        QTest::addColumn<QString>("question");
        QTest::addColumn<Walk>("walk");
        // The first step selects 0 to 2 and the second goes on at 2, not at 1. After 2 to 4
        // nothing is left, and each further step adds one message and keeps the selection.
        QTest::newRow("no overlap, no wrap") << "aaaa"
                                             << "aa"
                                             << "zzz"
                                             << "yyy"
                                             << "\"aa\" Not Found!" << QString()
                                             << Walk{{K::Find, A::No, {0, 2}, "aaaa", 0, 0},
                                                     {K::Find, A::No, {2, 4}, "aaaa", 0, 0},
                                                     {K::Find, A::No, {2, 4}, "aaaa", 1, 0},
                                                     {K::Find, A::No, {2, 4}, "aaaa", 2, 0}};
        // After Yes the selection covers all of "cats", 0 to 4, so the next search starts at 4 and
        // meets the old "cat" at 5. If it started at 0 again, it would find the "cat" inside its
        // own replacement and never get past it.
        QTest::newRow("replacement holding the search text")
            << "cat cat"
            << "x"
            << "cat"
            << "cats"
            << "\"cat\" Not Found!"
            << "\"cat\" Found \"cats\" Replace?"
            << Walk{{K::Replace, A::Yes, {0, 4}, "cats cat", 0, 1},
                    {K::Replace, A::Yes, {5, 9}, "cats cats", 0, 2},
                    {K::Replace, A::Yes, {5, 9}, "cats cats", 1, 2}};
        // Deleting leaves an empty selection at 2. The second entry is one undo, and it must bring
        // back the whole word. The negative pair leaves the selection after the undo unchecked.
        QTest::newRow("empty replacement, one undo step")
            << "a cat b"
            << "x"
            << "cat"
            << "" << QString() << "\"cat\" Found \"\" Replace?"
            << Walk{{K::Replace, A::Yes, {2, 2}, "a  b", 0, 1},
                    {K::None, A::No, {-1, -1}, "a cat b", 0, 1}};
        // The answer No leaves "cat" selected at 4 to 7. The Find step then reads the other
        // dialog, looks for "dog" from 7 and finds it at 8, and no second question is asked.
        QTest::newRow("the kind of the last step")
            << "dog cat dog cat"
            << "dog"
            << "cat"
            << "cow" << QString() << "\"cat\" Found \"cow\" Replace?"
            << Walk{{K::Replace, A::No, {4, 7}, "dog cat dog cat", 0, 1},
                    {K::Find, A::No, {8, 11}, "dog cat dog cat", 0, 1}};
    }
    void findNextWalks() {
        QFETCH(QString, text);
        QFETCH(QString, find);
        QFETCH(QString, replace);
        QFETCH(QString, replacement);
        QFETCH(QString, notFound);
        QFETCH(QString, question);
        QFETCH(Walk, walk);
        ScriptedPrompts prompts;
        WindowFixture w;
        w.editor()->setText(text);
        // Clears the mark left by setText. From here the Editor must count as modified exactly
        // when its text differs from the first one, also after an undo has restored it.
        w.editor()->setModified(false);
        setFind(find);
        setReplace(replace, replacement);
        for (int i = 0; i < walk.size(); ++i) {
            const WalkStep &step = walk[i];
            const QString at = QStringLiteral("after step %1").arg(i + 1);
            if (step.kind == StepKind::None) {
                w.editor()->undo();
            } else {
                // A Find step, or a Replace step that finds nothing, uses no answer. The list is
                // cleared below so that a leftover cannot answer the question of a later step.
                prompts.answers << step.answer;
                w.main->FLastSearch = step.kind;
                w.main->AgainClick();
                QCOMPARE(w.main->FLastSearch, step.kind);
                prompts.answers.clear();
            }
            QVERIFY2(step.selection.first < 0 || selection(w.editor()) == step.selection,
                     qPrintable(at + QStringLiteral(": selection %1, %2")
                                         .arg(selection(w.editor()).first)
                                         .arg(selection(w.editor()).second)));
            QVERIFY2(w.editor()->text() == step.text, qPrintable(at + ": " + w.editor()->text()));
            QCOMPARE(w.editor()->isModified(), step.text != text);
            // Builds a list of as many equal texts as the step expects, so this checks the number
            // and the wording of all messages up to now. With 0 the list is empty and the wording
            // in the row plays no part.
            QCOMPARE(prompts.messages, QStringList(step.messages, notFound));
            QCOMPARE(prompts.questions, QStringList(step.questions, question));
        }
    }

    // ---- Go to Line -----------------------------------------------------------

    // The box is filled with the caret's line and tells the number of
    // lines; the caret goes to the start of the line typed, shown; past the
    // end is the last line; anything but a number, or Cancel, changes
    // nothing.
    void goToLine_data() {
        QTest::addColumn<QString>("typed"); // a null string is Cancel
        QTest::addColumn<int>("line");      // counted from 0; -1: nothing changes
        QTest::newRow("a line far down") << "250" << 249;
        QTest::newRow("the first") << "1" << 0;
        QTest::newRow("the caret's own line, unchanged") << "42" << 41;
        // The 300 numbered lines each end with a CR LF, so an empty line follows them. The text
        // has 301 lines, and the last one is 300 when counted from 0.
        QTest::newRow("past the end") << "100000" << 300;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("letters") << "abc" << -1;
        QTest::newRow("a sign") << "-5" << -1;
        QTest::newRow("emptied") << "" << -1;
        QTest::newRow("Cancel") << QString() << -1;
    }
    void goToLine() {
        QFETCH(QString, typed);
        QFETCH(int, line);
        ScriptedPrompts prompts;
        WindowFixture w;
        TRichEdit *e = w.editor();
        e->setText(numberedLines(300));
        e->setModified(false);
        // The caret on line 42 (counted from 1), with a selection.
        const long lineStart = sci(e, QsciScintillaBase::SCI_POSITIONFROMLINE, 41);
        // The selection starts one byte into the line and is not empty. A command that does
        // nothing can therefore be told from one that goes to the start of the same line.
        setSelection(e, int(lineStart) + 1, int(lineStart) + 4);
        const auto before = selection(e);
        // A null QString becomes an empty optional, which stands for Cancel, while an emptied
        // field is passed on as a text. Testing with isEmpty here would turn the row "emptied"
        // into a second Cancel.
        prompts.inputAnswers << (typed.isNull() ? std::nullopt : std::optional<QString>(typed));
        // Puts the focus elsewhere first, so that the last check proves the command gave it to the
        // Editor. That must happen after Cancel too.
        w.main->ui()->SpellLanguageComboBox1->setFocus();
        w.main->GoToLineClick();
        QCOMPARE(prompts.inputs, QStringList{"Go to Line"});
        QCOMPARE(prompts.inputValues, QStringList{"42"});
        // The recorded entry joins the label and the note with a bar. The total of 301 includes
        // the empty line after the last line break.
        QCOMPARE(prompts.inputNotes, QStringList{"Line number:|The caret is on line 42 of 301."});
        if (line < 0) {
            QCOMPARE(selection(e), before);
        } else {
            const int start = int(sci(e, QsciScintillaBase::SCI_POSITIONFROMLINE, line));
            QCOMPARE(selection(e), qMakePair(start, start));
            QCOMPARE(int(sci(e, QsciScintillaBase::SCI_GETCURRENTPOS)), start);
            QVERIFY2(lineInView(e, line), qPrintable(QString::number(line)));
        }
        QCOMPARE(e->text(), numberedLines(300));
        QVERIFY(!e->isModified());
        QCOMPARE(w.main->focusWidget(), e);
    }

    // An empty text still has one line, so the box is shown and 3 is taken as past the end, which
    // leaves the caret at 0. The Find commands differ: they do nothing in an empty Editor.
    void goToLineOnAnEmptyText() {
        ScriptedPrompts prompts;
        WindowFixture w;
        prompts.inputAnswers << QStringLiteral("3");
        w.main->GoToLineClick();
        QCOMPARE(prompts.inputNotes, QStringList{"Line number:|The caret is on line 1 of 1."});
        QCOMPARE(int(sci(w.editor(), QsciScintillaBase::SCI_GETCURRENTPOS)), 0);
    }

    // The real box by Ctrl+G and keys: the label, the field filled and
    // selected, the note between the field and the buttons.
    void goToLineBoxByKeys() {
        WindowFixture w;
        TRichEdit *e = w.editor();
        e->setText(numberedLines(50));
        // SCI_GOTOLINE counts from 0, so 9 is the line that the box must show as 10.
        sci(e, QsciScintillaBase::SCI_GOTOLINE, 9);
        e->setFocus();
        QString label, note, filled;
        bool noteBetween = false;
        // Set up before Ctrl+G is sent, because the script works the box while it is open. It
        // stores what it sees in the variables above, and the test compares them after the box has
        // closed.
        ModalScript<QInputDialog> box([&](QInputDialog *d) {
            QVERIFY(QTest::qWaitForWindowActive(d));
            label = d->labelText();
            auto *field = d->findChild<QLineEdit *>();
            // Reading the selected text checks two things at once: the field is filled, and all of
            // it is selected.
            filled = field->selectedText();
            auto *noteLabel = d->findChild<QLabel *>("InputNote");
            QVERIFY(noteLabel && noteLabel->isVisible());
            note = noteLabel->text();
            auto *buttons = d->findChild<QDialogButtonBox *>();
            noteBetween = noteLabel->geometry().top() >= field->geometry().bottom() &&
                          noteLabel->geometry().bottom() <= buttons->geometry().top();
            QTest::keyClicks(QApplication::focusWidget(), "33");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        QTest::keyClick(e, Qt::Key_G, Qt::ControlModifier);
        QVERIFY(box.seen());
        QCOMPARE(label, QStringLiteral("Line number:"));
        QCOMPARE(filled, QStringLiteral("10"));
        QCOMPARE(note, QStringLiteral("The caret is on line 10 of 51."));
        QVERIFY(noteBetween);
        QCOMPARE(caretLine(e), 32L);
    }

    // ---- Highlight All ---------------------------------------------------------

    // The count in the message is the number of steps that Find Next (or
    // Find and Replace answered No) takes from the start, through the
    // Editor's own steps; the table's own figure guards both.
    void highlightAllCountsWhatFindNextMeets_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<int>("flags");
        QTest::addColumn<StepKind>("kind"); // the last step
        QTest::addColumn<int>("count");
        // All four places match here, "Cat" and the start of "cats" among them. Match case drops
        // "Cat" and whole words drops "cats", so each of the next two rows expects 3.
        QTest::newRow("words") << "a cat, a Cat, a cats\r\ncat"
                               << "cat" << 0 << StepKind::Find << 4;
        QTest::newRow("match case") << "a cat, a Cat, a cats\r\ncat"
                                    << "cat" << int(MatchCase) << StepKind::Find << 3;
        QTest::newRow("whole words") << "a cat, a Cat, a cats\r\ncat"
                                     << "cat" << int(WholeWord) << StepKind::Find << 3;
        // Seven letters hold three pairs, at 0, 2 and 4, with one letter left over. Counting
        // overlapping places would give 6.
        QTest::newRow("no overlap") << "aaaaaaa"
                                    << "aa" << 0 << StepKind::Find << 3;
        QTest::newRow("letters beyond ASCII")
            << QString::fromUtf16(u"Öl öl ÖL\r\nÖlung") << QString::fromUtf16(u"öl") << 0
            << StepKind::Find << 4;
        // The letter after "Öl" in the last word is a letter of the same word, so that occurrence
        // drops out and 3 of the 4 remain. Case folding has to work for the umlaut as well.
        QTest::newRow("whole words beyond ASCII")
            << QString::fromUtf16(u"Öl öl ÖL\r\nÖlung") << QString::fromUtf16(u"öl")
            << int(WholeWord) << StepKind::Find << 3;
        QTest::newRow("Find and Replace's text") << "dog cat dog"
                                                 << "dog" << 0 << StepKind::Replace << 2;
        QTest::newRow("none") << "dog"
                              << "cat" << 0 << StepKind::Find << 0;
    }
    void highlightAllCountsWhatFindNextMeets() {
        QFETCH(QString, text);
        QFETCH(QString, needle);
        QFETCH(int, flags);
        QFETCH(StepKind, kind);
        QFETCH(int, count);
        ScriptedPrompts prompts;
        WindowFixture w;
        w.editor()->setText(text);
        // The dialog that the last kind of step does not use gets "zzz", which is in none of the
        // texts. Reading the wrong dialog would count 0.
        if (kind == StepKind::Find) {
            setFind(needle, flags);
            setReplace("zzz", "yyy");
        } else {
            setFind("zzz");
            setReplace(needle, "yyy", flags);
        }
        w.main->FLastSearch = kind;
        w.main->HighlightAllClick();
        QCOMPARE(prompts.messages.size(), 1);
        const int counted = countIn(prompts.messages.front());
        // The expected message is built from the count just read out of it, so this checks the
        // wording and the plural only. The next line checks the number itself.
        QCOMPARE(prompts.messages.front(), search::occurrencesMessage(needle, counted));
        QCOMPARE(counted, count);
        // Find Next from the start until it finds no more.
        setSelection(w.editor(), 0, 0);
        int steps = 0;
        // The limit ends the test if the steps ever wrapped around, since they would then find
        // something each time. The largest count in the table is 4, far below it.
        for (int guard = 0; guard < 100; ++guard) {
            prompts.messages.clear();
            // Needed for Replace steps, which ask at each occurrence. No keeps the text, so the
            // walk meets the same occurrences that were counted. Find steps leave the answer
            // unused.
            prompts.answers << Prompts::Answer::No;
            w.main->AgainClick();
            if (!prompts.messages.isEmpty())
                break;
            ++steps;
        }
        QCOMPARE(steps, count);
        QCOMPARE(w.editor()->text(), text);
    }

    void highlightAllBeforeAnySearchSaysWhatToDo_data() {
        QTest::addColumn<StepKind>("kind");
        QTest::newRow("no search yet") << StepKind::None;
        // Find and Replace can run with an empty search text.
        QTest::newRow("an empty search text") << StepKind::Replace;
    }
    void highlightAllBeforeAnySearchSaysWhatToDo() {
        QFETCH(StepKind, kind);
        ScriptedPrompts prompts;
        WindowFixture w;
        w.editor()->setText("cat cat");
        // The Find dialog holds a text that does occur, while the search field of the other one is
        // empty. In neither row may the command fall back on "cat".
        setFind("cat");
        setReplace("", "dog");
        w.main->FLastSearch = kind;
        w.main->HighlightAllClick();
        QCOMPARE(prompts.messages, QStringList{search::noSearchTextMessage()});
        paint(w.editor());
        // Looks at the painted Editor and at its own state, since marks could be absent now and
        // still appear at a later paint.
        QVERIFY(foundMarks(w.editor()).isEmpty());
        QVERIFY(!w.editor()->marksFound());
    }

    // The marks cover the occurrences in the lines in view, come to the
    // lines scrolled to, and go when the text changes or a new search
    // begins.
    void highlightAllMarksTheLinesInView() {
        ScriptedPrompts prompts;
        WindowFixture w;
        TRichEdit *e = w.editor();
        // Without wrapping, a display line is a line of the text. The visible line numbers below
        // can then be used as line numbers of the text.
        e->setWordWrap(false);
        e->setText(numberedLines(3000, QStringLiteral(" cat, cats and a cat")));
        setFind("cat", WholeWord);
        w.main->FLastSearch = StepKind::Find;
        w.main->HighlightAllClick();
        QCOMPARE(prompts.messages, QStringList{"6000 occurrences of \"cat\""});
        paint(e);
        // Every mark is a whole-word "cat" in the lines in view, two a line.
        const auto occurrencesOf = [e](long line) {
            // Both places are found by the blank before the word, which the 1 skips. The comma in
            // the first search and the search from the end for the second keep "cats" out. The
            // line is plain ASCII, so an index in the QString is also a byte offset from the start
            // of the line.
            const int start = int(sci(e, QsciScintillaBase::SCI_POSITIONFROMLINE, line));
            const QString lineText = e->text(int(line));
            const int first = int(lineText.indexOf(" cat,")) + 1;
            const int second = int(lineText.lastIndexOf(" cat")) + 1;
            return QList<QPair<int, int>>{{start + first, start + first + 3},
                                          {start + second, start + second + 3}};
        };
        const auto expectedInView = [&] {
            // The scroll position is read anew on each call, so the same function serves before
            // and after scrolling.
            QList<QPair<int, int>> all;
            const long first = sci(e, QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
            const long shown = sci(e, QsciScintillaBase::SCI_LINESONSCREEN);
            for (long line = first; line < first + shown; ++line)
                all << occurrencesOf(line);
            return all;
        };
        const auto marks = foundMarks(e);
        for (const auto &occurrence : expectedInView())
            QVERIFY2(marks.contains(occurrence), qPrintable(QString::number(occurrence.first)));
        // Lines far out of view are not searched.
        const long farDown = sci(e, QsciScintillaBase::SCI_POSITIONFROMLINE, 200);
        for (const auto &mark : marks)
            QVERIFY2(mark.first < farDown, qPrintable(QString::number(mark.first)));

        // Scrolled far down: the lines there are marked too.
        sci(e, QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, 2500);
        // The lines around 2500 were out of view when Highlight All ran. Their marks have to come
        // from this paint, without another command.
        paint(e);
        const auto scrolled = foundMarks(e);
        for (const auto &occurrence : expectedInView())
            QVERIFY2(scrolled.contains(occurrence), qPrintable(QString::number(occurrence.first)));
        QVERIFY(e->marksFound());

        // A key typed: all marks go, and none come back on scrolling.
        QTest::keyClicks(e, "x");
        paint(e);
        QVERIFY(foundMarks(e).isEmpty());
        QVERIFY(!e->marksFound());
        sci(e, QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, 1000);
        paint(e);
        QVERIFY(foundMarks(e).isEmpty());

        // Marked again, then a new Find: the marks go.
        w.main->HighlightAllClick();
        // Painted and checked first, because the test that a new Find clears the marks proves
        // something only if there are marks.
        paint(e);
        QVERIFY(!foundMarks(e).isEmpty());
        // The click on OK starts a new search with the text that is already in the field. The
        // script must exist before FindClick, which shows the dialog.
        ModalScript<TSearchDialog> find(
            [](TSearchDialog *d) { d->findChild<QPushButton *>("ButtonSuche")->click(); });
        w.main->FindClick();
        paint(e);
        QVERIFY(foundMarks(e).isEmpty());
        QVERIFY(!e->marksFound());
    }

    // A search text with a line break (pasted into the field) spans lines:
    // the occurrence that begins above the first line in view is marked
    // in the part that shows.
    void highlightAllMarksTextOverLineBreaks() {
        ScriptedPrompts prompts;
        WindowFixture w;
        TRichEdit *e = w.editor();
        e->setWordWrap(false);
        e->setText(QStringLiteral("end\nstart\n").repeated(500));
        setFind("end\nstart");
        w.main->FLastSearch = StepKind::Find;
        w.main->HighlightAllClick();
        QCOMPARE(prompts.messages, QStringList{"500 occurrences of \"end\nstart\""});
        // The first line in view is a "start" line; its "end" is above.
        sci(e, QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, 601);
        paint(e);
        const int above = int(sci(e, QsciScintillaBase::SCI_POSITIONFROMLINE, 600));
        // "end", the line break and "start" are 3 + 1 + 5 = 9 bytes. The mark has to begin in the
        // line above the view, so a search that began at the first visible line would miss it.
        QVERIFY(foundMarks(e).contains(qMakePair(above, above + 9)));
    }

    // Undoing a whole-text conversion brings back the text before it, but
    // not the marks made on it.
    void undoneConversionBringsNoMarksBack() {
        ScriptedPrompts prompts;
        WindowFixture w;
        TRichEdit *e = w.editor();
        // The conversion changes the umlaut.
        const QString text = QString::fromUtf16(u"cat ä cat");
        e->setText(text);
        setFind("cat");
        w.main->FLastSearch = StepKind::Find;
        w.main->HighlightAllClick();
        paint(e);
        // The umlaut fills bytes 4 and 5 and a blank byte 6, so the second "cat" runs from 7 to
        // 10. The marks have to exist here for their absence at the end to mean anything.
        QCOMPARE(foundMarks(e), (QList<QPair<int, int>>{{0, 3}, {7, 10}}));
        // The conversion asks before it changes the text, so the answer is queued ahead of the
        // call.
        prompts.answers << Prompts::Answer::Yes;
        w.main->OEMClick();
        // If the conversion changed nothing, the undo below would have nothing to bring back and
        // the test would pass without testing anything.
        QVERIFY(e->text() != text);
        e->undo();
        QCOMPARE(e->text(), text);
        paint(e);
        QVERIFY(foundMarks(e).isEmpty());
    }

    void foundTextIsScrolledIntoView() {
        ScriptedPrompts prompts;
        WindowFixture w;
        QString text;
        for (int i = 0; i < 2000; ++i)
            text += QStringLiteral("line %1\r\n").arg(i);
        w.editor()->setText(text + "needle\r\n");
        setFind("needle");
        w.main->FLastSearch = StepKind::Find;
        w.main->AgainClick();
        const long line = sci(w.editor(), QsciScintillaBase::SCI_LINEFROMPOSITION,
                              sci(w.editor(), QsciScintillaBase::SCI_GETCURRENTPOS));
        const long first = sci(w.editor(), QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
        const long shown = sci(w.editor(), QsciScintillaBase::SCI_LINESONSCREEN);
        QCOMPARE(line, 2000L);
        // SCI_LINESONSCREEN counts whole lines. The extra 1 accepts a found line that is only
        // partly shown at the bottom edge.
        QVERIFY2(first <= line && line < first + qMax(shown, 1L) + 1,
                 qPrintable(QString::number(first)));
    }

    void findNextBeforeAnyStepOnlyFocuses() {
        ScriptedPrompts prompts;
        WindowFixture w;
        w.editor()->setText("cat cat");
        setFind("cat");
        setReplace("cat", "dog");
        // Both dialogs hold a text that occurs in the Editor, so only the kind None keeps a step
        // from running. The selection covers no occurrence, and any step would change it.
        setSelection(w.editor(), 1, 2);
        w.main->ui()->SpellLanguageComboBox1->setFocus();
        w.main->AgainClick();
        QCOMPARE(w.main->FLastSearch, StepKind::None);
        QCOMPARE(selection(w.editor()), qMakePair(1, 2));
        QVERIFY(prompts.messages.isEmpty() && prompts.questions.isEmpty());
        QCOMPARE(w.main->focusWidget(), w.editor());
    }

    void emptyEditorMakesCommandsDoNothing_data() {
        QTest::addColumn<int>("command");
        QTest::newRow("Find") << 0;
        QTest::newRow("Find and Replace") << 1;
        QTest::newRow("Find Next") << 2;
    }
    void emptyEditorMakesCommandsDoNothing() {
        QFETCH(int, command);
        ScriptedPrompts prompts;
        WindowFixture w;
        setFind("cat");
        setReplace("cat", "dog");
        // The kind is set to Replace so that a command that stored another one, or took a step,
        // would be noticed.
        w.main->FLastSearch = StepKind::Replace;
        w.main->ui()->SpellLanguageComboBox1->setFocus();
        QWidget *shown = nullptr;
        // If a command did open a dialog, this timer would fire in the event loop of the dialog
        // and close it. The test then fails on the pointer below and does not hang.
        QTimer::singleShot(0, [&] {
            if ((shown = QApplication::activeModalWidget()))
                shown->close();
        });
        if (command == 0)
            w.main->FindClick();
        else if (command == 1)
            w.main->ReplaceClick();
        else
            w.main->AgainClick();
        // When no dialog was shown, the timer has not fired yet. It has to run now, while the
        // local variable it writes to still exists.
        QCoreApplication::processEvents();
        QCOMPARE(shown, nullptr);
        QCOMPARE(w.main->FLastSearch, StepKind::Replace);
        QVERIFY(prompts.messages.isEmpty() && prompts.questions.isEmpty());
        // Here the focus must stay where it was. Find Next with a text in the Editor moves it
        // there even when it takes no step.
        QVERIFY(w.main->focusWidget() != w.editor());
    }

    // ---- replace steps -----------------------------------------------------

    void replaceStep_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selEnd");
        QTest::addColumn<bool>("modified");
        // Yes selects the new word, while No and Escape leave the found one selected. Both words
        // have three letters, so each row expects the selection from 4 to 7.
        QTest::newRow("Yes") << int(Prompts::Answer::Yes) << "one dog two cat" << 7 << true;
        QTest::newRow("No") << int(Prompts::Answer::No) << "one cat two cat" << 7 << false;
        QTest::newRow("Escape") << int(Prompts::Answer::Dismissed) << "one cat two cat" << 7
                                << false;
    }
    void replaceStep() {
        QFETCH(int, answer);
        QFETCH(QString, text);
        QFETCH(int, selEnd);
        QFETCH(bool, modified);
        ScriptedPrompts prompts;
        WindowFixture w;
        w.editor()->setText("one cat two cat");
        w.editor()->setModified(false);
        setReplace("cat", "dog");
        // "two" occurs in the text as well, so a Replace step that read the Find dialog would ask
        // about another word.
        setFind("two");
        prompts.answers << Prompts::Answer(answer);
        w.main->FLastSearch = StepKind::Replace;
        w.main->AgainClick();
        QCOMPARE(prompts.questions, QStringList{"\"cat\" Found \"dog\" Replace?"});
        QCOMPARE(w.editor()->text(), text);
        QCOMPARE(selection(w.editor()), qMakePair(4, selEnd));
        QCOMPARE(w.editor()->isModified(), modified);
        QCOMPARE(w.main->FLastSearch, StepKind::Replace);
        // The next step goes on after the selection either way.
        w.main->AgainClick();
        // The second step must reach the "cat" at 12 whatever the first answer was. After No, a
        // search that began at the start of the selection would find the same word at 4 again.
        QCOMPARE(prompts.questions.size(), 2);
        QCOMPARE(selection(w.editor()), qMakePair(12, 15));
    }

    void selectionShownWhileAsking() {
        ScriptedPrompts prompts;
        WindowFixture w;
        w.editor()->setText("x cat");
        setReplace("cat", "dog");
        w.main->FLastSearch = StepKind::Replace;
        QPair<int, int> whileAsking;
        // Takes a note of the selection at the moment of the question and then lets the base class
        // answer. The hook has to be set before AgainClick, since calling an empty std::function
        // throws.
        struct Spy : ScriptedPrompts {
            std::function<void()> hook;
            Answer confirm(const QString &q) override {
                hook();
                return ScriptedPrompts::confirm(q);
            }
        } spy;
        spy.hook = [&] { whileAsking = selection(w.editor()); };
        w.main->AgainClick();
        QCOMPARE(whileAsking, qMakePair(2, 5));
    }

    // FLastSearch through the commands and the real dialogs.
    void lastSearchTransitions_data() {
        QTest::addColumn<StepKind>("before");
        QTest::addColumn<int>("command"); // 0 Find, 1 Find and Replace
        QTest::addColumn<QString>("button");
        QTest::addColumn<StepKind>("after");
        // The text holds no match, so each step that runs shows one "Not Found" message. The
        // number of messages is then the number of steps taken.
        QTest::addColumn<int>("steps");
        QTest::newRow("Find OK") << StepKind::Replace << 0 << "ok" << StepKind::Find << 1;
        // Leaving the dialog without OK keeps the kind from before, here Replace, so Find Next
        // would go on with the earlier search.
        QTest::newRow("Find Close") << StepKind::Replace << 0 << "close" << StepKind::Replace << 0;
        QTest::newRow("Find close box") << StepKind::None << 0 << "box" << StepKind::None << 0;
        QTest::newRow("Replace OK") << StepKind::Find << 1 << "ok" << StepKind::Replace << 1;
        QTest::newRow("Replace Close") << StepKind::Find << 1 << "close" << StepKind::Find << 0;
        QTest::newRow("Replace close box") << StepKind::None << 1 << "box" << StepKind::None << 0;
    }
    void lastSearchTransitions() {
        QFETCH(StepKind, before);
        QFETCH(int, command);
        QFETCH(QString, button);
        QFETCH(StepKind, after);
        QFETCH(int, steps);
        ScriptedPrompts prompts;
        WindowFixture w;
        w.editor()->setText("no match here");
        setFind("cat");
        setReplace("cat", "dog");
        w.main->FLastSearch = before;
        // The script takes any QDialog, because the row decides which of the two opens. It
        // compares the pointer with the global Find dialog to choose the name of the OK button.
        // The Close button has the same name in both.
        ModalScript<QDialog> dialog([button](QDialog *d) {
            auto *ok =
                d->findChild<QPushButton *>(d == SearchDialog ? "ButtonSuche" : "ButtonErsetzen");
            if (button == "ok")
                ok->click();
            else if (button == "close")
                d->findChild<QPushButton *>("ButtonBreak")->click();
            else
                d->close();
        });
        w.main->ui()->SpellLanguageComboBox1->setFocus();
        if (command == 0)
            w.main->FindClick();
        else
            w.main->ReplaceClick();
        QCOMPARE(w.main->FLastSearch, after);
        QCOMPARE(int(prompts.messages.size()), steps);
        // The focus returns to the Editor after Close and the close box as well, not only after a
        // search.
        QCOMPARE(w.main->focusWidget(), w.editor());
    }

    // ---- the dialogs --------------------------------------------------------

    void layout_data() {
        QTest::addColumn<int>("dialog");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::newRow("F Label1") << 0 << "Label1" << QRect(16, 16, 40, 16) << "Find"
                                  << "";
        QTest::newRow("F SuchEdit") << 0 << "SuchEdit" << QRect(64, 16, 121, 21) << ""
                                    << "Hier Suchtext eingeben";
        QTest::newRow("F Wort") << 0 << "Wort" << QRect(16, 48, 177, 17) << "Whole Words Only"
                                << "Ganze Worte suchen";
        QTest::newRow("F GrossKlein")
            << 0 << "GrossKlein" << QRect(16, 72, 177, 17) << "Case Sensitive"
            << QString::fromUtf8("Groß-/Kleinschreibung beachten");
        QTest::newRow("F ButtonBreak") << 0 << "ButtonBreak" << QRect(208, 48, 75, 25) << "Close"
                                       << "Close Dialog";
        QTest::newRow("F ButtonSuche") << 0 << "ButtonSuche" << QRect(208, 16, 75, 25) << "&OK"
                                       << "Suche beginnen";
        QTest::newRow("R Label1") << 1 << "Label1" << QRect(16, 16, 40, 16) << "Find"
                                  << "";
        QTest::newRow("R Label2") << 1 << "Label2" << QRect(16, 48, 46, 16) << "Replace"
                                  << "";
        QTest::newRow("R Suchedit") << 1 << "Suchedit" << QRect(64, 16, 121, 21) << ""
                                    << "Hier Suchtext eingeben";
        QTest::newRow("R ErsatzEdit") << 1 << "ErsatzEdit" << QRect(64, 48, 121, 21) << ""
                                      << "Hier Ersatztext eingeben";
        QTest::newRow("R Wort") << 1 << "Wort" << QRect(16, 88, 193, 17) << "Whole Words Only"
                                << "Ganze Worte suchen";
        QTest::newRow("R GrossKlein")
            << 1 << "GrossKlein" << QRect(16, 112, 185, 17) << "Case Sensitive"
            << QString::fromUtf8("Groß-/Kleinschreibung beachten");
        QTest::newRow("R ButtonErsetzen")
            << 1 << "ButtonErsetzen" << QRect(208, 16, 75, 25) << "&OK"
            << "Suche beginnen";
        QTest::newRow("R ButtonBreak") << 1 << "ButtonBreak" << QRect(208, 48, 75, 25) << "Close"
                                       << "Vorgang abbrechen";
    }
    void layout() {
        QFETCH(int, dialog);
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        WindowFixture w(QByteArray(), std::nullopt, false);
        // The two branches have different pointer types. Casting one to the base class gives the
        // expression a common type, and the other converts by itself.
        QDialog *d = dialog == 0 ? static_cast<QDialog *>(SearchDialog) : FindReplace;
        QCOMPARE(d->windowTitle(),
                 dialog == 0 ? QStringLiteral("Find") : QStringLiteral("Find & Replace"));
        QCOMPARE(d->size(), dialog == 0 ? QSize(297, 108) : QSize(297, 148));
        // Equal smallest and largest sizes mean that the user cannot resize the dialog, so the
        // fixed places in the table stay valid.
        QCOMPARE(d->minimumSize(), d->maximumSize());
        QVERIFY(d->isModal());
        auto *c = d->findChild<QWidget *>(name);
        QVERIFY(c);
        QCOMPARE(c->geometry(), geometry);
        QCOMPARE(c->statusTip(), hint);
        // Labels, check boxes, buttons and line edits all have a property named "text". For the
        // edit fields it is their content, which is why their caption in the table is empty.
        QCOMPARE(c->property("text").toString(), caption);
        const bool tooltip = dialog == 0 && name == "ButtonSuche";
        QCOMPARE(c->toolTip(), tooltip ? QStringLiteral("Suche beginnen") : QString());
        if (auto *b = qobject_cast<QPushButton *>(c)) {
            // With a default button, Return in a text field would press it. modalResults relies on
            // this when it sends Return and expects the dialog to stay open.
            QVERIFY(!b->isDefault() && !b->autoDefault());
            // The fields start empty, so OK starts disabled in both dialogs while Close can be
            // used at once.
            QCOMPARE(b->isEnabled(), caption != "&OK");
        }
        // A QLineEdit takes 32767 characters unless told otherwise, so the limit must have been
        // raised for long texts to fit.
        if (auto *e = qobject_cast<QLineEdit *>(c))
            QVERIFY(e->text().isEmpty() && e->maxLength() > 1000000);
    }

    void tabOrder_data() {
        QTest::addColumn<int>("dialog");
        QTest::addColumn<QStringList>("order");
        // Here Close comes before OK, and in the other dialog it is the other way round. The
        // orders differ and must not be made alike by accident.
        QTest::newRow("Find") << 0
                              << QStringList{"SuchEdit", "Wort", "GrossKlein", "ButtonBreak",
                                             "ButtonSuche"};
        QTest::newRow("Find & Replace")
            << 1 << QStringList{"Suchedit",   "ErsatzEdit",     "Wort",
                                "GrossKlein", "ButtonErsetzen", "ButtonBreak"};
    }
    void tabOrder() {
        QFETCH(int, dialog);
        QFETCH(QStringList, order);
        WindowFixture w(QByteArray(), std::nullopt, false);
        QDialog *d = dialog == 0 ? static_cast<QDialog *>(SearchDialog) : FindReplace;
        QWidget *c = d->findChild<QWidget *>(order.first());
        QStringList seen;
        for (int i = 0; i < order.size(); ++i) {
            seen << c->objectName();
            // The focus chain also holds the dialog itself and widgets such as labels that take no
            // focus. Both are skipped, and the loop moves on at least once for each name.
            do
                c = c->nextInFocusChain();
            while (c->focusPolicy() == Qt::NoFocus || c == d);
        }
        QCOMPARE(seen, order);
        // After the last name the chain must lead back to the first. A further widget that takes
        // the focus would show up here.
        QCOMPARE(c->objectName(), order.first());
    }

    // Ops: "S+text" types into the search field, "S-" deletes its last
    // character, "R..." the same for the replacement, "L" clicks Label1.
    void enablingRule_data() {
        QTest::addColumn<int>("dialog");
        QTest::addColumn<QStringList>("ops");
        QTest::addColumn<QString>("enabled"); // OK after each op
        QTest::newRow("F first char enables") << 0 << QStringList{"S+a", "S+b"} << "11";
        // The first entry types two letters but counts as one op. One letter is left after the
        // first deletion, so OK stays on, and it goes off with the second.
        QTest::newRow("F last char disables") << 0 << QStringList{"S+ab", "S-", "S-"} << "110";
        QTest::newRow("F label click keeps") << 0 << QStringList{"L", "S+a", "L"} << "011";
        QTest::newRow("R search then replacement") << 1 << QStringList{"S+c", "R+d"} << "01";
        // After the second op both fields are filled, yet OK is still off. In this dialog the
        // state follows changes of the replacement field, so it turns on only when "x" is typed
        // there.
        QTest::newRow("R replacement first")
            << 1 << QStringList{"R+d", "S+c", "R+x", "R-"} << "0011";
        // Emptying the search field alone does not turn OK off, so the dialog can be accepted with
        // an empty search text. Highlight All has a message for that case.
        QTest::newRow("R deleting search keeps OK")
            << 1 << QStringList{"S+c", "R+d", "S-"} << "011";
        // The next change in the replacement looks at both fields again, finds the search field
        // empty and turns OK off.
        QTest::newRow("R deleting search then replacement change")
            << 1 << QStringList{"S+c", "R+d", "S-", "R+e"} << "0110";
        QTest::newRow("R deleting replacement disables")
            << 1 << QStringList{"S+c", "R+de", "R-", "R-"} << "0110";
        QTest::newRow("R label does nothing") << 1 << QStringList{"S+c", "L"} << "00";
    }
    void enablingRule() {
        QFETCH(int, dialog);
        QFETCH(QStringList, ops);
        QFETCH(QString, enabled);
        WindowFixture w(QByteArray(), std::nullopt, false);
        QDialog *d = dialog == 0 ? static_cast<QDialog *>(SearchDialog) : FindReplace;
        QLineEdit *searchField =
            dialog == 0 ? SearchDialog->ui()->SuchEdit : FindReplace->ui()->Suchedit;
        // The Find dialog has no replacement field. Its rows must not contain an "R" op, since
        // that would send keys to a null pointer.
        QLineEdit *replaceField = dialog == 0 ? nullptr : FindReplace->ui()->ErsatzEdit;
        QPushButton *ok =
            dialog == 0 ? SearchDialog->ui()->ButtonSuche : FindReplace->ui()->ButtonErsetzen;
        // show does not block as exec would, so the ops can be sent straight from the loop.
        d->show();
        QString seen;
        for (const QString &op : ops) {
            if (op == "L") {
                QTest::mouseClick(d->findChild<QLabel *>("Label1"), Qt::LeftButton);
            } else {
                QLineEdit *field = op.startsWith('S') ? searchField : replaceField;
                if (op.at(1) == '+')
                    QTest::keyClicks(field, op.mid(2));
                else
                    QTest::keyClick(field, Qt::Key_Backspace);
            }
            seen += ok->isEnabled() ? '1' : '0';
        }
        QCOMPARE(seen, enabled);
        d->hide();
    }

    // Keys and buttons while a dialog is shown; the modal result.
    void modalResults_data() {
        QTest::addColumn<int>("dialog");
        QTest::addColumn<QString>("finish");
        // What exec returns: 1 for OK, 3 for the Close button and 2 for the close box. Close and
        // the close box are thus two different results, although neither starts a search.
        QTest::addColumn<int>("result");
        for (int dialog : {0, 1}) {
            const char *n = dialog == 0 ? "F " : "R ";
            QTest::addRow("%sAlt+O", n) << dialog << "alt+o" << 1;
            QTest::addRow("%sclick OK", n) << dialog << "click ok" << 1;
            QTest::addRow("%sclick Close", n) << dialog << "click close" << 3;
            QTest::addRow("%sEnter on Close", n) << dialog << "enter close" << 3;
            QTest::addRow("%sSpace on Close", n) << dialog << "space close" << 3;
            QTest::addRow("%sEnter on OK", n) << dialog << "enter ok" << 1;
            QTest::addRow("%sclose box", n) << dialog << "box" << 2;
        }
    }
    void modalResults() {
        QFETCH(int, dialog);
        QFETCH(QString, finish);
        QFETCH(int, result);
        WindowFixture w;
        SearchForm *d = dialog == 0 ? static_cast<SearchForm *>(SearchDialog) : FindReplace;
        QLineEdit *field = dialog == 0 ? SearchDialog->ui()->SuchEdit : FindReplace->ui()->Suchedit;
        QLineEdit *replaceField = dialog == 0 ? nullptr : FindReplace->ui()->ErsatzEdit;
        QPushButton *ok =
            dialog == 0 ? SearchDialog->ui()->ButtonSuche : FindReplace->ui()->ButtonErsetzen;
        auto *close = d->findChild<QPushButton *>("ButtonBreak");
        bool stayedOpen = false;
        ModalScript<QDialog> script([&](QDialog *shown) {
            QVERIFY(QTest::qWaitForWindowActive(shown));
            // Alt+O does nothing while OK is disabled.
            QTest::keyClick(shown, Qt::Key_O, Qt::AltModifier);
            // The search field is filled before the replacement. In the other order OK would stay
            // disabled in Find & Replace, as enablingRule shows.
            QTest::keyClicks(field, "x");
            if (replaceField)
                QTest::keyClicks(replaceField, "y");
            // None of these keys may close the dialog, although OK is enabled by now: Return and
            // the keypad Enter in the field, and Escape in the field or on the dialog itself.
            QTest::keyClick(field, Qt::Key_Return);
            QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
            QTest::keyClick(field, Qt::Key_Escape);
            QTest::keyClick(shown, Qt::Key_Escape);
            // Read before the finishing action, which closes the dialog. If an earlier key had
            // closed it, the result alone might still look right.
            stayedOpen = shown->isVisible();
            if (finish == "alt+o")
                QTest::keyClick(field, Qt::Key_O, Qt::AltModifier);
            else if (finish == "click ok")
                QTest::mouseClick(ok, Qt::LeftButton);
            else if (finish == "click close")
                QTest::mouseClick(close, Qt::LeftButton);
            else if (finish == "enter close" || finish == "space close") {
                // Return and Space act on the button that has the focus. The same Return that does
                // nothing in the field must press the button here.
                close->setFocus();
                QTest::keyClick(close, finish == "enter close" ? Qt::Key_Return : Qt::Key_Space);
            } else if (finish == "enter ok") {
                ok->setFocus();
                QTest::keyClick(ok, Qt::Key_Return);
            } else
                shown->close();
        });
        const int got = d->exec();
        QVERIFY(stayedOpen);
        QCOMPARE(got, result);
        QVERIFY(!d->isVisible());
    }

    void placementAndFocusAreKept() {
        WindowFixture w;
        QPoint firstPos;
        QString firstFocus;
        ModalScript<QDialog> first([&](QDialog *d) {
            firstPos = d->pos();
            firstFocus =
                QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            // Moves the dialog and changes the focus just before closing it. Both differ from the
            // first showing, so the second one can prove that they were kept.
            d->move(firstPos + QPoint(30, 40));
            SearchDialog->ui()->GrossKlein->setFocus();
            SearchDialog->ui()->ButtonBreak->click();
        });
        QCOMPARE(SearchDialog->exec(), int(mrAbort));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // The dialog is centred by its own size of 297 by 108. On a screen of 800 by 600 that
        // gives 503 / 2 = 251 and 492 / 2 = 246. The maximum with 0 keeps the corner on a screen
        // smaller than the dialog.
        QCOMPARE(firstPos,
                 QPoint(qMax(0, (screen.width() - 297) / 2), qMax(0, (screen.height() - 108) / 2)));
        QCOMPARE(firstFocus, QStringLiteral("SuchEdit"));
        QPoint secondPos;
        QString secondFocus;
        ModalScript<QDialog> second([&](QDialog *d) {
            secondPos = d->pos();
            secondFocus =
                QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            d->close();
        });
        SearchDialog->exec();
        // The second showing must use the place the dialog was moved to and not centre it again.
        // The focus likewise stays on the check box and does not go back to the search field.
        QCOMPARE(secondPos, firstPos + QPoint(30, 40));
        QCOMPARE(secondFocus, QStringLiteral("GrossKlein"));
    }

    void hintsReachTheStatusBar_data() {
        QTest::addColumn<int>("dialog");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("hint");
        QTest::newRow("F Wort") << 0 << "Wort"
                                << "Ganze Worte suchen";
        QTest::newRow("F ButtonSuche") << 0 << "ButtonSuche"
                                       << "Suche beginnen";
        QTest::newRow("R ErsatzEdit") << 1 << "ErsatzEdit"
                                      << "Hier Ersatztext eingeben";
        QTest::newRow("R ButtonBreak") << 1 << "ButtonBreak"
                                       << "Vorgang abbrechen";
    }
    void hintsReachTheStatusBar() {
        QFETCH(int, dialog);
        QFETCH(QString, name);
        QFETCH(QString, hint);
        WindowFixture w;
        QDialog *d = dialog == 0 ? static_cast<QDialog *>(SearchDialog) : FindReplace;
        d->show();
        QWidget *c = d->findChild<QWidget *>(name);
        // The event is sent directly, so no mouse pointer has to move. On Enter a Qt widget sends
        // out its status tip, which has to travel from the dialog to the status bar of the main
        // window.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), c->mapToGlobal(QPointF(1, 1)));
        QCoreApplication::sendEvent(c, &enter);
        QCOMPARE(w.main->statusPanelText(3), hint);
        // Leaving sends an empty tip, and the panel must be cleared by it, or the hint would stay
        // after the pointer has gone.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(c, &leave);
        QCOMPARE(w.main->statusPanelText(3), QString());
        d->hide();
    }

    // The whole way through the real dialogs and the real confirmation box,
    // by keys only.
    void realDialogsByKeys() {
        WindowFixture w;
        w.editor()->setText("a cat, a Cat, a cat");
        w.editor()->setModified(false);
        w.editor()->setFocus();
        ModalScript<TSearchDialog> find([](TSearchDialog *d) {
            QVERIFY(QTest::qWaitForWindowActive(d));
            QTest::keyClicks(QApplication::focusWidget(), "cat");
            // Two tabs lead from the search field over "Wort" to "GrossKlein", as tabOrder lists
            // them. A change of that order would make the blank tick another box.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); // Case Sensitive
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier);
        });
        // The dialog opens and closes within this key press, so the first occurrence is already
        // selected when the next line runs.
        QTest::keyClick(w.editor(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(selection(w.editor()), qMakePair(2, 5));
        // The offscreen platform does not give the focus back by itself.
        w.main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.main.get()));
        QTest::keyClick(w.editor(), Qt::Key_F3);
        // The "Cat" at 9 is skipped because Case Sensitive was ticked, and F3 goes on from 5 to
        // the "cat" at 16.
        QCOMPARE(selection(w.editor()), qMakePair(16, 19));
        QCOMPARE(w.main->FLastSearch, StepKind::Find);

        // Back to the start with an empty selection. Otherwise the replace step would go on after
        // 19, where nothing is left.
        setSelection(w.editor(), 0, 0);
        QString question;
        // The confirmation comes after the dialog has closed.
        ModalScript<QMessageBox> confirmBox([&](QMessageBox *box) {
            question = box->text();
            QVERIFY(QTest::qWaitForWindowActive(box));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // Yes
        });
        // Both scripts wait at the same time, and the dialog type tells them apart: this one acts
        // on Find & Replace, the one above on the message box that follows it. Both have to exist
        // before Ctrl+R.
        ModalScript<TFindReplace> replace([&](TFindReplace *d) {
            QVERIFY(QTest::qWaitForWindowActive(d));
            QTest::keyClicks(QApplication::focusWidget(), "cat");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClicks(QApplication::focusWidget(), "dog");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier);
        });
        QTest::keyClick(w.editor(), Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(question, QStringLiteral("\"cat\" Found \"dog\" Replace?"));
        QCOMPARE(w.editor()->text(), QStringLiteral("a dog, a Cat, a cat"));
        // "dog" takes the place of the first "cat" and stays selected, 2 to 5, so the next step
        // continues at 5.
        QCOMPARE(selection(w.editor()), qMakePair(2, 5));
        QVERIFY(w.editor()->isModified());

        ModalScript<QMessageBox> answer([](QMessageBox *box) {
            QVERIFY(QTest::qWaitForWindowActive(box));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); // counts as No
        });
        // The offscreen platform does not give the focus back by itself.
        w.main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.main.get()));
        QTest::keyClick(w.editor(), Qt::Key_F3);
        QCOMPARE(w.editor()->text(), QStringLiteral("a dog, a Cat, a cat"));
        // Case Sensitive is not ticked in Find & Replace, so this time the "Cat" at 9 is found. F3
        // now repeats the Replace kind, and after Escape the word stays in the text and selected.
        QCOMPARE(selection(w.editor()), qMakePair(9, 12));
        QCOMPARE(w.main->focusWidget(), w.editor());
    }
};

QTEST_MAIN(TestSearch)
#include "tst_search.moc"
