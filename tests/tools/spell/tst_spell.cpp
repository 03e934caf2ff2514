// Spell checking in the program with the real en_US hunspell dictionary:
// each button's effect on the Editor, the choices that outlive a check, the
// personal word list and the language box.

#include "enchantfixture.h"
#include "modalscript.h"
#include "scriptedprompts.h"
#include "tools/spell/spellchecker.h"
#include "tools/spell/spelldialog.h"
#include "tools/spell/spelllanguagecombobox.h"
#include "ui_mainform.h"
#include "ui_spelldialog.h"
#include "windowfixture.h"

#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

namespace {
// A registry-style store passed to the window fixture. With it the tool bar, and so the dictionary
// box, is visible from the start; keysOfTheSpellingControls passes an empty store instead and
// finds the box hidden.
const QByteArray ToolBarShown = regFile("[HKEY_CURRENT_USER\\vornemo\\ToolBar]\r\n@=\"1\"\r\n");
// The form in which ScriptedPrompts records an information box: title, colon, text.
// finishBoxIsAnInformationBoxTitledMessage checks the same two parts on the real box, so a change
// of wording has to be made in both places.
const QString Finished = QStringLiteral("Message: The Spell Check is now completed");

} // namespace

// Drives the spelling controls of a whole program window and compares what the user would see with
// the bytes left in the Editor. Most cases go the same way: program() builds a window with a text,
// the check is started, askedWord() reads which word the dialog stands on, and clicks on the
// dialog's buttons answer it until the finish message arrives in ScriptedPrompts. The personal
// word list lives in the folder that init() makes, so it has to exist before a window or an engine
// is created. Cases about the starting language set the default locale first and build the window
// themselves.
class TestSpell : public EnchantFixture {
    Q_OBJECT

    // Starts the program with the tool bar, English chosen and the text in the Editor.
    std::unique_ptr<WindowFixture> program(const QByteArray &text,
                                           const QByteArray &store = ToolBarShown) {
        // The returned pointer owns the window, and the checker and dialog pointers taken from it
        // are of use only while it lives. A case can end the program early by resetting it.
        auto w = std::make_unique<WindowFixture>(store);
        auto *box = w->main->ui()->SpellLanguageComboBox1;
        // Chosen by name, since the position depends on the locale: English is first under en_GB
        // but further down under C.
        box->setCurrentIndex(box->findText(QStringLiteral("English (United States)")));
        w->editor()->setTextBytes(text);
        // Gives every case an unmodified Editor to start from; buttons() and
        // allKnownShowsOnlyTheFinishBox() later read the flag to tell whether the check changed
        // anything.
        w->editor()->setModified(false);
        return w;
    }

    // The word the dialog asks about now; empty when it is hidden or waits for Start.
    static QString askedWord(TSpellChecker *checker) {
        // There is no dialog until a check has needed one, so the null test has to come first. A
        // suspended dialog is still visible but asks nothing, hence the separate test for it.
        TSpellDialog *d = checker->dialog();
        if (!d || !d->isVisible() || d->isSuspended())
            return {};
        return d->word();
    }

private slots:
    // Qt Test calls init() and cleanup() around every data row, not just every function. A word
    // added in the "Add" row is therefore unknown again in the next one.
    void init() { beginCase(); }
    void cleanup() { endCase(); }

    // No British dictionary is expected to be installed, so the American one is the best fit for
    // en_GB and leads the list. The checker must already use it although nobody has touched the
    // box.
    void languageBoxStartsWithTheLocalesDictionary() {
        const QLocale previous;
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        // A failing QCOMPARE returns from the function at once. The guard puts the locale back on
        // that path too, so that later cases don't inherit en_GB.
        const auto restore = qScopeGuard([&] { QLocale::setDefault(previous); });
        WindowFixture w(ToolBarShown);
        auto *box = w.main->ui()->SpellLanguageComboBox1;
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(box->itemText(0), QStringLiteral("English (United States)"));
        QCOMPARE(w.main->SpellChecker1->dictionaryTag(), QStringLiteral("en_US"));
    }

