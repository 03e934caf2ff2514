// File > Reload, the notice when the document's file changed on disk while
// the program was in the background, and Save As over such a file, driven
// through the main window with scripted answers.

#include "base/nativepath.h"
#include "filebytes.h"
#include "scriptedprompts.h"
#include "ui_mainform.h"
#include "windowfixture.h"

#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

namespace {
// Each test loads a scratch file into the main window, changes that file behind the program's
// back, and then reloads, activates or saves. Answers are queued in ScriptedPrompts before the
// action that may ask for them, and the questions and messages it recorded are compared afterwards
// as whole lists, so an extra prompt fails a test as surely as a missing one. The helpers write
// the file with a chosen time stamp and build the expected wording. Data rows say whether the text
// was edited, what is answered, and whether the text on disk or the text in the editor should win.
const QString SaveQuestion = QStringLiteral("The Text has Changed - Save Yes or No?");
using Answer = Prompts::Answer;

// Rewrites the file as another program does, with a time of its own, so
// that a rewrite within the clock tick of the load still shows.
void rewrite(const QString &path, const QByteArray &bytes, qint64 seconds = 2000000000) {
    // The write comes first because writing sets the modification time itself; the chosen stamp
    // has to be the last thing to touch the file.
    writeFile(path, bytes);
    // The first entry is the access time and the second the modification time, both in whole
    // seconds.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    // A failed QCOMPARE in a helper leaves only the helper: the failure is recorded, but the
    // calling test runs on.
    QCOMPARE(::utimensat(AT_FDCWD, nativePath(path).constData(), times, 0), 0);
}

// The wording must match the program's to the letter, since tests compare full strings. The second
// line belongs to the question only when there is unsaved text to lose, so a wrong value for
// edited fails the comparison too.
QString changedQuestion(const QString &path, bool edited) {
    QString question = QStringLiteral("File \"%1\" has changed on disk - Reload it?").arg(path);
    if (edited)
        question += QStringLiteral("\nThe unsaved changes would be lost.");
    return question;
}
} // namespace

// Prompts and window are made anew in each test, while the folder is shared by them all. In every
// test the prompts are constructed before the window, and so outlive it.
class TestReload : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so files other than letter.txt, such as saved.txt and
    // copy.txt, stay there after the test that wrote them.
    QTemporaryDir m_dir;
    QString m_file;

    // Loads the bytes through the Open dialog. If the editor already holds unsaved text, the
    // caller must queue an answer to the save question first. The final comparison makes sure that
    // a test starts from the loaded text.
    void open(WindowFixture &w, ScriptedPrompts &prompts, const QByteArray &bytes) {
        writeFile(m_file, bytes);
        prompts.openAnswers.enqueue(Prompts::FileChoice{m_file, 0});
        w.main->ui()->FileOpenItem->trigger();
        QCOMPARE(w.editor()->textBytes(), QByteArrayView(bytes));
    }
    // Types at the caret, which is at the start of the text after a load: "My " turns "Dear Sir,"
    // into "My Dear Sir,". The check at the end ensures that the rows for edited text really run
    // with unsaved changes.
    static void type(WindowFixture &w, const QString &text) {
        w.editor()->setFocus();
        QTest::keyClicks(w.editor(), text);
        QVERIFY(w.editor()->isModified());
    }

