// Code page and letter case conversion on their own: every page against
// iconv's tables, the pages the locale chooses, and what a conversion changes.

#include "codepagetest.h"
#include "document/codepage.h"
#include "document/textconversion.h"

#include <QtEndian>
#include <QtTest>

#include <array>
#include <optional>

namespace {
// Lies above U+10FFFF, the last code point, so it can't be mistaken for a character that iconv
// returned.
constexpr char32_t Undefined = 0xFFFFFFFF;

// The character of each byte as the system's iconv has it: an independent
// table to check the program's against. Undefined for bytes the page
// leaves undefined.
std::array<char32_t, 256> iconvTable(const QByteArray &page) {
    // The array starts without defined values, so the fill below has to come before the loop:
    // bytes that iconv rejects are not written later and keep Undefined.
    std::array<char32_t, 256> table;
    table.fill(Undefined);
    int start = 0;
    // Each round converts the bytes from start to 0xFF in one call. In CP1252, byte 0x81 is
    // undefined: the first round yields the 129 characters of 0x00 to 0x80, so start becomes 0 +
    // 129 + 1 = 0x82 and the next round goes on behind the gap. This counts on run returning what
    // was converted before iconv gave up.
    while (start < 256) {
        QByteArray bytes;
        for (int b = start; b < 256; ++b)
            bytes.append(char(b));
        int exitCode = 0;
        const QByteArray out = run({QStringLiteral("-f"), QString::fromLatin1(page),
                                    QStringLiteral("-t"), QStringLiteral("UTF-32LE")},
                                   bytes, &exitCode);
        // UTF-32LE takes four bytes for a character and names its byte order, so no mark is
        // written in front and the count is exact.
        const int n = int(out.size() / 4);
        for (int i = 0; i < n; ++i)
            table[start + i] = qFromLittleEndian<quint32>(out.constData() + 4 * i);
        // A clean exit means that the rest of the page was converted. If 0xFF itself is undefined,
        // the loop ends by start reaching 256 instead.
        if (exitCode == 0)
            break;
        start += n + 1; // iconv stopped at an undefined byte
    }
    return table;
}

// The text the Editor holds for a legacy page's byte: its character, or the
// control character of the same number where the page has none.
char32_t shown(const std::array<char32_t, 256> &table, int byte) {
    // With CP1252, byte 0x80 gives U+20AC from the table, while 0x81 has no entry and gives
    // U+0081.
    return table[byte] == Undefined ? char32_t(byte) : table[byte];
}

// The size is passed because the tables begin with U+0000; without it Qt would take the list as
// zero-terminated and return an empty string.
QString fromUcs4(const QList<char32_t> &chars) {
    return QString::fromUcs4(chars.constData(), chars.size());
}

// Carries out a change the way an editor would. No change means the text stays as it is, so a test
// that goes through here can't tell "nothing to do" from "replaced by the same";
// equalResultIsNoChange and the ASCII test look at the optional itself.
QString applied(const QString &text, const std::optional<TextChange> &change) {
    if (!change)
        return text;
    // from and to count UTF-8 bytes, not QString's UTF-16 units, and to is exclusive. The edit
    // therefore has to be made on the encoded text.
    QByteArray bytes = text.toUtf8();
    bytes.replace(change->from, change->to - change->from, change->replacement);
    return QString::fromUtf8(bytes);
}

// The ANSI page comes before the OEM page whatever the direction; swapping them would turn the
// conversion round.
QString converted(const QString &text, CodePageDirection direction, const QByteArray &ansi,
                  const QByteArray &oem) {
    return applied(text, convertCodePage(text.toUtf8(), direction, SingleByteCodePage(ansi),
                                         SingleByteCodePage(oem)));
}

// Passes no code page, so the result may use characters outside a legacy page.
// caseConversionKeepsToTheCodePage calls changeCase itself in order to give one.
QString cased(const QString &text, LetterCase letterCase, const QString &locale) {
    return applied(text, changeCase(text.toUtf8(), letterCase, locale));
}
// Puts the three locale variables back when it goes out of scope. A failing QCOMPARE returns from
// the test function at once, so a restore written at the function's end would be skipped.
struct EnvironmentGuard {
    const QList<QByteArray> names{"LC_ALL", "LC_CTYPE", "LANG"};
    QList<std::optional<QByteArray>> saved;
    EnvironmentGuard() {
        // An unset variable is saved as nullopt and an empty one as an empty array, because
        // restoring must not turn the one into the other. Entry i of saved belongs to entry i of
        // names, which the destructor relies on.
        for (const QByteArray &name : names)
            saved << (qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                      : std::nullopt);
    }
    ~EnvironmentGuard() {
        for (int i = 0; i < names.size(); ++i) {
            if (saved[i])
                qputenv(names[i], *saved[i]);
            else
                qunsetenv(names[i]);
        }
    }
};
} // namespace

