// Replace All's engine over bytes: plain texts, regular expressions, what
// the replacement may name, and the faults that leave the text untouched.

#include "search/replaceall.h"
#include "search/textsearch.h"

#include <QtTest>

using search::MatchCase;
using search::WholeWord;

// Feeds byte texts to search::replaceAll and checks the count, the new text, the error message and
// the mapped caret position. Each _data method fills a table, and Qt Test runs the method of the
// same name once for each row. A run has one of three outcomes: replacements with a new text, no
// match with an empty result text, or a fault with a message and an empty result text. The caller
// therefore has to look at the error and the count before it uses the text.
class TestReplaceAll : public QObject {
    Q_OBJECT

private slots:
    void replaceAll_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("regex");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("result"); // the text unchanged when count is 0
        // The engine takes and returns bytes, so texts with umlauts are turned into UTF-8 here,
        // while the search text and the replacement stay QStrings.
        const auto u = [](const char16_t *s) { return QString::fromUtf16(s).toUtf8(); };
        const bool P = false;
        const bool R = true;

        // plain search texts, by the search steps' rules
        QTest::newRow("plain") << QByteArray("a fox, a Fox") << "fox"
                               << "dog" << 0 << P << 2 << QByteArray("a dog, a dog");
        QTest::newRow("plain match case")
            << QByteArray("a fox, a Fox") << "fox"
            << "dog" << int(MatchCase) << P << 1 << QByteArray("a dog, a Fox");
        QTest::newRow("plain whole word")
            << QByteArray("fox foxes xfox fox") << "fox"
            << "dog" << int(WholeWord) << P << 2 << QByteArray("dog foxes xfox dog");
        // The matches are 0 to 2 and 2 to 4. The fifth "a" has no partner left and is kept, which
        // gives "bba".
        QTest::newRow("plain not overlapping") << QByteArray("aaaaa") << "aa"
                                               << "b" << 0 << P << 2 << QByteArray("bba");
        QTest::newRow("plain replacement is literal")
            << QByteArray("x") << "x"
            << "$1 \\1 $$" << 0 << P << 1 << QByteArray("$1 \\1 $$");
        QTest::newRow("plain deletes") << QByteArray("a-b-c") << "-"
                                       << "" << 0 << P << 2 << QByteArray("abc");
        // The bytes ff and fe are not valid UTF-8. They must come through unchanged, so the text
        // cannot take a round trip through a QString.
        QTest::newRow("plain keeps CR LF and stray bytes")
            << QByteArray("fox\r\n\xff\xfe fox\r\n") << "fox"
            << "cat" << 0 << P << 2 << QByteArray("cat\r\n\xff\xfe cat\r\n");
        QTest::newRow("plain folded umlaut")
            << u(u"ÄPFEL und äpfel") << QString::fromUtf16(u"äpfel") << "Birnen" << 0 << P << 2
            << QByteArray("Birnen und Birnen");
        QTest::newRow("plain not found") << QByteArray("abc") << "x"
                                         << "y" << 0 << P << 0 << QByteArray("abc");
        QTest::newRow("regex metacharacters plain") << QByteArray("a.c abc") << "a.c"
                                                    << "X" << 0 << P << 1 << QByteArray("X abc");

