// The edit journal: what a writer records reads back as the same text, a
// damaged journal gives every change before the damage, and the program
// journals its changes, offers them back at the next start and ends the
// journal at each clean end.

#include "widgets/prompts.h"
#include "document/codepage.h"
#include "document/editjournal.h"
#include "document/journalrecovery.h"
#include "base/nativepath.h"
#include "document/safetycopy.h"
#include "filebytes.h"
#include "scriptedprompts.h"
#include "ui_mainform.h"
#include "windowfixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QStatusTipEvent>
#include <QtTest>

#include <sys/stat.h>

namespace {
// Checks the journal at two levels. The lower tests drive an EditJournal through Model, which
// changes a byte text and reports the change, then end the writer and rebuild the text from the
// file it left. The upper ones run the main window in a WindowFixture, with the answers to its
// questions queued in ScriptedPrompts before the action that asks, and count the journal files in
// the state folder between steps. Destroying a writer or a window without a clean end stands for a
// crash: the file stays and is no longer held.
const QString Question = QStringLiteral("Recover the unsaved changes?");

// A folder that does not exist yet gives an empty list, so this can also prove that nothing was
// written.
QStringList journalsIn(const QString &folder) {
    return QDir(folder).entryList({QStringLiteral("edits-*")}, QDir::Files);
}

// A writer over a text held here, changed alongside it as the Editor would
// be; it notes the journal's size and the text after each change.
struct Model {
    // The journal gets functions, not values: it reads the text through this object's address
    // whenever it needs it, so a Model must stay where it was made.
    explicit Model(const QString &folder, QByteArray start = {})
        : text(std::move(start)),
          journal([folder] { return folder; }, [this] { return QByteArrayView(text); }) {}
    void insert(qint64 at, const QByteArray &bytes) {
        // Comes before the text changes: the first change also records the text the journal
        // started with, and by the time of inserted() the old text is gone.
        journal.changing();
        text.insert(at, bytes);
        journal.inserted(at, bytes);
        note();
    }
    void remove(qint64 at, qint64 length) {
        journal.changing();
        // Told while the range is still in the text; inserted() is the other way round and comes
        // after the change.
        journal.deleted(at, length);
        text.remove(at, length);
        note();
    }
    void replace(const QByteArray &whole) {
        text = whole;
        journal.replaced(text);
        note();
    }
    void note() {
        // Compacting first makes the noted size that of the file after a rewrite. sizes and texts
        // grow together, so one index gives a size and the text that belongs to it.
        journal.compactIfDue();
        sizes.append(QFileInfo(journal.path()).size());
        texts.append(text);
    }
    // Random typing, deleting and pasting.
    void edit(QRandomGenerator &random, int steps) {
        // Kinds 0 to 5 insert and 6 to 9 delete. Kind 0 is the paste, 1 to 4000 bytes, the other
        // inserts are 1 to 3 bytes. Offsets count bytes, so an edit may cut a UTF-8 character in
        // two and the journal must still give back the same bytes.
        for (int i = 0; i < steps; ++i) {
            // The + 1 lets the offset be the end of the text, so that appending happens too and an
            // empty text gives 0.
            const qint64 at = random.bounded(qint64(text.size()) + 1);
            const int kind = random.bounded(10);
            if (kind < 6) {
                insert(at,
                       QByteArray(1 + random.bounded(kind == 0 ? 4000 : 3), char('a' + i % 26)));
            } else if (at < text.size()) {
                // With 10 bytes left this deletes 1 to 10, with 200 left 1 to 50. At the very end
                // there is nothing to delete and the step is skipped, which also keeps the bound
                // above zero.
                remove(at, random.bounded(qMin<qint64>(text.size() - at, 50)) + 1);
            }
        }
    }
    // Declared before the journal, which reads it: members are destroyed in reverse order, so the
    // text outlives the writer.
    QByteArray text;
    EditJournal journal;
    QList<qint64> sizes;
    QList<QByteArray> texts;
};

std::optional<RecoveredText> recoverFile(const QString &path) {
    return recoverText(readFile(path));
}

// The header of a document opened from a file, as against the empty header of an Untitled one. The
// tests write the file before they call this, with the same bytes as the text.
journal::Header fileBase(const QString &path, const QByteArray &text) {
    journal::Header base;
    base.path = nativePath(path);
    base.format.lineBreak = LineBreak::Lf;
    base.file = fileStampOf(base.path, text, legacyAnsiCodePage().name());
    return base;
}
} // namespace

