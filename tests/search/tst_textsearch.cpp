// The search over the bytes of a text and the texts of its messages: pure
// logic, without the Editor or the dialogs.

#include "search/textsearch.h"

#include <QtTest>

using search::MatchCase;
using search::WholeWord;

// Checks byte-level text search and the wording of its messages with Qt Test, mostly through
// tables of rows. Before a test slot such as findText runs, Qt Test calls the slot of the same
// name ending in _data, then runs the test once per row, and QFETCH reads the cells back by column
// name and type. Texts are UTF-8 byte arrays, so positions and lengths count bytes, not
// characters; needles are held as QString and converted to UTF-8 just before the call. Forward
// search, counting, the stretch walk and backward search go over the same matters of case, word
// bounds and empty needles, so a changed matching rule usually touches several tables. The rows
// share no state.
class TestTextSearch : public QObject {
    Q_OBJECT

private slots:
    // ---- matching over bytes ----------------------------------------------

    void findText_data() {
        // The cells streamed into a row must follow this column order and these types, which is
        // why the option flags are cast to int below.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("length");
        // Turns a UTF-16 literal into UTF-8 bytes, so the expected offsets do not depend on how
        // the compiler encodes narrow strings.
        auto u = [](const char16_t *s) { return QString::fromUtf16(s).toUtf8(); };
        QTest::newRow("plain") << QByteArray("the cat sat") << 0 << "cat" << 0 << 4 << 3;
        QTest::newRow("from inside first") << QByteArray("cat cat") << 1 << "cat" << 0 << 4 << 3;
        // The only "cat" starts at 0, before from, and the search does not wrap round to it.
        QTest::newRow("nothing before from") << QByteArray("cat dog") << 4 << "cat" << 0 << -1 << 0;
        QTest::newRow("from at end") << QByteArray("abc") << 3 << "c" << 0 << -1 << 0;
        QTest::newRow("longer than text") << QByteArray("ab") << 0 << "abc" << 0 << -1 << 0;
        // An empty needle matches nowhere rather than at every position; the next row holds the
        // same for the case-sensitive search.
        QTest::newRow("empty needle") << QByteArray("abc") << 0 << "" << 0 << -1 << 0;
        QTest::newRow("empty needle match case")
            << QByteArray("abc") << 0 << "" << int(MatchCase) << -1 << 0;
        QTest::newRow("case ignored") << QByteArray("The CAT") << 0 << "cat" << 0 << 4 << 3;
        QTest::newRow("match case misses")
            << QByteArray("The CAT") << 0 << "cat" << int(MatchCase) << -1 << 0;
        QTest::newRow("match case later")
            << QByteArray("CAT cat") << 0 << "cat" << int(MatchCase) << 4 << 3;
        // "concat" fails on the letter before the match and "cats" on the letter after it, which
        // leaves the word at byte 12.
        QTest::newRow("whole word skips inside")
            << QByteArray("concat cats cat") << 0 << "cat" << int(WholeWord) << 12 << 3;
        QTest::newRow("underscore is a word char")
            << QByteArray("_cat cat") << 0 << "cat" << int(WholeWord) << 5 << 3;
        QTest::newRow("digit is a word char")
            << QByteArray("cat1 cat") << 0 << "cat" << int(WholeWord) << 5 << 3;
        QTest::newRow("punctuation bounds")
            << QByteArray("(cat)") << 0 << "cat" << int(WholeWord) << 1 << 3;
        // The search starts at 1, yet the x at byte 0 is still read for the word test, so from
        // does not act as a word bound.
        QTest::newRow("char before from counts")
            << QByteArray("xcat") << 1 << "cat" << int(WholeWord) << -1 << 0;
        // é takes two bytes, so the first "cat" starts at 2 and is refused because a letter
        // precedes it; the space is byte 5 and the match byte 6.
        QTest::newRow("letter beyond ASCII bounds")
            << u(u"écat cat") << 0 << "cat" << int(WholeWord) << 6 << 3;
        // The accent U+0301 fills bytes 4 and 5 and continues the first word, so only the plain
        // "cafe" after the space at 6 counts.
        QTest::newRow("combining mark belongs to word")
            << u(u"cafe\u0301 cafe") << 0 << "cafe" << int(WholeWord) << 7 << 4;
        QTest::newRow("both options")
            << QByteArray("Cat cats cat") << 0 << "cat" << int(WholeWord | MatchCase) << 9 << 3;
        QTest::newRow("umlaut folded")
            << u(u"ÄPFEL") << 0 << QString::fromUtf16(u"äpfel") << 0 << 0 << 6;
        QTest::newRow("non-ASCII first char later")
            << u(u"xxÖl") << 0 << QString::fromUtf16(u"öl") << 0 << 2 << 3;
        QTest::newRow("umlaut match case")
            << u(u"ÄPFEL äpfel") << 0 << QString::fromUtf16(u"äpfel") << int(MatchCase) << 7 << 6;
        // The needle ends in the final form ς and the text in capital Σ; both fold to the same
        // letter. Four letters of two bytes each give length 8.
        QTest::newRow("final sigma")
            << u(u"ΟΔΟΣ") << 0 << QString::fromUtf16(u"οδος") << 0 << 0 << 8;
        // The Kelvin sign is three bytes but folds to the one-byte k, so the match is 4 bytes long
        // for a 2-byte needle. Callers must use the length of the match, not that of the needle.
        QTest::newRow("kelvin sign is k") << u(u"\u212Am") << 0 << "km" << 0 << 0 << 4;
        // Folding maps one character to one character, so ß never widens to ss, and the row below
        // holds the reverse.
        QTest::newRow("sharp s is not ss")
            << QByteArray("STRASSE") << 0 << QString::fromUtf16(u"straße") << 0 << -1 << 0;
        QTest::newRow("ss is not sharp s") << u(u"Straße") << 0 << "strasse" << 0 << -1 << 0;
        // Capital ẞ takes three bytes and small ß two, so the match has 8 bytes against 7 in the
        // needle.
        QTest::newRow("capital sharp s")
            << u(u"STRAẞE") << 0 << QString::fromUtf16(u"straße") << 0 << 0 << 8;
        // The literal is split because a, b and c are hex digits and would otherwise be read as
        // part of the \xff escape. The stray byte does not count as a word character.
        QTest::newRow("invalid byte is itself") << QByteArray("\xff"
                                                              "abc")
                                                << 0 << "abc" << int(WholeWord) << 1 << 3;
        // 0xC3 opens a two-byte sequence in UTF-8, but a cannot continue it, so the decoder must
        // not swallow the a along with it.
        QTest::newRow("invalid byte not a letter") << QByteArray("\xc3"
                                                                 "abc")
                                                   << 0 << "abc" << 0 << 1 << 3;
    }
    void findText() {
        QFETCH(QByteArray, text);
        QFETCH(int, from);
        QFETCH(QString, needle);
        QFETCH(int, flags);
        QFETCH(int, position);
        QFETCH(int, length);
        const search::Match m = search::findText(text, from, needle.toUtf8(), flags);
        QCOMPARE(int(m.position), position);
        // The length is compared only for a hit; the 0 in rows expecting -1 just fills the cell.
        if (position >= 0)
            QCOMPARE(int(m.length), length);
    }

