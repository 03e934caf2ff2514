// The edit journal in the program: it journals its changes, offers them back
// at the next start and ends the journal at each clean end.

#include "activationblocker.h"
#include "base/nativepath.h"
#include "base/statefolder.h"
#include "document/codepage.h"
#include "document/editjournal.h"
#include "document/encodingchoice.h"
#include "document/journalformat.h"
#include "document/journalrecovery.h"
#include "document/safetycopy.h"
#include "filebytes.h"
#include "journalmodel.h"
#include "scriptedprompts.h"
#include "ui_mainform.h"
#include "widgets/activation.h"
#include "widgets/prompts.h"
#include "windowfixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QRandomGenerator>
#include <QStatusTipEvent>
#include <QtTest>

#include <sys/stat.h>

Q_DECLARE_METATYPE(DocumentFormat)

namespace {
const QString Question = QStringLiteral("Recover the unsaved changes?");
} // namespace

class TestJournal : public QObject {
    Q_OBJECT

private slots:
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
            e->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 5L);
            QTest::keyClicks(e, QStringLiteral("typed "));
            QKeyEvent accented(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("\u00e9"));
            QCoreApplication::sendEvent(e, &accented);
            QTest::keyClick(e, Qt::Key_Return);
            QTest::keyClick(e, Qt::Key_Backspace);
            QTest::keyClick(e, Qt::Key_Backspace);
            QGuiApplication::clipboard()->setText(QStringLiteral("pasted\nlines"));
            w.main->ui()->PasteItem->trigger();
            e->setSelection(0, 0, 0, 4);
            e->replaceSelectedText(QStringLiteral("Hello"));
            prompts.answers.enqueue(Prompts::Answer::Yes);
            w.main->ui()->ANSI->trigger(); // a whole-text conversion
            w.main->ui()->Undo->trigger();
            w.main->ui()->Undo->trigger();
            w.main->RedoClick();
            QTest::keyClicks(e, QStringLiteral("!"));
            QCOMPARE(journalsIn(state).size(), 1);
            shown = e->textBytes().toByteArray();
            QVERIFY(shown.contains("typed"));
            w.main.reset(); // the program ends without a clean end
            const QStringList left = journalsIn(state);
            QCOMPARE(left.size(), 1);
            // A later start with the same state folder.
            WindowFixture again({}, std::nullopt, false);
            QCOMPARE(stateFolder(), state);
            prompts.answers.enqueue(Prompts::Answer::Yes);
            again.main->showFirst();
            QVERIFY(QTest::qWaitForWindowActive(again.main.get()));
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
            QVERIFY(now[0] != left[0]);
            // Saving ends it.
            prompts.saveAnswers.enqueue(Prompts::FileChoice{file, 0});
            again.main->ui()->FileSaveAsItem->trigger();
            QVERIFY(journalsIn(state).isEmpty());
        }
    }

    // The journal's header tells how the file just opened was read: its
    // encoding, mark and code page, not those of the text before it. The
    // next start reads the file again that way to rebuild the text.
    void headerTellsHowTheOpenedFileWasRead_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("reopenAs"); // an encoding for Reopen with Encoding, or -1
        QTest::addColumn<QByteArray>("reopenPage");
        QTest::addColumn<DocumentFormat>("format");
        const QByteArray wide = QByteArray("D\0e\0a\0r\0 \0S\0i\0r\0\r\0\n\0", 20);
        QTest::newRow("UTF-16 LE with its mark")
            << "\xFF\xFE" + wide << -1 << QByteArray()
            << DocumentFormat{TextEncoding::Utf16Le, true, LineBreak::CrLf, {}};
        QTest::newRow("UTF-32 BE with its mark")
            << QByteArray("\0\0\xFE\xFF\0\0\0D\0\0\0\n", 12) << -1 << QByteArray()
            << DocumentFormat{TextEncoding::Utf32Be, true, LineBreak::Lf, {}};
        QTest::newRow("the legacy page")
            << QByteArray("Cher Ma\xEEtre\n") << -1 << QByteArray()
            << DocumentFormat{TextEncoding::LegacyAnsi, false, LineBreak::Lf, {}};
        QTest::newRow("reopened as UTF-16 LE")
            << wide << int(TextEncoding::Utf16Le) << QByteArray()
            << DocumentFormat{TextEncoding::Utf16Le, false, LineBreak::CrLf, {}};
        QTest::newRow("reopened in another code page")
            << QByteArray("\x8F\xE0\xA8\xA2\xA5\xE2\n") << int(TextEncoding::LegacyAnsi)
            << QByteArray("CP866")
            << DocumentFormat{TextEncoding::LegacyAnsi, false, LineBreak::Lf, "CP866"};
    }
    void headerTellsHowTheOpenedFileWasRead() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, reopenAs);
        QFETCH(QByteArray, reopenPage);
        QFETCH(DocumentFormat, format);
        ScriptedPrompts prompts;
        QTemporaryDir dir;
        const QString file = dir.filePath("letter.txt");
        writeFile(file, bytes);
        WindowFixture w;
        const QString state = stateFolder();
        TRichEdit *e = w.editor();
        // The Untitled text before it has a journal of its own.
        e->setFocus();
        QTest::keyClicks(e, QStringLiteral("x"));
        prompts.answers.enqueue(Prompts::Answer::No);
        prompts.openAnswers.enqueue(Prompts::FileChoice{file, 0});
        w.main->ui()->FileOpenItem->trigger();
        if (reopenAs >= 0) {
            const QList<EncodingChoice> choices = encodingChoices(false);
            const auto choice = std::find_if(choices.begin(), choices.end(), [&](const auto &c) {
                return int(c.encoding) == reopenAs && c.codePage == reopenPage;
            });
            QVERIFY(choice != choices.end());
            w.main->ReopenWithEncodingClick(*choice);
        }
        QCOMPARE(w.main->windowTitle(), file);
        QVERIFY(journalsIn(state).isEmpty());
        e->setFocus();
        QTest::keyClicks(e, QStringLiteral("y"));
        const QStringList journals = journalsIn(state);
        QCOMPARE(journals.size(), 1);
        const std::optional<journal::Parsed> parsed =
            journal::parse(readFile(state + QLatin1Char('/') + journals[0]));
        QVERIFY(parsed.has_value());
        QCOMPARE(parsed->header.path, nativePath(file));
        QCOMPARE(parsed->header.format, format);
        QVERIFY(parsed->header.file.has_value());
        QCOMPARE(parsed->header.file->decodedAs, std::optional(format.encoding));
        const QByteArray page =
            format.codePage.isEmpty() ? legacyAnsiCodePage().name() : format.codePage;
        QCOMPARE(parsed->header.file->codePage, page);
    }

    // A window that is never activated still offers an earlier run's text,
    // after it loaded the command-line file: the recovered text is the one
    // that stays, still unsaved when the first activation comes.
    void recoveryFollowsTheCommandLineFileWithoutActivation() {
        ScriptedPrompts prompts;
        QTemporaryDir dir;
        const QString state = dir.filePath("vornemo");
        {
            Model model(state);
            model.journal.begin(journal::Header{});
            model.insert(0, "unsaved words");
        }
        const QString file = dir.filePath("letter.txt");
        writeFile(file, "the file's text");
        WindowFixture w({}, file, false);
        QVERIFY(QDir().mkpath(stateFolder()));
        const QString name = journalsIn(state)[0];
        QVERIFY(QFile::copy(state + "/" + name, stateFolder() + "/" + name));
        ActivationBlocker blocker(w.main.get());
        prompts.answers.enqueue(Prompts::Answer::Yes);
        w.main->showFirst();
        QTRY_VERIFY(w.main->openingDone());
        QCOMPARE(prompts.questions.size(), 1);
        QVERIFY(prompts.questions[0].endsWith(Question));
        QCOMPARE(w.editor()->textBytes().toByteArray(), QByteArray("unsaved words"));
        QVERIFY(w.editor()->isModified());
        int activations = 0;
        QObject::connect(w.main->activation(), &ActivationTracker::mainWindowActivated,
                         w.main.get(), [&activations] { ++activations; });
        QVERIFY(blocker.release());
        QTRY_COMPARE(activations, 1);
        QCOMPARE(w.editor()->textBytes().toByteArray(), QByteArray("unsaved words"));
        QVERIFY(w.editor()->isModified());
        QCOMPARE(readFile(file), QByteArray("the file's text"));
    }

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
            Model model(state);
            model.journal.begin(journal::Header{});
            model.insert(0, "unsaved words");
        }
        WindowFixture w({}, std::nullopt, false);
        QVERIFY(QDir().mkpath(stateFolder()));
        const QString name = journalsIn(state)[0];
        QVERIFY(QFile::copy(state + "/" + name, stateFolder() + "/" + name));
        prompts.answers.enqueue(Prompts::Answer(answer));
        w.main->showFirst();
        QVERIFY(QTest::qWaitForWindowActive(w.main.get()));
        QTRY_COMPARE(prompts.questions.size(), 1);
        QVERIFY(prompts.questions[0].startsWith("Untitled has unsaved changes, last changed "));
        QCOMPARE(w.editor()->length(), 0);
        QCOMPARE(journalsIn(stateFolder()).size(), kept ? 1 : 0);
    }

    // Save, New and a close answered No end the journal; a failed save
    // keeps it.
    void cleanEndsRemoveTheJournal() {
        ScriptedPrompts prompts;
        WindowFixture w;
        QTemporaryDir dir;
        const auto type = [&] {
            w.editor()->setFocus();
            QTest::keyClicks(w.editor(), QStringLiteral("words"));
            QCOMPARE(journalsIn(stateFolder()).size(), 1);
        };
        type();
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
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath("state")));
        w.editor()->setFocus();
        QTest::keyClicks(w.editor(), QStringLiteral("abc"));
        QCOMPARE(w.editor()->text(), QStringLiteral("abc"));
        // Whole in the panel at the window's first size; the folder in its tip.
        QCOMPARE(w.main->statusPanelText(3), QStringLiteral("Unsaved text not protected"));
        const QLabel *panel = w.main->findChild<QLabel *>(QStringLiteral("StatusPanel3"));
        QVERIFY(panel && panel->contentsRect().width() >=
                             panel->fontMetrics().horizontalAdvance(panel->text()));
        QCOMPARE(panel->toolTip(), QStringLiteral("Unsaved changes are not protected: %1 cannot be "
                                                  "written")
                                       .arg(dir.filePath("state/vornemo")));
        // Said once: a hint shown later stays.
        QStatusTipEvent tip(QStringLiteral("some hint"));
        QCoreApplication::sendEvent(w.main.get(), &tip);
        prompts.answers.enqueue(Prompts::Answer::No);
        w.main->ui()->FileNewItem->trigger();
        QTest::keyClicks(w.editor(), QStringLiteral("def"));
        QCOMPARE(w.main->statusPanelText(3), QStringLiteral("some hint"));
        QCOMPARE(panel->toolTip(), QStringLiteral("some hint")); // not the old warning
        QVERIFY(prompts.errors.isEmpty());
    }
};

QTEST_MAIN(TestJournal)
#include "tst_journal.moc"
