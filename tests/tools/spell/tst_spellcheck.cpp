// Spell checking without the Editor, with the real en_US hunspell
// dictionary: dictionary names and order, the word rules and what a check
// asks about in a text held in memory.

#include "enchantfixture.h"
#include "tools/spell/spellcheck.h"
#include "tools/spell/spellengine.h"

#include <QSet>
#include <QtTest>

#include <algorithm>

namespace {
// A document in memory, as the check sees the Editor.
class Buffer : public SpellTarget {
public:
    // Offsets are bytes in UTF-8, not characters, just as the check counts them.
    explicit Buffer(QByteArray text) : bytes(std::move(text)) {}
    // A view into the buffer itself, not a copy: replaceSelection() may move or change the bytes,
    // so the view has to be fetched anew after every correction.
    QByteArrayView text() override { return bytes; }
    void select(qint64 s, qint64 e) override { from = s, to = e; }
    // The stored selection is not adjusted to the new length. After "smple" (0 to 5) becomes "very
    // simple" it is still 0 to 5, so a new select() must come before the next replacement.
    void replaceSelection(const QByteArray &utf8) override { bytes.replace(from, to - from, utf8); }
    QByteArray bytes;
    qint64 from = 0, to = 0;
};

// Collects all words by calling nextSpellWord() again from the end of the last one until it finds
// none. Start and end are byte offsets, so the piece is cut out first and decoded afterwards.
QStringList words(const QByteArray &text) {
    QStringList found;
    qint64 pos = 0;
    while (auto w = nextSpellWord(text, pos, text.size())) {
        found << QString::fromUtf8(text.mid(w->start, w->end - w->start));
        pos = w->end;
    }
    return found;
}
} // namespace

// Tests the parts of the spell check that need no window, from the bottom up: names and order of
// dictionaries, the choice of the first one, the splitting of text into words, and at last
// SpellCheckRun on a Buffer. The run is used as a loop: begin() sets the range, next() selects a
// questioned word and returns it with its context, and skip() or change() answers before next() is
// called again. Cases about installed dictionaries depend on what the machine has;
// startingDictionary() builds its lists itself and does not.
class TestSpellCheck : public EnchantFixture {
    Q_OBJECT

    std::shared_ptr<SpellEngine> english() {
        // A new engine for each call, made inside a case, when the private configuration folder is
        // already set.
        return std::make_shared<SpellEngine>(QStringLiteral("en_US"));
    }

private slots:
    void init() { beginCase(); }
    void cleanup() { endCase(); }