        // regular expressions
        QTest::newRow("regex class") << QByteArray("a1b22c333") << "[0-9]+"
                                     << "#" << 0 << R << 3 << QByteArray("a#b#c#");
        QTest::newRow("regex case ignored") << QByteArray("Fox fox FOX") << "f.x"
                                            << "-" << 0 << R << 3 << QByteArray("- - -");
        QTest::newRow("regex match case")
            << QByteArray("Fox fox FOX") << "f.x"
            << "-" << int(MatchCase) << R << 1 << QByteArray("Fox - FOX");
        QTest::newRow("regex groups swapped")
            << QByteArray("Doe, John\nRoe, Jane") << "(\\w+), (\\w+)"
            << "$2 $1" << 0 << R << 2 << QByteArray("John Doe\nJane Roe");
        // The third line has one word and no blank after it, so only two lines match. The start
        // anchor works after each CR LF, and "Fox and" becomes "and-Fox" while the rest of that
        // line stays.
        QTest::newRow("regex groups per CR LF line")
            << QByteArray("the fox\r\nFox and fox\r\nfoxes\r\n") << "^(\\w+) (\\w+)"
            << "$2-$1" << 0 << R << 2 << QByteArray("fox-the\r\nand-Fox fox\r\nfoxes\r\n");
        // The braces end the group number, so the 0 after "${1}" is plain text and not part of
        // group 10. "$$" gives one dollar sign, and a dollar sign before "x" or at the end stands
        // for itself.
        QTest::newRow("regex braced group and dollar")
            << QByteArray("ab") << "(a)(b)"
            << "${2}${1}0 $$ $x $" << 0 << R << 1 << QByteArray("ba0 $ $x $");
        QTest::newRow("regex whole match $0") << QByteArray("cat") << "a"
                                              << "[$0]" << 0 << R << 1 << QByteArray("c[a]t");
        // The optional group takes no part in the match, so "$1" inserts nothing and is not a
        // fault. A group number the pattern does not have is one, as faults_data shows.
        QTest::newRow("regex unset group empty") << QByteArray("ab") << "(x)?a"
                                                 << "<$1>" << 0 << R << 1 << QByteArray("<>b");
        QTest::newRow("regex start of every line")
            << QByteArray("one\ntwo\r\nthree") << "^"
            << "> " << 0 << R << 3 << QByteArray("> one\n> two\r\n> three");
        // There are three ends: before each CR LF and at the end of the text, after the last line
        // break. The semicolon goes before the CR, so the pair is not split.
        QTest::newRow("regex end of every line, CR LF kept")
            << QByteArray("one\r\ntwo\r\n") << "$"
            << ";" << 0 << R << 3 << QByteArray("one;\r\ntwo;\r\n;");
        QTest::newRow("regex trailing blanks, CR LF kept")
            << QByteArray("a  \r\nb\t\r\nc") << "[ \\t]+$"
            << "" << 0 << R << 2 << QByteArray("a\r\nb\r\nc");
        QTest::newRow("regex dot stops at CR") << QByteArray("ab\r\ncd") << ".+"
                                               << "x" << 0 << R << 2 << QByteArray("x\r\nx");
        // A text of three characters has four places for an empty match: 0, 1, 2 and 3. After each
        // one the engine must copy a character and move on, or it would match at the same place
        // forever.
        QTest::newRow("regex empty matches between characters")
            << QByteArray("abc") << "x*"
            << "-" << 0 << R << 4 << QByteArray("-a-b-c-");
        // "aa" gives the first dash, the empty match at 2 the second, then "b" is copied and the
        // empty match at the end gives the third. Position 2 yields one empty match, not two.
        QTest::newRow("regex empty match not twice after a match")
            << QByteArray("aab") << "a*"
            << "-" << 0 << R << 3 << QByteArray("--b-");
        // The umlaut takes two bytes. Empty matches belong at 0 and 2; one at 1 would put a dash
        // inside the character and break it.
        QTest::newRow("regex empty match over a multi-byte character")
            << u(u"ä") << "x?"
            << "-" << 0 << R << 2 << u(u"-ä-");
        QTest::newRow("regex empty text") << QByteArray() << "^"
                                          << "x" << 0 << R << 1 << QByteArray("x");
        QTest::newRow("regex stray bytes stay") << QByteArray("a\xff"
                                                              "b\xc3")
                                                << "[ab]"
                                                << "z" << 0 << R << 2
                                                << QByteArray("z\xff"
                                                              "z\xc3");
        // The stray byte is no word character and ends the first match, so the letters on its two
        // sides are two matches and the byte stays between them.
        QTest::newRow("regex stray byte between letters")
            << QByteArray("ab\xff"
                          "cd")
            << "\\w+"
            << "W" << 0 << R << 2 << QByteArray("W\xffW");
        QTest::newRow("regex Unicode letters") << u(u"Grüße, Welt") << "\\w+"
                                               << "w" << 0 << R << 2 << QByteArray("w, w");
        QTest::newRow("regex Unicode case")
            << u(u"ÄPFEL") << QString::fromUtf16(u"äpfel") << "x" << 0 << R << 1 << QByteArray("x");
        QTest::newRow("regex whole word")
            << QByteArray("cat cats bobcat cat") << "c.t"
            << "dog" << int(WholeWord) << R << 2 << QByteArray("dog cats bobcat dog");
        // At 1 the match "ab" follows an "x", and at 2 the match "b" follows an "a", so neither is
        // a whole word. The search has to go on from each later start until it reaches the "ab" at
        // 4.
        QTest::newRow("regex whole word tries later starts")
            << QByteArray("xab ab") << "a?b"
            << "Z" << int(WholeWord) << R << 1 << QByteArray("xab Z");
        QTest::newRow("regex not found") << QByteArray("abc") << "\\d"
                                         << "x" << 0 << R << 0 << QByteArray("abc");
        // The lookbehind at 2 needs an "a" at 1, which has already been replaced by "b" in the
        // result. It still matches because the engine looks at the old text, giving "abb".
        QTest::newRow("regex lookbehind sees replaced text's original")
            << QByteArray("aaa") << "(?<=a)a"
            << "b" << 0 << R << 2 << QByteArray("abb");
    }
    void replaceAll() {
        QFETCH(QByteArray, text);
        QFETCH(QString, find);
        QFETCH(QString, replacement);
        QFETCH(int, flags);
        QFETCH(bool, regex);
        QFETCH(int, count);
        QFETCH(QByteArray, result);
        const search::ReplaceAllResult r =
            search::replaceAll(text, {find, replacement, flags, regex});
        QVERIFY2(!r.failed(), qPrintable(r.error));
        QCOMPARE(int(r.count), count);
        // Without a match the result text is empty, not a copy of the input. The input itself is
        // then compared with the result column, which proves that the row describes an unchanged
        // text.
        QCOMPARE(count ? r.text : text, result);
        if (!count)
            QVERIFY(r.text.isEmpty());
    }

    // A pattern or replacement that cannot be used is named in the message;
    // nothing is replaced.
    void faults_data() {
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("message");
        // Characters are counted from 1 in the message. "(fox" has four, and the parenthesis is
        // missed at the end of the pattern, so the place is 5.
        QTest::newRow("missing parenthesis")
            << "(fox"
            << "x"
            << "The regular expression \"(fox\" is not valid: missing closing parenthesis (at "
               "character 5).";
        QTest::newRow("bad class") << "[z-a]"
                                   << "x"
                                   << "The regular expression \"[z-a]\" is not valid: range out "
                                      "of order in character class (at character 4).";
        // The pattern is valid here, and the fault comes from comparing the replacement with the
        // number of groups. This row and the next one also cover "1 group" and "0 groups".
        QTest::newRow("group the pattern lacks")
            << "(f)ox"
            << "$2"
            << "The replacement refers to group 2, but the regular expression has only 1 group.";
        QTest::newRow("braced group the pattern lacks")
            << "fox"
            << "${10}"
            << "The replacement refers to group 10, but the regular expression has 0 groups.";
    }
    void faults() {
        QFETCH(QString, find);
        QFETCH(QString, replacement);
        QFETCH(QString, message);
        const search::ReplaceAllResult r =
            search::replaceAll("the fox", {find, replacement, 0, true});
        QCOMPARE(r.error, message);
        QCOMPARE(r.count, 0);
        QVERIFY(r.text.isEmpty());
    }

    // A pattern that backtracks without end is stopped by PCRE2's limit:
    // a message, and the text stays.
    void runawayPatternStops() {
        // The exclamation mark keeps the end anchor from matching after the letters. The nested
        // repeats can then split 40 letters into runs in 2 to the power of 39 ways, far more than
        // a match could try in useful time.
        const QByteArray text = QByteArray(40, 'a') + '!';
        const search::ReplaceAllResult r =
            search::replaceAll(text, {"^(\\w+\\s?)*$", "x", 0, true});
        QVERIFY(r.failed());
        QVERIFY2(r.error.contains(QLatin1String("Nothing was replaced")), qPrintable(r.error));
        QVERIFY(r.text.isEmpty());
    }

    // The caret's place in the new text.
    void mappedPosition_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("mapped");
        // "ab ab ab" -> "xyz xyz xyz"
        QTest::newRow("start") << 0 << 0;
        // Position 1 lies inside the match from 0 to 2, which has no counterpart in the new text.
        // It goes to the end of the replacement, 3. A position at the start of a match, such as 3,
        // goes to the start of its replacement, 4.
        QTest::newRow("inside the first goes to its end") << 1 << 3;
        QTest::newRow("between") << 2 << 3;
        QTest::newRow("start of the second") << 3 << 4;
        QTest::newRow("end") << 8 << 11;
        // A position past the text is held at the end of the new text, 11, so the caller gets a
        // place that exists.
        QTest::newRow("beyond the end") << 99 << 11;
    }
    void mappedPosition() {
        QFETCH(int, position);
        QFETCH(int, mapped);
        const search::ReplaceAllResult r =
            search::replaceAll("ab ab ab", {"ab", "xyz", 0, false}, position);
        QCOMPARE(r.text, QByteArray("xyz xyz xyz"));
        QCOMPARE(int(r.mappedPosition), mapped);
    }

    void emptySearchTextReplacesNothing() {
        // As a regular expression an empty pattern would match at every position, so the empty
        // search text needs a rule of its own: no replacement and no fault.
        const search::ReplaceAllResult r = search::replaceAll("abc", {"", "x", 0, true});
        QVERIFY(!r.failed());
        QCOMPARE(r.count, 0);
    }

    void message() {
        QCOMPARE(search::replacementsMessage(1), QStringLiteral("1 replacement"));
        QCOMPARE(search::replacementsMessage(347520), QStringLiteral("347520 replacements"));
        QCOMPARE(search::replacementsMessage(0), QStringLiteral("0 replacements"));
    }
};

QTEST_GUILESS_MAIN(TestReplaceAll)
#include "tst_replaceall.moc"