    // ---- counting, as Highlight All does ------------------------------------

    // As many as a walk of Find Next steps meets: each step starts where
    // the last occurrence ended, with the word and case rules of findText.
    void count_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("count");
        auto u = [](const char16_t *s) { return QString::fromUtf16(s).toUtf8(); };
        QTest::newRow("plain") << QByteArray("cat dog cat") << "cat" << 0 << 2;
        QTest::newRow("none") << QByteArray("dog") << "cat" << 0 << 0;
        QTest::newRow("empty text") << QByteArray() << "cat" << 0 << 0;
        QTest::newRow("empty search text") << QByteArray("abc") << "" << 0 << 0;
        // Matches at 0 and 2 use up four bytes and the last a is too short for another;
        // overlapping steps would give 4.
        QTest::newRow("steps do not overlap") << QByteArray("aaaaa") << "aa" << 0 << 2;
        QTest::newRow("steps do not overlap, match case")
            << QByteArray("aaaaa") << "aa" << int(MatchCase) << 2;
        QTest::newRow("at both ends") << QByteArray("cat-cat") << "cat" << 0 << 2;
        QTest::newRow("case ignored") << QByteArray("Cat CAT cat") << "cat" << 0 << 3;
        QTest::newRow("match case") << QByteArray("Cat CAT cat") << "cat" << int(MatchCase) << 1;
        // Only the first word and the last count: the full stop bounds a word, while the
        // underscore in "cat_" continues it.
        QTest::newRow("whole words")
            << QByteArray("cat cats concat cat_ cat.") << "cat" << int(WholeWord) << 2;
        QTest::newRow("whole words, match case")
            << QByteArray("Cat cat cats CAT") << "cat" << int(WholeWord | MatchCase) << 1;
        // After "aa aa" the rest "a" does not begin a word of its own.
        QTest::newRow("whole words skip a failed start")
            << QByteArray("aaa aa") << "aa" << int(WholeWord) << 1;
        QTest::newRow("umlauts folded")
            << u(u"ÄPFEL äpfel Äpfel") << QString::fromUtf16(u"äpfel") << 0 << 3;
        QTest::newRow("umlauts, match case")
            << u(u"ÄPFEL äpfel Äpfel") << QString::fromUtf16(u"äpfel") << int(MatchCase) << 1;
        QTest::newRow("kelvin sign counts as k") << u(u"Km km KM") << "km" << 0 << 3;
        // Straße and STRAẞE match, STRASSE does not.
        QTest::newRow("sharp s is not ss")
            << u(u"Straße STRASSE STRAẞE") << QString::fromUtf16(u"straße") << 0 << 2;
        QTest::newRow("letters beyond ASCII bound words")
            << u(u"écat cat caté") << "cat" << int(WholeWord) << 1;
        QTest::newRow("combining mark belongs to its word")
            << u(u"café cafe") << "cafe" << int(WholeWord) << 1;
        QTest::newRow("invalid bytes stand for themselves") << QByteArray("\xff"
                                                                          "cat \xff"
                                                                          "cat")
                                                            << "cat" << int(WholeWord) << 2;
        // Line ends are compared byte for byte: the first pair is parted by \r\n and does not
        // match the \n of the needle.
        QTest::newRow("across line breaks")
            << QByteArray("end\r\nstart end\nstart") << "end\nstart" << 0 << 1;
    }
    void count() {
        QFETCH(QByteArray, text);
        QFETCH(QString, needle);
        QFETCH(int, flags);
        QFETCH(int, count);
        QCOMPARE(int(search::Searcher(needle.toUtf8(), flags).count(text)), count);
    }

    // The occurrences in a stretch: each begins at or after from and
    // before to; one may run past to; the bytes around are read for words.
    void forEachInStretch_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QList<int>>("positions");
        QTest::newRow("whole text")
            << QByteArray("ab ab ab") << 0 << 8 << "ab" << 0 << QList<int>{0, 3, 6};
        // The stretch is half open and judged by where a match begins: 0 lies before from, 9 after
        // to, and the one at 6 counts although it ends at 8.
        QTest::newRow("from and to")
            << QByteArray("ab ab ab ab") << 3 << 7 << "ab" << 0 << QList<int>{3, 6};
        QTest::newRow("runs past to")
            << QByteArray("xx abc") << 0 << 4 << "abc" << 0 << QList<int>{3};
        QTest::newRow("begins at to")
            << QByteArray("xx abc") << 0 << 3 << "abc" << 0 << QList<int>();
        QTest::newRow("word before from")
            << QByteArray("xab ab") << 1 << 6 << "ab" << int(WholeWord) << QList<int>{4};
        // The match at 3 begins inside the stretch, but the x at byte 5, beyond to, is still read
        // and shows that the word goes on.
        QTest::newRow("word after to")
            << QByteArray("ab abx") << 0 << 4 << "ab" << int(WholeWord) << QList<int>{0};
    }
    void forEachInStretch() {
        QFETCH(QByteArray, text);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, needle);
        QFETCH(int, flags);
        QFETCH(QList<int>, positions);
        QList<int> found;
        search::Searcher(needle.toUtf8(), flags)
            .forEach(text, from, to, [&](const search::Match &m) {
                // Holds only because the needles in this table are ASCII and match ASCII text; a
                // row with the Kelvin sign would break it. On failure QCOMPARE returns from the
                // lambda alone, so the walk goes on and that position is not recorded.
                QCOMPARE(int(m.length), int(needle.toUtf8().size()));
                found << int(m.position);
            });
        // Comparing whole lists also checks that matches are reported in ascending order.
        QCOMPARE(found, positions);
    }

    // Find Previous: the occurrence nearest before a place, found by
    // reading backwards.
    void previous_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("before");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("length");
        QTest::newRow("nearest of two") << QByteArray("cat cat dog") << 11 << "cat" << 0 << 4 << 3;
        QTest::newRow("ending at before") << QByteArray("cat cat") << 7 << "cat" << 0 << 4 << 3;
        // The second "cat" spans 4 to 7 and would end after 6, so the one at 0 is taken: before
        // limits the end of a match, not its start.
        QTest::newRow("reaching past before skipped")
            << QByteArray("cat cat") << 6 << "cat" << 0 << 0 << 3;
        QTest::newRow("at the start: none") << QByteArray("cat cat") << 2 << "cat" << 0 << -1 << 0;
        // Backward search looks at every start, so it finds 1, while a forward walk without
        // overlap would meet only 0.
        QTest::newRow("overlapping: the later one")
            << QByteArray("aaa") << 3 << "aa" << 0 << 1 << 2;
        QTest::newRow("case ignored") << QByteArray("CAT x") << 5 << "cat" << 0 << 0 << 3;
        QTest::newRow("match case skips")
            << QByteArray("cat CAT") << 7 << "cat" << int(MatchCase) << 0 << 3;
        // The word test looks at the byte after before, which stays in the text.
        QTest::newRow("whole word ending at before, word goes on")
            << QByteArray("cat cats") << 7 << "cat" << int(WholeWord) << 0 << 3;
        // Ä and ä take two bytes each: x is byte 0, the first word fills 1 to 6, the space is 7,
        // and the second word runs from 8 up to 14, exactly where the search ends.
        QTest::newRow("folded non-ASCII") << QString::fromUtf16(u"xÄpfel äpfel!").toUtf8() << 14
                                          << QString::fromUtf16(u"äpfel") << 0 << 8 << 6;
        // A limit past the end acts like the end of the text.
        QTest::newRow("before beyond the end") << QByteArray("cat") << 99 << "cat" << 0 << 0 << 3;
        QTest::newRow("empty needle") << QByteArray("cat") << 3 << "" << 0 << -1 << 0;
    }
    void previous() {
        QFETCH(QByteArray, text);
        QFETCH(int, before);
        QFETCH(QString, needle);
        QFETCH(int, flags);
        QFETCH(int, position);
        QFETCH(int, length);
        const search::Match m = search::Searcher(needle.toUtf8(), flags).previous(text, before);
        QCOMPARE(int(m.position), position);
        // Unlike in findText, the length is checked for a miss too, so previous must return 0
        // along with -1.
        QCOMPARE(int(m.length), length);
    }

    // An occurrence far behind: the windows grow until they reach it.
    void previousFarBehind() {
        QByteArray text = "cat";
        text.append(QByteArray(300000, 'x'));
        text.append("cat");
        const search::Searcher searcher("cat", 0);
        // The limit of 300003 shuts out the last "cat", so the search has to cross all 300000
        // filler bytes to reach the one at 0.
        QCOMPARE(int(searcher.previous(text, text.size() - 3).position), 0);
        QCOMPARE(int(searcher.previous(text, text.size()).position), int(text.size() - 3));
    }

    void messages() {
        QCOMPARE(search::notFoundMessage("cat"), QStringLiteral("\"cat\" Not Found!"));
        QCOMPARE(search::notFoundMessage(""), QStringLiteral("\"\" Not Found!"));
        QCOMPARE(search::replaceQuestion("cat", "dog"),
                 QStringLiteral("\"cat\" Found \"dog\" Replace?"));
        QCOMPARE(search::replaceQuestion("a b", ""), QStringLiteral("\"a b\" Found \"\" Replace?"));
        QCOMPARE(search::occurrencesMessage("word", 12),
                 QStringLiteral("12 occurrences of \"word\""));
        // Only a count of one takes the singular; zero takes the plural, as the next check shows.
        QCOMPARE(search::occurrencesMessage("word", 1), QStringLiteral("1 occurrence of \"word\""));
        // Place markers inside the search text must come out unchanged, which chained QString::arg
        // calls could spoil by filling markers in text already inserted.
        QCOMPARE(search::occurrencesMessage("%1 %2", 0),
                 QStringLiteral("0 occurrences of \"%1 %2\""));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestTextSearch)
#include "tst_textsearch.moc"
