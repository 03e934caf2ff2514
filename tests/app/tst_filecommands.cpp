// New, Open, Save As, Exit, the save-changes prompt, backups and the
// standard extensions, driven through the main window.

#include "childprocess.h"
#include "document/codepage.h"
#include "filebytes.h"
#include "scriptedprompts.h"
#include "ui_mainform.h"
#include "widgets/progressfeedback.h"
#include "widgets/prompts.h"
#include "widgets/richedit.h"
#include "windowfixture.h"

#include <QComboBox>
#include <QDirIterator>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Only the path and the type are filled in. The other members, such as encodingIndex and
// lineBreak, keep their defaults, so a test that converts on saving sets them on the returned
// value first, as saveAsConvertsEncodingAndLineBreaks does.
Prompts::FileChoice chosen(const QString &path, int type = 0) { return {path, type}; }

// The Reopen with Encoding item of that caption, the submenu built as when it opens.
QAction *reopenItem(WindowFixture &w, const QString &caption) {
    QMenu *menu = w.main->ui()->ReopenWithEncoding;
    // The items are looked up after this signal, which is sent by hand because the menu is not
    // really opened here.
    emit menu->aboutToShow();
    // Captions carry an ampersand that marks the shortcut letter, so it is taken out before
    // comparing. A caption that is not in the list gives a null pointer, which the caller has to
    // expect.
    for (QAction *item : menu->actions())
        if (item->text().remove(QLatin1Char('&')) == caption)
            return item;
    return nullptr;
}

// The exact wording matters: saveChangesPrompt and reopenWithEncoding compare the recorded
// questions with this whole string.
const QString Question = QStringLiteral("The Text has Changed - Save Yes or No?");
} // namespace

// Drives the main window's file commands end to end: bytes are written to a private temporary
// folder, a menu action is triggered, and the Editor, the caption and the bytes on disk are
// compared. Qt Test runs each private slot once per row of its _data partner. The user's answers
// are queued in ScriptedPrompts before the command runs, and what the program asked or reported is
// read from its lists afterwards. The prompts are declared before the window, so they outlive it.
// The legacy and OEM code pages are shared by the whole process and must be put back after a test.
class TestFileCommands : public QObject {
    Q_OBJECT

private:
    // Opens path through the Open command as the user would.
    void openThroughMenu(WindowFixture &w, ScriptedPrompts &prompts, const QString &path) {
        // The answer goes into the queue first because the command asks for its file while
        // trigger() is still running. If the text has changed, the save question comes before
        // that, and the test must have queued its answer as well.
        prompts.openAnswers.enqueue(chosen(path));
        w.main->ui()->FileOpenItem->trigger();
    }
    void saveAsThroughMenu(WindowFixture &w, ScriptedPrompts &prompts, const QString &path) {
        prompts.saveAnswers.enqueue(chosen(path));
        w.main->ui()->FileSaveAsItem->trigger();
    }
    // Types through real key events, so the text lands at the cursor and counts as an edit that
    // can be undone. A failed QVERIFY in here leaves only this helper; the calling test runs on,
    // though it is already marked as failed.
    void makeChange(WindowFixture &w, const QString &text = QStringLiteral("typed")) {
        w.editor()->setFocus();
        QTest::keyClicks(w.editor(), text);
        QVERIFY(w.editor()->isModified());
    }

private slots:
    // Qt Test calls this after every data row, also after a failed one, so a legacy code page set
    // by one test does not reach the next. The OEM page is not covered; tests that set it use a
    // scope guard.
    void cleanup() { setLegacyAnsiCodePage({}); }