// The slots ending in _data fill a table, and Qt Test runs the slot of the same name once for each
// row. Enum values travel through these tables as int and are cast back by the test.
class TestTextConversion : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and data row, failed ones included, so the pages
    // chosen for the process by one row do not reach the next.
    void cleanup() { resetCodePages(); }

    // Every character of one page against iconv's tables of both pages.
    void fullTablesAgainstIconv_data() {
        QTest::addColumn<QByteArray>("ansi");
        QTest::addColumn<QByteArray>("oem");
        QTest::newRow("1252 / 437") << QByteArray("CP1252") << QByteArray("CP437");
        QTest::newRow("1252 / 850") << QByteArray("CP1252") << QByteArray("CP850");
        QTest::newRow("1250 / 852") << QByteArray("CP1250") << QByteArray("CP852");
    }
    // Both texts list a page's 256 characters in byte order, so index b means the same byte in all
    // the lists and a conversion can be checked in one comparison.
    void fullTablesAgainstIconv() {
        QFETCH(QByteArray, ansi);
        QFETCH(QByteArray, oem);
        const auto ansiTable = iconvTable(ansi);
        const auto oemTable = iconvTable(oem);
        QList<char32_t> ansiText, oemText, oemToAnsi, ansiToOem, roundTrip;
        for (int b = 0; b < 256; ++b) {
            // For 1252 / 437, entry 0x81 is U+0081 in ansiText and ü in oemText. OEM to ANSI turns
            // the first into the second, and ANSI to OEM turns the second back into the first.
            ansiText << shown(ansiTable, b);
            oemText << shown(oemTable, b);
            // OEM => ANSI reads the ANSI character's byte as an OEM byte.
            oemToAnsi << shown(oemTable, b);
            ansiToOem << shown(ansiTable, b);
        }
        // A character survives both ways only when the OEM page has it.
        for (int b = 0; b < 256; ++b) {
            // ü is in CP437 and comes back through byte 0x81. The euro sign is not, becomes a
            // question mark on the way there, and stays one on the way back because ASCII maps to
            // itself.
            const char32_t c = ansiText[b];
            roundTrip << (oemText.contains(c) ? c : U'?');
        }
        QCOMPARE(converted(fromUcs4(ansiText), CodePageDirection::OemToAnsi, ansi, oem),
                 fromUcs4(oemToAnsi));
        QCOMPARE(converted(fromUcs4(oemText), CodePageDirection::AnsiToOem, ansi, oem),
                 fromUcs4(ansiToOem));
        const QString there =
            converted(fromUcs4(ansiText), CodePageDirection::AnsiToOem, ansi, oem);
        QCOMPARE(converted(there, CodePageDirection::OemToAnsi, ansi, oem), fromUcs4(roundTrip));
        // One question mark is there in any case, from byte 0x3F itself, so just a count above one
        // shows that characters were lost.
        QVERIFY(roundTrip.count(U'?') > 1); // characters of one page only do exist
    }

    // The control characters too: some tables swap 0x1A, 0x1C and 0x7F.
    void asciiStandsForItselfInEveryPage_data() {
        QTest::addColumn<QString>("locale");
        for (const char *locale :
             {"C", "en_US", "de_DE", "pl_PL", "ru_RU", "el_GR", "tr_TR", "lt_LT", "ja_JP"})
            QTest::newRow(locale) << QString::fromLatin1(locale);
    }
    void asciiStandsForItselfInEveryPage() {
        QFETCH(QString, locale);
        const SingleByteCodePage ansi(legacyAnsiCodePageName(locale));
        const SingleByteCodePage oem(oemCodePageName(locale));
        // Both pages are held to the 128 ASCII values. The casts give QCOMPARE the same type on
        // both sides, and numbers to print.
        for (int b = 0; b < 128; ++b) {
            QCOMPARE(uint(ansi.toUnicode(uchar(b))), uint(b));
            QCOMPARE(uint(oem.toUnicode(uchar(b))), uint(b));
        }
        // Begins with U+0000, which QString and QByteArray carry by length, so NUL goes through
        // the conversion as well.
        QString ascii;
        for (int b = 0; b < 128; ++b)
            ascii += QChar(b);
        // Asks for no change at all, not merely for equal text: a conversion that replaced ASCII
        // by itself would fail here.
        QVERIFY(!convertCodePage(ascii.toUtf8(), CodePageDirection::OemToAnsi, ansi, oem));
        QVERIFY(!convertCodePage(ascii.toUtf8(), CodePageDirection::AnsiToOem, ansi, oem));
    }

    void conversionSamples_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("expected");
        const int toAnsi = int(CodePageDirection::OemToAnsi);
        const int toOem = int(CodePageDirection::AnsiToOem);
        // "Grüße" typed on a DOS console and read as windows-1252 bytes 81 E1.
        QTest::newRow("DOS umlauts")
            << QStringLiteral(u"Gr\u0081\u00E1e\r\n") << toAnsi << QStringLiteral(u"Grüße\r\n");
        // CP437 has ü at 0x81 and ß at 0xE1. Read as windows-1252, 0xE1 is á and 0x81 is
        // undefined, hence U+0081. The row is the exact reverse of the one before.
        QTest::newRow("to OEM") << QStringLiteral(u"Grüße\r\n") << toOem
                                << QStringLiteral(u"Gr\u0081\u00E1e\r\n");
        // One question mark stands for one character, though the first takes three UTF-8 bytes and
        // the second four, and a surrogate pair in QString.
        QTest::newRow("not in 1252")
            << QStringLiteral(u"a\u4E2Db\U0001F600c") << toAnsi << QStringLiteral("a?b?c");
        QTest::newRow("not in 437") << QStringLiteral(u"Øx") << toOem << QStringLiteral("?x");
        // Long ASCII runs are passed over in blocks: changes right after,
        // inside and at the very end of them.
        const QString run = QStringLiteral("0123456789abcdefg");
        QTest::newRow("between ASCII runs")
            << run + QStringLiteral(u"á") + run.left(9) + QStringLiteral(u"") << toAnsi
            << run + QStringLiteral(u"ß") + run.left(9) + QStringLiteral(u"ü");
        // Passes whether the conversion reports no change or an equal replacement, since applied
        // gives the same text for both.
        QTest::newRow("only ASCII") << run + run << toAnsi << run + run;
    }
    void conversionSamples() {
        QFETCH(QString, text);
        QFETCH(int, direction);
        QFETCH(QString, expected);
        QCOMPARE(converted(text, CodePageDirection(direction), "CP1252", "CP437"), expected);
    }

    // An empty column means that the variable is not set. Rows with several variables give them
    // locales of different pages, so taking the wrong one shows up in the result.
    void pagesFollowTheLocale_data() {
        QTest::addColumn<QByteArray>("lcAll");
        QTest::addColumn<QByteArray>("lcCtype");
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<QByteArray>("ansi");
        QTest::addColumn<QByteArray>("oem");
        QTest::newRow("nothing set") << QByteArray() << QByteArray() << QByteArray()
                                     << QByteArray("CP1252") << QByteArray("CP437");
        // LC_ALL=C has to win over the German LC_CTYPE, which would bring CP850 as the OEM page.
        QTest::newRow("C") << QByteArray("C") << QByteArray("de_DE") << QByteArray()
                           << QByteArray("CP1252") << QByteArray("CP437");
        // LANG alone would give CP1251 and CP866 here, so POSIX in LC_CTYPE must count as a
        // setting and not as a gap to be filled from LANG.
        QTest::newRow("POSIX") << QByteArray() << QByteArray("POSIX") << QByteArray("ru_RU")
                               << QByteArray("CP1252") << QByteArray("CP437");
        QTest::newRow("C.UTF-8") << QByteArray("C.UTF-8") << QByteArray() << QByteArray()
                                 << QByteArray("CP1252") << QByteArray("CP437");
        QTest::newRow("English") << QByteArray() << QByteArray() << QByteArray("en_GB.UTF-8")
                                 << QByteArray("CP1252") << QByteArray("CP437");
        QTest::newRow("LC_ALL first")
            << QByteArray("fr_FR.UTF-8") << QByteArray("pl_PL") << QByteArray("ru_RU")
            << QByteArray("CP1252") << QByteArray("CP850");
        QTest::newRow("LC_CTYPE second")
            << QByteArray() << QByteArray("pl_PL.UTF-8") << QByteArray("ru_RU")
            << QByteArray("CP1250") << QByteArray("CP852");
        QTest::newRow("LANG last") << QByteArray() << QByteArray() << QByteArray("ru_RU.UTF-8")
                                   << QByteArray("CP1251") << QByteArray("CP866");
        // The name carries a modifier and no encoding, so the language has to be found without a
        // ".UTF-8" part behind it.
        QTest::newRow("German euro") << QByteArray() << QByteArray() << QByteArray("de_AT@euro")
                                     << QByteArray("CP1252") << QByteArray("CP850");
        QTest::newRow("Greek") << QByteArray() << QByteArray() << QByteArray("el_GR.UTF-8")
                               << QByteArray("CP1253") << QByteArray("CP737");
        QTest::newRow("Turkish") << QByteArray() << QByteArray() << QByteArray("tr_TR.UTF-8")
                                 << QByteArray("CP1254") << QByteArray("CP857");
        QTest::newRow("Lithuanian") << QByteArray() << QByteArray() << QByteArray("lt_LT.UTF-8")
                                    << QByteArray("CP1257") << QByteArray("CP775");
        // Expects the same pair as with nothing set.
        QTest::newRow("Japanese") << QByteArray() << QByteArray() << QByteArray("ja_JP.UTF-8")
                                  << QByteArray("CP1252") << QByteArray("CP437");
    }
    void pagesFollowTheLocale() {
        QFETCH(QByteArray, lcAll);
        QFETCH(QByteArray, lcCtype);
        QFETCH(QByteArray, lang);
        QFETCH(QByteArray, ansi);
        QFETCH(QByteArray, oem);
        // Has to stand before the first qputenv, or it would save the values of the test instead
        // of the original ones.
        EnvironmentGuard guard;
        qputenv("LC_ALL", lcAll); // set but empty counts as not set
        qunsetenv("LC_CTYPE");
        if (!lcCtype.isEmpty())
            qputenv("LC_CTYPE", lcCtype);
        qunsetenv("LANG");
        if (!lang.isEmpty())
            qputenv("LANG", lang);
        // An empty name gives up a page set by name and returns to the locale's choice. It comes
        // after the environment is in place, so the new values are the ones that count.
        setLegacyAnsiCodePage({});
        setOemCodePage({});
        QCOMPARE(legacyAnsiCodePage().name(), ansi);
        QCOMPARE(oemCodePage().name(), oem);
    }

    void caseConversion_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("letterCase");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        const int upper = int(LetterCase::Upper);
        const int lower = int(LetterCase::Lower);
        QTest::newRow("across a line break")
            << QStringLiteral("ab\r\ncd") << upper << "C" << QStringLiteral("AB\r\nCD");
        // The full Unicode capital of ß is SS, two letters. The conversion goes character for
        // character, so ß stays.
        QTest::newRow("German sharp s stays") << QStringLiteral(u"Grüße, Straße") << upper
                                              << "de_DE" << QStringLiteral(u"GRÜßE, STRAßE");
        QTest::newRow("German lower")
            << QStringLiteral(u"ÄÖÜ ÉÈ") << lower << "de_DE" << QStringLiteral(u"äöü éè");
        QTest::newRow("Greek upper")
            << QStringLiteral(u"καλημέρα ς") << upper << "el_GR" << QStringLiteral(u"ΚΑΛΗΜΈΡΑ Σ");
        // The last Σ becomes σ and not the final form ς: a letter's place in the word is not
        // looked at.
        QTest::newRow("Greek lower")
            << QStringLiteral(u"ΟΔΟΣ") << lower << "el_GR" << QStringLiteral(u"οδοσ");
        QTest::newRow("Cyrillic") << QStringLiteral(u"привет") << upper << "ru_RU"
                                  << QStringLiteral(u"ПРИВЕТ");
        QTest::newRow("Turkish upper") << QStringLiteral(u"istanbul ılık") << upper << "tr_TR.UTF-8"
                                       << QStringLiteral(u"İSTANBUL ILIK");
        QTest::newRow("Turkish lower")
            << QStringLiteral(u"DİYARBAKIR") << lower << "tr_TR" << QStringLiteral(u"diyarbakır");
        QTest::newRow("i in English") << QStringLiteral(u"istanbul ılık") << upper << "en_US"
                                      << QStringLiteral(u"ISTANBUL ILIK");
        // Full Unicode lower case would make i and a combining dot out of İ; one plain i is
        // expected, which keeps the character count.
        QTest::newRow("dotted I in English")
            << QStringLiteral(u"DİYARBAKIR") << lower << "en_US" << QStringLiteral(u"diyarbakir");
        QTest::newRow("ligature stays")
            << QStringLiteral(u"ﬁne") << upper << "C" << QStringLiteral(u"ﬁNE");
        QTest::newRow("longer UTF-8 form")
            << QStringLiteral(u"ⱥ x") << lower << "C" << QStringLiteral(u"ⱥ x");
        // Ⱥ (U+023A) takes two bytes in UTF-8 and ⱥ (U+2C65) three, so the replacement is longer
        // than the range it replaces.
        QTest::newRow("shorter UTF-8 form")
            << QStringLiteral(u"Ⱥ x") << lower << "C" << QStringLiteral(u"ⱥ x");
        // The letter is a surrogate pair in UTF-16, so it changes only if whole code points are
        // mapped and not single units.
        QTest::newRow("outside the BMP")
            << QStringLiteral(u"\U00010428a") << upper << "C" << QStringLiteral(u"\U00010400A");
        // The capital that Unicode gives for the micro sign U+00B5 is the Greek Μ, which would
        // spoil the unit. The next row has the Greek letter U+03BC beside it: that one goes up,
        // the sign does not.
        QTest::newRow("micro sign stays")
            << QStringLiteral(u"5 µm") << upper << "C" << QStringLiteral(u"5 µM");
        QTest::newRow("Greek mu goes up")
            << QStringLiteral(u"μ µ") << upper << "el_GR" << QStringLiteral(u"Μ µ");
    }
    void caseConversion() {
        QFETCH(QString, text);
        QFETCH(int, letterCase);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        const QString result = cased(text, LetterCase(letterCase), locale);
        QCOMPARE(result, expected);
        // Counted in code points, because UTF-8 lengths may differ: no letter may turn into two or
        // vanish.
        QCOMPARE(result.toUcs4().size(), text.toUcs4().size());
    }

    // A legacy document's case conversion uses only its code page's characters.
    void caseConversionKeepsToTheCodePage_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("letterCase");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("expected");
        const int upper = int(LetterCase::Upper);
        QTest::newRow("y diaeresis has its capital")
            << QStringLiteral(u"5 µm ÿ") << upper << "C" << QByteArray("CP1252")
            << QStringLiteral(u"5 µM Ÿ");
        // CP1252 has no İ, so i is left as it is rather than made a plain I, which would be a
        // different letter in Turkish. The other letters still go up.
        QTest::newRow("Turkish i, page without dotted I")
            << QStringLiteral(u"istanbul") << upper << "tr_TR" << QByteArray("CP1252")
            << QStringLiteral(u"iSTANBUL");
        QTest::newRow("Turkish i, Turkish page")
            << QStringLiteral(u"istanbul") << upper << "tr_TR" << QByteArray("CP1254")
            << QStringLiteral(u"İSTANBUL");
        QTest::newRow("Cyrillic page") << QStringLiteral(u"ѓ ђ") << upper << "C"
                                       << QByteArray("CP1251") << QStringLiteral(u"Ѓ Ђ");
    }
    void caseConversionKeepsToTheCodePage() {
        QFETCH(QString, text);
        QFETCH(int, letterCase);
        QFETCH(QString, locale);
        QFETCH(QByteArray, page);
        QFETCH(QString, expected);
        const SingleByteCodePage codePage(page);
        QCOMPARE(
            applied(text, changeCase(text.toUtf8(), LetterCase(letterCase), locale, &codePage)),
            expected);
    }

    // The result is nullopt when no character changes, for text already in the wanted case as for
    // letters without a counterpart, such as ß.
    void equalResultIsNoChange() {
        QVERIFY(!changeCase("ABC 123 \xC3\x84\r\n", LetterCase::Upper, QStringLiteral("C")));
        QVERIFY(!changeCase("abc \xC3\x9F", LetterCase::Lower, QStringLiteral("C")));
        // Bytes that are no UTF-8 are left alone.
        QVERIFY(!changeCase("\xFF\xC3", LetterCase::Upper, QStringLiteral("C")));
    }

    void changeCoversOnlyWhatChanged() {
        // Offsets in bytes: "ab" begins at 3, and é takes 9 and 10, so the range ends at 11. It is
        // one range from the first changed character to the last, and the unchanged " 34 " between
        // them is part of the replacement.
        const QByteArray text = "12 ab 34 \xC3\xA9 56";
        const auto change = changeCase(text, LetterCase::Upper, QStringLiteral("C"));
        QVERIFY(change);
        QCOMPARE(change->from, 3);
        QCOMPARE(change->to, 11);
        QCOMPARE(change->replacement, QByteArray("AB 34 \xC3\x89"));
        // ı (two bytes) to I (one byte): positions after it move back one.
        const QByteArray dotless = "x\xC4\xB1yz";
        const auto shorter = changeCase(dotless, LetterCase::Upper, QStringLiteral("C"));
        QVERIFY(shorter);
        // The text is x, two bytes of ı, y, z. Position 1 lies before the change and stays, 3
        // (before y) becomes 2, and the end moves from 5 to 4. mapPosition is given the text from
        // before the change.
        QCOMPARE(shorter->mapPosition(dotless, 1), 1);
        QCOMPARE(shorter->mapPosition(dotless, 3), 2);
        QCOMPARE(shorter->mapPosition(dotless, 5), 4);
    }
};

// Runs the tests with a QCoreApplication and no window system. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestTextConversion)
#include "tst_textconversion.moc"
