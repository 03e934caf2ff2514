// The edit commands, the case conversions and the OEM/ANSI conversions,
// driven through the main window.

#include "codepagetest.h"
#include "document/codepage.h"
#include "document/textconversion.h"
#include "filebytes.h"
#include "scriptedprompts.h"
#include "ui_mainform.h"
#include "widgets/prompts.h"
#include "windowfixture.h"

#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QtTest>

namespace {
using Answer = Prompts::Answer;

// Positions are byte offsets into the editor's UTF-8 text, not characters. An anchor greater than
// the caret makes a backwards selection, and equal values just place the caret.
void select(QsciScintilla *editor, long anchor, long caret) {
    editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(anchor), caret);
}

// Writes bytes to a file in the window's folder and opens it with File > Open.
QString openFile(WindowFixture &w, ScriptedPrompts &prompts, const QString &name,
                 const QByteArray &bytes) {
    // The file goes into the fixture's own folder, so a second call in the same window with the
    // same name writes to the same path.
    const QString path = w.configDir.filePath(name);
    writeFile(path, bytes);
    // The answer has to be queued before the trigger, because the command asks for the file name
    // while trigger() is still running.
    prompts.openAnswers.enqueue(Prompts::FileChoice{path, 0});
    w.main->ui()->FileOpenItem->trigger();
    return path;
}
} // namespace

// Most tests here build a fresh WindowFixture, queue the answers that the coming prompts will take
// from ScriptedPrompts, trigger an action and then compare the text, the modified flag, the
// history or the saved bytes. Answers must be queued before the command that needs them. The code
// pages are set per test and outlive the window, so cleanup() puts them back.
class TestEditCommands : public QObject {
    Q_OBJECT

private:
    // Looks an action up by its object name, so that data rows can name commands as strings. A
    // name that matches nothing ends the whole program through qFatal, so callers may use the
    // result without checking for null.
    QAction *action(WindowFixture &w, const char *name) {
        auto *a = w.main->findChild<QAction *>(QLatin1String(name));
        if (!a)
            qFatal("no action %s", name);
        return a;
    }

private slots:
    // Qt Test runs this after each test function and each data row, also after a failed QCOMPARE
    // that left the function early. Code pages chosen by one row therefore can't leak into the
    // next.
    void cleanup() { resetCodePages(); }

    // --- The commands in the main window.