    // The expected mode is that of the first line break in the file: "a\r\nb\nc\rd" expects
    // EolWindows although LF and CR follow. A file without a break, the empty one included,
    // expects EolWindows too.
    void openAndSaveAsKeepEveryByte_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("eolMode");
        QTest::newRow("every byte value") << everyByte() << int(QsciScintilla::EolUnix);
        // The literal is split before the "e" because that letter is a hex digit and would
        // otherwise be read as part of the \x9F escape.
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
                                                      "e\r\n")
                                        << int(QsciScintilla::EolWindows);
        QTest::newRow("UTF-8 without BOM")
            << QByteArray("\xE2\x82\xAC 5\r\nx") << int(QsciScintilla::EolWindows);
        QTest::newRow("LF") << QByteArray("#!/bin/sh\necho hi\n") << int(QsciScintilla::EolUnix);
        QTest::newRow("CR") << QByteArray("one\rtwo\r") << int(QsciScintilla::EolMac);
        QTest::newRow("mixed") << QByteArray("a\r\nb\nc\rd") << int(QsciScintilla::EolWindows);
        QTest::newRow("no final break") << QByteArray("a\r\nb") << int(QsciScintilla::EolWindows);
        QTest::newRow("empty") << QByteArray() << int(QsciScintilla::EolWindows);
        QTest::newRow("single line break") << QByteArray("\n") << int(QsciScintilla::EolUnix);
        // The length is given because the constructor would otherwise stop at the first NUL and
        // keep just "a". The six bytes are a, NUL, b, CR, LF and NUL.
        QTest::newRow("NUL bytes") << QByteArray("a\0b\r\n\0", 6) << int(QsciScintilla::EolWindows);
    }
    // A full round trip through the Editor. The copy has its own name, so its bytes can come only
    // from the save and not from the source still on disk. Opening must not mark the text as
    // changed, and after Save As the copy is the current document, which is why the caption moves
    // to it.
    void openAndSaveAsKeepEveryByte() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, eolMode);
        ScriptedPrompts prompts;
        WindowFixture w;
        QTemporaryDir dir;
        const QString source = dir.filePath("source.txt");
        const QString copy = dir.filePath("copy.txt");
        writeFile(source, bytes);
        openThroughMenu(w, prompts, source);
        QCOMPARE(w.main->windowTitle(), source);
        QVERIFY(!w.editor()->isModified());
        QCOMPARE(int(w.editor()->eolMode()), eolMode);
        saveAsThroughMenu(w, prompts, copy);
        QVERIFY(prompts.errors.isEmpty());
        QCOMPARE(readFile(copy), bytes);
        QCOMPARE(w.main->windowTitle(), copy);
        QVERIFY(!w.editor()->isModified());
    }

    // Each row gives the file and what it must be after one Return behind the first character. In
    // "x\ry\n" both CR and LF occur; the first one counts, so a CR is inserted and the later LF
    // stays. Without a break in the file, Return gives CR LF.
    void typedLineBreakFollowsTheFile_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("saved");
        QTest::newRow("LF file") << QByteArray("x\ny") << QByteArray("x\n\ny");
        QTest::newRow("CR file") << QByteArray("x\ry\n") << QByteArray("x\r\ry\n");
        QTest::newRow("CR LF file") << QByteArray("x\r\ny") << QByteArray("x\r\n\r\ny");
        QTest::newRow("no break") << QByteArray("xy") << QByteArray("x\r\ny");
    }
    void typedLineBreakFollowsTheFile() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, saved);
        ScriptedPrompts prompts;
        WindowFixture w;
        QTemporaryDir dir;
        writeFile(dir.filePath("in.txt"), bytes);
        openThroughMenu(w, prompts, dir.filePath("in.txt"));
        w.editor()->setCursorPosition(0, 1);
        QTest::keyClick(w.editor(), Qt::Key_Return);
        saveAsThroughMenu(w, prompts, dir.filePath("out.txt"));
        QCOMPARE(readFile(dir.filePath("out.txt")), saved);
    }

    // Loading puts a new document in the Editor: what Scintilla keeps per
    // document must come along, and the old text's edits must not.
    void newTextKeepsTheEditorsSettings() {
        TRichEdit e;
        // Six differs from Scintilla's default tab width of eight, so a setting lost with the old
        // document would show up below.
        e.SendScintilla(QsciScintillaBase::SCI_SETTABWIDTH, 6L);
        e.setEolMode(QsciScintilla::EolUnix);
        e.setText(QStringLiteral("typed"));
        QVERIFY(e.isModified());
        // The bytes are UTF-8 and include a two-byte letter and a four-byte emoji. Were the new
        // document not in UTF-8 mode, they would not read back as the same text.
        e.setTextBytes("a\tÄ😀\nb");
        QCOMPARE(e.text(), QStringLiteral("a\tÄ😀\nb"));
        QVERIFY(e.isUtf8());
        QCOMPARE(e.SendScintilla(QsciScintillaBase::SCI_GETTABWIDTH), 6L);
        QCOMPARE(e.eolMode(), QsciScintilla::EolUnix);
        QVERIFY(!e.isModified());
        // With "typed" gone from the undo history, Undo cannot bring the previous text into the
        // newly loaded one.
        QVERIFY(!e.isUndoAvailable());
        // Asking for the mode shows only what is stored, so a line break is also inserted at the
        // end to see the mode in use: exactly one LF must appear. Undo then has to remove that
        // break and nothing more.
        e.SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
        e.SendScintilla(QsciScintillaBase::SCI_NEWLINE);
        QCOMPARE(e.text(), QStringLiteral("a\tÄ😀\nb\n"));
        QVERIFY(e.isModified());
        e.undo();
        QCOMPARE(e.text(), QStringLiteral("a\tÄ😀\nb"));
    }

    // Starts from a document that differs from the defaults in both encoding and line break, so
    // that values left over after New would be noticed in the saved bytes.
    void newDocumentIsUtf8WithCrLf() {
        ScriptedPrompts prompts;
        WindowFixture w;
        QTemporaryDir dir;
        // 0xE9 opens a three-byte sequence in UTF-8 and a line feed cannot continue it, so these
        // bytes are not valid UTF-8 and the file is taken as legacy ANSI.
        writeFile(dir.filePath("in.txt"), "caf\xE9\n");
        openThroughMenu(w, prompts, dir.filePath("in.txt"));
        QCOMPARE(w.main->documentFormat().encoding, TextEncoding::LegacyAnsi);
        w.main->ui()->FileNewItem->trigger();
        QCOMPARE(w.main->windowTitle(), QStringLiteral("Untitled - Vornemo"));
        QCOMPARE(w.main->documentFormat(), DocumentFormat{});
        w.editor()->insert(QStringLiteral(u"é"));
        // The index counts characters: 1 is behind the é, although that letter takes two bytes.
        // The saved bytes are then C3 A9 for the letter and 0D 0A for the Return, not the E9 and
        // 0A the earlier file would have led to.
        w.editor()->setCursorPosition(0, 1);
        QTest::keyClick(w.editor(), Qt::Key_Return);
        saveAsThroughMenu(w, prompts, dir.filePath("out.txt"));
        QCOMPARE(readFile(dir.filePath("out.txt")), QByteArray("\xC3\xA9\r\n"));
    }

    // New empties the text as an edit that Undo can take back, unlike loading a file, which drops
    // the history (see newTextKeepsTheEditorsSettings). The text was changed, so No has to be
    // queued to get past the save question.
    void newCanBeUndone() {
        ScriptedPrompts prompts;
        WindowFixture w;
        makeChange(w, "keep me");
        prompts.answers.enqueue(Prompts::Answer::No);
        w.main->ui()->FileNewItem->trigger();
        QCOMPARE(w.editor()->length(), 0);
        QVERIFY(!w.editor()->isModified());
        w.editor()->undo();
        QCOMPARE(w.editor()->text(), QStringLiteral("keep me"));
    }

    // Crosses three commands with four answers, twelve rows in all. "Cancel" and "Save" both
    // answer Yes to the question and differ in what happens in the Save dialog that follows.
    // goesOn tells whether the command may carry on after the prompt.
    void saveChangesPrompt_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("goesOn");
        for (const char *command : {"New", "Open", "Close"}) {
            QTest::addRow("%s, No", command) << command << "No" << true;
            QTest::addRow("%s, Escape", command) << command << "Dismissed" << false;
            QTest::addRow("%s, Yes then Cancel", command) << command << "Cancel" << false;
            QTest::addRow("%s, Yes then save", command) << command << "Save" << true;
        }
    }
    void saveChangesPrompt() {
        QFETCH(QString, command);
        QFETCH(QString, answer);
        QFETCH(bool, goesOn);
        ScriptedPrompts prompts;
        WindowFixture w;
        QTemporaryDir dir;
        const QString target = dir.filePath("saved.txt");
        makeChange(w, "draft");
        // Anything other than "No" and "Dismissed" becomes Yes, which covers both the "Cancel" and
        // the "Save" rows.
        prompts.answers.enqueue(answer == "No"          ? Prompts::Answer::No
                                : answer == "Dismissed" ? Prompts::Answer::Dismissed
                                                        : Prompts::Answer::Yes);
        // In the "Cancel" rows no path is queued, and the scripted Save dialog then counts as
        // cancelled.
        if (answer == "Save")
            prompts.saveAnswers.enqueue(chosen(target));
        bool closed = false;
        if (command == "New")
            w.main->ui()->FileNewItem->trigger();
        else if (command == "Open")
            w.main->ui()->FileOpenItem->trigger(); // then Cancel in the Open dialog
        else
            closed = w.main->close();

        QCOMPARE(prompts.questions, QStringList{Question});
        QVERIFY(prompts.errors.isEmpty());
        // The Save dialog may open only after Yes, whether it is then cancelled or used. No and
        // Escape must not bring it up.
        QCOMPARE(prompts.saveRequests.size(), answer == "Cancel" || answer == "Save" ? 1 : 0);
        if (answer == "Save") {
            QCOMPARE(readFile(target), QByteArray("draft"));
            // A text that has no file yet is offered for saving under its caption.
            QCOMPARE(prompts.saveRequests.first().fileName, QStringLiteral("Untitled - Vornemo"));
        } else {
            QVERIFY(!QFile::exists(target));
        }
        if (command == "New") {
            // "draft" has five characters: they are gone if New went on and all still there if it
            // was stopped.
            QCOMPARE(w.editor()->length(), goesOn ? 0 : 5);
            QCOMPARE(w.editor()->isModified(), !goesOn);
        } else if (command == "Open") {
            // The Open dialog is cancelled in these rows, so the text stays either way. Whether
            // the command got past the question shows only in the number of Open requests.
            QCOMPARE(prompts.openRequests.size(), goesOn ? 1 : 0);
            QCOMPARE(w.editor()->text(), QStringLiteral("draft"));
        } else {
            QCOMPARE(closed, goesOn);
            // The window's position is stored when it closes, so a stopped close must leave no
            // such entry behind.
            QCOMPARE(w.storeText().contains("Position"), goesOn);
        }
        // A command that was stopped must not clear the modified flag, or the next command would
        // drop the text without asking.
        if (!goesOn)
            QVERIFY(w.editor()->isModified());
        // New is left out because it replaces the saved document with an untitled one straight
        // away, so the caption no longer shows the file.
        if (answer == "Save" && command != "New")
            QCOMPARE(w.main->windowTitle(), target); // the saved file is the document now
    }

    // The modified flag alone does not decide: a changed text that is now empty has nothing to
    // save. One line break already counts as content and brings the question.
    void unchangedOrEmptiedDocumentIsNotOffered_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("asked");
        QTest::newRow("changed, then emptied") << "" << false;
        QTest::newRow("a single line break") << "\n" << true;
    }
    void unchangedOrEmptiedDocumentIsNotOffered() {
        QFETCH(QString, text);
        QFETCH(bool, asked);
        ScriptedPrompts prompts;
        WindowFixture w;
        makeChange(w, "x");
        w.editor()->selectAll();
        // Removing the text is itself an edit, so the Editor is empty and still modified, which is
        // the state this test needs.
        w.editor()->removeSelectedText();
        if (!text.isEmpty())
            QTest::keyClick(w.editor(), Qt::Key_Return);
        QVERIFY(w.editor()->isModified());
        QCOMPARE(w.main->EditorEmpty(), text.isEmpty());
        // Queued in both rows, even where no question is expected. A question asked by mistake
        // would then be answered and show up in the count, without changing how the command ends.
        prompts.answers.enqueue(Prompts::Answer::No);
        w.main->ui()->FileNewItem->trigger();
        QCOMPARE(prompts.questions.size(), asked ? 1 : 0);
    }

    void errorWhileThePromptSavesAbandonsTheCommand_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("New") << "New";
        QTest::newRow("Open") << "Open";
        QTest::newRow("Close") << "Close";
    }
    // Yes leads to a save that fails because the target's folder does not exist. The command must
    // then stop as if it had been cancelled: no close, no Open dialog, the text and its modified
    // flag kept, and the caption not moved to the name that could not be written.
    void errorWhileThePromptSavesAbandonsTheCommand() {
        QFETCH(QString, command);
        ScriptedPrompts prompts;
        WindowFixture w;
        QTemporaryDir dir;
        const QString target = dir.filePath("no such folder/saved.txt");
        makeChange(w, "draft");
        prompts.answers.enqueue(Prompts::Answer::Yes);
        prompts.saveAnswers.enqueue(chosen(target));
        bool closed = false;
        if (command == "New")
            w.main->ui()->FileNewItem->trigger();
        else if (command == "Open")
            w.main->ui()->FileOpenItem->trigger();
        else
            closed = w.main->close();
        QCOMPARE(
            prompts.errors,
            QStringList{
                QStringLiteral("Cannot create file %1: No such file or directory.").arg(target)});
        QVERIFY(!closed);
        QVERIFY(prompts.openRequests.isEmpty());
        QCOMPARE(w.editor()->text(), QStringLiteral("draft"));
        QVERIFY(w.editor()->isModified());
        QCOMPARE(w.main->windowTitle(), QStringLiteral("Untitled - Vornemo"));
    }

    // Exit must ask like any other close. Nothing is queued for the first try, so the question
    // counts as dismissed and the window stays; the second try asks again and No lets it close.
    void exitClosesThroughTheCloseQuery() {
        ScriptedPrompts prompts;
        WindowFixture w;
        makeChange(w);
        w.main->ui()->FileExitItem->trigger(); // Escape on the question
        QVERIFY(w.main->isVisible());
        QCOMPARE(prompts.questions.size(), 1);
        prompts.answers.enqueue(Prompts::Answer::No);
        w.main->ui()->FileExitItem->trigger();
        QVERIFY(!w.main->isVisible());
    }

    // The system's reason follows on its own line where "not found" alone
    // would not tell the user what is wrong.
    void openOfAMissingNameOrFolderIsReported_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "nothing.txt"
                                 << "";
        QTest::newRow("folder") << ""
                                << "\nIs a directory";
        QTest::newRow("name too long") << QString(300, 'n') << "\nFile name too long";
    }
    void openOfAMissingNameOrFolderIsReported() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        ScriptedPrompts prompts;
        WindowFixture w;
        QTemporaryDir dir;
        makeChange(w, "mine");
        // Answers the save question, which comes before the Open dialog. The typed text must
        // survive all the same, because No gives it up only for a file that can really be opened.
        prompts.answers.enqueue(Prompts::Answer::No);
        const QString path = name.isEmpty() ? dir.path() : dir.filePath(name);
        openThroughMenu(w, prompts, path);
        // These cases are recorded as messages, not as errors, and the caption keeps the old name,
        // unlike the unreadable file in refusedFileKeepsTheText.
        QCOMPARE(prompts.messages,
                 QStringList{QStringLiteral("File \"%1\" File Not Found!").arg(path) + reason});
        QCOMPARE(w.main->windowTitle(), QStringLiteral("Untitled - Vornemo"));
        QCOMPARE(w.editor()->text(), QStringLiteral("mine"));
        QVERIFY(w.editor()->isModified());
    }

    // A file the user may not read or write: the error is shown, the text and
    // its modified flag stay and the file is untouched. Permissions do not
    // bind root, so this runs as an ordinary user.
    void refusedFileKeepsTheText_data() {
        QTest::addColumn<bool>("save"); // Save As; else Open
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("named"); // the caption shows the file afterwards
        QTest::newRow("Open of an unreadable file") << false << 0 << "Cannot open file %1." << true;
        QTest::newRow("Save As over a read-only file")
            << true << 0444 << "Cannot create file %1: Permission denied." << false;
    }
    void refusedFileKeepsTheText() {
        // The first process only starts this test again as an ordinary user and returns. The
        // return is needed, or the checks would also run here, where a root user could open the
        // locked file. In the child the condition is false and the real test follows.
        if (!inChildProcess()) {
            runInChild({.unprivileged = true});
            return;
        }
        QFETCH(bool, save);
        QFETCH(int, mode);
        QFETCH(QString, error);
        QFETCH(bool, named);
        ScriptedPrompts prompts;
        WindowFixture w;
        QTemporaryDir dir;
        const QString path = dir.filePath("locked.txt");
        writeFile(path, "old\r\n");
        // The mode is set after writing, since a file with mode 0 or 0444 could not be filled by
        // this user any more.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
        makeChange(w, "mine");
        // Save As does not ask about unsaved changes, so only the Open branch queues an answer for
        // that question.
        if (save) {
            saveAsThroughMenu(w, prompts, path);
        } else {
            prompts.answers.enqueue(Prompts::Answer::No); // do not save the change first
            openThroughMenu(w, prompts, path);
        }
        QCOMPARE(prompts.errors, QStringList{error.arg(path)});
        // The name was set before the read, not before the write.
        QCOMPARE(w.main->windowTitle(), named ? path : QStringLiteral("Untitled - Vornemo"));
        QCOMPARE(w.editor()->text(), QStringLiteral("mine"));
        QVERIFY(w.editor()->isModified());
        // Access has to be given back before the test can read the file itself; with mode 0
        // readFile could not look at it.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
        QCOMPARE(readFile(path), QByteArray("old\r\n"));
    }

    // Two ways of saving are expected. A file with one name is replaced as a whole, so a failure
    // never touches the old one. With a second hard link the content must be changed in place for
    // both names to see it, so the old text has to be restored and the message says so.
    void fullDiskKeepsTheDocument_data() {
        QTest::addColumn<bool>("hardLink");
        QTest::addColumn<QString>("error");
        QTest::newRow("replaced") << false << "Failed to Save Stream: File too large.";
        // Written in place: the old text comes back from its safety copy.
        QTest::newRow("hard link")
            << true << "Failed to Save Stream: File too large. The old text was put back.";
    }
    void fullDiskKeepsTheDocument() {
        if (!inChildProcess()) {
            runInChild({.fileSizeLimit = 256 * 1024});
            return;
        }
        QFETCH(bool, hardLink);
        QFETCH(QString, error);
        ScriptedPrompts prompts;
        WindowFixture w;
        QTemporaryDir dir;
        const QString path = dir.filePath("letter.txt");
        // 14 bytes times 1000 make 14000, well under the limit, so the old text and a safety copy
        // of it fit. The new text below has 24 times 40000, or 960000 bytes, and cannot fit.
        const QByteArray old = QByteArray("the old text\r\n").repeated(1000);
        writeFile(path, old);
        QStringList names{"letter.txt"};
        if (hardLink) {
            // Gives the same file a second name. The later checks expect both names to remain.
            QVERIFY(::link(QFile::encodeName(path).constData(),
                           QFile::encodeName(dir.filePath("two.txt")).constData()) == 0);
            names << "two.txt";
        }
        w.editor()->setText(QString(QStringLiteral("a line of the new text\r\n")).repeated(40000));
        makeChange(w, "typed");
        // Kept for two comparisons: the Editor must hold exactly this after the failed save, and
        // the later successful save must write it.
        const QString text = w.editor()->text();
        saveAsThroughMenu(w, prompts, path);
        QCOMPARE(prompts.errors, QStringList{error});
        QCOMPARE(readFile(path), old);
        // Hidden files are listed too, so a temporary file or safety copy left behind by the
        // failed save would show. The listing is sorted by name, which is why letter.txt stands
        // before two.txt in names.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), names);
        QVERIFY(w.editor()->isModified());
        QCOMPARE(w.editor()->text(), text);
        QCOMPARE(w.main->windowTitle(), QStringLiteral("Untitled - Vornemo"));

        // With room again (another disk, or space freed) the same text saves.
        rlimit limit{};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &limit) == 0);
        // A process may raise its soft limit up to the hard one without special rights. This lifts
        // the restriction in the running child, so the same window with the same text can try
        // again.
        limit.rlim_cur = limit.rlim_max;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &limit) == 0);
        const QString elsewhere = dir.filePath("elsewhere.txt");
        saveAsThroughMenu(w, prompts, elsewhere);
        // Still the one error from the first attempt, so the second save reported nothing.
        QCOMPARE(prompts.errors.size(), 1);
        QCOMPARE(readFile(elsewhere), text.toUtf8());
        QVERIFY(!w.editor()->isModified());
        QCOMPARE(w.main->windowTitle(), elsewhere);
        QCOMPARE(readFile(path), old);
    }

    // Names that would go wrong if they were passed through a shell, taken as an option, or split
    // at the wrong dot. If the "shell characters" name were ever run as a command, a file called
    // pwned would turn up in the folder listing.
    void oddPathsOpenAndSave_data() {
        QTest::addColumn<QString>("name");   // relative to a private folder
        QTest::addColumn<QString>("linkTo"); // the file a symbolic link names
        QTest::newRow("spaces") << "my letters/a letter.txt"
                                << "";
        QTest::newRow("quotes") << "say \"hi\" and 'bye'.txt"
                                << "";
        QTest::newRow("leading dash") << "-rf"
                                      << "";
        QTest::newRow("two dashes") << "--help.txt"
                                    << "";
        QTest::newRow("shell characters") << "$(touch pwned);`id`|&.txt"
                                          << "";
        QTest::newRow("dotted folders") << "a.b/.hidden.d/letter.txt"
                                        << "";
        QTest::newRow("symbolic link") << "link.txt"
                                       << "target.txt";
        QTest::newRow("link into a dotted folder") << "link"
                                                   << "x.y/target";
    }
    // Open and Save As work on exactly the file named, and nothing else in
    // the folder changes.
    void oddPathsOpenAndSave() {
        QFETCH(QString, name);
        QFETCH(QString, linkTo);
        ScriptedPrompts prompts;
        WindowFixture w;
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // path is what the user names and file is where the bytes really are. They are the same
        // unless the row uses a link.
        const QString file = linkTo.isEmpty() ? path : dir.filePath(linkTo);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()) && QDir().mkpath(QFileInfo(file).path()));
        writeFile(file, "first\nsecond\n");
        // The target comes first and the link's name second. The target is relative, so it is
        // resolved from the folder that holds the link, here the private folder itself.
        if (!linkTo.isEmpty())
            QVERIFY(QFile::link(linkTo, path));
        // Lists everything below the folder, hidden entries included, and sorts it because the
        // iterator promises no order. Two listings can then be compared directly.
        const auto listing = [&] {
            QStringList all;
            QDirIterator it(dir.path(),
                            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                all << it.next();
            all.sort();
            return all;
        };
        // Taken once the file and any link are in place and before the first command, so each
        // later difference comes from the program.
        const QStringList before = listing();

        openThroughMenu(w, prompts, path);
        QCOMPARE(prompts.errors, QStringList());
        QCOMPARE(prompts.messages, QStringList());
        QCOMPARE(w.main->windowTitle(), path);
        QCOMPARE(w.editor()->text(), QStringLiteral("first\nsecond\n"));
        // After opening, the cursor is at the start, so the typed words come before "first" in the
        // saved file.
        makeChange(w, "more ");
        saveAsThroughMenu(w, prompts, path);
        QCOMPARE(prompts.errors, QStringList());
        QCOMPARE(readFile(file), QByteArray("more first\nsecond\n"));
        // No extra file may remain from saving. The check after it makes sure that a link is still
        // a link, so the save went through it to the target and did not put a plain file in its
        // place.
        QCOMPARE(listing(), before);
        QCOMPARE(QFileInfo(path).isSymLink(), !linkTo.isEmpty());
    }

    // Qt turns a file name that is not UTF-8 into text that names another
    // file; the program must then report the name as missing and never
    // write to the file the bytes name.
    void nameThatIsNotUtf8() {
        ScriptedPrompts prompts;
        WindowFixture w;
        QTemporaryDir dir;
        // The bytes are built by hand and opened with fopen, because a QString path would go
        // through Qt's file name encoding and could not carry the lone 0xE9.
        const QByteArray native = QFile::encodeName(dir.path()) + "/caf\xe9.txt";
        {
            FILE *f = std::fopen(native.constData(), "wb");
            QVERIFY(f);
            std::fputs("latin-1 name", f);
            std::fclose(f);
        }
        const QString decoded = QFile::decodeName(native);
        // If decoding and encoding again gives the same bytes, the text does name this file and
        // there is nothing to show, so the test is skipped.
        if (QFile::encodeName(decoded) == native)
            QSKIP("this Qt keeps file names that are not UTF-8");
        makeChange(w, "mine");
        prompts.answers.enqueue(Prompts::Answer::No);
        openThroughMenu(w, prompts, decoded);
        QCOMPARE(prompts.messages,
                 QStringList{QStringLiteral("File \"%1\" File Not Found!").arg(decoded)});
        QCOMPARE(w.editor()->text(), QStringLiteral("mine"));
        // The decoded name is a valid name of its own, so Save As creates a second file there.
        // Reading the first one through its raw bytes afterwards proves that it was left alone.
        saveAsThroughMenu(w, prompts, decoded);
        QCOMPARE(prompts.errors, QStringList());
        QCOMPARE(readFile(decoded), QByteArray("mine"));
        FILE *f = std::fopen(native.constData(), "rb");
        QVERIFY(f);
        char buffer[64] = {};
        const size_t got = std::fread(buffer, 1, sizeof buffer, f);
        std::fclose(f);
        QCOMPARE(QByteArray(buffer, qsizetype(got)), QByteArray("latin-1 name"));
    }

    // The answer is stored as an int and turned back into Prompts::Answer in the test.
    void legacyDocumentAsksBeforeSavingAsUtf8_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes") << int(Prompts::Answer::Yes);
        QTest::newRow("No") << int(Prompts::Answer::No);
        QTest::newRow("Escape") << int(Prompts::Answer::Dismissed);
    }
    // A document in CP1252 receives a character which that page lacks. Yes converts the whole text
    // to UTF-8, so the é that was E9 in the file is written as C3 A9 and the new character as E4
    // B8 AD. After any other answer nothing is written, and the document keeps its name and its
    // modified flag.
    void legacyDocumentAsksBeforeSavingAsUtf8() {
        QFETCH(int, answer);
        setLegacyAnsiCodePage("CP1252");
        ScriptedPrompts prompts;
        WindowFixture w;
        QTemporaryDir dir;
        writeFile(dir.filePath("in.txt"), "caf\xE9\r\n");
        openThroughMenu(w, prompts, dir.filePath("in.txt"));
        w.editor()->setCursorPosition(1, 0);
        w.editor()->insert(QStringLiteral(u"\u4E2D"));
        prompts.answers.enqueue(Prompts::Answer(answer));
        const QString out = dir.filePath("out.txt");
        saveAsThroughMenu(w, prompts, out);
        QCOMPARE(prompts.questions.size(), 1);
        QVERIFY(prompts.questions.first().contains("CP1252"));
        if (Prompts::Answer(answer) == Prompts::Answer::Yes) {
            QCOMPARE(readFile(out), QByteArray("caf\xC3\xA9\r\n\xE4\xB8\xAD"));
            QCOMPARE(w.main->documentFormat().encoding, TextEncoding::Utf8);
            QCOMPARE(w.main->windowTitle(), out);
        } else {
            QVERIFY(!QFile::exists(out));
            QVERIFY(w.editor()->isModified());
            QCOMPARE(w.main->windowTitle(), dir.filePath("in.txt"));
        }
    }

    // The counterpart to the test above: the euro sign does exist in CP1252, as byte 0x80, so no
    // question is asked. The é goes back to E9 and the line break stays a single LF.
    void legacyDocumentSavesInItsCodePage() {
        setLegacyAnsiCodePage("CP1252");
        ScriptedPrompts prompts;
        WindowFixture w;
        QTemporaryDir dir;
        writeFile(dir.filePath("in.txt"), "caf\xE9\n");
        openThroughMenu(w, prompts, dir.filePath("in.txt"));
        QCOMPARE(w.editor()->text(), QStringLiteral(u"café\n"));
        w.editor()->setCursorPosition(1, 0);
        w.editor()->insert(QStringLiteral(u"€"));
        saveAsThroughMenu(w, prompts, dir.filePath("out.txt"));
        QVERIFY(prompts.questions.isEmpty());
        QCOMPARE(readFile(dir.filePath("out.txt")), QByteArray("caf\xE9\n\x80"));
    }

    // saves is the number of Save As runs over the same path. With two runs the second must
    // overwrite the backup of the first.
    void backups_data() {
        QTest::addColumn<bool>("backupOn");
        QTest::addColumn<bool>("existed");
        QTest::addColumn<int>("saves");
        QTest::newRow("on, existing file") << true << true << 1;
        QTest::newRow("on, two saves replace the backup") << true << true << 2;
        QTest::newRow("off") << false << true << 1;
        QTest::newRow("on, new file") << true << false << 1;
    }
    void backups() {
        QFETCH(bool, backupOn);
        QFETCH(bool, existed);
        QFETCH(int, saves);
        ScriptedPrompts prompts;
        WindowFixture w;
        QTemporaryDir dir;
        const QString path = dir.filePath("letter.txt");
        // The backup name is the file's own name with the first letter of the extension replaced
        // by a tilde, so letter.txt gives letter.~xt.
        const QString backup = dir.filePath("letter.~xt");
        if (existed)
            writeFile(path, "version 0");
        if (backupOn)
            w.main->ui()->Backup->trigger();
        QCOMPARE(w.main->FBackup, backupOn);
        // Each round saves a text with its own number, so the backup always lags one behind. After
        // two saves the file holds "version 2" and the backup "version 1"; after one save the
        // backup holds the "version 0" that was there before.
        for (int i = 1; i <= saves; ++i) {
            w.editor()->setText(QStringLiteral("version %1").arg(i));
            saveAsThroughMenu(w, prompts, path);
        }
        QCOMPARE(readFile(path), QByteArray::number(saves).prepend("version "));
        // A backup needs both the option and an earlier file. Saving under a new name leaves
        // nothing to back up, so no backup may appear.
        QCOMPARE(QFile::exists(backup), backupOn && existed);
        if (QFile::exists(backup))
            QCOMPARE(readFile(backup), QByteArray::number(saves - 1).prepend("version "));
    }

    // Backups on and the backup name a symbolic link to another file: the
    // backup replaces the link, the other file stays as it was.
    void backupNameThatIsALinkIsReplaced() {
        ScriptedPrompts prompts;
        WindowFixture w;
        QTemporaryDir dir;
        const QString path = dir.filePath("doc.txt");
        const QString backup = dir.filePath("doc.~xt");
        writeFile(path, "old doc");
        writeFile(dir.filePath("victim.txt"), "victim");
        // The link's target is relative and lies in the same folder. A backup written through the
        // link would put "old doc" into victim.txt.
        QVERIFY(QFile::link("victim.txt", backup));
        w.main->ui()->Backup->trigger();
        w.editor()->setText("new doc");
        saveAsThroughMenu(w, prompts, path);
        QCOMPARE(prompts.errors, QStringList());
        QCOMPARE(readFile(path), QByteArray("new doc"));
        QCOMPARE(readFile(dir.filePath("victim.txt")), QByteArray("victim"));
        QVERIFY(!QFileInfo(backup).isSymLink());
        QCOMPARE(readFile(backup), QByteArray("old doc"));
    }

    // The backup is an extra: when it cannot be made, the save itself still has to go through, and
    // without an error shown.
    void failedBackupIsNotReported() {
        ScriptedPrompts prompts;
        WindowFixture w;
        QTemporaryDir dir;
        const QString path = dir.filePath("letter.txt");
        writeFile(path, "old");
        QVERIFY(QDir(dir.path()).mkdir("letter.~xt")); // a folder takes the backup name
        w.main->ui()->Backup->trigger();
        w.editor()->setText("new");
        saveAsThroughMenu(w, prompts, path);
        QVERIFY(prompts.errors.isEmpty());
        QCOMPARE(readFile(path), QByteArray("new"));
    }

    void backupCommandTogglesAndStores() {
        WindowFixture w;
        QVERIFY(!w.main->ui()->Backup->isChecked());
        w.main->ui()->Backup->trigger();
        QVERIFY(w.main->FBackup);
        QVERIFY(w.main->ui()->Backup->isChecked());
        // "unset" is the fallback for a missing entry, so reading "1" proves that the value was
        // really stored at the click and not only held in FBackup.
        QCOMPARE(TRegIniFile().ReadString("Backup", "", "unset"), QStringLiteral("1"));
        // Called directly and not through the menu item, so the check mark cannot come from the
        // item toggling itself. FBackup, the mark and the stored value have to agree after either
        // route.
        w.main->BackupClick();
        QVERIFY(!w.main->FBackup);
        QVERIFY(!w.main->ui()->Backup->isChecked());
        QCOMPARE(TRegIniFile().ReadString("Backup", "", "unset"), QStringLiteral("0"));
    }

    // The optional keeps two cases apart that a plain string could not: no value is Cancel and
    // leaves the default list, while an empty string is an accepted, empty list.
    void extensionsBox_data() {
        QTest::addColumn<std::optional<QString>>("typed");
        QTest::addColumn<QString>("result");
        QTest::newRow("OK") << std::optional<QString>("*.md;*.txt") << "*.md;*.txt";
        QTest::newRow("Cancel") << std::optional<QString>() << "*.txt;*.c;*.cpp;*.h;*.pas;*.bat";
        QTest::newRow("emptied") << std::optional<QString>("") << "";
    }
    void extensionsBox() {
        QFETCH(std::optional<QString>, typed);
        QFETCH(QString, result);
        ScriptedPrompts prompts;
        WindowFixture w;
        prompts.inputAnswers.enqueue(typed);
        w.main->ui()->Dateierweiterungen->trigger();
        QCOMPARE(prompts.inputs, QStringList{"Enter Standard Extensions"});
        QCOMPARE(w.main->FExtensions, result);
        // Written also when unchanged.
        QCOMPARE(TRegIniFile().ReadString("Extensions", "", "unset"), result);
        w.main->ui()->FileOpenItem->trigger();
        QCOMPARE(prompts.openRequests.size(), 1);
        // The Open dialog's types are built from the new list at once, without a restart. The
        // first type's caption begins with "Save As" in this dialog too, and an emptied list still
        // gives an entry, with nothing between the brackets.
        const QList<FileType> expected{{"Save As (" + result + ")", result},
                                       {"All Files (*.*)", "*.*"}};
        QCOMPARE(prompts.openRequests.first().types, expected);
    }

    // Follows one chain of dialogs and checks what each one passes on to the next. The draft is
    // saved as type 2 and first.c opened as type 1, two different numbers, so a mix-up of the Open
    // and Save memories would be seen.
    void dialogsRememberTypesAndNames() {
        ScriptedPrompts prompts;
        WindowFixture w;
        QTemporaryDir dir;
        const QString first = dir.filePath("first.c");
        writeFile(first, "int x;\n");
        // The save-changes prompt first offers the Save dialog's own types.
        makeChange(w);
        // Used up in the order the command asks: the save question, the Save dialog for the draft,
        // then the Open dialog.
        prompts.answers.enqueue(Prompts::Answer::Yes);
        prompts.saveAnswers.enqueue(chosen(dir.filePath("draft.pas"), 2));
        prompts.openAnswers.enqueue(chosen(first, 1));
        w.main->ui()->FileOpenItem->trigger();
        QCOMPARE(prompts.saveRequests.at(0).types, parseFilter(InitialSaveFilter));
        QCOMPARE(prompts.saveRequests.at(0).typeIndex, 0);
        QCOMPARE(prompts.saveRequests.at(0).defaultSuffix, QStringLiteral("Txt"));
        QCOMPARE(prompts.openRequests.at(0).fileName, QString());
        QCOMPARE(w.main->windowTitle(), first);
        // Open remembers its type and name; Save As rebuilds its types and
        // proposes the document name.
        w.main->ui()->FileOpenItem->trigger();
        // This second Open has no answer queued and is thus cancelled, but its request is still
        // recorded. It must start from the type and the name of the first Open.
        QCOMPARE(prompts.openRequests.at(1).typeIndex, 1);
        QCOMPARE(prompts.openRequests.at(1).fileName, first);
        w.main->ui()->FileSaveAsItem->trigger();
        QCOMPARE(prompts.saveRequests.at(1).types,
                 parseFilter(fileDialogFilter(w.main->FExtensions)));
        // The type 2 chosen for the draft is kept, while the proposed name is that of the document
        // now open, not draft.pas.
        QCOMPARE(prompts.saveRequests.at(1).typeIndex, 2);
        QCOMPARE(prompts.saveRequests.at(1).fileName, first);
    }

    // Save As in another encoding and with other line breaks: the file
    // gets them, and so do the Editor and the document's format; Undo takes
    // the line breaks back.
    void saveAsConvertsEncodingAndLineBreaks_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("preselected");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<int>("lineBreak"); // -1: Unchanged
        QTest::addColumn<QByteArray>("saved");
        QTest::addColumn<QString>("question");
        // Means that no line break is chosen; the choice then keeps its default, which stands for
        // Unchanged.
        const int keep = -1;
        QTest::newRow("CR LF to LF") << QByteArray("a\r\nb\r\n") << "UTF-8"
                                     << "UTF-8" << int(LineBreak::Lf) << QByteArray("a\nb\n") << "";
        QTest::newRow("mixed to CR LF")
            << QByteArray("a\nb\rc") << "UTF-8"
            << "UTF-8" << int(LineBreak::CrLf) << QByteArray("a\r\nb\r\nc") << "";
        // The saved file starts with the mark FF FE, followed by each character as two bytes, low
        // byte first: é is E9 00, CR is 0D 00 and LF is 0A 00. The explicit length 8 keeps the
        // NULs.
        QTest::newRow("UTF-8 to UTF-16 LE, breaks kept")
            << QByteArray("\xC3\xA9\r\n") << "UTF-8"
            << "UTF-16 LE" << keep << QByteArray("\xFF\xFE\xE9\0\r\0\n\0", 8) << "";
        QTest::newRow("UTF-16 BE to CR, encoding kept")
            << QByteArray("\xFE\xFF\0a\0\n", 6) << "UTF-16 BE"
            << "UTF-16 BE" << int(LineBreak::Cr) << QByteArray("\xFE\xFF\0a\0\r", 6) << "";
        QTest::newRow("UTF-32 LE to UTF-8") << QByteArray("\xFF\xFE\0\0a\0\0\0", 8) << "UTF-32 LE"
                                            << "UTF-8" << keep << QByteArray("a") << "";
        QTest::newRow("UTF-8 to the OEM page")
            << QByteArray("\xC3\xA9") << "UTF-8"
            << "OEM: DOS United States (CP437)" << keep << QByteArray("\x82") << "";
        // A lone 0xFF belongs to no character, so it has no form in UTF-16. After Yes the file
        // must hold the same three bytes as before, the stray one included.
        QTest::newRow("a stray byte into UTF-16 asks, Yes keeps UTF-8")
            << QByteArray("\xC3\xA9\xFF") << "UTF-8"
            << "UTF-16 LE" << keep << QByteArray("\xC3\xA9\xFF")
            << "The Text holds characters that UTF-16 LE cannot store - Save as UTF-8?";
        QTest::newRow("the euro sign into CP437 asks")
            << QByteArray("\xE2\x82\xAC") << "UTF-8"
            << "OEM: DOS United States (CP437)" << keep << QByteArray("\xE2\x82\xAC")
            << "The Text holds characters that code page CP437 cannot store - Save as UTF-8?";
    }
    void saveAsConvertsEncodingAndLineBreaks() {
        QFETCH(QByteArray, file);
        QFETCH(QString, preselected);
        QFETCH(QString, encoding);
        QFETCH(int, lineBreak);
        QFETCH(QByteArray, saved);
        QFETCH(QString, question);
        setLegacyAnsiCodePage("CP1252");
        setOemCodePage("CP437");
        // A QCOMPARE that fails returns from the test at once; the guard still resets the OEM page
        // then, which cleanup() does not do.
        const auto resetOem = qScopeGuard([] { setOemCodePage({}); });
        ScriptedPrompts prompts;
        WindowFixture w;
        QTemporaryDir dir;
        writeFile(dir.filePath("in.txt"), file);
        openThroughMenu(w, prompts, dir.filePath("in.txt"));
        const QByteArray before = w.editor()->textBytes().toByteArray();
        // The dialog is asked for with the encodings, the document's own
        // preselected; a first Save As, cancelled, shows the list.
        Prompts::FileChoice choice = chosen(dir.filePath("out.txt"));
        // Queued in every row. Where no question is expected it stays in the queue, and the
        // comparison of prompts.questions shows whether one was asked.
        prompts.answers.enqueue(Prompts::Answer::Yes);
        // The probe has no answers, so the first Save As is cancelled, and its request lands in
        // the probe's list and not in that of prompts. The real prompts must be installed again
        // before the second Save As, because the answers are queued there.
        ScriptedPrompts probe;
        Prompts::install(&probe);
        w.main->ui()->FileSaveAsItem->trigger();
        Prompts::install(&prompts);
        QCOMPARE(probe.saveRequests.size(), 1);
        QStringList captions = probe.saveRequests.first().encodings;
        for (QString &caption : captions)
            caption.remove(QLatin1Char('&'));
        // The list keeps its order when the ampersands are removed, so positions in it are still
        // valid encoding indexes. value() gives an empty string for an index out of range, which
        // then fails the comparison cleanly.
        QCOMPARE(captions.value(probe.saveRequests.first().encodingIndex), preselected);
        // The choice hands back a position in the list and not a name. indexOf gives -1 for a
        // caption that is missing, hence the check that follows.
        choice.encodingIndex = int(captions.indexOf(encoding));
        QVERIFY(choice.encodingIndex >= 0);
        if (lineBreak >= 0)
            choice.lineBreak = LineBreak(lineBreak);
        prompts.saveAnswers.enqueue(choice);
        w.main->ui()->FileSaveAsItem->trigger();
        QCOMPARE(readFile(dir.filePath("out.txt")), saved);
        QCOMPARE(prompts.questions, question.isEmpty() ? QStringList() : QStringList{question});
        QVERIFY(!w.editor()->isModified());
        // The document is what was written: opened again, it has the same text.
        const DocumentFormat format = w.main->documentFormat();
        if (lineBreak >= 0) {
            QCOMPARE(format.lineBreak, LineBreak(lineBreak));
            // The Editor's text is compared in its own form, before any encoding, so this holds
            // for a UTF-16 or UTF-32 file as well.
            QCOMPARE(w.editor()->textBytes().toByteArray(),
                     withLineBreaks(before, LineBreak(lineBreak)));
            w.editor()->undo();
            QCOMPARE(w.editor()->textBytes().toByteArray(), before);
            // Brings the converted line breaks back, so the text matches the written file again
            // for the comparison after reopening.
            w.editor()->redo();
        }
        // Opened again, the file has the same text, where Open can tell its encoding.
        if (!format.codePage.isEmpty())
            return;
        const QByteArray text = w.editor()->textBytes().toByteArray();
        openThroughMenu(w, prompts, dir.filePath("out.txt"));
        QCOMPARE(w.editor()->textBytes().toByteArray(), text);
        QCOMPARE(w.main->documentFormat(), format);
    }

    // Reopen with Encoding reads the file again in the chosen encoding
    // through Open's steps, after the save question.
    void reopenWithEncoding_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<int>("answer"); // to the save question
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // The same six bytes serve both byte orders: low byte first they read as H, i and a line
        // feed; high byte first as U+4800, U+6900 and U+0A00.
        const QByteArray hi("H\0i\0\n\0", 6);
        const int none = -1;
        QTest::newRow("UTF-16 LE without mark")
            << hi << "UTF-16 LE" << false << none << u"Hi\n"_qs << "";
        QTest::newRow("UTF-16 BE") << hi << "UTF-16 BE" << false << none << u"䠀椀\u0A00"_qs << "";
        QTest::newRow("the OEM page") << QByteArray("\x82") << "OEM: DOS United States (CP437)"
                                      << false << none << u"é"_qs << "";
        // 0xC0 is the Cyrillic capital А in CP1251, while in the CP1252 set as the legacy page it
        // would be À, so the text shows which page was used.
        QTest::newRow("another page")
            << QByteArray("\xC0") << "Cyrillic (CP1251)" << false << none << u"А"_qs << "";
        QTest::newRow("changed, No drops the change")
            << hi << "UTF-16 LE" << true << int(Prompts::Answer::No) << u"Hi\n"_qs << "";
        // After Escape the text still shows the NULs of the first reading, with the typed word in
        // front. The literal keeps its length, so the NULs do not end the string.
        QTest::newRow("changed, Escape keeps it")
            << hi << "UTF-16 LE" << true << int(Prompts::Answer::Dismissed)
            << QString(u"typedH\0i\0\n\0"_qs) << "";
        // UTF-16 uses two bytes per unit and three bytes cannot be divided that way. The text must
        // stay as it was, with a message that explains why.
        QTest::newRow("odd length is no UTF-16")
            << QByteArray("abc") << "UTF-16 LE" << false << none << u"abc"_qs
            << "is not UTF-16 LE text - it cannot be reopened in that encoding.";
    }
    void reopenWithEncoding() {
        QFETCH(QByteArray, file);
        QFETCH(QString, item);
        QFETCH(bool, typed);
        QFETCH(int, answer);
        QFETCH(QString, text);
        QFETCH(QString, message);
        setLegacyAnsiCodePage("CP1252");
        setOemCodePage("CP437");
        const auto resetOem = qScopeGuard([] { setOemCodePage({}); });
        ScriptedPrompts prompts;
        WindowFixture w;
        QTemporaryDir dir;
        const QString path = dir.filePath("in.txt");
        writeFile(path, file);
        openThroughMenu(w, prompts, path);
        if (typed) {
            // Typing at the very start makes the expected text in the Escape row predictable.
            w.editor()->setCursorPosition(0, 0);
            makeChange(w);
            prompts.answers.enqueue(Prompts::Answer(answer));
        }
        QAction *reopen = reopenItem(w, item);
        // reopenItem returns null for an unknown caption, so this has to be checked before the
        // item is used.
        QVERIFY(reopen);
        QVERIFY(!reopen->statusTip().isEmpty());
        reopen->trigger();
        QCOMPARE(prompts.questions, typed ? QStringList{Question} : QStringList());
        QCOMPARE(QString::fromUtf8(w.editor()->textBytes()), text);
        QCOMPARE(w.main->windowTitle(), path);
        if (message.isEmpty()) {
            QVERIFY(prompts.messages.isEmpty());
        } else {
            QCOMPARE(prompts.messages.size(), 1);
            QVERIFY2(prompts.messages.first().endsWith(message),
                     qPrintable(prompts.messages.first()));
        }
        // Here the typed change is still in the text, so saving could not give the original bytes
        // and the last checks do not apply.
        if (typed && Prompts::Answer(answer) == Prompts::Answer::Dismissed) {
            QVERIFY(w.editor()->isModified());
            return;
        }
        // Read in the chosen encoding, the file saves back as it was.
        QVERIFY(!w.editor()->isModified());
        // The file must come back byte for byte, so a UTF-16 file that had no mark must not gain
        // one through being reopened and saved.
        saveAsThroughMenu(w, prompts, dir.filePath("out.txt"));
        QCOMPARE(readFile(dir.filePath("out.txt")), file);
    }

    // An Untitled text has no file to read again: the submenu is off.
    void reopenIsOffForUntitled() {
        ScriptedPrompts prompts;
        WindowFixture w;
        QTemporaryDir dir;
        QMenu *file = w.main->ui()->File1;
        QAction *submenu = w.main->ui()->ReopenWithEncoding->menuAction();
        // The submenu's state is brought up to date when the File menu opens, so the signal is
        // sent again before each look at it.
        emit file->aboutToShow();
        QVERIFY(!submenu->isEnabled());
        writeFile(dir.filePath("in.txt"), "x");
        openThroughMenu(w, prompts, dir.filePath("in.txt"));
        emit file->aboutToShow();
        QVERIFY(submenu->isEnabled());
        w.main->ui()->FileNewItem->trigger();
        emit file->aboutToShow();
        QVERIFY(!submenu->isEnabled());
        // Even when reached, it reads nothing and asks nothing.
        makeChange(w);
        // Triggers the item itself, past the disabled submenu. The typed text would be lost if the
        // command went on, and a save question would already be wrong, since there is no file to
        // read.
        reopenItem(w, QStringLiteral("UTF-8"))->trigger();
        QVERIFY(prompts.questions.isEmpty());
        QCOMPARE(w.editor()->text(), QStringLiteral("typed"));
    }

    // The real Save dialog shows the two boxes below the file type, and
    // hands back what they hold.
    void realSaveDialogHasEncodingAndLineBreakBoxes() {
        QTemporaryDir dir;
        DialogPrompts real;
        QStringList encodings, lineBreaks;
        QString preselected;
        bool below = false;
        // saveFileName() blocks in the dialog's own event loop, so the steps inside the dialog are
        // scheduled beforehand and run once that loop starts. The lambda may hold references to
        // the locals because it runs before the function returns.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // fileTypeCombo and fileNameEdit are the names Qt gives the widgets inside its own
            // file dialog, so this works only with that dialog and not with one of the desktop.
            auto *types = dialog->findChild<QComboBox *>("fileTypeCombo");
            auto *encoding = dialog->findChild<QComboBox *>("EncodingBox");
            auto *lineBreak = dialog->findChild<QComboBox *>("LineBreakBox");
            QVERIFY(types && encoding && lineBreak);
            below = types->geometry().bottom() < encoding->geometry().top() &&
                    encoding->geometry().bottom() < lineBreak->geometry().top();
            for (int i = 0; i < encoding->count(); ++i)
                encodings << encoding->itemText(i);
            for (int i = 0; i < lineBreak->count(); ++i)
                lineBreaks << lineBreak->itemText(i);
            preselected = encoding->currentText();
            QCOMPARE(lineBreak->currentText(), QStringLiteral("Unchanged"));
            // Both boxes are moved away from what they showed, to UTF-8 and LF, so the returned
            // choice cannot simply be the preselection.
            encoding->setCurrentIndex(0);
            lineBreak->setCurrentIndex(1);
            dialog->findChild<QLineEdit *>("fileNameEdit")->setText("out.txt");
            QTest::keyClick(dialog->findChild<QLineEdit *>("fileNameEdit"), Qt::Key_Return);
        });
        Prompts::FileRequest request{parseFilter(fileDialogFilter("*.txt")), 0,
                                     dir.filePath("Untitled - Vornemo"), "Txt"};
        // The ampersands are menu shortcuts; the box must show the captions without them, as the
        // comparison with the plain names checks.
        request.encodings = QStringList{"UTF-&8", "UTF-16 &LE", "UTF-16 &BE"};
        request.encodingIndex = 2;
        const auto choice = real.saveFileName(request);
        QVERIFY(choice.has_value());
        QVERIFY(below);
        // The extra brackets are needed because the macro would otherwise take the commas in the
        // braces as separators of its own arguments.
        QCOMPARE(encodings, (QStringList{"UTF-8", "UTF-16 LE", "UTF-16 BE"}));
        QCOMPARE(preselected, QStringLiteral("UTF-16 BE"));
        QCOMPARE(lineBreaks, (QStringList{"Unchanged", "LF", "CR LF", "CR"}));
        QCOMPARE(choice->encodingIndex, 0);
        QCOMPARE(choice->lineBreak, std::optional<LineBreak>(LineBreak::Lf));
        QCOMPARE(choice->path, dir.filePath("out.txt"));
    }

    // "<keep>" leaves the proposed name as it is, and an empty string cancels the dialog. The
    // suffix is added just as the request gives it, "Txt" with a capital, and only to a name
    // without an extension.
    void realSaveDialogShowsTheTypesAndAddsTheExtension_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("proposed name accepted") << "<keep>"
                                                << "Untitled - Vornemo.Txt";
        QTest::newRow("no extension") << "notes"
                                      << "notes.Txt";
        QTest::newRow("own extension") << "notes.md"
                                       << "notes.md";
        QTest::newRow("Cancel") << ""
                                << "";
    }
    void realSaveDialogShowsTheTypesAndAddsTheExtension() {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        DialogPrompts real;
        QStringList shownTypes;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            if (auto *types = dialog->findChild<QComboBox *>("fileTypeCombo"))
                for (int i = 0; i < types->count(); ++i)
                    shownTypes << types->itemText(i);
            // Without this the Cancel row would wait for ever in the modal dialog. The types are
            // read before it, since they are compared in every row.
            if (typed.isEmpty()) {
                dialog->reject();
                return;
            }
            auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
            QVERIFY(name);
            if (typed != "<keep>")
                name->setText(typed);
            QTest::keyClick(name, Qt::Key_Return);
        });
        const Prompts::FileRequest request{parseFilter(fileDialogFilter("*.txt;*.c")), 0,
                                           dir.filePath("Untitled - Vornemo"), "Txt"};
        const auto choice = real.saveFileName(request);
        QCOMPARE(shownTypes, (QStringList{"Save As (*.txt;*.c)", "All Files (*.*)"}));
        // Cancel must give no choice at all, not one with an empty path.
        QCOMPARE(choice.has_value(), !expected.isEmpty());
        if (choice)
            QCOMPARE(choice->path, dir.filePath(expected));
    }

    void largeFileShowsProgress() {
        ScriptedPrompts prompts;
        WindowFixture w;
        QTemporaryDir dir;
        const QByteArray line = "a line of a large file, long enough to count\r\n";
        // A line has 46 bytes. The division rounds down and could leave the text up to 45 bytes
        // short of the threshold; the 1000 extra lines, 46000 bytes, put it clearly above.
        const QByteArray big = line.repeated(ProgressFeedback::Threshold / line.size() + 1000);
        writeFile(dir.filePath("big.txt"), big);
        // The counter belongs to the whole process and other tests may have raised it, so the
        // checks look at the difference: one more after opening, two more after saving.
        const int before = ProgressFeedback::barsShown();
        openThroughMenu(w, prompts, dir.filePath("big.txt"));
        QCOMPARE(ProgressFeedback::barsShown(), before + 1);
        QCOMPARE(qsizetype(w.editor()->length()), big.size());
        // The bar must be gone from the window once the file is loaded.
        QVERIFY(!w.main->findChild<QProgressBar *>("FileProgress"));
        saveAsThroughMenu(w, prompts, dir.filePath("copy.txt"));
        QCOMPARE(ProgressFeedback::barsShown(), before + 2);
        QCOMPARE(readFile(dir.filePath("copy.txt")), big);
        // Small files show nothing.
        writeFile(dir.filePath("small.txt"), line);
        openThroughMenu(w, prompts, dir.filePath("small.txt"));
        QCOMPARE(ProgressFeedback::barsShown(), before + 2);
    }
};

// Supplies main(), which creates the application object the widgets need and then runs the slots.
// The class is declared in a source file, so its generated moc code has to be included after it.
QTEST_MAIN(TestFileCommands)
#include "tst_filecommands.moc"