    // Each button's effect on the Editor, driven through the real dialog.
    // Steps: a button's object name, "edit:TEXT" (the word typed into the
    // context box) or "double:N" (a double click on suggestion N).
    void buttons_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("steps");
        // The words the dialog stood on at each answering step, in order. Steps that only edit, or
        // undo an edit, add nothing here, so "edit:sample" followed by "ChangeBtn" gives one
        // entry.
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QByteArray>("result");
        // Change without an edit takes the selected suggestion, which is the first one: "smple"
        // becomes "ample", not "simple".
        QTest::newRow("Change") << QByteArray("a smple test") << QStringList{"ChangeBtn"}
                                << QStringList{"smple"} << QByteArray("a ample test");
        QTest::newRow("Change edited word")
            << QByteArray("a smple test") << QStringList{"edit:sample", "ChangeBtn"}
            << QStringList{"smple"} << QByteArray("a sample test");
        // Suggestions count from 0, so "double:1" is the second, "simple". The double click alone
        // both picks and applies it; no ChangeBtn step follows.
        QTest::newRow("double click") << QByteArray("a smple test") << QStringList{"double:1"}
                                      << QStringList{"smple"} << QByteArray("a simple test");
        // One step for two occurrences: the second "smple" is replaced without a question. Had the
        // dialog asked again, it would still be visible after the last step and the row would
        // fail.
        QTest::newRow("Change All") << QByteArray("smple and smple") << QStringList{"ChangeAllBtn"}
                                    << QStringList{"smple"} << QByteArray("ample and ample");
        QTest::newRow("Skip") << QByteArray("smple and smple") << QStringList{"SkipBtn", "SkipBtn"}
                              << QStringList{"smple", "smple"} << QByteArray("smple and smple");
        QTest::newRow("Skip All") << QByteArray("smple and smple") << QStringList{"SkipAllBtn"}
                                  << QStringList{"smple"} << QByteArray("smple and smple");
        // A made-up word, so that no dictionary knows it. Once added, its second occurrence passes
        // without a question and the text stays as it was.
        QTest::newRow("Add") << QByteArray("qwzxyplk and qwzxyplk") << QStringList{"AddBtn"}
                             << QStringList{"qwzxyplk"} << QByteArray("qwzxyplk and qwzxyplk");
        // Cancel ends the check before "wrld" is reached, yet the finish message still comes,
        // unlike when the dialog is closed by its close box (closeBoxOnlyHides).
        QTest::newRow("Cancel") << QByteArray("smple and wrld") << QStringList{"CancelBtn"}
                                << QStringList{"smple"} << QByteArray("smple and wrld");
        // After the undo, Change falls back on the selected suggestion, so the result is "ample"
        // and the typed "sample" leaves no trace.
        QTest::newRow("Undo Edit")
            << QByteArray("a smple test") << QStringList{"edit:sample", "UndoEditBtn", "ChangeBtn"}
            << QStringList{"smple"} << QByteArray("a ample test");
    }
    void buttons() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, asked);
        QFETCH(QByteArray, result);
        ScriptedPrompts prompts;
        auto w = program(text);
        TSpellChecker *checker = w->main->SpellChecker1;
        // Goes through the action, as a click on the tool bar would; most other cases call
        // CheckBtnClick() directly.
        w->main->ui()->CheckBtn->trigger();
        QStringList seen;
        for (const QString &step : steps) {
            TSpellDialog *d = checker->dialog();
            // Checked before each step, so a check that ends too early fails here instead of
            // sending clicks to a hidden dialog.
            QVERIFY(d && d->isVisible());
            Ui::TSpellDialog *u = d->ui();
            // Editing and undoing an edit leave the dialog on the same word. Recording it for them
            // as well would list one question twice.
            const bool answers = !step.startsWith("edit:") && step != "UndoEditBtn";
            if (answers)
                seen << askedWord(checker);
            if (step.startsWith("edit:")) {
                u->ContextEdit->setFocus();
                QTextCursor c = u->ContextEdit->textCursor();
                // Selects the questioned word so that the first key typed replaces it. In "a smple
                // test" the selection runs from 2 to 7, and typing "sample" there leaves the words
                // on both sides alone.
                c.setPosition(int(u->ContextEdit->toPlainText().indexOf(askedWord(checker))));
                c.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor,
                               askedWord(checker).size());
                u->ContextEdit->setTextCursor(c);
                // The 5 is the length of "edit:"; what follows is typed key by key, through the
                // same handling as a user's keys.
                QTest::keyClicks(u->ContextEdit, step.mid(5));
                QVERIFY(u->UndoEditBtn->isVisible());
            } else if (step.startsWith("double:")) {
                // The list has to be laid out on screen before an item's rectangle means anything.
                QVERIFY(QTest::qWaitForWindowExposed(d));
                QListWidgetItem *item = u->SuggestionList->item(step.mid(7).toInt());
                const QRect r = u->SuggestionList->visualItemRect(item);
                // An item view receives mouse events in its viewport, and visualItemRect() gives
                // viewport coordinates, so both clicks go there and not to the list widget itself.
                QTest::mouseClick(u->SuggestionList->viewport(), Qt::LeftButton, {}, r.center());
                QTest::mouseDClick(u->SuggestionList->viewport(), Qt::LeftButton, {}, r.center());
            } else {
                auto *button = d->findChild<QPushButton *>(step);
                // A hidden or disabled button must not pass for a usable one, because click() on a
                // disabled button does nothing and the failure would only show up later.
                QVERIFY2(button && button->isVisible() && button->isEnabled(), qPrintable(step));
                button->click();
            }
        }
        QCOMPARE(seen, asked);
        // The steps of each row must answer every question, so the dialog is gone and exactly one
        // finish message has been given, after Cancel too.
        QVERIFY(!checker->dialog()->isVisible());
        QCOMPARE(prompts.informations, QStringList{Finished});
        QCOMPARE(w->editor()->textBytes().toByteArray(), result);
        // The Editor may count as modified only when its bytes differ: the Change rows set the
        // flag, while Skip, Skip All, Add and Cancel must leave it alone.
        QCOMPARE(w->editor()->isModified(), result != text);
    }

    // Tests the context box by itself, without a checker. In "A smple one." the word takes
    // positions 2 to 7; what is typed or deleted outside it must disappear again, while an edit at
    // its edge that belongs to the word stays.
    void editingOutsideTheWordIsTakenBack() {
        TSpellContextEdit edit;
        edit.setSpot(QStringLiteral("A "), QStringLiteral("smple"), QStringLiteral(" one."));
        QTextCursor c = edit.textCursor();
        c.setPosition(0);
        edit.setTextCursor(c);
        QTest::keyClicks(&edit, "xy");
        QTest::keyClick(&edit, Qt::Key_Delete);
        QCOMPARE(edit.toPlainText(), QStringLiteral("A smple one."));
        // Position 2 is just before the word, so Backspace would remove the space in front of it
        // and has to be taken back.
        c.setPosition(2);
        edit.setTextCursor(c);
        QTest::keyClick(&edit, Qt::Key_Backspace);
        // Position 7 is just behind the word. Delete would remove the following space and is
        // refused, but a letter typed at the same spot joins the word: "smple" becomes "smpler".
        c.setPosition(7);
        edit.setTextCursor(c);
        QTest::keyClick(&edit, Qt::Key_Delete);
        QTest::keyClicks(&edit, "r");
        QCOMPARE(edit.toPlainText(), QStringLiteral("A smpler one."));
        QCOMPARE(edit.word(), QStringLiteral("smpler"));
        // A paste that spans the word's edge is undone as a whole.
        c.setPosition(5);
        // In "A smpler one." this selects "ler o", from inside the word to inside the next.
        // Keeping only the part within the word would leave neither the old text nor the new, so
        // the whole change goes.
        c.setPosition(10, QTextCursor::KeepAnchor);
        c.insertText(QStringLiteral("Z"));
        // The text is inserted through a cursor and not by keys, and the box may take it back only
        // once the event loop runs; QTRY_COMPARE leaves time for that.
        QTRY_COMPARE(edit.toPlainText(), QStringLiteral("A smpler one."));
        QVERIFY(edit.isEdited());
        // Undoing goes back to the word given to setSpot(), past all edits at once, and not merely
        // to the state before the last key.
        edit.undoEdit();
        QCOMPARE(edit.word(), QStringLiteral("smple"));
        QVERIFY(!edit.isEdited());
    }

    void changeAllAndSkipAllLastForTheProgramsRun() {
        ScriptedPrompts prompts;
        auto w = program("smple wrld");
        TSpellChecker *checker = w->main->SpellChecker1;
        w->main->CheckBtnClick();
        QCOMPARE(askedWord(checker), QStringLiteral("smple"));
        checker->dialog()->ui()->ChangeAllBtn->click();
        QCOMPARE(askedWord(checker), QStringLiteral("wrld"));
        checker->dialog()->ui()->SkipAllBtn->click();
        QCOMPARE(prompts.informations.size(), 1);

        // A new text in the same window: both "smple" are changed and "wrld" is passed over
        // without a question, so "frst" is the only word asked about.
        w->editor()->setTextBytes("wrld smple frst smple");
        w->main->CheckBtnClick();
        QCOMPARE(askedWord(checker), QStringLiteral("frst"));
        checker->dialog()->ui()->SkipBtn->click();
        QCOMPARE(w->editor()->textBytes().toByteArray(), QByteArray("wrld ample frst ample"));
        QCOMPARE(prompts.informations.size(), 2);

        // The next start of the program asks again.
        w.reset();
        auto again = program("smple wrld");
        again->main->CheckBtnClick();
        QCOMPARE(askedWord(again->main->SpellChecker1), QStringLiteral("smple"));
    }

    void addedWordsStayInThePersonalList() {
        ScriptedPrompts prompts;
        auto w = program("zorblaxic");
        w->main->CheckBtnClick();
        QCOMPARE(askedWord(w->main->SpellChecker1), QStringLiteral("zorblaxic"));
        w->main->SpellChecker1->dialog()->ui()->AddBtn->click();
        QCOMPARE(prompts.informations, QStringList{Finished});
        // Enchant's own list in the (private) configuration folder.
        QFile list(enchantConfig->filePath("en_US.dic"));
        QVERIFY(list.open(QIODevice::ReadOnly));
        // Split into lines so that the whole word must match; a plain search would also accept a
        // longer word containing it.
        QVERIFY(list.readAll().split('\n').contains("zorblaxic"));
        // A new engine knows the word only if it was written to the list. The near miss below
        // shows that the engine does not simply accept everything.
        QVERIFY(SpellEngine(QStringLiteral("en_US")).check("zorblaxic"));
        QVERIFY(!SpellEngine(QStringLiteral("en_US")).check("zorblaxicx"));
    }

    void allKnownShowsOnlyTheFinishBox() {
        ScriptedPrompts prompts;
        auto w = program("Every word here is known.");
        w->main->CheckBtnClick();
        // Either state will do: a dialog that was never created, or one that exists but stayed
        // hidden.
        QVERIFY(!w->main->SpellChecker1->dialog() ||
                !w->main->SpellChecker1->dialog()->isVisible());
        QCOMPARE(prompts.informations, QStringList{Finished});
        QCOMPARE(w->editor()->isModified(), false);
    }

    // With nothing to check or nothing to check with, the button has no effect at all. Not even
    // the finish message appears, which does come when a text holds only known words.
    void nothingHappensWithoutTextOrDictionary_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("tag");
        QTest::newRow("empty Editor") << QByteArray() << "en_US";
        QTest::newRow("no such dictionary") << QByteArray("smple wrld") << "qq_ZZ";
    }
    void nothingHappensWithoutTextOrDictionary() {
        QFETCH(QByteArray, text);
        QFETCH(QString, tag);
        ScriptedPrompts prompts;
        auto w = program(text);
        // Must follow program(), which picks English through the box and would otherwise overrule
        // the tag of the row.
        w->main->SpellChecker1->setDictionary(tag, QString());
        w->main->CheckBtnClick();
        // Stricter than in allKnownShowsOnlyTheFinishBox: the dialog may not even have been
        // created.
        QVERIFY(!w->main->SpellChecker1->dialog());
        QVERIFY(prompts.informations.isEmpty());
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(w->editor()->textBytes().toByteArray(), text);
    }

    // F7 runs the check button's command and Ctrl+Shift+L puts the focus in
    // the dictionary box, wherever the focus is in the window; the Editor's
    // own Ctrl+Shift+L (delete the line) never runs. A hidden box takes no
    // focus: the key then changes nothing.
    void keysOfTheSpellingControls_data() {
        QTest::addColumn<bool>("toolBar");
        QTest::addColumn<bool>("fromTheBox"); // else from the Editor
        QTest::addColumn<QKeyCombination>("key");
        // Empty for Ctrl+Shift+L, which must not start a check; askedWord() returns an empty
        // string as long as no dialog is asking.
        QTest::addColumn<QString>("asked");   // the word the check dialog asks about
        QTest::addColumn<bool>("focusInBox"); // after the key
        const QKeyCombination f7(Qt::Key_F7);
        const QKeyCombination ctrlShiftL(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_L);
        QTest::newRow("F7, tool bar hidden") << false << false << f7 << "smple" << false;
        QTest::newRow("F7, tool bar shown") << true << false << f7 << "smple" << false;
        QTest::newRow("F7 in the dictionary box") << true << true << f7 << "smple" << true;
        QTest::newRow("Ctrl+Shift+L, tool bar shown") << true << false << ctrlShiftL << "" << true;
        // With the box hidden the focus has nowhere to go and stays in the Editor. The text
        // comparison at the end then shows that the key did not delete the line either.
        QTest::newRow("Ctrl+Shift+L, tool bar hidden")
            << false << false << ctrlShiftL << "" << false;
        QTest::newRow("Ctrl+Shift+L in the dictionary box")
            << true << true << ctrlShiftL << "" << true;
    }
    void keysOfTheSpellingControls() {
        QFETCH(bool, toolBar);
        QFETCH(bool, fromTheBox);
        QFETCH(QKeyCombination, key);
        QFETCH(QString, asked);
        QFETCH(bool, focusInBox);
        ScriptedPrompts prompts;
        const QByteArray text("first line\r\na smple line\r\nlast line");
        auto w = program(text, toolBar ? ToolBarShown : QByteArray());
        auto *box = w->main->ui()->SpellLanguageComboBox1;
        QCOMPARE(box->isVisible(), toolBar);
        // Line and column count from 0, so the caret stands inside "smple" on the middle line.
        // That is the line the Editor's own Ctrl+Shift+L would delete, and F7 still has to ask
        // about the whole word.
        w->editor()->setCursorPosition(1, 3);
        QWidget *start = fromTheBox ? static_cast<QWidget *>(box) : w->editor();
        start->setFocus();
        // Focus arrives through window events; a key sent before that would test the wrong
        // starting place.
        QTRY_VERIFY(start->hasFocus());
        QTest::keyClick(start, key.key(), key.keyboardModifiers());
        QTRY_COMPARE(askedWord(w->main->SpellChecker1), asked);
        // The dialog is a window of its own and can hold the focus. Once it is hidden, the
        // comparison below sees which control of the main window has it.
        if (!asked.isEmpty())
            w->main->SpellChecker1->dialog()->hide();
        QCOMPARE(QApplication::focusWidget(),
                 focusInBox ? static_cast<QWidget *>(box) : w->editor());
        QCOMPARE(w->editor()->textBytes().toByteArray(), text);
    }

    void losingTheFocusLeavesOnlyStartAndCancel() {
        ScriptedPrompts prompts;
        auto w = program("smple wrld frst");
        TSpellChecker *checker = w->main->SpellChecker1;
        w->main->CheckBtnClick();
        TSpellDialog *d = checker->dialog();
        // Only an active window can lose activation, so without this wait the suspension tested
        // below might never be triggered.
        QVERIFY(QTest::qWaitForWindowActive(d));
        QCOMPARE(askedWord(checker), QStringLiteral("smple"));
        d->ui()->SkipBtn->click();
        QCOMPARE(askedWord(checker), QStringLiteral("wrld"));

        // The user clicks into the Editor.
        w->main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w->main.get()));
        // Suspending follows the change of active window, which comes as an event, so the state is
        // polled and not read once.
        QTRY_VERIFY(d->isSuspended());
        QVERIFY(d->isVisible());
        QVERIFY(d->ui()->StartBtn->isVisible());
        QVERIFY(d->ui()->CancelBtn->isEnabled());
        for (QPushButton *b : {d->ui()->ChangeBtn, d->ui()->ChangeAllBtn, d->ui()->SkipBtn,
                               d->ui()->SkipAllBtn, d->ui()->AddBtn})
            QVERIFY(!b->isEnabled());
        QVERIFY(d->ui()->ContextEdit->toPlainText().isEmpty());
        QCOMPARE(d->ui()->SuggestionList->count(), 0);

        // Start checks again from the caret or selection of the moment.
        w->editor()->SendScintilla(QsciScintillaBase::SCI_SETSEL, 6UL, 6L);
        d->ui()->StartBtn->click();
        QCOMPARE(askedWord(checker), QStringLiteral("wrld"));
        QVERIFY(!d->ui()->StartBtn->isVisible());
        d->ui()->CancelBtn->click();
        QVERIFY(!d->isVisible());
        // One message only, from Cancel: suspending the dialog and starting it again do not count
        // as finishing a check.
        QCOMPARE(prompts.informations, QStringList{Finished});
    }

    void closeBoxOnlyHides() {
        ScriptedPrompts prompts;
        auto w = program("smple wrld");
        w->main->CheckBtnClick();
        TSpellDialog *d = w->main->SpellChecker1->dialog();
        QVERIFY(d->isVisible());
        d->close();
        QVERIFY(!d->isVisible());
        // Closing the window is not the same as Cancel, which would have given the finish message.
        QVERIFY(prompts.informations.isEmpty());
        QCOMPARE(w->editor()->textBytes().toByteArray(), QByteArray("smple wrld"));
        // The next check starts afresh, from the caret.
        w->editor()->SendScintilla(QsciScintillaBase::SCI_SETSEL, 0UL, 0L);
        w->main->CheckBtnClick();
        QCOMPARE(askedWord(w->main->SpellChecker1), QStringLiteral("smple"));
    }

    void dialogIsFixedOnTopAndUntitled() {
        ScriptedPrompts prompts;
        auto w = program("smple");
        w->main->CheckBtnClick();
        TSpellDialog *d = w->main->SpellChecker1->dialog();
        QVERIFY(d->windowTitle().trimmed().isEmpty());
        QVERIFY(d->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!d->isModal());
        // Equal minimum and maximum sizes are what keep the user from resizing the dialog.
        QCOMPARE(d->minimumSize(), d->maximumSize());
        QCOMPARE(d->ui()->ReasonLabel->text(), QStringLiteral("Unknown word"));
        QCOMPARE(d->ui()->VariantsLabel->text(), QStringLiteral("&Variants"));
        // The first suggestion is selected beforehand; the "Change" row of buttons() relies on
        // this to get "ample" from a single click.
        QCOMPARE(d->ui()->SuggestionList->currentRow(), 0);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Two pixels of play, because halving an odd width or height rounds.
        QVERIFY(qAbs(d->frameGeometry().center().x() - screen.center().x()) <= 2);
        QVERIFY(qAbs(d->frameGeometry().center().y() - screen.center().y()) <= 2);
        QStringList captions;
        for (QPushButton *b : d->findChildren<QPushButton *>())
            captions << b->text();
        // findChildren() finds hidden buttons as well, so Start belongs to the list. Sorting makes
        // the comparison independent of the order in which the buttons were created.
        captions.sort();
        QCOMPARE(captions, (QStringList{"&Add", "&Change", "&Skip", "&Undo Edit", "Ca&ncel",
                                        "Change A&ll", "S&kip All", "Start"}));
        // The questioned word is drawn red in the context box.
        QTextCursor c(d->ui()->ContextEdit->document());
        // A cursor's character format is that of the character before it, so position 1 reads the
        // first letter, which here belongs to "smple".
        c.setPosition(1);
        QCOMPARE(c.charFormat().foreground().color(), QColor(Qt::red));
    }

    // The C locale names no language: the box starts on English (United
    // States), not on the first by name.
    void languageBoxListsDictionariesAndStartsOnEnglishUnderC() {
        const QLocale previous;
        // Set before the window is built, because the box settles on its starting dictionary while
        // the program starts.
        QLocale::setDefault(QLocale::c());
        const auto restore = qScopeGuard([&] { QLocale::setDefault(previous); });
        WindowFixture w(ToolBarShown);
        auto *box = w.main->ui()->SpellLanguageComboBox1;
        QVERIFY(!box->isEditable());
        QCOMPARE(box->size(), QSize(215, 24));
        QCOMPARE(box->toolTip(), QStringLiteral("Language Dictionaries"));
        const QList<SpellDictionaryInfo> list = SpellEngine::dictionaries();
        QCOMPARE(box->count(), list.size());
        for (int i = 0; i < box->count(); ++i) {
            QCOMPARE(box->itemText(i), list[i].name);
            QVERIFY(!box->itemIcon(i).isNull());
        }
        const int english = box->findText(QStringLiteral("English (United States)"));
        // Deliberately not ">= 0": if English were also first by name, starting on it would prove
        // nothing about the rule for the C locale.
        QVERIFY(english > 0);
        QCOMPARE(box->currentIndex(), english);
        QCOMPARE(w.main->SpellChecker1->dictionaryTag(), QStringLiteral("en_US"));
        QCOMPARE(w.main->SpellChecker1->SpellerType, list[english].provider);
        // Changing the box switches the checker at once, while the store must not mention the new
        // tag: the choice is for this run only.
        box->setCurrentIndex(0);
        QCOMPARE(w.main->SpellChecker1->dictionaryTag(), list[0].tag);
        QVERIFY(!w.storeText().contains(list[0].tag.toUtf8()));
    }

    // Each engine's picture: a book in the engine's cover colour, drawn for
    // scale 1 and 2 alike, sharp at both (32 device pixels at scale 2, not a
    // 16-pixel picture enlarged).
    void engineIconSharpAtBothScales_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QColor>("cover");
        QTest::newRow("hunspell") << "hunspell" << QColor(0x2e, 0x7d, 0x32);
        QTest::newRow("nuspell") << "nuspell" << QColor(0x15, 0x65, 0xc0);
        QTest::newRow("aspell") << "aspell" << QColor(0x6a, 0x1b, 0x9a);
        QTest::newRow("hspell") << "hspell" << QColor(0xc6, 0x28, 0x28);
        QTest::newRow("voikko") << "voikko" << QColor(0x60, 0x60, 0x60);
        // A name the box has no colour for, and an empty one, get a grey book instead of no icon.
        QTest::newRow("unknown engine") << "zemberek" << QColor(0x60, 0x60, 0x60);
        QTest::newRow("no engine") << "" << QColor(0x60, 0x60, 0x60);
    }
    void engineIconSharpAtBothScales() {
        QFETCH(QString, provider);
        QFETCH(QColor, cover);
        const QIcon icon = TSpellLanguageComboBox::engineIcon(provider);
        const QImage one =
            icon.pixmap(QSize(16, 16), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        // The same 16 by 16 logical size at ratio 2 must give 32 by 32 device pixels. A source
        // with only a small picture would fail on the size or on the counts below.
        const QImage two =
            icon.pixmap(QSize(16, 16), 2.0).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(one.size(), QSize(16, 16));
        QCOMPARE(two.size(), QSize(32, 32));
        QCOMPARE(two.devicePixelRatio(), 2.0);
        // The cover between its edge and the spine, in both.
        QCOMPARE(QColor(one.pixel(2, 8)), cover);
        QCOMPARE(QColor(two.pixel(5, 16)), cover);
        // The same picture: halved, the large one matches the small one
        // closely; hard steps of an enlarged picture would also match, so
        // the large one must have pixels of its own between them.
        const QImage halved = two.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        int total = 0, own = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const QRgb a = one.pixel(x, y), b = halved.pixel(x, y);
                // Adds up the differences over the four channels. 16 * 16 pixels with 4 channels
                // make 1024 values, so the limit of 12 below is a mean difference per channel, out
                // of 255.
                total += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) +
                         qAbs(qBlue(a) - qBlue(b)) + qAbs(qAlpha(a) - qAlpha(b));
                // The four large pixels that cover one small one; for (2, 8) these are columns 4
                // and 5 in rows 16 and 17. In a picture merely doubled in size all four would be
                // equal, so each unequal block is detail of the large picture's own, and more than
                // 20 of the 256 are required.
                const QRgb block[] = {two.pixel(2 * x, 2 * y), two.pixel(2 * x + 1, 2 * y),
                                      two.pixel(2 * x, 2 * y + 1), two.pixel(2 * x + 1, 2 * y + 1)};
                if (!std::all_of(std::begin(block), std::end(block),
                                 [&](QRgb p) { return p == block[0]; }))
                    ++own;
            }
        QVERIFY2(total / (16.0 * 16 * 4) < 12,
                 qPrintable(QString::number(total / (16.0 * 16 * 4))));
        QVERIFY2(own > 20, qPrintable(QString::number(own)));
    }

    void languageBoxForgetsTheChoiceAtTheNextStart() {
        const QLocale previous;
        QLocale::setDefault(QLocale(QStringLiteral("nl_BE")));
        const auto restore = qScopeGuard([&] { QLocale::setDefault(previous); });
        {
            // The inner block ends the first program, with its second dictionary chosen, before
            // the next one starts. That one must be back on the best fit for nl_BE.
            WindowFixture w(ToolBarShown);
            QCOMPARE(w.main->ui()->SpellLanguageComboBox1->currentIndex(), 0);
            w.main->ui()->SpellLanguageComboBox1->setCurrentIndex(1);
        }
        WindowFixture w(ToolBarShown);
        QCOMPARE(w.main->ui()->SpellLanguageComboBox1->currentIndex(), 0);
        QCOMPARE(w.main->SpellChecker1->dictionaryTag(), QStringLiteral("nl_BE"));
    }

    // A check that finds nothing ends with the real finish box.
    void finishBoxIsAnInformationBoxTitledMessage() {
        auto w = program("all words here are spelled right");
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        {
            // Has to be set up before the check: the box is modal, so CheckBtnClick() does not
            // return until the script has accepted it. Title, text and icon are copied out because
            // they are compared after the box has closed.
            ModalScript<QMessageBox> finish([&](QMessageBox *box) {
                title = box->windowTitle(), text = box->text(), icon = box->icon();
                box->accept();
            });
            w->main->CheckBtnClick();
        }
        QCOMPARE(title, QStringLiteral("Message"));
        QCOMPARE(text, QStringLiteral("The Spell Check is now completed"));
        QCOMPARE(icon, QMessageBox::Information);
    }
};

// Makes a QApplication, which the windows and dialogs here need. The moc file is included below
// because the class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(TestSpell)
#include "tst_spell.moc"