private slots:
    // Qt Test runs this before every test function and every data row. Removing the file keeps one
    // row's content and time stamp out of the next; on the first run there is nothing to remove,
    // so the result is ignored.
    void init() {
        m_file = m_dir.filePath(QStringLiteral("letter.txt"));
        QFile::remove(m_file);
    }

    void reloadReadsTheFileAsItIsNow_data() {
        QTest::addColumn<bool>("edited");
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<bool>("reloaded");
        QTest::newRow("unchanged text: no question") << false << QList<Answer>{} << true;
        QTest::newRow("edited, No to saving") << true << QList<Answer>{Answer::No} << true;
        QTest::newRow("edited, Escape") << true << QList<Answer>{Answer::Dismissed} << false;
        // Yes, then Cancel in the Save dialog.
        QTest::newRow("edited, Yes, no name") << true << QList<Answer>{Answer::Yes} << false;
    }
    void reloadReadsTheFileAsItIsNow() {
        QFETCH(bool, edited);
        QFETCH(QList<Answer>, answers);
        QFETCH(bool, reloaded);
        ScriptedPrompts prompts;
        WindowFixture w;
        open(w, prompts, "Dear Sir,\n");
        if (edited)
            type(w, QStringLiteral("My "));
        // Taken after the typing, so that a reload that was called off is compared with the edited
        // text and not with the loaded one.
        const QByteArray before = w.editor()->textBytes().toByteArray();
        rewrite(m_file, "Dear Madam,\n");
        prompts.answers.append(answers);
        w.main->ui()->FileReloadItem->trigger();
        // Only the save question may come up. The file has changed on disk as well, but the user
        // asked for the reload, so that change is not a question of its own.
        QCOMPARE(prompts.questions, edited ? QStringList{SaveQuestion} : QStringList{});
        QCOMPARE(w.editor()->textBytes().toByteArray(),
                 reloaded ? QByteArray("Dear Madam,\n") : before);
        // Comparing with !reloaded alone is enough because the rows that do not reload are all
        // edited ones.
        QCOMPARE(w.editor()->isModified(), !reloaded);
        // As after Open: nothing to undo into the text before.
        QCOMPARE(w.editor()->isUndoAvailable(), !reloaded);
        QCOMPARE(w.main->windowTitle(), m_file);
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(prompts.errors.isEmpty());
    }

    // Lines and columns count from 0. The caret keeps its line, or takes the last line if the text
    // got shorter, and keeps its column, or takes the end of the line if that got shorter.
    void reloadKeepsTheCaretLine_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<int>("lineAfter");
        QTest::addColumn<int>("indexAfter");
        const QByteArray five = "one\ntwo\nthree\nfour\nfive\n";
        QTest::newRow("same lines") << five << 2 << 3 << five << 2 << 3;
        QTest::newRow("line grew")
            << five << 2 << 3 << QByteArray("1\n2\nthree and more\n") << 2 << 3;
        QTest::newRow("line shorter: its end")
            << five << 2 << 4 << QByteArray("1\n2\nab\n4\n") << 2 << 2;
        QTest::newRow("text shorter: the last line")
            << five << 4 << 2 << QByteArray("one\ntwo") << 1 << 2;
        QTest::newRow("emptied") << five << 3 << 1 << QByteArray() << 0 << 0;
        // Columns as shown, not bytes: a character takes one, whatever its length.
        QTest::newRow("wide characters") << QByteArray("x\nabcdef\n") << 1 << 4
                                         << QByteArray("x\n\xC3\xA4\xC3\xB6\xC3\xBC"
                                                       "defg\n")
                                         << 1 << 4;
    }
    void reloadKeepsTheCaretLine() {
        QFETCH(QByteArray, before);
        QFETCH(int, line);
        QFETCH(int, index);
        QFETCH(QByteArray, after);
        QFETCH(int, lineAfter);
        QFETCH(int, indexAfter);
        ScriptedPrompts prompts;
        WindowFixture w;
        open(w, prompts, before);
        w.editor()->setCursorPosition(line, index);
        rewrite(m_file, after);
        w.main->ui()->FileReloadItem->trigger();
        QCOMPARE(w.editor()->textBytes(), QByteArrayView(after));
        // Starting at -1, a position no row expects, keeps the comparisons from passing on values
        // that were never filled in.
        int caretLine = -1, caretIndex = -1;
        w.editor()->getCursorPosition(&caretLine, &caretIndex);
        QCOMPARE(caretLine, lineAfter);
        // In the row with wide characters, column 4 lies after three two-byte characters and "d",
        // which is byte 7 of the line. A caret kept by bytes would land at byte 4, after only two
        // characters, and report column 2.
        QCOMPARE(caretIndex, indexAfter);
        // Putting the caret back must not leave a selection stretching from some other position.
        QVERIFY(!w.editor()->hasSelectedText());
    }

    void reloadKeepsTheViewOnALongFile() {
        ScriptedPrompts prompts;
        WindowFixture w;
        QByteArray text;
        for (int i = 0; i < 2000; ++i)
            text += "line " + QByteArray::number(i) + '\n';
        open(w, prompts, text);
        w.editor()->setCursorPosition(1500, 2);
        // Set after the caret, because moving the caret scrolls it into view and would undo a
        // scroll position chosen earlier.
        w.editor()->setFirstVisibleLine(1480);
        rewrite(m_file, "added\n" + text);
        w.main->ui()->FileReloadItem->trigger();
        QCOMPARE(w.editor()->firstVisibleLine(), 1480);
        int caretLine = -1, caretIndex = -1;
        w.editor()->getCursorPosition(&caretLine, &caretIndex);
        QCOMPARE(caretLine, 1500);
    }

    // A reload that cannot read the file must leave the document as it was, with its text and its
    // name, and tell the user why.
    void reloadOfAGoneFileKeepsTheText() {
        ScriptedPrompts prompts;
        WindowFixture w;
        open(w, prompts, "Dear Sir,\n");
        QVERIFY(QFile::remove(m_file));
        w.main->ui()->FileReloadItem->trigger();
        QCOMPARE(prompts.messages,
                 QStringList{QStringLiteral("File \"%1\" File Not Found!").arg(m_file)});
        QCOMPARE(w.editor()->textBytes(), QByteArrayView("Dear Sir,\n"));
        QCOMPARE(w.main->windowTitle(), m_file);
    }

    void reloadOnlyWhereAFileHoldsTheText() {
        ScriptedPrompts prompts;
        WindowFixture w;
        QAction *reload = w.main->ui()->FileReloadItem;
        QVERIFY(!reload->isEnabled());
        // Called all the same, it reads nothing and asks nothing.
        type(w, QStringLiteral("draft"));
        // The handler is called directly because triggering a disabled action does nothing, and
        // the handler's own check would go untested.
        w.main->FileReloadItemClick();
        QCOMPARE(w.editor()->textBytes(), QByteArrayView("draft"));
        QVERIFY(prompts.questions.isEmpty() && prompts.messages.isEmpty());
        // The draft is still unsaved, so opening a file asks about it first; this answer has to be
        // waiting before open() runs.
        prompts.answers.enqueue(Answer::No);
        open(w, prompts, "Dear Sir,\n");
        QVERIFY(reload->isEnabled());
        w.main->ui()->FileNewItem->trigger();
        QVERIFY(!reload->isEnabled());
        // Saved under a name: that file is the one read again.
        type(w, QStringLiteral("new"));
        const QString saved = m_dir.filePath(QStringLiteral("saved.txt"));
        prompts.saveAnswers.enqueue(Prompts::FileChoice{saved, 0});
        w.main->ui()->FileSaveAsItem->trigger();
        QVERIFY(reload->isEnabled());
        // The new text goes to saved.txt only, so finding it in the editor proves that the reload
        // follows the name given in Save As and not the file opened earlier.
        rewrite(saved, "from disk");
        w.main->ui()->FileReloadItem->trigger();
        QCOMPARE(w.editor()->textBytes(), QByteArrayView("from disk"));
    }

    void changeOnDiskIsNoticed_data() {
        QTest::addColumn<bool>("edited");
        QTest::addColumn<QByteArray>("onDisk"); // empty: touched only
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("reloaded");
        QTest::newRow("rewritten, Yes")
            << false << QByteArray("Dear Madam,\n") << Answer::Yes << true << true;
        QTest::newRow("rewritten, No")
            << false << QByteArray("Dear Madam,\n") << Answer::No << true << false;
        QTest::newRow("edited, rewritten, Yes")
            << true << QByteArray("Dear Madam,\n") << Answer::Yes << true << true;
        QTest::newRow("edited, rewritten, No")
            << true << QByteArray("Dear Madam,\n") << Answer::No << true << false;
        QTest::newRow("edited, rewritten, Escape")
            << true << QByteArray("Dear Madam,\n") << Answer::Dismissed << true << false;
        // The time stamp differs but the content does not, so no question is due. The queued Yes
        // would reload and lose the edit if one were asked after all.
        QTest::newRow("same bytes written again")
            << true << QByteArray("Dear Sir,\n") << Answer::Yes << false << false;
    }
    void changeOnDiskIsNoticed() {
        QFETCH(bool, edited);
        QFETCH(QByteArray, onDisk);
        QFETCH(Answer, answer);
        QFETCH(bool, asked);
        QFETCH(bool, reloaded);
        ScriptedPrompts prompts;
        WindowFixture w;
        open(w, prompts, "Dear Sir,\n");
        if (edited)
            type(w, QStringLiteral("My "));
        const QByteArray before = w.editor()->textBytes().toByteArray();
        // With the file untouched, an activation must stay silent; otherwise the question counted
        // below might not come from the rewrite.
        w.main->ApplicationActivate();
        QVERIFY(prompts.questions.isEmpty());
        rewrite(m_file, onDisk);
        prompts.answers.enqueue(answer);
        w.main->ApplicationActivate();
        QCOMPARE(prompts.questions,
                 asked ? QStringList{changedQuestion(m_file, edited)} : QStringList{});
        QCOMPARE(w.editor()->textBytes().toByteArray(), reloaded ? onDisk : before);
        // Answering No does not mark the text as modified: unedited text stays unmodified even
        // though the file now differs from it.
        QCOMPARE(w.editor()->isModified(), !reloaded && edited);
        // Not asked again about the same change, whatever the answer was.
        w.main->ApplicationActivate();
        QCOMPARE(prompts.questions.size(), asked ? 1 : 0);
        // A further change is asked about.
        rewrite(m_file, "Dear all,\n", 2100000000);
        prompts.answers.enqueue(Answer::No);
        w.main->ApplicationActivate();
        // The list is not cleared in between, so the count covers both changes: 1 + 1 where the
        // first was asked about, 0 + 1 where it was not.
        QCOMPARE(prompts.questions.size(), asked ? 2 : 1);
        // After a reload there are no unsaved changes left, so the warning line must be gone from
        // the second question, even in a row that began with an edit.
        QCOMPARE(prompts.questions.last(), changedQuestion(m_file, edited && !reloaded));
        QVERIFY(prompts.messages.isEmpty());
    }

    void removedFileIsToldOnceAndTheTextOffered() {
        ScriptedPrompts prompts;
        WindowFixture w;
        open(w, prompts, "Dear Sir,\n");
        QVERIFY(QFile::remove(m_file));
        w.main->ApplicationActivate();
        w.main->ApplicationActivate();
        QCOMPARE(prompts.messages,
                 QStringList{
                     QStringLiteral("File \"%1\" is no longer on disk - save the text to keep it.")
                         .arg(m_file)});
        QVERIFY(prompts.questions.isEmpty());
        QCOMPARE(w.editor()->textBytes(), QByteArrayView("Dear Sir,\n"));
        // Nobody has typed anything, but the text now exists only in the editor. Counting it as
        // modified is what makes the close query offer to save it.
        QVERIFY(w.editor()->isModified());
        // The close query offers it; Yes saves it where it was.
        prompts.answers.enqueue(Answer::Yes);
        // Yes leads on to the Save dialog, which needs a name of its own from the script.
        prompts.saveAnswers.enqueue(Prompts::FileChoice{m_file, 0});
        // Starts as false so that the check below passes only if the query itself allows the
        // close.
        bool canClose = false;
        w.main->FormCloseQuery(canClose);
        QVERIFY(canClose);
        QCOMPARE(prompts.questions, QStringList{SaveQuestion});
        QCOMPARE(readFile(m_file), QByteArray("Dear Sir,\n"));
    }

    // After New the document has no file any more, so a change to the one it used to have is of no
    // concern to it.
    void noCheckWithoutAFile() {
        ScriptedPrompts prompts;
        WindowFixture w;
        open(w, prompts, "Dear Sir,\n");
        w.main->ui()->FileNewItem->trigger();
        rewrite(m_file, "Dear Madam,\n");
        w.main->ApplicationActivate();
        QVERIFY(prompts.questions.isEmpty() && prompts.messages.isEmpty());
    }

    void saveAsOverAChangedFileAsks_data() {
        QTest::addColumn<bool>("otherName");
        QTest::addColumn<bool>("keptBefore"); // No to reloading it at an activation
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("written");
        QTest::newRow("Yes writes") << false << false << Answer::Yes << true << true;
        QTest::newRow("No writes nothing") << false << false << Answer::No << true << false;
        QTest::newRow("Escape writes nothing")
            << false << false << Answer::Dismissed << true << false;
        // Here and in the next row no question is expected. Dismissed is queued because it would
        // stop the save, so a question asked by mistake would also show in the file.
        QTest::newRow("the user kept the text over it already")
            << false << true << Answer::Dismissed << false << true;
        QTest::newRow("another file") << true << false << Answer::Dismissed << false << true;
    }
    void saveAsOverAChangedFileAsks() {
        QFETCH(bool, otherName);
        QFETCH(bool, keptBefore);
        QFETCH(Answer, answer);
        QFETCH(bool, asked);
        QFETCH(bool, written);
        ScriptedPrompts prompts;
        WindowFixture w;
        open(w, prompts, "Dear Sir,\n");
        type(w, QStringLiteral("My "));
        rewrite(m_file, "Dear Madam,\n");
        if (keptBefore) {
            prompts.answers.enqueue(Answer::No);
            w.main->ApplicationActivate();
            // Drops the reload question, leaving only what Save As asks for the comparison below.
            prompts.questions.clear();
        }
        const QString target = otherName ? m_dir.filePath(QStringLiteral("copy.txt")) : m_file;
        prompts.answers.enqueue(answer);
        prompts.saveAnswers.enqueue(Prompts::FileChoice{target, 0});
        w.main->ui()->FileSaveAsItem->trigger();
        const QString question =
            QStringLiteral("File \"%1\" has changed on disk - Save over it anyway?").arg(m_file);
        QCOMPARE(prompts.questions, asked ? QStringList{question} : QStringList{});
        // Where nothing is written, the target is the changed file itself, and the other program's
        // text must still be in it.
        QCOMPARE(readFile(target),
                 written ? QByteArray("My Dear Sir,\n") : QByteArray("Dear Madam,\n"));
        QCOMPARE(w.editor()->isModified(), !written);
        if (!written)
            return;
        // Saved: the file holds the text, and there is nothing to tell.
        w.main->ApplicationActivate();
        // The count must not grow: after a save the program has to take the file it just wrote as
        // the known state, or its own write would look like a change from outside. In the row with
        // another name, the document now belongs to copy.txt, and the changed letter.txt no longer
        // matters.
        QCOMPARE(prompts.questions.size(), asked ? 1 : 0);
    }

    // A new time stamp alone is no reason to ask: the bytes on disk are still those that were
    // loaded, so saving over them loses nobody's work.
    void saveAsOverAnUnchangedFileAsksNothing() {
        ScriptedPrompts prompts;
        WindowFixture w;
        open(w, prompts, "Dear Sir,\n");
        type(w, QStringLiteral("My "));
        // Touched only.
        rewrite(m_file, "Dear Sir,\n");
        prompts.saveAnswers.enqueue(Prompts::FileChoice{m_file, 0});
        w.main->ui()->FileSaveAsItem->trigger();
        QVERIFY(prompts.questions.isEmpty());
        QCOMPARE(readFile(m_file), QByteArray("My Dear Sir,\n"));
    }
};

QTEST_MAIN(TestReload)
#include "tst_reload.moc"