    void dictionaryName_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("name");
        QTest::newRow("language and country") << "en_US"
                                              << "English (United States)";
        QTest::newRow("hyphen") << "de-DE"
                                << "German (Germany)";
        QTest::newRow("language only") << "nl"
                                       << "Dutch";
        // The script is dropped from the name, so only language and country show.
        QTest::newRow("script") << "sr_Latn_RS"
                                << "Serbian (Serbia)";
        // A tag that can't be read as a known language and country is shown unchanged, never half
        // translated: "de_ZZ" does not become "German".
        QTest::newRow("own name") << "en-medical"
                                  << "en-medical";
        QTest::newRow("unknown country") << "de_ZZ"
                                         << "de_ZZ";
        QTest::newRow("unknown language") << "qq"
                                          << "qq";
    }
    void dictionaryName() {
        QFETCH(QString, tag);
        QFETCH(QString, name);
        QCOMPARE(spellDictionaryName(tag), name);
    }

    void languageIdOfTheMainWindow() {
        QCOMPARE(spellTagForLanguageId(1043), QStringLiteral("nl_NL"));
        // An id without a matching tag gives an empty string, not a default language.
        QCOMPARE(spellTagForLanguageId(1), QString());
    }

    void installedDictionariesOnceEachByName() {
        const QList<SpellDictionaryInfo> list = SpellEngine::dictionaries();
        QStringList names, tags;
        for (const auto &d : list)
            names << d.name, tags << d.tag;
        for (const char *name : {"English (United States)", "German (Germany)", "Dutch"})
            QVERIFY2(names.contains(QString::fromLatin1(name)), name);
        // A set keeps equal tags once, so the sizes agree only when no tag is listed twice, for
        // instance by two providers.
        QCOMPARE(QSet<QString>(tags.begin(), tags.end()).size(), tags.size());
        QStringList sorted = names;
        // Plain QString comparison, by code unit and without regard to the locale's sorting rules.
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(names, sorted);
        QCOMPARE(list.at(names.indexOf("English (United States)")).provider,
                 QStringLiteral("hunspell"));
    }

    // The dictionaries of the user's language lead, best fit first; the
    // rest stay by name.
    void localeLanguageFirst_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("first");
        QTest::newRow("own country") << "en_US" << QStringList{"en_US"};
        QTest::newRow("language's main country") << "en_GB" << QStringList{"en_US"};
        // Shows the whole ranking at once: the exact country, the bare language, its main country,
        // and then the remaining countries.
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
        // Under C no language is preferred, so this is the plain order by name, from which the
        // expected tail is built.
        const QList<SpellDictionaryInfo> byName = SpellEngine::dictionaries(QLocale::c());
        const QList<SpellDictionaryInfo> list = SpellEngine::dictionaries(QLocale(locale));
        QStringList tags, rest;
        for (const auto &d : list)
            tags << d.tag;
        for (const auto &d : byName)
            if (!first.contains(d.tag))
                rest << d.tag;
        // Checks three things together: the leading tags in their order, the others still by name,
        // and none lost or doubled by the move.
        QCOMPARE(tags, first + rest);
    }

    // The box starts on the best fit of the locale's language; a locale that
    // names no installed language (C, POSIX, one without dictionaries)
    // starts on English (United States), or on the first when that is not
    // installed either. The lists are in the order dictionaries() gives.
    void startingDictionary_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("start");
        const QStringList all{"nl_BE", "nl", "nl_NL", "de_DE", "en_US", "en_GB"};
        QTest::newRow("C") << "C" << QStringList{"nl", "de_DE", "en_US"} << "en_US";
        QTest::newRow("POSIX") << "POSIX" << QStringList{"nl", "nl_NL", "en_US"} << "en_US";
        QTest::newRow("no dictionary of the language") << "ja_JP" << all << "en_US";
        // Neither the locale nor en_US helps here, so the first of the list is taken; en_GB is not
        // a substitute for en_US.
        QTest::newRow("C without en_US") << "C" << QStringList{"nl", "de_DE", "en_GB"} << "nl";
        QTest::newRow("own country") << "nl_BE" << all << "nl_BE";
        QTest::newRow("language before en_US") << "de_AT" << all << "de_DE";
        QTest::newRow("other English country") << "en_AU" << all << "en_US";
        // en_US stands earlier in the list, but the exact country wins: position alone does not
        // decide.
        QTest::newRow("best fit wherever it stands")
            << "en_GB" << QStringList{"nl", "en_US", "en_GB"} << "en_GB";
        QTest::newRow("a tag of its own") << "C" << QStringList{"en-medical", "nl"} << "en-medical";
        QTest::newRow("nothing installed") << "C" << QStringList{} << QString();
    }
    void startingDictionary() {
        QFETCH(QString, locale);
        QFETCH(QStringList, installed);
        QFETCH(QString, start);
        QList<SpellDictionaryInfo> list;
        for (const QString &tag : installed)
            list.append({tag, QStringLiteral("hunspell"), spellDictionaryName(tag)});
        const qsizetype index = SpellEngine::startingDictionary(list, QLocale(locale));
        // A negative index means that there is nothing to start on; it is turned into the empty
        // tag the last row expects.
        QCOMPARE(index < 0 ? QString() : list.at(index).tag, start);
    }

    // What this machine has installed: under C the box's first choice is
    // English, not the first by name (Dutch).
    void startingDictionaryOfTheInstalledOnes() {
        const QList<SpellDictionaryInfo> list = SpellEngine::dictionaries(QLocale::c());
        // Makes sure the case can tell the difference: were en_US first by name as well, taking
        // the first would give the same answer.
        QVERIFY(!list.isEmpty() && list.first().tag != QStringLiteral("en_US"));
        const qsizetype index = SpellEngine::startingDictionary(list, QLocale::c());
        QCOMPARE(list.at(index).tag, QStringLiteral("en_US"));
    }

    void wordsOfText_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("apostrophe inside")
            << QByteArray("don't stop") << QStringList{"don't", "stop"};
        // An apostrophe counts only between letters, so the quotes fall away, while a hyphen
        // always separates.
        QTest::newRow("quotes around")
            << QByteArray("'quoted' rock-solid") << QStringList{"quoted", "rock", "solid"};
        QTest::newRow("typographic apostrophe")
            << QByteArray("it\xe2\x80\x99s") << QStringList{"it\u2019s"};
        // The literal is broken after \x9f because a hexadecimal escape runs on as long as hex
        // digits follow, and the "e" would be taken for one. The stray byte row is broken before
        // "cd" for the same reason.
        QTest::newRow("accents") << QByteArray("Gr\xc3\xbc\xc3\x9f"
                                               "e, na\xc3\xafve.")
                                 << QStringList{"Grüße", "naïve"};
        QTest::newRow("digits belong") << QByteArray("abc123 42") << QStringList{"abc123", "42"};
        QTest::newRow("line breaks")
            << QByteArray("one\r\ntwo\nthree") << QStringList{"one", "two", "three"};
        // A byte that is not valid UTF-8 ends a word like a space does, and the search goes on
        // behind it.
        QTest::newRow("stray byte") << QByteArray("ab\xff"
                                                  "cd")
                                    << QStringList{"ab", "cd"};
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
        QTest::newRow("all known")
            << QByteArray("all the words here are known.") << 0 << 0 << QStringList{};
        QTest::newRow("unknown words") << QByteArray("This is a smple text with speling.") << 0 << 0
                                       << QStringList{"smple", "speling"};
        // Words all in capitals or containing a digit are passed over even when unknown. The
        // lower-case "qwxzy" is there to show that the check was really running.
        QTest::newRow("capitals and digits pass")
            << QByteArray("NASA QWXZY abc123 x9yq qwxzy") << 0 << 0 << QStringList{"qwxzy"};
        // Equal offsets mean a caret, from which the check runs to the end of the text. Offset 8
        // lies within "wrld" (6 to 10), so the check starts at the beginning of that word; offset
        // 10, right behind it, does the same in the next row.
        QTest::newRow("caret inside a word")
            << QByteArray("smple wrld frst") << 8 << 8 << QStringList{"wrld", "frst"};
        QTest::newRow("caret after a word")
            << QByteArray("smple wrld frst") << 10 << 10 << QStringList{"wrld", "frst"};
        // A selection takes in each word it touches: 7 to 12 cuts into "wrld" (6 to 10) and "frst"
        // (11 to 15), so both are asked about whole, and "lst" is not.
        QTest::newRow("selection")
            << QByteArray("smple wrld frst lst") << 7 << 12 << QStringList{"wrld", "frst"};
        QTest::newRow("selection backwards")
            << QByteArray("smple wrld frst lst") << 12 << 7 << QStringList{"wrld", "frst"};
        QTest::newRow("caret at the end")
            << QByteArray("smple wrld") << 10 << 10 << QStringList{"wrld"};
        // Behind the space no word touches the caret, and the check does not wrap round to the
        // start of the text.
        QTest::newRow("caret after the last space")
            << QByteArray("smple wrld ") << 11 << 11 << QStringList{};
        QTest::newRow("paragraphs")
            << QByteArray("frst\r\n\r\nwrld\nlst") << 0 << 0 << QStringList{"frst", "wrld", "lst"};
    }
    void questionedWords() {
        QFETCH(QByteArray, text);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, expected);
        Buffer buffer(text);
        SpellMemory memory;
        SpellCheckRun run(buffer, english(), memory, SpellOptions{});
        run.begin(from, to);
        QStringList seen;
        while (auto spot = run.next()) {
            seen << QString::fromUtf8(spot->word);
            // By the time next() returns, the word must already be selected in the target, since
            // that selection is what a correction replaces.
            QCOMPARE(buffer.bytes.mid(buffer.from, buffer.to - buffer.from),
                     spot->word); // selected
            run.skip();
        }
        QCOMPARE(seen, expected);
        // Skipping may move the selection but must never touch the text.
        QCOMPARE(buffer.bytes, text);
    }

    void contextIsTheParagraph() {
        Buffer buffer("First line.\r\nA smple one here.\r\nLast line.");
        SpellMemory memory;
        SpellCheckRun run(buffer, english(), memory, SpellOptions{});
        run.begin(0, 0);
        const auto spot = run.next();
        QVERIFY(spot);
        // The context stops at the line breaks on both sides: neither "First line." nor the break
        // itself belongs to it.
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
        // The end at 12 lies in "frst" (11 to 15). "very simple" is 6 bytes longer than "smple",
        // so the end moves to 18, with "frst" now at 17 to 21; "w" is 3 shorter than "wrld", so it
        // moves to 15, with "frst" at 14 to 18. An end left at 12 would fall before "frst" after
        // the first correction.
        run.begin(0, 12);
        QCOMPARE(run.next()->word, QByteArray("smple"));
        run.change(QStringLiteral("very simple"));
        QCOMPARE(run.next()->word, QByteArray("wrld"));
        run.change(QStringLiteral("w"));
        QCOMPARE(run.next()->word, QByteArray("frst"));
        run.skip();
        // "lst" lies behind the range and stays unasked, although it is unknown too.
        QVERIFY(!run.next());
        QCOMPARE(buffer.bytes, QByteArray("very simple w frst lst"));
    }
};

// Runs without a GUI application, which is enough because nothing here opens a window.
QTEST_GUILESS_MAIN(TestSpellCheck)
#include "tst_spellcheck.moc"
