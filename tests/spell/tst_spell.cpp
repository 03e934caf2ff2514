// Spell checking with the real en_US hunspell dictionary: the word rules, the
// range, each button's effect on the Editor, the choices that outlive a
// check, the personal word list and the language box.

#include "modalscript.h"
#include "scriptedprompts.h"
#include "tools/spellchecker.h"
#include "tools/spelldialog.h"
#include "tools/spelllanguagecombobox.h"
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
// The text sets the default value of the ToolBar key to "1". WindowFixture gets it as the starting
// settings in every test here that opens the main window.
const QByteArray ToolBarShown = regFile("[HKEY_CURRENT_USER\\vornemo\\ToolBar]\r\n@=\"1\"\r\n");
// ScriptedPrompts records an information box as its title, a colon and its text.
// finishBoxIsAnInformationBoxTitledMessage() checks the two parts separately on the real box.
const QString Finished = QStringLiteral("Message: The Spell Check is now completed");

// A document in memory, as the check sees the Editor.
class Buffer : public SpellTarget {
public:
    explicit Buffer(QByteArray text) : bytes(std::move(text)) {}
    // The view points into bytes itself, so a replacement can leave it dangling. A caller has to
    // fetch the text again after each replaceSelection().
    QByteArrayView text() override { return bytes; }
    // Positions are byte offsets into the UTF-8 text, with the end exclusive. Nothing is clamped,
    // so s and e must lie within bytes and in order.
    void select(qint64 s, qint64 e) override { from = s, to = e; }
    // from and to stay as they were. After "smple" at 0 to 5 becomes "very simple", they still say
    // 0 to 5, so the next word must be selected before anything else is replaced.
    void replaceSelection(const QByteArray &utf8) override { bytes.replace(from, to - from, utf8); }
    QByteArray bytes;
    qint64 from = 0, to = 0;
};

// Collects the words nextSpellWord() finds in the whole text, with no dictionary involved. The cut
// is made in bytes and only then decoded, because start and end are byte offsets.
QStringList words(const QByteArray &text) {
    QStringList found;
    qint64 pos = 0;
    while (auto w = nextSpellWord(text, pos, text.size())) {
        found << QString::fromUtf8(text.mid(w->start, w->end - w->start));
        // The search goes on from the end of the word just found. The loop ends because each word
        // lies beyond the last and nextSpellWord() returns nothing after the final one.
        pos = w->end;
    }
    return found;
}
} // namespace

// The tests work on three levels: free functions such as spellDictionaryName(), a SpellCheckRun on
// a Buffer without any window, and the whole program through WindowFixture with its real dialog.
// Each test builds its own objects, so none depends on the order of the slots.
class TestSpell : public QObject {
    Q_OBJECT

    // Enchant's configuration folder, with the personal word lists: fresh
    // for each test, never the user's.
    std::unique_ptr<QTemporaryDir> enchantConfig;

    // Each call builds a new engine, and does so after init() has set ENCHANT_CONFIG_DIR, so a run
    // starts without words added by another test.
    std::shared_ptr<SpellEngine> english() { return std::make_shared<SpellEngine>(QStringLiteral("en_US")); }

    // Starts the program with the tool bar, English chosen and the text in the Editor.
    std::unique_ptr<WindowFixture> program(const QByteArray &text) {
        auto w = std::make_unique<WindowFixture>(ToolBarShown);
        auto *box = w->main->ui()->SpellLanguageComboBox1;
        // The box starts on a dictionary that depends on the locale, so English is chosen
        // explicitly. Without an installed en_US dictionary findText() gives -1, which leaves the
        // box with no choice at all.
        box->setCurrentIndex(box->findText(QStringLiteral("English (United States)")));
        w->editor()->setTextBytes(text);
        // Clearing the flag after loading means that a later isModified() tells only whether the
        // spell check changed the text.
        w->editor()->setModified(false);
        return w;
    }