class TestJournal : public QObject {
    Q_OBJECT

private slots:
    void changesReadBackAsTheSameText_data() {
        QTest::addColumn<bool>("fromFile");
        QTest::addColumn<int>("baseSize");
        QTest::newRow("Untitled") << false << 0;
        QTest::newRow("small file, held whole") << true << 1000;
        QTest::newRow("large file, referred to") << true << 600 * 1024;
    }
    // Runs random edits, a whole replacement, a change of format and more edits through one
    // journal, then drops the writer and compares what a later start would find.
    void changesReadBackAsTheSameText() {
        QFETCH(bool, fromFile);
        QFETCH(int, baseSize);
        QTemporaryDir dir;
        const QString folder = dir.filePath("state/vornemo");
        const QString file = dir.filePath("base.txt");
        QByteArray base;
        // Stops at the first whole line that reaches the size: for 1000 that is 92 lines and 1002
        // bytes, for 0 no line at all.
        for (int i = 0; base.size() < baseSize; ++i)
            base += "line " + QByteArray::number(i) + " \xc3\xa9\n";
        writeFile(file, base);
        auto model = std::make_unique<Model>(folder, base);
        model->journal.begin(fromFile ? fileBase(file, base) : journal::Header{});
        QVERIFY(journalsIn(folder).isEmpty()); // nothing until the first change
        // A fixed seed repeats the same edits on each run, so a failure can be reproduced.
        QRandomGenerator random(24);
        model->edit(random, 400);
        // A conversion puts a whole new text in place, and more edits follow.
        model->replace(model->text.toUpper());
        DocumentFormat legacy{TextEncoding::LegacyAnsi, false, LineBreak::Cr};
        model->journal.formatChanged(legacy);
        model->edit(random, 400);
        const QString path = model->journal.path();
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        // The journal holds the user's unsaved text, so only the owner may read it. The mask drops
        // the file type bits.
        QCOMPARE(st.st_mode & 0777, 0600u);
        // While this run holds it, no start-up offers it.
        QVERIFY(abandonedJournals(folder).isEmpty());
        const QByteArray expected = model->text;
        model.reset(); // a crash: the journal stays
        QList<AbandonedJournal> found = abandonedJournals(folder);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].text.value_or("<none>"), expected);
        // The header still has the format the journal began with; the one recorded later must win.
        QCOMPARE(found[0].format, legacy);
        QCOMPARE(found[0].header.path, fromFile ? nativePath(file) : QByteArray());
        QVERIFY(!found[0].baseChanged && !found[0].damaged);
        discardJournal(found[0]);
        QVERIFY(journalsIn(folder).isEmpty());
    }

    // The journal is rewritten as one snapshot once it passes about twice
    // the text, and still reads back.
    void journalStaysNearTheSizeOfTheText() {
        QTemporaryDir dir;
        Model model(dir.path(), QByteArray(2000, 'x'));
        model.journal.begin(journal::Header{});
        // Each round leaves the text at 2000 bytes but records 1000 inserted ones. The inserts
        // alone come to 3,000,000 bytes, past the limit of 2,101,152 below, so the test fails if
        // the journal is never rewritten.
        for (int i = 0; i < 3000; ++i) {
            model.insert(1000, QByteArray(1000, 'y'));
            model.remove(1000, 1000);
        }
        const qint64 largest = *std::max_element(model.sizes.begin(), model.sizes.end());
        QVERIFY2(largest < 2 * 2000 + (2 << 20), qPrintable(QString::number(largest)));
        QCOMPARE(recoverFile(model.journal.path())->text.value_or("<none>"), model.text);
    }

    // Whatever happens to the journal's bytes, reading keeps every complete
    // record before the damage and never fails worse than that.
    void damageKeepsWhatCameBefore_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("cut at every byte") << "cut";
        QTest::newRow("a byte changed in every place") << "flip";
        QTest::newRow("garbage after the end") << "append";
    }
    // Builds a short journal, works out where each record ends, then damages the bytes in one of
    // three ways and compares the recovered text with the one noted at the last record still
    // whole.
    void damageKeepsWhatCameBefore() {
        QFETCH(QString, damage);
        QTemporaryDir dir;
        Model model(dir.path(), "start\n");
        model.journal.begin(journal::Header{});
        QRandomGenerator random(7);
        for (int i = 0; i < 12; ++i) {
            model.insert(random.bounded(qint64(model.text.size()) + 1), "ab\xc3\xa9");
            if (i % 4 == 3)
                model.remove(1, 2);
        }
        // A whole text followed by one more insert: damage in the last record must fall back to
        // this text, damage in this one to the text built from the edits before it.
        model.replace("whole " + model.text);
        model.insert(0, ">");
        const QByteArray bytes = readFile(model.journal.path());
        QCOMPARE(bytes.size(), model.sizes.last());
        // Where each complete record ends, and the text there: the header
        // (an empty Untitled text), the text it started with, each change.
        const qint64 headerEnd = journal::RecordOverhead + journal::headerBody({}).size();
        // The 6 is the length of "start\n". The noted sizes serve as offsets in the finished file
        // only as long as it was never rewritten on the way, so the edits above must stay few and
        // small.
        QList<std::pair<qint64, QByteArray>> ends = {
            {headerEnd, QByteArray()}, {headerEnd + journal::RecordOverhead + 6, "start\n"}};
        for (qsizetype i = 0; i < model.sizes.size(); ++i)
            ends.append({model.sizes[i], model.texts[i]});
        // The ends ascend, so the last one not past n wins. This fits both uses: a cut to n bytes
        // keeps a record that ends at n, and a changed byte at n lies in the record after it.
        const auto textWithin = [&](qint64 n) {
            QByteArray text;
            for (const auto &[end, after] : ends)
                if (end <= n)
                    text = after;
            return text;
        };
        // A cut exactly between two records looks like a journal that simply stopped there, so it
        // cannot count as damage.
        const auto atAnEnd = [&](qint64 n) {
            return std::any_of(ends.begin(), ends.end(),
                               [n](const auto &end) { return end.first == n; });
        };
        if (damage == "cut") {
            for (qint64 n = 0; n <= bytes.size(); ++n) {
                const std::optional<RecoveredText> got = recoverText(bytes.first(n));
                // Without a whole header there is no result at all, not even an empty text.
                if (n < headerEnd) {
                    QVERIFY2(!got, qPrintable(QString::number(n)));
                    continue;
                }
                QVERIFY2(got && got->text, qPrintable(QString::number(n)));
                QCOMPARE(*got->text, textWithin(n));
                QCOMPARE(got->damaged, !atAnEnd(n));
            }
        } else if (damage == "flip") {
            for (qint64 n = 0; n < bytes.size(); ++n) {
                QByteArray changed = bytes;
                // Exclusive or with a value other than zero changes the byte whatever it was.
                changed[n] = char(changed[n] ^ 0x5a);
                const std::optional<RecoveredText> got = recoverText(changed);
                if (n < headerEnd) {
                    QVERIFY(!got);
                    continue;
                }
                // Damaged even where n is the start of a record, unlike a cut there: the broken
                // record is still in the file.
                QVERIFY(got && got->text && got->damaged);
                QCOMPARE(*got->text, textWithin(n));
            }
        } else {
            // The tails are a lone zero byte, fewer bytes than a length word, a length far past
            // the end of the file, and the journal's own beginning a second time.
            for (const QByteArray &tail : {QByteArray(1, '\0'), QByteArray(3, '\xff'),
                                           QByteArray("\xff\xff\xff\x7f"
                                                      "I"),
                                           bytes.left(40)}) {
                const std::optional<RecoveredText> got = recoverText(bytes + tail);
                QVERIFY(got && got->damaged);
                QCOMPARE(got->text.value_or("<none>"), model.text);
            }
        }
        QVERIFY(!recoverText("not a journal at all, just some text"));
    }

    // The file a journal refers to changed: the journal's own snapshot is
    // the text; without one nothing can be rebuilt.
    void changedBaseFile_data() {
        QTest::addColumn<bool>("snapshot");
        QTest::newRow("edits only") << false;
        QTest::newRow("a snapshot after the edits") << true;
    }
    void changedBaseFile() {
        QFETCH(bool, snapshot);
        QTemporaryDir dir;
        const QString file = dir.filePath("big.txt");
        // 440,000 bytes, enough for the journal to refer to the file instead of holding its text.
        const QByteArray base = QByteArray("0123456789\n").repeated(40000);
        writeFile(file, base);
        auto model = std::make_unique<Model>(dir.filePath("state"), base);
        model->journal.begin(fileBase(file, base));
        model->insert(5, "typed");
        // The added "end" is what makes the text differ, as there are no capitals to lower. The
        // replacement puts the whole text into the journal, so from here on recovery can do
        // without the file.
        if (snapshot)
            model->replace(model->text.toLower() + "end");
        const QByteArray expected = model->text;
        const QString path = model->journal.path();
        model.reset();
        // Before the file changes, the text rebuilds from it.
        QCOMPARE(recoverFile(path)->text.value_or("<none>"), expected);
        writeFile(file, base + "more");
        QList<AbandonedJournal> found = abandonedJournals(dir.filePath("state"));
        QCOMPARE(found.size(), 1);
        // Reported in both cases: a snapshot saves the text but does not hide that the file is
        // another one now.
        QVERIFY(found[0].baseChanged);
        QCOMPARE(found[0].text.has_value(), snapshot);
        if (snapshot)
            QCOMPARE(*found[0].text, expected);
        discardJournal(found[0]);
    }

    // The program: every kind of change reaches the journal, a kill leaves
    // it, and the next start offers it back.
    void editsSurviveAndComeBack() {
        ScriptedPrompts prompts;
        QTemporaryDir dir;
        const QString file = dir.filePath("letter.txt");
        const QByteArray original = "Dear reader,\r\nthe old text.\r\n";
        writeFile(file, original);
        QByteArray shown;
        QString state;
        {
            WindowFixture w;
            state = stateFolder();
            prompts.openAnswers.enqueue(Prompts::FileChoice{file, 0});
            w.main->ui()->FileOpenItem->trigger();
            QVERIFY(journalsIn(state).isEmpty()); // opening writes nothing
            TRichEdit *e = w.editor();
            e->setFocus();
            // Position 5 is just after "Dear ", so the typing goes into the middle of a line.
            e->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 5L);
            QTest::keyClicks(e, QStringLiteral("typed "));
            // Key code 0 with only a text: a character that arrives without a key of its own.
            QKeyEvent accented(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("\u00e9"));
            QCoreApplication::sendEvent(e, &accented);
            QTest::keyClick(e, Qt::Key_Return);
            // The first Backspace takes back the new line, the second the accented character.
            QTest::keyClick(e, Qt::Key_Backspace);
            QTest::keyClick(e, Qt::Key_Backspace);
            QGuiApplication::clipboard()->setText(QStringLiteral("pasted\nlines"));
            w.main->ui()->PasteItem->trigger();
            e->setSelection(0, 0, 0, 4);
            e->replaceSelectedText(QStringLiteral("Hello"));
            prompts.answers.enqueue(Prompts::Answer::Yes);
            w.main->ui()->ANSI->trigger(); // a whole-text conversion
            // Undo and redo change the text without any typing or pasting, and the journal has to
            // follow them as well.
            w.main->ui()->Undo->trigger();
            w.main->ui()->Undo->trigger();
            w.main->RedoClick();
            QTest::keyClicks(e, QStringLiteral("!"));
            QCOMPARE(journalsIn(state).size(), 1);
            shown = e->textBytes().toByteArray();
            QVERIFY(shown.contains("typed"));
            // Destroyed, not closed: close() would ask about the changes and end the journal.
            w.main.reset(); // the program ends without a clean end
            const QStringList left = journalsIn(state);
            QCOMPARE(left.size(), 1);
            // A later start with the same state folder.
            WindowFixture again({}, std::nullopt, false);
            QCOMPARE(stateFolder(), state);
            prompts.answers.enqueue(Prompts::Answer::Yes);
            again.main->showFirst();
            QVERIFY(QTest::qWaitForWindowActive(again.main.get()));
            // The conversion asked the first question, recovery asks the second. It comes some
            // time after the window is shown, hence the wait.
            QTRY_COMPARE(prompts.questions.size(), 2);
            QVERIFY(
                prompts.questions.last().startsWith(displayPath(file) + " has unsaved changes"));
            QVERIFY(prompts.questions.last().endsWith(Question));
            QCOMPARE(again.editor()->textBytes().toByteArray(), shown);
            QCOMPARE(again.main->windowTitle(), file);
            QVERIFY(again.editor()->isModified());
            QCOMPARE(readFile(file), original); // nothing written to the file
            // This run's journal holds the recovered text from now on.
            const QStringList now = journalsIn(state);
            QCOMPARE(now.size(), 1);
            // A new name and still one file: the recovered text went into a journal of this run
            // and the old one is gone.
            QVERIFY(now[0] != left[0]);
            // Saving ends it.
            prompts.saveAnswers.enqueue(Prompts::FileChoice{file, 0});
            again.main->ui()->FileSaveAsItem->trigger();
            QVERIFY(journalsIn(state).isEmpty());
        }
    }

    // The two answers that do not bring the text back; Yes is covered by the test above.
    void answersDecideTheJournal_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("kept");
        QTest::newRow("No removes it") << int(Prompts::Answer::No) << false;
        QTest::newRow("Escape keeps it for the next start")
            << int(Prompts::Answer::Dismissed) << true;
    }
    void answersDecideTheJournal() {
        QFETCH(int, answer);
        QFETCH(bool, kept);
        ScriptedPrompts prompts;
        QTemporaryDir dir;
        const QString state = dir.filePath("vornemo");
        {
            // The block ends the writer, which leaves its file behind with nobody holding it.
            Model model(state);
            model.journal.begin(journal::Header{});
            model.insert(0, "unsaved words");
        }
        WindowFixture w({}, std::nullopt, false);
        // Nothing was journaled in the fixture's folder yet, and QFile::copy does not create
        // folders. The copy must be in place before showFirst(), which leads to the question.
        QVERIFY(QDir().mkpath(stateFolder()));
        const QString name = journalsIn(state)[0];
        QVERIFY(QFile::copy(state + "/" + name, stateFolder() + "/" + name));
        prompts.answers.enqueue(Prompts::Answer(answer));
        w.main->showFirst();
        QVERIFY(QTest::qWaitForWindowActive(w.main.get()));
        QTRY_COMPARE(prompts.questions.size(), 1);
        QVERIFY(prompts.questions[0].startsWith("Untitled has unsaved changes, last changed "));
        QCOMPARE(w.editor()->length(), 0);
        // Counted in the fixture's folder; the original under dir stays whatever the answer.
        QCOMPARE(journalsIn(stateFolder()).size(), kept ? 1 : 0);
    }

    // Save, New and a close answered No end the journal; a failed save
    // keeps it.
    void cleanEndsRemoveTheJournal() {
        ScriptedPrompts prompts;
        WindowFixture w;
        QTemporaryDir dir;
        // Types and checks that a journal exists, so the empty folder found later is the work of
        // the step in between.
        const auto type = [&] {
            w.editor()->setFocus();
            QTest::keyClicks(w.editor(), QStringLiteral("words"));
            QCOMPARE(journalsIn(stateFolder()).size(), 1);
        };
        type();
        // The folders in this path do not exist, so the save fails after the file was chosen.
        prompts.saveAnswers.enqueue(Prompts::FileChoice{dir.filePath("no/such/folder.txt"), 0});
        w.main->ui()->FileSaveAsItem->trigger();
        QCOMPARE(prompts.errors.size(), 1);
        QCOMPARE(journalsIn(stateFolder()).size(), 1); // a failed save keeps it
        prompts.saveAnswers.enqueue(Prompts::FileChoice{dir.filePath("saved.txt"), 0});
        w.main->ui()->FileSaveAsItem->trigger();
        QVERIFY(journalsIn(stateFolder()).isEmpty());
        type();
        prompts.answers.enqueue(Prompts::Answer::No);
        w.main->ui()->FileNewItem->trigger();
        QVERIFY(journalsIn(stateFolder()).isEmpty());
        w.main->ui()->Undo->trigger(); // the old text back is a change of the new document
        QCOMPARE(journalsIn(stateFolder()).size(), 1);
        // The text brought back by Undo counts as unsaved, so closing asks again and needs its own
        // answer.
        prompts.answers.enqueue(Prompts::Answer::No);
        QVERIFY(w.main->close());
        QVERIFY(journalsIn(stateFolder()).isEmpty());
    }

    // A state folder that cannot take a journal: the program edits as
    // before and says once that the changes are not protected.
    void unwritableFolderIsToldOnce() {
        ScriptedPrompts prompts;
        WindowFixture w;
        QTemporaryDir dir;
        writeFile(dir.filePath("state"), "a file where the folder should be");
        // Set when the window already exists, so it matters that the folder is looked up at the
        // first change. It names a plain file, under which no folder can be made.
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath("state")));
        w.editor()->setFocus();
        QTest::keyClicks(w.editor(), QStringLiteral("abc"));
        QCOMPARE(w.editor()->text(), QStringLiteral("abc"));
        const QString told = w.main->statusPanelText(3);
        QVERIFY2(told.startsWith("Unsaved changes are not protected"), qPrintable(told));
        // Said once: a hint shown later stays.
        QStatusTipEvent tip(QStringLiteral("some hint"));
        // Puts the hint where the warning stood, so that a second warning would show by replacing
        // it.
        QCoreApplication::sendEvent(w.main.get(), &tip);
        prompts.answers.enqueue(Prompts::Answer::No);
        w.main->ui()->FileNewItem->trigger();
        // A new document starts a new journal, which fails like the first. The hint must survive:
        // the warning is given once for the run, not once for each document.
        QTest::keyClicks(w.editor(), QStringLiteral("def"));
        QCOMPARE(w.main->statusPanelText(3), QStringLiteral("some hint"));
        QVERIFY(prompts.errors.isEmpty());
    }
};

// The window tests need widgets and the clipboard, so the version of this macro without a GUI
// would not do.
QTEST_MAIN(TestJournal)
#include "tst_journal.moc"