    void caseCommands_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("text");
        // Byte offsets handed to select(): the first is the anchor, the second the caret, so a row
        // may run backwards.
        QTest::addColumn<int>("selectFrom");
        QTest::addColumn<int>("selectTo");
        QTest::addColumn<int>("answer");
        // An empty question means that the command must ask nothing at all.
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("expected");
        const int yes = int(Answer::Yes);
        const QString up = QStringLiteral("Change selected Text to Upper Case?");
        const QString low = QStringLiteral("Change Selected Text To Lower Case?");
        // Eleven bytes: the line break takes 3 and 4, and "Def" starts at 5. Selecting 1 to 7
        // covers "bc", the break and "De", so upper case gives "ABC" and "DEf" with the final f
        // untouched.
        const QString text = QStringLiteral("Abc\r\nDef xY");
        QTest::newRow("upper, nothing selected")
            << "Grossbuchstaben" << text << 3 << 3 << yes << QString() << text;
        QTest::newRow("upper across a line break")
            << "Grossbuchstaben" << text << 1 << 7 << yes << up << "ABC\r\nDEf xY";
        QTest::newRow("upper answered No")
            << "Grossbuchstaben" << text << 1 << 7 << int(Answer::No) << up << text;
        QTest::newRow("lower backwards selection")
            << "Kleinbuchstaben" << text << 11 << 0 << yes << low << "abc\r\ndef xy";
        QTest::newRow("lower answered Escape")
            << "Kleinbuchstaben" << text << 0 << 11 << int(Answer::Dismissed) << low << text;
        QTest::newRow("lower, nothing selected")
            << "Kleinbuchstaben" << text << 0 << 0 << yes << QString() << text;
        // Text already in upper case: no change, no undo step, but the
        // selection goes as after any conversion.
        QTest::newRow("upper of upper-case text")
            << "Grossbuchstaben" << QStringLiteral(u"ÄBC def") << 0 << 4 << yes << up
            << QStringLiteral(u"ÄBC def");
    }
    void caseCommands() {
        QFETCH(QString, command);
        QFETCH(QString, text);
        QFETCH(int, selectFrom);
        QFETCH(int, selectTo);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(QString, expected);
        WindowFixture w;
        ScriptedPrompts prompts;
        // Queued for every row, also for those where nothing is selected and no question comes;
        // there it simply stays in the queue.
        prompts.answers.enqueue(Answer(answer));
        w.editor()->setText(text);
        // Makes the current text the unmodified state, so the flag checked below can only come
        // from the command.
        w.editor()->setModified(false);
        select(w.editor(), selectFrom, selectTo);
        // Taking the focus away first gives the later hasFocus() check its meaning: the command
        // itself must hand the focus back, even when it asks nothing or is refused.
        w.editor()->clearFocus();
        action(w, command.toLatin1())->trigger();
        // Comparing the whole list catches a missing question, a wrong wording and a second
        // question alike.
        QCOMPARE(prompts.questions, question.isEmpty() ? QStringList() : QStringList{question});
        QCOMPARE(w.editor()->text(), expected);
        QVERIFY(w.editor()->hasFocus());
        // Derived from the row: if the text is expected to stay as it is, the command may neither
        // set the modified flag nor leave an undo step, whatever the answer was.
        const bool changed = expected != text;
        QCOMPARE(w.editor()->isModified(), changed);
        QCOMPARE(w.editor()->isUndoAvailable(), changed);
        // After Yes the selection is gone and the caret stands at its far end, whichever way it
        // was made: for 11 to 0 that is 11. The old offset still holds because none of these
        // conversions changes the byte length.
        if (!question.isEmpty() && Answer(answer) == Answer::Yes) {
            QVERIFY(!w.editor()->hasSelectedText());
            QCOMPARE(w.editor()->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS),
                     long(qMax(selectFrom, selectTo)));
        }
        if (changed) {
            w.main->ui()->Undo->trigger(); // one step
            QCOMPARE(w.editor()->text(), text);
        }
    }

    void codePageCommands_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("answer");
        // Whether the question is expected; the rows with an empty text must return before asking.
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("expected");
        const int yes = int(Answer::Yes);
        QTest::newRow("OEM => ANSI, empty") << "OEM" << QString() << yes << false << QString();
        QTest::newRow("ANSI => OEM, empty") << "ANSI" << QString() << yes << false << QString();
        // This is how DOS bytes look when read as ANSI. In CP437 ü is 0x81 and ß is 0xE1, and
        // CP1252 shows these bytes as U+0081 and á.
        QTest::newRow("OEM => ANSI, No")
            << "OEM" << QStringLiteral(u"Gr\u0081\u00E1e") << int(Answer::No) << true
            << QStringLiteral(u"Gr\u0081\u00E1e");
        QTest::newRow("ANSI => OEM, Escape")
            << "ANSI" << QStringLiteral(u"Grüße") << int(Answer::Dismissed) << true
            << QStringLiteral(u"Grüße");
        QTest::newRow("OEM => ANSI, whole text")
            << "OEM" << QStringLiteral(u"Gr\u0081\u00E1e\r\nx \u201A") << yes << true
            << QStringLiteral(u"Grüße\r\nx é");
        // The way back: é is 0x82 in CP437, which CP1252 shows as U+201A. Ø does not exist in
        // CP437 and becomes a question mark, so this direction can lose characters.
        QTest::newRow("ANSI => OEM, whole text")
            << "ANSI" << QStringLiteral(u"é Grüße\r\nØ") << yes << true
            << QStringLiteral(u"\u201A Gr\u0081\u00E1e\r\n?");
        // Characters with the same byte in both code pages: the question is asked and answered
        // Yes, yet the text, the history, the selection and the encoding must stay as they were.
        QTest::newRow("OEM => ANSI, shared characters")
            << "OEM" << QStringLiteral("plain text, 42\r\n!") << yes << true
            << QStringLiteral("plain text, 42\r\n!");
        QTest::newRow("ANSI => OEM, shared characters")
            << "ANSI" << QStringLiteral("plain\ttext\r\n") << yes << true
            << QStringLiteral("plain\ttext\r\n");
    }
    void codePageCommands() {
        QFETCH(QString, command);
        QFETCH(QString, text);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(QString, expected);
        setLegacyAnsiCodePage("CP1252");
        setOemCodePage("CP437");
        // Each row runs twice, once on an untouched document and once on one already marked
        // modified, to show that a conversion that changes nothing neither sets nor clears the
        // flag.
        for (const bool modified : {false, true}) {
            WindowFixture w;
            ScriptedPrompts prompts;
            prompts.answers.enqueue(Answer(answer));
            w.editor()->setText(text);
            // Drops whatever setText may have left in the history, so that isUndoAvailable() below
            // speaks only of the steps made from here on.
            w.editor()->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
            w.editor()->setModified(false);
            if (modified) { // a change made and taken back by hand
                // Appending an x and deleting it again leaves the same text but two steps past the
                // save point, so the document counts as modified. The x sits at the old length
                // counted in UTF-8 bytes, which is why the size is taken from toUtf8().
                w.editor()->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, 1UL, "x");
                w.editor()->SendScintilla(QsciScintillaBase::SCI_DELETERANGE,
                                          static_cast<unsigned long>(text.toUtf8().size()), 1L);
            }
            select(w.editor(), 1, 3); // a selection is ignored
            w.editor()->clearFocus();
            action(w, command.toLatin1())->trigger();
            const QString question =
                command == u"OEM" ? QStringLiteral("Convert the text from OEM to ANSI Font?")
                                  : QStringLiteral("Convert the text from ANSI to OEM Font?");
            QCOMPARE(prompts.questions, asked ? QStringList{question} : QStringList());
            QCOMPARE(w.editor()->text(), expected);
            // Refusing the conversion still gives the editor the focus, as only an empty text ends
            // the command before the question.
            QCOMPARE(w.editor()->hasFocus(), asked); // the empty guard leaves the focus
            const bool changed = expected != text;
            QCOMPARE(w.editor()->isModified(), modified || changed);
            // The converted text is meant to be saved as ANSI bytes, so the encoding switches with
            // it. A refused conversion, or one without any effect, leaves the UTF-8 of a new
            // document.
            QCOMPARE(w.main->documentFormat().encoding,
                     changed ? TextEncoding::LegacyAnsi : TextEncoding::Utf8);
            if (changed) {
                QVERIFY(!w.editor()->hasSelectedText());
                // In the modified run this must stop at the conversion. Going one step further
                // would bring the appended x back and fail the comparison.
                w.main->ui()->Undo->trigger(); // one step
                QCOMPARE(w.editor()->text(), text);
            } else if (!text.isEmpty()) {
                QCOMPARE(w.editor()->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), 1L);
                QCOMPARE(w.editor()->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND), 3L);
                // With nothing converted, the only steps that can be left are the x typed and
                // removed in the modified run.
                QCOMPARE(w.editor()->isUndoAvailable(), modified);
            }
        }
    }

    // A DOS file opened, converted OEM => ANSI and saved; a typed text
    // converted ANSI => OEM and saved as the OEM bytes.
    void dosFilesRoundTrip_data() {
        QTest::addColumn<QByteArray>("oem");
        QTest::newRow("437") << QByteArray("CP437");
        QTest::newRow("850") << QByteArray("CP850");
    }
    void dosFilesRoundTrip() {
        QFETCH(QByteArray, oem);
        setLegacyAnsiCodePage("CP1252");
        setOemCodePage(oem);
        const QString words =
            QStringLiteral(u"Grüße aus Köln, café à la crème\r\nÇa coûte 5 £\r\n");
        // The expected bytes are made by run() with these options and not by the commands under
        // test, so a wrong table in the conversion can't confirm itself.
        const QStringList iconvTo{QStringLiteral("-f"), QStringLiteral("UTF-8"),
                                  QStringLiteral("-t")};
        const QByteArray dosBytes =
            run(iconvTo + QStringList{QString::fromLatin1(oem)}, words.toUtf8());
        const QByteArray ansiBytes =
            run(iconvTo + QStringList{QStringLiteral("CP1252")}, words.toUtf8());
        // An empty result would mean that making the reference data failed. Equal byte strings
        // would make the conversion invisible, and the test would prove nothing.
        QVERIFY(!dosBytes.isEmpty() && dosBytes != ansiBytes);

        WindowFixture w;
        ScriptedPrompts prompts;
        const QString dosFile = w.configDir.filePath(QStringLiteral("dos.txt"));
        writeFile(dosFile, dosBytes);
        prompts.openAnswers.enqueue(Prompts::FileChoice{dosFile, 0});
        w.main->ui()->FileOpenItem->trigger();
        // The file is read as ANSI, one character for each byte, so the length already matches
        // while the accented letters are still wrong.
        QCOMPARE(w.editor()->text().size(), words.size());
        QVERIFY(w.editor()->text() != words);
        prompts.answers.enqueue(Answer::Yes);
        w.main->ui()->OEM->trigger();
        QCOMPARE(w.editor()->text(), words);
        const QString saved = w.configDir.filePath(QStringLiteral("windows.txt"));
        prompts.saveAnswers.enqueue(Prompts::FileChoice{saved, 0});
        w.main->ui()->FileSaveAsItem->trigger();
        // Converting changed the characters, and saving as CP1252 then writes each of them as its
        // Windows byte.
        QCOMPARE(readFile(saved), ansiBytes);

        // A new document typed in UTF-8, converted for DOS.
        w.main->ui()->FileNewItem->trigger(); // saved: no question
        w.editor()->setText(words);
        prompts.answers.enqueue(Answer::Yes);
        // Now ü becomes U+0081, which CP1252 writes as the byte 0x81, the ü of both DOS code
        // pages. Saving as ANSI thus produces a DOS file.
        w.main->ui()->ANSI->trigger();
        const QString forDos = w.configDir.filePath(QStringLiteral("fordos.txt"));
        prompts.saveAnswers.enqueue(Prompts::FileChoice{forDos, 0});
        w.main->ui()->FileSaveAsItem->trigger();
        QCOMPARE(readFile(forDos), dosBytes);
        QVERIFY(prompts.errors.isEmpty());
    }

    // Texts of megabytes go through in slices: characters of two bytes on
    // every mebibyte boundary, changes only far in, the caret late in the
    // text; the result and the caret's character match a conversion of the
    // whole text at once.
    void largeTextsConvertLikeSmallOnes_data() {
        QTest::addColumn<qsizetype>("firstChange"); // a byte offset
        // A byte offset too; -1 stands for the end of the text, whose length is known only once
        // the text has been built.
        QTest::addColumn<qsizetype>("caret");
        constexpr qsizetype MiB = 1 << 20;
        QTest::newRow("changes from the start") << qsizetype(0) << 2 * MiB + 5;
        // The first changed stretch begins at MiB + 3 and is eight bytes long, so the caret at MiB
        // + 11 stands directly behind it.
        QTest::newRow("changes only after the first mebibyte") << MiB + 3 << MiB + 11;
        QTest::newRow("caret at the end") << qsizetype(100) << qsizetype(-1);
    }
    void largeTextsConvertLikeSmallOnes() {
        QFETCH(qsizetype, firstChange);
        QFETCH(qsizetype, caret);
        setLegacyAnsiCodePage("CP1252");
        setOemCodePage("CP437");
        constexpr qsizetype MiB = 1 << 20;
        // The extra 17 bytes put the third mebibyte boundary inside the text, so it gets a
        // two-byte character as well.
        QByteArray text(3 * MiB + 17, 'a');
        // Each insertion replaces eight bytes with eight, so the length and the later offsets stay
        // fixed, and the loop condition keeps the last one inside the text. The literal is split
        // before the e because a hex escape would otherwise take it as another digit.
        for (qsizetype at = firstChange; at + 8 < text.size(); at += 4099)
            text.replace(at, 8,
                         "Gr\xc2\x81\xc3\xa1"
                         "e\n");
        for (qsizetype boundary = MiB; boundary < text.size(); boundary += MiB)
            text.replace(boundary - 1, 2, "\xc3\xa1"); // starts one byte before the boundary
        // Must come after both loops. With firstChange at MiB + 3 it also wipes out the á placed
        // across the first boundary, which would otherwise be a change before the stated offset.
        // The b run has the same length as what it replaces.
        if (firstChange > 0)
            text.replace(0, firstChange, QByteArray(firstChange, 'b'));
        if (caret < 0)
            caret = text.size();
        // The reference result: the whole text in one call. It describes a single replacement for
        // the bytes between from and to, which is applied to a copy below.
        const auto expected =
            convertCodePage(text, CodePageDirection::OemToAnsi, SingleByteCodePage("CP1252"),
                            SingleByteCodePage("CP437"));
        // No result would mean nothing to convert, and the lines below read through it.
        QVERIFY(expected);
        QByteArray converted = text;
        converted.replace(expected->from, expected->to - expected->from, expected->replacement);

        WindowFixture w;
        ScriptedPrompts prompts;
        TRichEdit *e = w.editor();
        e->setTextBytes(text);
        e->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, long(caret));
        prompts.answers.enqueue(Answer::Yes);
        w.main->ui()->OEM->trigger();
        QVERIFY(e->textBytes() == converted);
        // The caret is expected at the same character, not the same number, so the old offset is
        // mapped through the conversion.
        QCOMPARE(e->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS),
                 long(expected->mapPosition(text, caret)));
        w.main->ui()->Undo->trigger();
        QVERIFY(e->textBytes() == text);
        // Undoing must restore the original offset as well as the text.
        QCOMPARE(e->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), long(caret));
    }

    // A conversion is one step of the history among the user's edits, from
    // the menu, the tool button and the keys, both ways; an edit after
    // undoing it takes its redo away.
    void conversionInTheUndoHistory() {
        setLegacyAnsiCodePage("CP1252");
        setOemCodePage("CP437");
        const QString dos = QStringLiteral(u"Gr\u0081\u00E1e");
        WindowFixture w;
        ScriptedPrompts prompts;
        TRichEdit *e = w.editor();
        e->setText(dos);
        // Sets a clean start: an empty history whose save point is the unconverted text, to which
        // the undo steps below return.
        e->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        e->setModified(false);
        e->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
        QTest::keyClicks(e, QStringLiteral("x"));
        // Selects the r. The conversion drops the selection and leaves the caret at 2, so the y
        // typed next lands behind "Gr" and does not replace the r.
        select(e, 1, 2);
        prompts.answers.enqueue(Answer::Yes);
        w.main->ui()->OEM->trigger();
        QCOMPARE(e->text(), QStringLiteral(u"Grüßex"));
        QTest::keyClicks(e, QStringLiteral("y"));
        QCOMPARE(e->text(), QStringLiteral(u"Gryüßex"));
        // A view setting changed after the conversion. It is not part of the history, so undoing
        // the conversion must not bring the old width back.
        e->SendScintilla(QsciScintillaBase::SCI_SETTABWIDTH, 7L);

        const auto undo = [&] { w.main->ui()->Undo->trigger(); };
        const auto redo = [&] { w.main->ui()->ToolButton5->trigger(); };
        undo();
        QCOMPARE(e->text(), QStringLiteral(u"Grüßex"));
        undo(); // the conversion
        QCOMPARE(e->text(), dos + u'x');
        // The selection from before the conversion comes back with the text, anchor and caret each
        // in their old place.
        QCOMPARE(e->SendScintilla(QsciScintillaBase::SCI_GETANCHOR), 1L);
        QCOMPARE(e->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), 2L);
        QCOMPARE(e->SendScintilla(QsciScintillaBase::SCI_GETTABWIDTH),
                 7L); // settings stay the Editor's
        QVERIFY(e->isModified());
        // Takes back the typed x, the first step after the save point, so the flag clears and the
        // history is empty in this direction.
        QTest::keyClick(e, Qt::Key_Backspace, Qt::AltModifier);
        QCOMPARE(e->text(), dos);
        QVERIFY(!e->isModified());
        QVERIFY(!e->isUndoAvailable());

        QTest::keyClick(e, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(e->text(), dos + u'x');
        QTest::keyClick(e, Qt::Key_Y, Qt::ControlModifier); // the conversion again
        QCOMPARE(e->text(), QStringLiteral(u"Grüßex"));
        QVERIFY(e->isModified());
        redo();
        QCOMPARE(e->text(), QStringLiteral(u"Gryüßex"));
        // At the end of the history a further redo must do nothing, and the same holds for the
        // redo calls after the new typing below.
        redo(); // nothing left
        QCOMPARE(e->text(), QStringLiteral(u"Gryüßex"));

        // The first undo removes the y and the second the conversion, which leaves the converted
        // text ahead as a redo until the z is typed.
        undo();
        undo();
        QCOMPARE(e->text(), dos + u'x');
        QTest::keyClicks(e,
                         QStringLiteral("z")); // where the caret was when the conversion was redone
        const QString edited = dos + QStringLiteral("xz");
        QCOMPARE(e->text(), edited);
        redo(); // the converted text is out of reach
        QCOMPARE(e->text(), edited);
        undo(); // the typing, x and z at once
        QCOMPARE(e->text(), dos);
        redo();
        QCOMPARE(e->text(), edited);
        redo();
        QCOMPARE(e->text(), edited);
        QVERIFY(prompts.errors.isEmpty());
    }

    // The modified flag tells whether the text differs from the file, on
    // either side of a conversion; a new text leaves nothing to undo.
    void conversionUndoKeepsTheModifiedFlagTrue() {
        setLegacyAnsiCodePage("CP1252");
        setOemCodePage("CP437");
        WindowFixture w;
        ScriptedPrompts prompts;
        TRichEdit *e = w.editor();
        const QString file = w.configDir.filePath(QStringLiteral("dos.txt"));
        // In CP437 this is "Grüße". The lone byte 0x81 is not valid UTF-8, and the text shows up
        // as U+0081 and á until it is converted.
        writeFile(file, "Gr\x81\xe1"
                        "e\r\n");
        prompts.openAnswers.enqueue(Prompts::FileChoice{file, 0});
        w.main->ui()->FileOpenItem->trigger();
        const QString dos = e->text();
        QVERIFY(!e->isModified());
        prompts.answers.enqueue(Answer::Yes);
        w.main->ui()->OEM->trigger();
        QCOMPARE(e->text(), QStringLiteral(u"Grüße\r\n"));
        QVERIFY(e->isModified());
        w.main->ui()->Undo->trigger();
        QCOMPARE(e->text(), dos);
        QVERIFY(!e->isModified()); // as the file is

        // Redoes the conversion, so that the save below moves the unmodified point to the
        // converted side of the history.
        w.main->ui()->ToolButton5->trigger();
        const QString saved = w.configDir.filePath(QStringLiteral("saved.txt"));
        prompts.saveAnswers.enqueue(Prompts::FileChoice{saved, 0});
        w.main->ui()->FileSaveAsItem->trigger();
        QVERIFY(!e->isModified());
        w.main->ui()->Undo->trigger();
        QCOMPARE(e->text(), dos);
        QVERIFY(e->isModified()); // the file holds the converted text
        w.main->ui()->ToolButton5->trigger();
        QVERIFY(!e->isModified());

        // Now the other way round: the unconverted text is saved over the same file, so undoing to
        // it is clean and redoing the conversion counts as a change.
        w.main->ui()->Undo->trigger();
        prompts.saveAnswers.enqueue(Prompts::FileChoice{saved, 0});
        w.main->ui()->FileSaveAsItem->trigger();
        QVERIFY(!e->isModified());
        w.main->ui()->ToolButton5->trigger();
        QVERIFY(e->isModified());

        // New is an edit like others; opening a file starts a new history.
        prompts.answers.enqueue(Answer::No); // do not save the changes
        w.main->ui()->FileNewItem->trigger();
        QCOMPARE(e->text(), QString());
        // Takes back New itself. The converted text returns, and the conversion before it can
        // still be undone.
        w.main->ui()->Undo->trigger();
        QCOMPARE(e->text(), QStringLiteral(u"Grüße\r\n"));
        w.main->ui()->Undo->trigger();
        QCOMPARE(e->text(), dos);
        prompts.answers.enqueue(Answer::No);
        prompts.openAnswers.enqueue(Prompts::FileChoice{saved, 0});
        w.main->ui()->FileOpenItem->trigger();
        const QString opened = e->text();
        QVERIFY(!opened.isEmpty());
        // Unlike New, opening a file must cut the history off. The Undo that follows may not bring
        // back any text of the previous document.
        QVERIFY(!e->isUndoAvailable());
        w.main->ui()->Undo->trigger();
        QCOMPARE(e->text(), opened);
        QVERIFY(prompts.errors.isEmpty());
    }

    // The encoding goes with the text through the history: a UTF-8 file
    // converted ANSI => OEM and taken back is saved as the UTF-8 it was;
    // redone, as the OEM bytes. Every route of undo and redo is one path.
    void conversionUndoBringsBackTheEncoding_data() {
        // Either the object name of an action or a key sequence; step() tells them apart by their
        // beginning.
        QTest::addColumn<QString>("undoRoute");
        QTest::addColumn<QString>("redoRoute");
        QTest::newRow("Edit menu, tool button") << "Undo"
                                                << "ToolButton5";
        QTest::newRow("tool buttons") << "UndoBtn"
                                      << "ToolButton5";
        QTest::newRow("context menu, Ctrl+Y") << "Undo1"
                                              << "Ctrl+Y";
        QTest::newRow("Ctrl+Z, Ctrl+Y") << "Ctrl+Z"
                                        << "Ctrl+Y";
        QTest::newRow("Alt+Backspace, Ctrl+Y") << "Alt+Backspace"
                                               << "Ctrl+Y";
    }
    void conversionUndoBringsBackTheEncoding() {
        QFETCH(QString, undoRoute);
        QFETCH(QString, redoRoute);
        setLegacyAnsiCodePage("CP1252");
        setOemCodePage("CP437");
        const QString words =
            QStringLiteral(u"Grüße aus Köln, café à la crème\r\nÇa coûte 5 £\r\n");
        const QByteArray utf8 = words.toUtf8();
        const QByteArray dosBytes = run({"-f", "UTF-8", "-t", "CP437"}, utf8);
        QVERIFY(!dosBytes.isEmpty() && dosBytes != utf8);

        WindowFixture w;
        ScriptedPrompts prompts;
        TRichEdit *e = w.editor();
        // Goes one step through the history. Routes that begin with "Ctrl+" or "Alt+" are sent to
        // the editor as a key press, and the others are looked up as actions.
        const auto step = [&](const QString &route) {
            if (route.startsWith(QLatin1String("Ctrl+")) ||
                route.startsWith(QLatin1String("Alt+"))) {
                const QKeySequence key(route);
                QTest::keyClick(e, key[0].key(), key[0].keyboardModifiers());
            } else {
                action(w, route.toLatin1())->trigger();
            }
        };
        // Saves under a new name and returns the bytes on disk. It queues one file choice for the
        // one prompt that Save As takes.
        const auto saved = [&](const QString &name) {
            const QString path = w.configDir.filePath(name);
            prompts.saveAnswers.enqueue(Prompts::FileChoice{path, 0});
            w.main->ui()->FileSaveAsItem->trigger();
            return readFile(path);
        };
        openFile(w, prompts, QStringLiteral("letter.txt"), utf8);
        QCOMPARE(w.main->documentFormat().encoding, TextEncoding::Utf8);
        prompts.answers.enqueue(Answer::Yes);
        w.main->ui()->ANSI->trigger();
        QVERIFY(e->text() != words);
        QCOMPARE(w.main->documentFormat().encoding, TextEncoding::LegacyAnsi);

        step(undoRoute);
        QCOMPARE(e->text(), words);
        QCOMPARE(w.main->documentFormat().encoding, TextEncoding::Utf8);
        // The save must write UTF-8 again, and it must not cost the redo, which the next step
        // needs.
        QCOMPARE(saved(QStringLiteral("undone.txt")), utf8);

        step(redoRoute);
        QVERIFY(e->text() != words);
        QCOMPARE(w.main->documentFormat().encoding, TextEncoding::LegacyAnsi);
        QCOMPARE(saved(QStringLiteral("redone.txt")), dosBytes);

        // Back and forth once more, with the saves in between.
        step(undoRoute);
        QCOMPARE(saved(QStringLiteral("undone again.txt")), utf8);
        step(redoRoute);
        QCOMPARE(saved(QStringLiteral("redone again.txt")), dosBytes);
        // Five steps through the history and four saves later there is still only the first
        // question: undo and redo repeat the conversion without asking.
        QCOMPARE(prompts.questions,
                 QStringList{QStringLiteral("Convert the text from ANSI to OEM Font?")});
        QVERIFY(prompts.errors.isEmpty());
    }

    // A byte-order mark goes and comes back with the conversion too; the
    // line breaks stay the file's.
    void conversionUndoBringsBackTheByteOrderMark() {
        setLegacyAnsiCodePage("CP1252");
        setOemCodePage("CP437");
        const QByteArray file = "\xEF\xBB\xBF" + QStringLiteral(u"Grüße\nzwei\n").toUtf8();
        WindowFixture w;
        ScriptedPrompts prompts;
        openFile(w, prompts, QStringLiteral("bom.txt"), file);
        // Kept whole, since undo has to restore the complete format and not only the encoding.
        const DocumentFormat loaded = w.main->documentFormat();
        QVERIFY(loaded.byteOrderMark);
        prompts.answers.enqueue(Answer::Yes);
        w.main->ui()->ANSI->trigger();
        // ANSI text has no byte-order mark, so the flag goes off while the line break stays. The
        // parentheses around the value keep the macro from splitting it at the commas.
        QCOMPARE(w.main->documentFormat(),
                 (DocumentFormat{TextEncoding::LegacyAnsi, false, loaded.lineBreak, {}}));
        w.main->ui()->Undo->trigger();
        QCOMPARE(w.main->documentFormat(), loaded);
        const QString saved = w.configDir.filePath(QStringLiteral("saved.txt"));
        prompts.saveAnswers.enqueue(Prompts::FileChoice{saved, 0});
        w.main->ui()->FileSaveAsItem->trigger();
        // Byte for byte the original, including the mark and the bare line feeds.
        QCOMPARE(readFile(saved), file);
        w.main->ui()->ToolButton5->trigger();
        QCOMPARE(w.main->documentFormat(),
                 (DocumentFormat{TextEncoding::LegacyAnsi, false, loaded.lineBreak, {}}));
    }

    void clipboardCommandsFromEveryPlace_data() {
        // The position in the list is the command, so each row must keep this order; the test
        // calls them by index.
        QTest::addColumn<QStringList>("actions"); // cut, copy, paste, delete, select all, undo
        QTest::newRow("Edit menu")
            << QStringList{"CutItem", "CopyItem", "PasteItem", "Clear", "SelectAll", "Undo"};
        QTest::newRow("context menu")
            << QStringList{"Cut1", "copy1", "Paste1", "Delete1", "SelectAll1", "Undo1"};
        QTest::newRow("tool bar") << QStringList{"CutBtn",      "CutClipboardBtn", "ClipboareBtn",
                                                 "ToolButton3", "SelectAllBtn",    "UndoBtn"};
    }
    void clipboardCommandsFromEveryPlace() {
        QFETCH(QStringList, actions);
        WindowFixture w;
        auto run = [&](int i) { action(w, actions[i].toLatin1())->trigger(); };
        // A known old content proves that the cut below really fills the clipboard.
        QApplication::clipboard()->setText(QStringLiteral("old"));
        w.editor()->setText(QStringLiteral("one two three"));
        select(w.editor(), 4, 8);
        // Bytes 4 to 8 are "two " with its trailing space, so "one three" is left.
        run(0); // cut
        QCOMPARE(w.editor()->text(), QStringLiteral("one three"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("two "));
        select(w.editor(), 0, 3);
        run(1); // copy
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("one"));
        select(w.editor(), 4, 9);
        run(2); // paste over the selection
        QCOMPARE(w.editor()->text(), QStringLiteral("one one"));
        select(w.editor(), 0, 0);
        run(3); // delete with nothing selected: nothing
        QCOMPARE(w.editor()->text(), QStringLiteral("one one"));
        // Removes " one", the second word with the space before it. The clipboard also holds
        // "one", so the undo at the end is what shows that the deleted text is recoverable.
        select(w.editor(), 3, 7);
        run(3); // delete leaves the clipboard alone
        QCOMPARE(w.editor()->text(), QStringLiteral("one"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("one"));
        run(4);
        QCOMPARE(w.editor()->selectedText(), QStringLiteral("one"));
        run(5); // undo the delete
        QCOMPARE(w.editor()->text(), QStringLiteral("one one"));
    }

    // Input methods get the caret's line, or a stretch of a long one, with
    // positions in UTF-16 units of that stretch.
    void inputMethodsSeeTheCaretsNeighbourhood_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("anchor"); // bytes
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("surrounding");
        QTest::addColumn<int>("cursor"); // UTF-16 units in surrounding
        QTest::addColumn<int>("anchorAt");
        QTest::addColumn<QString>("selection");
        QTest::newRow("selection in one line")
            << QStringLiteral("one\ntwo€x\nthree") << 4 << 10 << QStringLiteral("two€x") << 4 << 0
            << QStringLiteral("two€");
        // The emoji takes four bytes in UTF-8 but two units in UTF-16, so byte 5 is position 1 + 2
        // = 3.
        QTest::newRow("astral character")
            << QStringLiteral("a😀b") << 5 << 5 << QStringLiteral("a😀b") << 3 << 3 << QString();
        // The anchor lies in the line above, outside the reported text, so it is given as 0 and
        // the selection is cut down to "tw".
        QTest::newRow("anchor on another line")
            << QStringLiteral("one\ntwo") << 1 << 6 << QStringLiteral("two") << 2 << 0
            << QStringLiteral("tw");
        // Both long rows fit a reach of 2048 bytes from the caret. Here 1000 + 2048 = 3048 falls
        // inside the € at 3047 to 3049, so the stretch ends before it.
        QTest::newRow("long line, cut before a character")
            << QString(3047, 'a') + QStringLiteral("€") + QString(100, 'b') << 1000 << 1000
            << QString(3047, 'a') << 1000 << 1000 << QString();
        // Here 2059 - 2048 = 11 falls inside the € at 10 to 12. The stretch starts behind it at
        // 13, which puts the cursor at 2059 - 13 = 2046.
        QTest::newRow("long line, cut after a character")
            << QString(10, 'a') + QStringLiteral("€") + QString(3000, 'b') << 2059 << 2059
            << QString(3000, 'b') << 2046 << 2046 << QString();
    }
    void inputMethodsSeeTheCaretsNeighbourhood() {
        QFETCH(QString, text);
        QFETCH(int, anchor);
        QFETCH(int, caret);
        TRichEdit editor;
        editor.setText(text);
        select(&editor, anchor, caret);
        // The queries go through the base class, where inputMethodQuery is public; the call is
        // virtual and still reaches the editor.
        QWidget *widget = &editor;
        QTEST(widget->inputMethodQuery(Qt::ImSurroundingText).toString(), "surrounding");
        QTEST(widget->inputMethodQuery(Qt::ImCursorPosition).toInt(), "cursor");
        QTEST(widget->inputMethodQuery(Qt::ImAnchorPosition).toInt(), "anchorAt");
        QTEST(widget->inputMethodQuery(Qt::ImCurrentSelection).toString(), "selection");
        QFETCH(QString, surrounding);
        QFETCH(int, cursor);
        // The text before and after the cursor must be the two halves of the same stretch, cut at
        // the reported position.
        QCOMPARE(widget->inputMethodQuery(Qt::ImTextBeforeCursor).toString(),
                 surrounding.left(cursor));
        QCOMPARE(widget->inputMethodQuery(Qt::ImTextAfterCursor).toString(),
                 surrounding.mid(cursor));
    }

    void pasteTakesPlainText_data() {
        // A null string leaves the format out of the clipboard, while an empty one offers a text
        // without characters; the rows "empty" and "empty text" differ only in this.
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("html");
        QTest::addColumn<bool>("image");
        QTest::addColumn<QString>("expected");
        // With only HTML on offer the markup is dropped, and both the br and the paragraph end
        // become line breaks of the document.
        QTest::newRow("HTML only")
            << QString() << QStringLiteral("<p><b>bold</b>&nbsp;text<br>second</p><p>third</p>")
            << false << QStringLiteral("[bold text\r\nsecond\r\nthird]");
        QTest::newRow("rich with plain text")
            << QStringLiteral("plain") << QStringLiteral("<i>rich</i>") << false
            << QStringLiteral("[plain]");
        QTest::newRow("empty") << QString() << QString() << false << QStringLiteral("[sel]");
        QTest::newRow("empty text")
            << QStringLiteral("") << QString() << false << QStringLiteral("[sel]");
        QTest::newRow("image only") << QString() << QString() << true << QStringLiteral("[sel]");
    }
    void pasteTakesPlainText() {
        QFETCH(QString, plain);
        QFETCH(QString, html);
        QFETCH(bool, image);
        QFETCH(QString, expected);
        WindowFixture w;
        auto *data = new QMimeData;
        if (!plain.isNull())
            data->setText(plain);
        if (!html.isNull())
            data->setHtml(html);
        if (image)
            data->setImageData(QImage(4, 4, QImage::Format_RGB32));
        // The clipboard takes ownership of the data, so it is not deleted here.
        QApplication::clipboard()->setMimeData(data);
        w.editor()->setText(QStringLiteral("[sel]"));
        w.editor()->setModified(false);
        // Selects "sel" between the brackets. If there is nothing to paste, the selection must
        // survive and the document stay unmodified, instead of being replaced by nothing.
        select(w.editor(), 1, 4);
        w.main->ui()->PasteItem->trigger();
        QCOMPARE(w.editor()->text(), expected);
        QCOMPARE(w.editor()->isModified(), expected != QStringLiteral("[sel]"));
    }
};

// Creates the QApplication that the widgets and the clipboard need. The moc file is included below
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestEditCommands)
#include "tst_editcommands.moc"