    // The word the dialog asks about now; empty when it is hidden or waits for Start.
    static QString askedWord(TSpellChecker *checker) {
        TSpellDialog *d = checker->dialog();
        // The dialog is null until a check has had something to ask. A suspended dialog is still
        // visible, so visibility alone would not show that it is asking.
        if (!d || !d->isVisible() || d->isSuspended())
            return {};
        return d->word();
    }

private slots:
    // Qt Test calls this before every test function and again for every data row. The variable
    // must be set before the first engine is made, so that Enchant looks in the temporary folder.
    void init() {
        enchantConfig = std::make_unique<QTemporaryDir>();
        qputenv("ENCHANT_CONFIG_DIR", enchantConfig->path().toLocal8Bit());
    }
    // This runs after a failed test too. The variable goes first and the folder, with its
    // contents, second, so the variable never names a deleted folder.
    void cleanup() {
        qunsetenv("ENCHANT_CONFIG_DIR");
        enchantConfig.reset();
    }

    // A name is built only when all its parts are known: "de_ZZ" comes back as the tag itself, not
    // as "German". Underscore and hyphen both separate the parts, and a script such as Latn leaves
    // no trace in the name.
    void dictionaryName_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("name");
        QTest::newRow("language and country") << "en_US" << "English (United States)";
        QTest::newRow("hyphen") << "de-DE" << "German (Germany)";
        QTest::newRow("language only") << "nl" << "Dutch";
        QTest::newRow("script") << "sr_Latn_RS" << "Serbian (Serbia)";
        QTest::newRow("own name") << "en-medical" << "en-medical";
        QTest::newRow("unknown country") << "de_ZZ" << "de_ZZ";
        QTest::newRow("unknown language") << "qq" << "qq";
    }
    void dictionaryName() {
        QFETCH(QString, tag);
        QFETCH(QString, name);
        QCOMPARE(spellDictionaryName(tag), name);
    }

    // An id without a tag gives an empty string, not some default language.
    void languageIdOfTheMainWindow() {
        QCOMPARE(spellTagForLanguageId(1043), QStringLiteral("nl_NL"));
        QCOMPARE(spellTagForLanguageId(1), QString());
    }

    void installedDictionariesOnceEachByName() {
        const QList<SpellDictionaryInfo> list = SpellEngine::dictionaries();
        QStringList names, tags;
        for (const auto &d : list)
            names << d.name, tags << d.tag;
        for (const char *name : {"English (United States)", "German (Germany)", "Dutch"})
            QVERIFY2(names.contains(QString::fromLatin1(name)), name);
        // A tag listed twice would make the set smaller than the list. Only tags have to be
        // unique; names are not checked for it.
        QCOMPARE(QSet<QString>(tags.begin(), tags.end()).size(), tags.size());
        // std::sort compares QStrings by code unit and not by the rules of a language, so the
        // expected order puts capitals before small letters.
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(names, sorted);
        // The loop above has already proved that the name is present, so indexOf() cannot return
        // -1 here.
        QCOMPARE(list.at(names.indexOf("English (United States)")).provider, QStringLiteral("hunspell"));
    }

    // The dictionaries of the user's language lead, best fit first; the
    // rest stay by name.
    void localeLanguageFirst_data() {
        // The column "first" must name every installed dictionary of the locale's language, in
        // order, so the rows depend on the set of dictionaries on the test machine. An extra en_GB
        // dictionary, for example, would lead the list for en_GB and break that row.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("first");
        QTest::newRow("own country") << "en_US" << QStringList{"en_US"};
        QTest::newRow("language's main country") << "en_GB" << QStringList{"en_US"};
        QTest::newRow("own country, language alone, main country, the others")
            << "nl_BE" << QStringList{"nl_BE", "nl", "nl_NL", "nl_AW", "nl_SR"};
        QTest::newRow("main country before others")
            << "de_AT" << QStringList{"de_DE", "de_BE", "de_LU"};
        QTest::newRow("no dictionary") << "ja_JP" << QStringList{};
        QTest::newRow("C") << "C" << QStringList{};
    }
    void localeLanguageFirst() {
        QFETCH(QString, locale);
        QFETCH(QStringList, first);
        // The C locale favours no language and so gives the plain order by name. Taking the
        // expected leaders out of it yields "rest", so one comparison checks both the lead and
        // that the others kept their order. For ja_JP nothing leads and the two lists must be
        // equal.
        const QList<SpellDictionaryInfo> byName = SpellEngine::dictionaries(QLocale::c());
        const QList<SpellDictionaryInfo> list = SpellEngine::dictionaries(QLocale(locale));
        QStringList tags, rest;
        for (const auto &d : list)
            tags << d.tag;
        for (const auto &d : byName)
            if (!first.contains(d.tag))
                rest << d.tag;
        QCOMPARE(tags, first + rest);
    }

    void languageBoxStartsWithTheLocalesDictionary() {
        // A default-constructed QLocale copies the current default. The scope guard puts it back
        // even when a QCOMPARE leaves the function early, so later tests don't inherit en_GB.
        const QLocale previous;
        // This has to come before the window is built, because the box settles its order and first
        // choice at startup.
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        const auto restore = qScopeGuard([&] { QLocale::setDefault(previous); });
        WindowFixture w(ToolBarShown);
        auto *box = w.main->ui()->SpellLanguageComboBox1;
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(box->itemText(0), QStringLiteral("English (United States)"));
        QCOMPARE(w.main->SpellChecker1->dictionaryTag(), QStringLiteral("en_US"));
    }

    // An apostrophe belongs to a word only between letters, while a hyphen always divides. Digits
    // count as word characters here; leaving words with digits unquestioned is a later step,
    // tested in questionedWords().
    void wordsOfText_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("apostrophe inside") << QByteArray("don't stop") << QStringList{"don't", "stop"};
        QTest::newRow("quotes around") << QByteArray("'quoted' rock-solid") << QStringList{"quoted", "rock", "solid"};
        QTest::newRow("typographic apostrophe") << QByteArray("it\xe2\x80\x99s") << QStringList{"it\u2019s"};
        // The literal is split after \x9f because the following "e" is itself a hex digit and
        // would be read as part of the escape. The same holds for \xff and "cd" below.
        QTest::newRow("accents") << QByteArray("Gr\xc3\xbc\xc3\x9f" "e, na\xc3\xafve.") << QStringList{"Grüße", "naïve"};
        QTest::newRow("digits belong") << QByteArray("abc123 42") << QStringList{"abc123", "42"};
        QTest::newRow("line breaks") << QByteArray("one\r\ntwo\nthree") << QStringList{"one", "two", "three"};
        // A byte that is not valid UTF-8 ends the word like a space would, and the search
        // continues behind it.
        QTest::newRow("stray byte") << QByteArray("ab\xff" "cd") << QStringList{"ab", "cd"};
    }
    void wordsOfText() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, expected);
        QCOMPARE(words(text), expected);
    }

    // Skips every questioned word: what a check asks about, in order.
    void questionedWords_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("expected");
        // Equal from and to mean a caret: the check runs from there to the end of the text.
        // Different values mean a selection, which also limits the end.
        QTest::newRow("all known") << QByteArray("all the words here are known.") << 0 << 0 << QStringList{};
        QTest::newRow("unknown words") << QByteArray("This is a smple text with speling.") << 0 << 0
                                       << QStringList{"smple", "speling"};
        // QWXZY passes because it is all capitals and x9yq because it holds a digit. The same
        // letters in small type, qwxzy, are asked about.
        QTest::newRow("capitals and digits pass") << QByteArray("NASA QWXZY abc123 x9yq qwxzy") << 0 << 0
                                                  << QStringList{"qwxzy"};
        // "wrld" takes up bytes 6 to 10. A caret at 8 goes back to the start of the word, so it is
        // checked whole.
        QTest::newRow("caret inside a word") << QByteArray("smple wrld frst") << 8 << 8
                                             << QStringList{"wrld", "frst"};
        // Offset 10 is the end of "wrld", and a caret touching a word's end still includes that
        // word.
        QTest::newRow("caret after a word") << QByteArray("smple wrld frst") << 10 << 10
                                            << QStringList{"wrld", "frst"};
        // The selection runs from inside "wrld" (6 to 10) to inside "frst" (11 to 15). Words cut
        // by either edge are checked whole, while "smple" and "lst" stay out.
        QTest::newRow("selection") << QByteArray("smple wrld frst lst") << 7 << 12
                                   << QStringList{"wrld", "frst"};
        QTest::newRow("selection backwards") << QByteArray("smple wrld frst lst") << 12 << 7
                                             << QStringList{"wrld", "frst"};
        // The check does not wrap round to the start: "smple" before the caret is never asked
        // about.
        QTest::newRow("caret at the end") << QByteArray("smple wrld") << 10 << 10 << QStringList{"wrld"};
        QTest::newRow("caret after the last space") << QByteArray("smple wrld ") << 11 << 11 << QStringList{};
        QTest::newRow("paragraphs") << QByteArray("frst\r\n\r\nwrld\nlst") << 0 << 0
                                    << QStringList{"frst", "wrld", "lst"};
    }
    void questionedWords() {
        QFETCH(QByteArray, text);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, expected);
        Buffer buffer(text);
        // The memory holds Change All and Skip All choices. A new one for each row means that no
        // earlier answer hides a word.
        SpellMemory memory;
        SpellCheckRun run(buffer, english(), memory, SpellOptions{});
        run.begin(from, to);
        QStringList seen;
        while (auto spot = run.next()) {
            seen << QString::fromUtf8(spot->word);
            // next() must have selected the word in the target by the time it returns, since
            // change() replaces whatever is selected.
            QCOMPARE(buffer.bytes.mid(buffer.from, buffer.to - buffer.from), spot->word); // selected
            run.skip();
        }
        QCOMPARE(seen, expected);
        QCOMPARE(buffer.bytes, text);
    }

    void contextIsTheParagraph() {
        Buffer buffer("First line.\r\nA smple one here.\r\nLast line.");
        SpellMemory memory;
        SpellCheckRun run(buffer, english(), memory, SpellOptions{});
        // Checking starts at the top, yet the context holds only the middle line. The line breaks
        // belong to neither "before" nor "after".
        run.begin(0, 0);
        const auto spot = run.next();
        QVERIFY(spot);
        QCOMPARE(spot->before, QStringLiteral("A "));
        QCOMPARE(spot->after, QStringLiteral(" one here."));
        QVERIFY(spot->suggestions.contains(QStringLiteral("simple")));
    }

    void correctionsMoveTheRangeEnd() {
        // The selection ends inside "frst": a longer correction of the first
        // word must not shorten the range, nor a shorter one lengthen it.
        Buffer buffer("smple wrld frst lst");
        SpellMemory memory;
        SpellCheckRun run(buffer, english(), memory, SpellOptions{});
        // The end at 12 lies inside "frst" (11 to 15). "very simple" is 6 bytes longer than
        // "smple" and moves the end to 18, with "frst" now at 17. "w" is 3 shorter than "wrld" and
        // moves it back to 15, with "frst" at 14. An end left at 12 would lose "frst".
        run.begin(0, 12);
        QCOMPARE(run.next()->word, QByteArray("smple"));
        run.change(QStringLiteral("very simple"));
        QCOMPARE(run.next()->word, QByteArray("wrld"));
        run.change(QStringLiteral("w"));
        QCOMPARE(run.next()->word, QByteArray("frst"));
        run.skip();
        // "lst" starts behind the moved end, so the run is over although an unknown word remains.
        QVERIFY(!run.next());
        QCOMPARE(buffer.bytes, QByteArray("very simple w frst lst"));
    }

    // Each button's effect on the Editor, driven through the real dialog.
    // Steps: a button's object name, "edit:TEXT" (the word typed into the
    // context box) or "double:N" (a double click on suggestion N).
    void buttons_data() {
        // The expected results rely on the order of hunspell's suggestions for "smple": "ample"
        // first, "simple" second. Change takes the first because the dialog preselects row 0.
        // "asked" has one entry for each step that answers a question.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QByteArray>("result");
        QTest::newRow("Change") << QByteArray("a smple test") << QStringList{"ChangeBtn"}
                                << QStringList{"smple"} << QByteArray("a ample test");
        QTest::newRow("Change edited word") << QByteArray("a smple test") << QStringList{"edit:sample", "ChangeBtn"}
                                            << QStringList{"smple"} << QByteArray("a sample test");
        // Suggestions count from 0, so "double:1" picks the second one, "simple".
        QTest::newRow("double click") << QByteArray("a smple test") << QStringList{"double:1"}
                                      << QStringList{"smple"} << QByteArray("a simple test");
        // The second "smple" is replaced without a question, which is why "asked" names the word
        // once.
        QTest::newRow("Change All") << QByteArray("smple and smple") << QStringList{"ChangeAllBtn"}
                                    << QStringList{"smple"} << QByteArray("ample and ample");
        QTest::newRow("Skip") << QByteArray("smple and smple") << QStringList{"SkipBtn", "SkipBtn"}
                              << QStringList{"smple", "smple"} << QByteArray("smple and smple");
        QTest::newRow("Skip All") << QByteArray("smple and smple") << QStringList{"SkipAllBtn"}
                                  << QStringList{"smple"} << QByteArray("smple and smple");
        QTest::newRow("Add") << QByteArray("qwzxyplk and qwzxyplk") << QStringList{"AddBtn"}
                             << QStringList{"qwzxyplk"} << QByteArray("qwzxyplk and qwzxyplk");
        // Cancel leaves "wrld" unasked but still ends with the finish box, as buttons() expects
        // that box for every row.
        QTest::newRow("Cancel") << QByteArray("smple and wrld") << QStringList{"CancelBtn"}
                                << QStringList{"smple"} << QByteArray("smple and wrld");
        // After the undo, Change uses the selected suggestion again and not the typed "sample".
        QTest::newRow("Undo Edit") << QByteArray("a smple test")
                                   << QStringList{"edit:sample", "UndoEditBtn", "ChangeBtn"}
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
        // The dialog is not modal, so trigger() returns as soon as the first word is asked about
        // and the loop below can play the user.
        w->main->ui()->CheckBtn->trigger();
        QStringList seen;
        for (const QString &step : steps) {
            TSpellDialog *d = checker->dialog();
            QVERIFY(d && d->isVisible());
            Ui::TSpellDialog *u = d->ui();
            // Editing and undoing leave the same word in question, while any other step settles
            // it. The word is read before the step runs, because the answer moves the dialog on or
            // hides it.
            const bool answers = !step.startsWith("edit:") && step != "UndoEditBtn";
            if (answers)
                seen << askedWord(checker);
            if (step.startsWith("edit:")) {
                u->ContextEdit->setFocus();
                QTextCursor c = u->ContextEdit->textCursor();
                // Selects the asked word in the context box and types over it. In "a smple test"
                // that is positions 2 to 7, counted in characters of the box, not bytes of the
                // Editor.
                c.setPosition(int(u->ContextEdit->toPlainText().indexOf(askedWord(checker))));
                c.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, askedWord(checker).size());
                u->ContextEdit->setTextCursor(c);
                QTest::keyClicks(u->ContextEdit, step.mid(5));
                // A later "UndoEditBtn" step depends on this, since the button branch below
                // refuses a hidden button.
                QVERIFY(u->UndoEditBtn->isVisible());
            } else if (step.startsWith("double:")) {
                QVERIFY(QTest::qWaitForWindowExposed(d));
                QListWidgetItem *item = u->SuggestionList->item(step.mid(7).toInt());
                // visualItemRect() gives viewport coordinates, so the clicks go to the viewport
                // and not to the list widget itself.
                const QRect r = u->SuggestionList->visualItemRect(item);
                QTest::mouseClick(u->SuggestionList->viewport(), Qt::LeftButton, {}, r.center());
                QTest::mouseDClick(u->SuggestionList->viewport(), Qt::LeftButton, {}, r.center());
            } else {
                auto *button = d->findChild<QPushButton *>(step);
                // click() on a disabled button silently does nothing, so the state is checked
                // first and a failure names the step.
                QVERIFY2(button && button->isVisible() && button->isEnabled(), qPrintable(step));
                button->click();
            }
        }
        QCOMPARE(seen, asked);
        QVERIFY(!checker->dialog()->isVisible());
        QCOMPARE(prompts.informations, QStringList{Finished});
        QCOMPARE(w->editor()->textBytes().toByteArray(), result);
        // Skip, Skip All, Add and Cancel leave the text alone and must not mark the document as
        // modified.
        QCOMPARE(w->editor()->isModified(), result != text);
    }

    void editingOutsideTheWordIsTakenBack() {
        TSpellContextEdit edit;
        // The box holds "A smple one.", with the word at positions 2 to 7. Everything outside that
        // span is protected.
        edit.setSpot(QStringLiteral("A "), QStringLiteral("smple"), QStringLiteral(" one."));
        QTextCursor c = edit.textCursor();
        c.setPosition(0);
        edit.setTextCursor(c);
        QTest::keyClicks(&edit, "xy");
        QTest::keyClick(&edit, Qt::Key_Delete);
        QCOMPARE(edit.toPlainText(), QStringLiteral("A smple one."));
        // At the word's start Backspace would remove the space before it, which lies outside the
        // word and must come back.
        c.setPosition(2);
        edit.setTextCursor(c);
        QTest::keyClick(&edit, Qt::Key_Backspace);
        // At the word's end Delete would take the following space and is undone, but a letter
        // typed at the same place joins the word: "smpler".
        c.setPosition(7);
        edit.setTextCursor(c);
        QTest::keyClick(&edit, Qt::Key_Delete);
        QTest::keyClicks(&edit, "r");
        QCOMPARE(edit.toPlainText(), QStringLiteral("A smpler one."));
        QCOMPARE(edit.word(), QStringLiteral("smpler"));
        // A paste that spans the word's edge is undone as a whole.
        c.setPosition(5);
        // Positions 5 to 10 cover "ler o", so the change touches both the word and the protected
        // text behind it.
        c.setPosition(10, QTextCursor::KeepAnchor);
        c.insertText(QStringLiteral("Z"));
        // QTRY_COMPARE runs the event loop while it waits, so the text may be restored after
        // insertText() has returned.
        QTRY_COMPARE(edit.toPlainText(), QStringLiteral("A smpler one."));
        QVERIFY(edit.isEdited());
        // Taking back the paste kept the earlier "r". undoEdit() goes further and restores the
        // word given to setSpot().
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

        // In the new text both remembered choices act without a question: "wrld" is passed over
        // and "smple" becomes "ample", so only "frst" is asked about.
        w->editor()->setTextBytes("wrld smple frst smple");
        w->main->CheckBtnClick();
        QCOMPARE(askedWord(checker), QStringLiteral("frst"));
        checker->dialog()->ui()->SkipBtn->click();
        // The text is compared only after the skip, because the last "smple" stands behind "frst"
        // and is reached once that question is answered.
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
        QVERIFY(list.readAll().split('\n').contains("zorblaxic"));
        // New engines know the word only if it was saved to disk. The second check, with one
        // letter more, rules out an engine that accepts everything.
        QVERIFY(SpellEngine(QStringLiteral("en_US")).check("zorblaxic"));
        QVERIFY(!SpellEngine(QStringLiteral("en_US")).check("zorblaxicx"));
    }

    void allKnownShowsOnlyTheFinishBox() {
        ScriptedPrompts prompts;
        auto w = program("Every word here is known.");
        w->main->CheckBtnClick();
        // Both outcomes pass: a dialog that was never created and one that exists but is hidden.
        QVERIFY(!w->main->SpellChecker1->dialog() || !w->main->SpellChecker1->dialog()->isVisible());
        QCOMPARE(prompts.informations, QStringList{Finished});
        QCOMPARE(w->editor()->isModified(), false);
    }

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
        // This must follow program(), which chooses English itself. No installed dictionary has
        // the tag qq_ZZ.
        w->main->SpellChecker1->setDictionary(tag, QString());
        w->main->CheckBtnClick();
        // The dialog is not even created, and no finish box appears either, unlike a check that
        // runs and finds nothing wrong.
        QVERIFY(!w->main->SpellChecker1->dialog());
        QVERIFY(prompts.informations.isEmpty());
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(w->editor()->textBytes().toByteArray(), text);
    }

    void losingTheFocusLeavesOnlyStartAndCancel() {
        ScriptedPrompts prompts;
        auto w = program("smple wrld frst");
        TSpellChecker *checker = w->main->SpellChecker1;
        w->main->CheckBtnClick();
        TSpellDialog *d = checker->dialog();
        // The dialog must really be active first; otherwise activating the main window would take
        // no focus away from it.
        QVERIFY(QTest::qWaitForWindowActive(d));
        QCOMPARE(askedWord(checker), QStringLiteral("smple"));
        d->ui()->SkipBtn->click();
        QCOMPARE(askedWord(checker), QStringLiteral("wrld"));

        // The user clicks into the Editor.
        w->main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w->main.get()));
        // The focus change arrives through the event loop, so the suspension is waited for and not
        // read at once.
        QTRY_VERIFY(d->isSuspended());
        QVERIFY(d->isVisible());
        QVERIFY(d->ui()->StartBtn->isVisible());
        QVERIFY(d->ui()->CancelBtn->isEnabled());
        for (QPushButton *b : {d->ui()->ChangeBtn, d->ui()->ChangeAllBtn, d->ui()->SkipBtn, d->ui()->SkipAllBtn,
                               d->ui()->AddBtn})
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
        // Exactly one finish box: being suspended shows none, and Cancel shows the only one.
        QCOMPARE(prompts.informations, QStringList{Finished});
    }

    void closeBoxOnlyHides() {
        ScriptedPrompts prompts;
        auto w = program("smple wrld");
        w->main->CheckBtnClick();
        TSpellDialog *d = w->main->SpellChecker1->dialog();
        QVERIFY(d->isVisible());
        // Closing the window differs from Cancel in one way: no finish box follows.
        d->close();
        QVERIFY(!d->isVisible());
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
        QCOMPARE(d->ui()->SuggestionList->currentRow(), 0);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Two pixels of tolerance allow for rounding when the frame or the screen has an odd size.
        QVERIFY(qAbs(d->frameGeometry().center().x() - screen.center().x()) <= 2);
        QVERIFY(qAbs(d->frameGeometry().center().y() - screen.center().y()) <= 2);
        QStringList captions;
        // findChildren() returns hidden buttons too, so Start and Undo Edit are in the list
        // although they are not on show now.
        for (QPushButton *b : d->findChildren<QPushButton *>())
            captions << b->text();
        captions.sort();
        QCOMPARE(captions, (QStringList{"&Add", "&Change", "&Skip", "&Undo Edit", "Ca&ncel", "Change A&ll",
                                        "S&kip All", "Start"}));
        // The questioned word is drawn red in the context box.
        QTextCursor c(d->ui()->ContextEdit->document());
        // A cursor's charFormat() describes the character before its position, so position 1 gives
        // the format of the word's first letter.
        c.setPosition(1);
        QCOMPARE(c.charFormat().foreground().color(), QColor(Qt::red));
    }

    void languageBoxListsDictionariesAndStartsWithTheFirst() {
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
        QCOMPARE(box->currentIndex(), 0);
        // The first entry must also reach the checker at startup, without any choice by the user.
        QCOMPARE(w.main->SpellChecker1->dictionaryTag(), list[0].tag);
        QCOMPARE(w.main->SpellChecker1->SpellerType, list[0].provider);
        const int english = box->findText(QStringLiteral("English (United States)"));
        box->setCurrentIndex(english);
        QCOMPARE(w.main->SpellChecker1->dictionaryTag(), QStringLiteral("en_US"));
        // The choice must not be written to the stored settings.
        QVERIFY(!w.storeText().contains("en_US"));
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
        // Voikko shares its grey with unknown engines and with an empty provider name.
        QTest::newRow("voikko") << "voikko" << QColor(0x60, 0x60, 0x60);
        QTest::newRow("unknown engine") << "zemberek" << QColor(0x60, 0x60, 0x60);
        QTest::newRow("no engine") << "" << QColor(0x60, 0x60, 0x60);
    }
    void engineIconSharpAtBothScales() {
        QFETCH(QString, provider);
        QFETCH(QColor, cover);
        const QIcon icon = TSpellLanguageComboBox::engineIcon(provider);
        // The requested size is in logical pixels, so a scale of 2 gives an image of 32 by 32.
        // Converting both to ARGB32 makes their pixel values directly comparable.
        const QImage one =
            icon.pixmap(QSize(16, 16), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage two =
            icon.pixmap(QSize(16, 16), 2.0).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(one.size(), QSize(16, 16));
        QCOMPARE(two.size(), QSize(32, 32));
        QCOMPARE(two.devicePixelRatio(), 2.0);
        // The cover between its edge and the spine, in both.
        QCOMPARE(QColor(one.pixel(2, 8)), cover);
        // Column 5 and row 16 at scale 2 fall within column 2 and row 8 at scale 1, so both
        // samples hit the same part of the cover.
        QCOMPARE(QColor(two.pixel(5, 16)), cover);
        // The same picture: halved, the large one matches the small one
        // closely; hard steps of an enlarged picture would also match, so
        // the large one must have pixels of its own between them.
        const QImage halved = two.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // "total" adds up the differences of all four channels over 256 pixels, and dividing by
        // 1024 gives the mean. A total of 10240 means 10 and passes; 12288 means 12 and fails.
        int total = 0, own = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const QRgb a = one.pixel(x, y), b = halved.pixel(x, y);
                total += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) +
                         qAbs(qBlue(a) - qBlue(b)) + qAbs(qAlpha(a) - qAlpha(b));
                // These four pixels cover one pixel of the small picture. Plain enlargement makes
                // all four equal in every block and leaves "own" at 0; more than 20 of the 256
                // blocks must differ within themselves.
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
        {
            // The inner scope closes the first program before the second starts. Index 1 needs at
            // least two installed dictionaries.
            WindowFixture w(ToolBarShown);
            w.main->ui()->SpellLanguageComboBox1->setCurrentIndex(1);
        }
        WindowFixture w(ToolBarShown);
        QCOMPARE(w.main->ui()->SpellLanguageComboBox1->currentIndex(), 0);
    }

    // A check that finds nothing ends with the real finish box.
    void finishBoxIsAnInformationBoxTitledMessage() {
        auto w = program("all words here are spelled right");
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        {
            // The script is set up before the check because the box is modal: CheckBtnClick()
            // returns only after accept() has closed it. No ScriptedPrompts is made here, so the
            // real box appears.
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

// Creates the QApplication and runs the private slots. Q_OBJECT sits in a .cpp file, so the moc
// output has to be included after the class.
QTEST_MAIN(TestSpell)
#include "tst_spell.moc"
