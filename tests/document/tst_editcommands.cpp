// The edit commands, the case conversions and the OEM/ANSI conversions:
// the character maps on their own, and the commands driven through the
// main window.

#include "widgets/prompts.h"
#include "filebytes.h"
#include "document/codepage.h"
#include "document/textconversion.h"
#include "scriptedprompts.h"
#include "ui_mainform.h"
#include "windowfixture.h"

#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QtTest>

namespace {
using Answer = Prompts::Answer;
// Lies above U+10FFFF, the last Unicode code point, so it can't be mistaken for a character that
// iconv returns.
constexpr char32_t Undefined = 0xFFFFFFFF;

// Feeds the input to iconv's standard input and returns what it wrote to standard output. Closing
// the write channel is what tells iconv that the input has ended; without it the process would
// keep reading until waitForFinished() gives up. The exit code is handed out because iconvTable()
// needs to tell a full conversion from one that stopped early.
QByteArray run(const QStringList &args, const QByteArray &input, int *exitCode = nullptr) {
    QProcess p;
    p.start(QStringLiteral("iconv"), args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished();
    if (exitCode)
        *exitCode = p.exitCode();
    return p.readAllStandardOutput();
}

// The character of each byte as the system's iconv has it: an independent
// table to check the program's against. Undefined for bytes the page
// leaves undefined.
std::array<char32_t, 256> iconvTable(const QByteArray &page) {
    // Built in several runs of iconv. Each run gets the bytes from start to 255 and converts up to
    // the first one it rejects. With CP1252 the first run yields 129 characters for 0x00 to 0x80
    // and fails at 0x81; that entry stays Undefined and the next run starts at 129 + 1 = 130,
    // which is 0x82.
    std::array<char32_t, 256> table;
    table.fill(Undefined);
    int start = 0;
    while (start < 256) {
        QByteArray bytes;
        for (int b = start; b < 256; ++b)
            bytes.append(char(b));
        int exitCode = 0;
        const QByteArray out =
            run({QStringLiteral("-f"), QString::fromLatin1(page), QStringLiteral("-t"), QStringLiteral("UTF-32LE")},
                bytes, &exitCode);
        // UTF-32LE has four bytes to a character and no byte-order mark, so the size divided by
        // four is the number of bytes converted before iconv stopped. It may be 0 when the very
        // first byte is undefined; start then still moves on by one and the loop ends.
        const int n = int(out.size() / 4);
        for (int i = 0; i < n; ++i)
            table[start + i] = qFromLittleEndian<quint32>(out.constData() + 4 * i);
        if (exitCode == 0)
            break;
        start += n + 1; // iconv stopped at an undefined byte
    }
    return table;
}

// The text the Editor holds for a legacy page's byte: its character, or the
// control character of the same number where the page has none.
char32_t shown(const std::array<char32_t, 256> &table, int byte) {
    // For CP1252, byte 0x81 has no character and gives U+0081, while 0x80 gives the euro sign. The
    // samples below write U+0081 for this reason.
    return table[byte] == Undefined ? char32_t(byte) : table[byte];
}

// The length is passed explicitly because the tables begin with U+0000, which would end a
// zero-terminated string at once.
QString fromUcs4(const QList<char32_t> &chars) { return QString::fromUcs4(chars.constData(), chars.size()); }

// Carries out a change the way a caller of the conversions has to: from and to are byte offsets
// into the UTF-8 text, with to just past the last byte replaced. The splice is therefore done on
// the bytes and not on the QString, whose positions differ after the first character beyond ASCII.
// No change means the text stands as it is.
QString applied(const QString &text, const std::optional<TextChange> &change) {
    if (!change)
        return text;
    QByteArray bytes = text.toUtf8();
    bytes.replace(change->from, change->to - change->from, change->replacement);
    return QString::fromUtf8(bytes);
}

// Text in, text out, for tests that care only about the resulting characters. Tests that check the
// extent of a change, or that there is none, call convertCodePage() directly.
QString converted(const QString &text, CodePageDirection direction, const QByteArray &ansi, const QByteArray &oem) {
    return applied(text, convertCodePage(text.toUtf8(), direction, SingleByteCodePage(ansi), SingleByteCodePage(oem)));
}

// The same shortcut for changeCase() without a code page, so the result isn't limited to the
// characters of one.
QString cased(const QString &text, LetterCase letterCase, const QString &locale) {
    return applied(text, changeCase(text.toUtf8(), letterCase, locale));
}

// Positions are bytes of the editor's UTF-8 text, not characters: "ÄBC" runs from 0 to 4. An
// anchor greater than the caret makes a backwards selection, which some rows rely on.
void select(QsciScintilla *editor, long anchor, long caret) {
    editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(anchor), caret);
}

// Writes bytes to a file in the window's folder and opens it with File > Open.
QString openFile(WindowFixture &w, ScriptedPrompts &prompts, const QString &name,
                 const QByteArray &bytes) {
    // The file choice has to be in the queue before the action is triggered, since the command
    // asks for it while trigger() runs. The same order holds for the answers and the save choices
    // throughout these tests.
    const QString path = w.configDir.filePath(name);
    writeFile(path, bytes);
    prompts.openAnswers.enqueue(Prompts::FileChoice{path, 0});
    w.main->ui()->FileOpenItem->trigger();
    return path;
}

// Puts the three locale variables back when a test leaves its scope. That includes the early
// return a failing QCOMPARE makes, so one failed row can't pass its locale on to the next.
struct EnvironmentGuard {
    const QList<QByteArray> names{"LC_ALL", "LC_CTYPE", "LANG"};
    // An empty optional stands for a variable that wasn't set, as opposed to one set to an empty
    // value. The destructor unsets the first kind and writes back the second. Entries go by index
    // with names, so both lists must keep the same order.
    QList<std::optional<QByteArray>> saved;
    EnvironmentGuard() {
        for (const QByteArray &name : names)
            saved << (qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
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

// Each private slot is a test; one with a partner ending in _data runs once for every row of that
// partner's table. The first tests call the conversions directly and compare them with iconv or
// with fixed samples. The later ones build a WindowFixture, queue answers in ScriptedPrompts,
// trigger the actions and then look at text, selection, undo history, document format and saved
// files.
class TestEditCommands : public QObject {
    Q_OBJECT

private:
    // Finds an action by its object name, so the data tables can name commands as strings. A wrong
    // name ends the whole run through qFatal() rather than letting a test go on with a null
    // pointer.
    QAction *action(WindowFixture &w, const char *name) {
        auto *a = w.main->findChild<QAction *>(QLatin1String(name));
        if (!a)
            qFatal("no action %s", name);
        return a;
    }

private slots:
    // QtTest calls this after each test function and each data row. The two code pages are state
    // of the whole program, so a page set by one test would otherwise still be in force in the
    // next; empty names return to the pages of the locale.
    void cleanup() {
        setLegacyAnsiCodePage({});
        setOemCodePage({});
    }

    // Every character of one page against iconv's tables of both pages.
    void fullTablesAgainstIconv_data() {
        QTest::addColumn<QByteArray>("ansi");
        QTest::addColumn<QByteArray>("oem");
        QTest::newRow("1252 / 437") << QByteArray("CP1252") << QByteArray("CP437");
        QTest::newRow("1252 / 850") << QByteArray("CP1252") << QByteArray("CP850");
        QTest::newRow("1250 / 852") << QByteArray("CP1250") << QByteArray("CP852");
    }
    void fullTablesAgainstIconv() {
        QFETCH(QByteArray, ansi);
        QFETCH(QByteArray, oem);
        // The expected texts come from iconv alone and the program's own tables are used only in
        // the calls under test, so a mistake in those tables can't hide in the expectation.
        const auto ansiTable = iconvTable(ansi);
        const auto oemTable = iconvTable(oem);
        QList<char32_t> ansiText, oemText, oemToAnsi, ansiToOem, roundTrip;
        for (int b = 0; b < 256; ++b) {
            ansiText << shown(ansiTable, b);
            oemText << shown(oemTable, b);
            // OEM => ANSI reads the ANSI character's byte as an OEM byte.
            oemToAnsi << shown(oemTable, b);
            // An OEM character goes to its OEM byte, and that byte is then read as ANSI. With 1252
            // and 437, ü is byte 0x81 and comes out as U+0081; ß is 0xE1 and comes out as á.
            ansiToOem << shown(ansiTable, b);
        }
        // A character survives both ways only when the OEM page has it.
        for (int b = 0; b < 256; ++b) {
            // Going to OEM turns an ANSI character that the OEM page lacks into a question mark,
            // and the way back can't recover it. With 1252 and 437 the euro sign ends as "?",
            // while ü returns through byte 0x81 unchanged.
            const char32_t c = ansiText[b];
            roundTrip << (oemText.contains(c) ? c : U'?');
        }
        QCOMPARE(converted(fromUcs4(ansiText), CodePageDirection::OemToAnsi, ansi, oem), fromUcs4(oemToAnsi));
        QCOMPARE(converted(fromUcs4(oemText), CodePageDirection::AnsiToOem, ansi, oem), fromUcs4(ansiToOem));
        const QString there = converted(fromUcs4(ansiText), CodePageDirection::AnsiToOem, ansi, oem);
        QCOMPARE(converted(there, CodePageDirection::OemToAnsi, ansi, oem), fromUcs4(roundTrip));
        // One question mark is there in any case, the real one at byte 0x3F. Only a count above 1
        // shows that characters were in fact lost and that the replacement was exercised.
        QVERIFY(roundTrip.count(U'?') > 1); // characters of one page only do exist
    }

    // The control characters too: some tables swap 0x1A, 0x1C and 0x7F.
    void asciiStandsForItselfInEveryPage_data() {
        QTest::addColumn<QString>("locale");
        for (const char *locale : {"C", "en_US", "de_DE", "pl_PL", "ru_RU", "el_GR", "tr_TR", "lt_LT", "ja_JP"})
            QTest::newRow(locale) << QString::fromLatin1(locale);
    }
    void asciiStandsForItselfInEveryPage() {
        QFETCH(QString, locale);
        const SingleByteCodePage ansi(legacyAnsiCodePageName(locale));
        const SingleByteCodePage oem(oemCodePageName(locale));
        // Covers the lower half of both pages byte by byte. The conversions depend on this: plain
        // text must come through without a change whatever pair of pages the locale selects.
        for (int b = 0; b < 128; ++b) {
            QCOMPARE(uint(ansi.toUnicode(uchar(b))), uint(b));
            QCOMPARE(uint(oem.toUnicode(uchar(b))), uint(b));
        }
        QString ascii;
        for (int b = 0; b < 128; ++b)
            ascii += QChar(b);
        // No change at all is expected here, not a change that happens to give the same text. A
        // caller can then leave the document, its history and its encoding alone.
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
        QTest::newRow("DOS umlauts") << QStringLiteral(u"Gr\u0081\u00E1e\r\n") << toAnsi << QStringLiteral(u"Grüße\r\n");
        // The way back of the row above: ü is 0x81 and ß is 0xE1 in code page 437, and
        // windows-1252 shows these bytes as U+0081 and á.
        QTest::newRow("to OEM") << QStringLiteral(u"Grüße\r\n") << toOem << QStringLiteral(u"Gr\u0081\u00E1e\r\n");
        // One question mark for each character, not for each byte or UTF-16 unit: the Chinese
        // character takes three bytes of UTF-8 and the emoji four, or two units, yet each becomes
        // a single "?".
        QTest::newRow("not in 1252") << QStringLiteral(u"a\u4E2Db\U0001F600c") << toAnsi << QStringLiteral("a?b?c");
        // Code page 437 has no Ø, though windows-1252 and code page 850 do.
        QTest::newRow("not in 437") << QStringLiteral(u"Øx") << toOem << QStringLiteral("?x");
        // Long ASCII runs are passed over in blocks: changes right after,
        // inside and at the very end of them.
        const QString run = QStringLiteral("0123456789abcdefg");
        // The first run is 17 characters and the second 9, so each goes one past a multiple of
        // eight and the next change doesn't start on an even block. The á after the first run is
        // byte 0xE1, which is ß in code page 437.
        QTest::newRow("between ASCII runs") << run + QStringLiteral(u"á") + run.left(9) + QStringLiteral(u"")
                                            << toAnsi << run + QStringLiteral(u"ß") + run.left(9) + QStringLiteral(u"ü");
        QTest::newRow("only ASCII") << run + run << toAnsi << run + run;
    }
    void conversionSamples() {
        QFETCH(QString, text);
        QFETCH(int, direction);
        QFETCH(QString, expected);
        QCOMPARE(converted(text, CodePageDirection(direction), "CP1252", "CP437"), expected);
    }

    void pagesFollowTheLocale_data() {
        QTest::addColumn<QByteArray>("lcAll");
        QTest::addColumn<QByteArray>("lcCtype");
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<QByteArray>("ansi");
        QTest::addColumn<QByteArray>("oem");
        QTest::newRow("nothing set") << QByteArray() << QByteArray() << QByteArray() << QByteArray("CP1252") << QByteArray("CP437");
        // LC_ALL decides although LC_CTYPE names German; with German in force the OEM page would
        // be CP850, as the "German euro" row shows.
        QTest::newRow("C") << QByteArray("C") << QByteArray("de_DE") << QByteArray() << QByteArray("CP1252") << QByteArray("CP437");
        // POSIX counts as the C locale, and it wins over LANG because LC_CTYPE is looked at first.
        // Falling through to LANG would give the Russian pages 1251 and 866.
        QTest::newRow("POSIX") << QByteArray() << QByteArray("POSIX") << QByteArray("ru_RU") << QByteArray("CP1252") << QByteArray("CP437");
        QTest::newRow("C.UTF-8") << QByteArray("C.UTF-8") << QByteArray() << QByteArray() << QByteArray("CP1252") << QByteArray("CP437");
        // English keeps 437 as its OEM page, while the French and German rows get 850 beside the
        // same ANSI page 1252.
        QTest::newRow("English") << QByteArray() << QByteArray() << QByteArray("en_GB.UTF-8") << QByteArray("CP1252") << QByteArray("CP437");
        // The three variables name languages with three different OEM pages, 850, 852 and 866, so
        // the result tells which variable was used.
        QTest::newRow("LC_ALL first") << QByteArray("fr_FR.UTF-8") << QByteArray("pl_PL") << QByteArray("ru_RU") << QByteArray("CP1252") << QByteArray("CP850");
        QTest::newRow("LC_CTYPE second") << QByteArray() << QByteArray("pl_PL.UTF-8") << QByteArray("ru_RU") << QByteArray("CP1250") << QByteArray("CP852");
        QTest::newRow("LANG last") << QByteArray() << QByteArray() << QByteArray("ru_RU.UTF-8") << QByteArray("CP1251") << QByteArray("CP866");
        // The name has no character set and ends in a modifier; the language alone must still be
        // recognised.
        QTest::newRow("German euro") << QByteArray() << QByteArray() << QByteArray("de_AT@euro") << QByteArray("CP1252") << QByteArray("CP850");
        QTest::newRow("Greek") << QByteArray() << QByteArray() << QByteArray("el_GR.UTF-8") << QByteArray("CP1253") << QByteArray("CP737");
        QTest::newRow("Turkish") << QByteArray() << QByteArray() << QByteArray("tr_TR.UTF-8") << QByteArray("CP1254") << QByteArray("CP857");
        QTest::newRow("Lithuanian") << QByteArray() << QByteArray() << QByteArray("lt_LT.UTF-8") << QByteArray("CP1257") << QByteArray("CP775");
        // A language written with multi-byte pages falls back to 1252 and 437, the same pair as
        // for the C locale, because the conversions here work on single-byte pages.
        QTest::newRow("Japanese") << QByteArray() << QByteArray() << QByteArray("ja_JP.UTF-8") << QByteArray("CP1252") << QByteArray("CP437");
    }
    void pagesFollowTheLocale() {
        QFETCH(QByteArray, lcAll);
        QFETCH(QByteArray, lcCtype);
        QFETCH(QByteArray, lang);
        QFETCH(QByteArray, ansi);
        QFETCH(QByteArray, oem);
        // Has to be made before the first variable is touched, since it saves the values it finds
        // at that moment.
        EnvironmentGuard guard;
        qputenv("LC_ALL", lcAll); // set but empty counts as not set
        // For LC_CTYPE and LANG an empty column means that the variable doesn't exist at all,
        // whereas LC_ALL is present with an empty value. Both ways of not being set are covered
        // this way.
        qunsetenv("LC_CTYPE");
        if (!lcCtype.isEmpty())
            qputenv("LC_CTYPE", lcCtype);
        qunsetenv("LANG");
        if (!lang.isEmpty())
            qputenv("LANG", lang);
        // A page set by name would take the place of the one the locale gives. It is cleared after
        // the variables are in place, so the lookups below see the row's locale.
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
        QTest::newRow("across a line break") << QStringLiteral("ab\r\ncd") << upper << "C" << QStringLiteral("AB\r\nCD");
        // The capital form of ß would be SS, two characters. Conversion maps one character to one
        // character, so ß stays while the letters around it change.
        QTest::newRow("German sharp s stays") << QStringLiteral(u"Grüße, Straße") << upper << "de_DE" << QStringLiteral(u"GRÜßE, STRAßE");
        QTest::newRow("German lower") << QStringLiteral(u"ÄÖÜ ÉÈ") << lower << "de_DE" << QStringLiteral(u"äöü éè");
        // Both the accented έ and the final sigma ς have a single capital, so they are converted:
        // ς becomes Σ.
        QTest::newRow("Greek upper") << QStringLiteral(u"καλημέρα ς") << upper << "el_GR" << QStringLiteral(u"ΚΑΛΗΜΈΡΑ Σ");
        // Letters are mapped without regard to their place in the word, so the Σ at the end
        // becomes σ and not the final form ς.
        QTest::newRow("Greek lower") << QStringLiteral(u"ΟΔΟΣ") << lower << "el_GR" << QStringLiteral(u"οδοσ");
        QTest::newRow("Cyrillic") << QStringLiteral(u"привет") << upper << "ru_RU" << QStringLiteral(u"ПРИВЕТ");
        // In Turkish i and ı are different letters: i pairs with İ, and ı pairs with I. The locale
        // comes with a character set here and without one in the next row; both must select the
        // Turkish rules.
        QTest::newRow("Turkish upper") << QStringLiteral(u"istanbul ılık") << upper << "tr_TR.UTF-8" << QStringLiteral(u"İSTANBUL ILIK");
        QTest::newRow("Turkish lower") << QStringLiteral(u"DİYARBAKIR") << lower << "tr_TR" << QStringLiteral(u"diyarbakır");
        QTest::newRow("i in English") << QStringLiteral(u"istanbul ılık") << upper << "en_US" << QStringLiteral(u"ISTANBUL ILIK");
        // İ becomes a plain i. The full Unicode mapping would add a combining dot above, a second
        // character, which the check on the length in caseConversion() rules out.
        QTest::newRow("dotted I in English") << QStringLiteral(u"DİYARBAKIR") << lower << "en_US" << QStringLiteral(u"diyarbakir");
        // The capital form of the ligature would be the two letters FI, so it stays, as ß does.
        QTest::newRow("ligature stays") << QStringLiteral(u"ﬁne") << upper << "C" << QStringLiteral(u"ﬁNE");
        QTest::newRow("longer UTF-8 form") << QStringLiteral(u"ⱥ x") << lower << "C" << QStringLiteral(u"ⱥ x");
        QTest::newRow("shorter UTF-8 form") << QStringLiteral(u"Ⱥ x") << lower << "C" << QStringLiteral(u"ⱥ x");
        // These letters take four bytes in UTF-8 and a surrogate pair in UTF-16, so they must be
        // mapped as whole code points and not unit by unit.
        QTest::newRow("outside the BMP") << QStringLiteral(u"\U00010428a") << upper << "C" << QStringLiteral(u"\U00010400A");
        // Unicode gives the micro sign U+00B5 the Greek capital Mu as its upper case, which would
        // turn a unit of measure into a different letter. It is left alone while the m beside it
        // goes up.
        QTest::newRow("micro sign stays")
            << QStringLiteral(u"5 µm") << upper << "C" << QStringLiteral(u"5 µM");
        // The two characters look alike: the first is the Greek letter U+03BC and gets its
        // capital, the second is the micro sign U+00B5 and stays, even in a Greek locale.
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
        // The capital Ÿ is U+0178, outside Latin-1, but windows-1252 has it at 0x9F. The test is
        // therefore whether the page has the character, not whether its code point is below 256.
        QTest::newRow("y diaeresis has its capital")
            << QStringLiteral(u"5 µm ÿ") << upper << "C" << QByteArray("CP1252")
            << QStringLiteral(u"5 µM Ÿ");
        QTest::newRow("Turkish i, page without dotted I")
            << QStringLiteral(u"istanbul") << upper << "tr_TR" << QByteArray("CP1252")
            << QStringLiteral(u"iSTANBUL");
        // Code page 1254 does have İ, so the same text and locale now give the full Turkish
        // result.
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
        // The page is handed to changeCase() by pointer and has to outlive the call. Without that
        // argument, as in cased(), the result may use characters of all Unicode.
        const SingleByteCodePage codePage(page);
        QCOMPARE(
            applied(text, changeCase(text.toUtf8(), LetterCase(letterCase), locale, &codePage)),
            expected);
    }

    void equalResultIsNoChange() {
        // The two bytes are Ä, already a capital, and digits and line breaks have no case. The
        // next line does the same downwards with ß, which is already a small letter.
        QVERIFY(!changeCase("ABC 123 \xC3\x84\r\n", LetterCase::Upper, QStringLiteral("C")));
        QVERIFY(!changeCase("abc \xC3\x9F", LetterCase::Lower, QStringLiteral("C")));
        // Bytes that are no UTF-8 are left alone.
        QVERIFY(!changeCase("\xFF\xC3", LetterCase::Upper, QStringLiteral("C")));
    }

    void changeCoversOnlyWhatChanged() {
        // The bytes count as follows: "ab" is at 3 and 4, " 34 " at 5 to 8 and é at 9 and 10. One
        // change runs from the first altered byte to just past the last, so from is 3 and to is
        // 11. The unchanged " 34 " between them is part of the replacement, the "12 " and " 56"
        // outside are not.
        const QByteArray text = "12 ab 34 \xC3\xA9 56";
        const auto change = changeCase(text, LetterCase::Upper, QStringLiteral("C"));
        QVERIFY(change);
        QCOMPARE(change->from, 3);
        QCOMPARE(change->to, 11);
        QCOMPARE(change->replacement, QByteArray("AB 34 \xC3\x89"));
        // ı (two bytes) to I (one byte): positions after it move back one.
        const QByteArray dotless = "x\xC4\xB1yz";
        // The letters x, y and z change too, so the positions asked for lie within or at the ends
        // of the replaced stretch. Shifting by the difference in length wouldn't do for these;
        // mapPosition() takes the old text to work out how far each one moves. Position 3, just
        // after ı, becomes 2, and the end goes from 5 to 4.
        const auto shorter = changeCase(dotless, LetterCase::Upper, QStringLiteral("C"));
        QVERIFY(shorter);
        QCOMPARE(shorter->mapPosition(dotless, 1), 1);
        QCOMPARE(shorter->mapPosition(dotless, 3), 2);
        QCOMPARE(shorter->mapPosition(dotless, 5), 4);
    }

    // --- The commands in the main window.

    void caseCommands_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selectFrom");
        QTest::addColumn<int>("selectTo");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("expected");
        const int yes = int(Answer::Yes);
        const QString up = QStringLiteral("Change selected Text to Upper Case?");
        const QString low = QStringLiteral("Change Selected Text To Lower Case?");
        const QString text = QStringLiteral("Abc\r\nDef xY");
        QTest::newRow("upper, nothing selected")
            << "Grossbuchstaben" << text << 3 << 3 << yes << QString() << text;
        // Bytes 1 to 7 are "bc", the line break and "De". The A before and the f after them lie
        // outside the selection and keep their case.
        QTest::newRow("upper across a line break")
            << "Grossbuchstaben" << text << 1 << 7 << yes << up << "ABC\r\nDEf xY";
        QTest::newRow("upper answered No")
            << "Grossbuchstaben" << text << 1 << 7 << int(Answer::No) << up << text;
        // The text is 11 bytes long. The anchor is at its end and the caret at its start, and the
        // command must convert the same stretch as for a forward selection.
        QTest::newRow("lower backwards selection")
            << "Kleinbuchstaben" << text << 11 << 0 << yes << low << "abc\r\ndef xy";
        QTest::newRow("lower answered Escape")
            << "Kleinbuchstaben" << text << 0 << 11 << int(Answer::Dismissed) << low << text;
        QTest::newRow("lower, nothing selected")
            << "Kleinbuchstaben" << text << 0 << 0 << yes << QString() << text;
        // Text already in upper case: no change, no undo step, but the
        // selection goes as after any conversion.
        QTest::newRow("upper of upper-case text")
            << "Grossbuchstaben" << QStringLiteral(u"ÄBC def") << 0 << 4 << yes << up
            << QStringLiteral(u"ÄBC def");
    }
    void caseCommands() {
        QFETCH(QString, command);
        QFETCH(QString, text);
        QFETCH(int, selectFrom);
        QFETCH(int, selectTo);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(QString, expected);
        WindowFixture w;
        ScriptedPrompts prompts;
        // An answer is queued even for rows in which no question may appear. The check of
        // prompts.questions then tells whether the command asked, and with exactly which words.
        prompts.answers.enqueue(Answer(answer));
        w.editor()->setText(text);
        w.editor()->setModified(false);
        select(w.editor(), selectFrom, selectTo);
        // The focus is taken away first, so finding it in the editor afterwards shows that the
        // command put it there. This is expected in every row, whether the user agreed, declined
        // or wasn't asked.
        w.editor()->clearFocus();
        action(w, command.toLatin1())->trigger();
        QCOMPARE(prompts.questions, question.isEmpty() ? QStringList() : QStringList{question});
        QCOMPARE(w.editor()->text(), expected);
        QVERIFY(w.editor()->hasFocus());
        const bool changed = expected != text;
        QCOMPARE(w.editor()->isModified(), changed);
        QCOMPARE(w.editor()->isUndoAvailable(), changed);
        // After a conversion the user agreed to, the caret stands at the end of the former
        // selection whichever way it was made: the row selecting from 11 to 0 leaves it at 11. A
        // refused conversion isn't held to this.
        if (!question.isEmpty() && Answer(answer) == Answer::Yes) {
            QVERIFY(!w.editor()->hasSelectedText());
            QCOMPARE(w.editor()->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS),
                     long(qMax(selectFrom, selectTo)));
        }
        if (changed) {
            w.main->ui()->Undo->trigger(); // one step
            QCOMPARE(w.editor()->text(), text);
        }
    }

    void codePageCommands_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("expected");
        const int yes = int(Answer::Yes);
        QTest::newRow("OEM => ANSI, empty") << "OEM" << QString() << yes << false << QString();
        QTest::newRow("ANSI => OEM, empty") << "ANSI" << QString() << yes << false << QString();
        QTest::newRow("OEM => ANSI, No") << "OEM" << QStringLiteral(u"Gr\u0081\u00E1e") << int(Answer::No) << true
                                        << QStringLiteral(u"Gr\u0081\u00E1e");
        QTest::newRow("ANSI => OEM, Escape") << "ANSI" << QStringLiteral(u"Grüße") << int(Answer::Dismissed) << true
                                            << QStringLiteral(u"Grüße");
        // The character U+201A is byte 0x82 in windows-1252, and that byte is é in code page 437.
        // The conversion goes beyond the line break and thus covers the whole document.
        QTest::newRow("OEM => ANSI, whole text") << "OEM" << QStringLiteral(u"Gr\u0081\u00E1e\r\nx \u201A") << yes
                                                << true << QStringLiteral(u"Grüße\r\nx é");
        // é goes to 0x82 and is shown as U+201A, the reverse of the row above. Ø is missing from
        // code page 437 and becomes a question mark.
        QTest::newRow("ANSI => OEM, whole text") << "ANSI" << QStringLiteral(u"é Grüße\r\nØ") << yes << true
                                                << QStringLiteral(u"\u201A Gr\u0081\u00E1e\r\n?");
        // The user is asked and agrees, but these characters have the same bytes in both pages.
        // Nothing may change then: not the text, not the modified flag, not the encoding.
        QTest::newRow("OEM => ANSI, shared characters") << "OEM" << QStringLiteral("plain text, 42\r\n!") << yes
                                                       << true << QStringLiteral("plain text, 42\r\n!");
        QTest::newRow("ANSI => OEM, shared characters") << "ANSI" << QStringLiteral("plain\ttext\r\n") << yes << true
                                                       << QStringLiteral("plain\ttext\r\n");
    }
    void codePageCommands() {
        QFETCH(QString, command);
        QFETCH(QString, text);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(QString, expected);
        setLegacyAnsiCodePage("CP1252");
        setOemCodePage("CP437");
        // Runs each row twice with a fresh window, the second time with an edit already in the
        // history, to show that the command keeps an earlier modified flag and earlier undo steps.
        for (const bool modified : {false, true}) {
            WindowFixture w;
            ScriptedPrompts prompts;
            prompts.answers.enqueue(Answer(answer));
            w.editor()->setText(text);
            w.editor()->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
            w.editor()->setModified(false);
            if (modified) { // a change made and taken back by hand
                w.editor()->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, 1UL, "x");
                // Appends an x and deletes it again, so the text equals the row's while the
                // document counts as modified and has something to undo. The position is the
                // length in UTF-8 bytes, where the x was put.
                w.editor()->SendScintilla(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(text.toUtf8().size()), 1L);
            }
            select(w.editor(), 1, 3); // a selection is ignored
            w.editor()->clearFocus();
            action(w, command.toLatin1())->trigger();
            const QString question = command == u"OEM" ? QStringLiteral("Convert the text from OEM to ANSI Font?")
                                                        : QStringLiteral("Convert the text from ANSI to OEM Font?");
            QCOMPARE(prompts.questions, asked ? QStringList{question} : QStringList());
            QCOMPARE(w.editor()->text(), expected);
            QCOMPARE(w.editor()->hasFocus(), asked); // the empty guard leaves the focus
            const bool changed = expected != text;
            QCOMPARE(w.editor()->isModified(), modified || changed);
            // A conversion that alters the text also changes how the document will be saved, to
            // the legacy ANSI page. If the text stays the same, a new document remains UTF-8.
            QCOMPARE(w.main->documentFormat().encoding, changed ? TextEncoding::LegacyAnsi : TextEncoding::Utf8);
            if (changed) {
                QVERIFY(!w.editor()->hasSelectedText());
                w.main->ui()->Undo->trigger(); // one step
                QCOMPARE(w.editor()->text(), text);
            } else if (!text.isEmpty()) {
                // When nothing was converted, by refusal or because the text was the same in both
                // pages, the selection from 1 to 3 stays. The case commands differ here: they drop
                // it after a Yes even without a change.
                QCOMPARE(w.editor()->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), 1L);
                QCOMPARE(w.editor()->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND), 3L);
                // No step is added either: there is something to undo only if the edit by hand was
                // made before.
                QCOMPARE(w.editor()->isUndoAvailable(), modified);
            }
        }
    }

    // A DOS file opened, converted OEM => ANSI and saved; a typed text
    // converted ANSI => OEM and saved as the OEM bytes.
    void dosFilesRoundTrip_data() {
        QTest::addColumn<QByteArray>("oem");
        QTest::newRow("437") << QByteArray("CP437");
        QTest::newRow("850") << QByteArray("CP850");
    }
    void dosFilesRoundTrip() {
        QFETCH(QByteArray, oem);
        setLegacyAnsiCodePage("CP1252");
        setOemCodePage(oem);
        // Every character beyond ASCII in these lines exists in 1252, 437 and 850, so iconv can
        // write the text in each of them and the conversion loses nothing.
        const QString words = QStringLiteral(u"Grüße aus Köln, café à la crème\r\nÇa coûte 5 £\r\n");
        const QStringList iconvTo{QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t")};
        const QByteArray dosBytes = run(iconvTo + QStringList{QString::fromLatin1(oem)}, words.toUtf8());
        const QByteArray ansiBytes = run(iconvTo + QStringList{QStringLiteral("CP1252")}, words.toUtf8());
        // Stops the test if iconv gave no output, and makes sure the two encodings differ;
        // otherwise a command that did nothing could still satisfy the comparisons below.
        QVERIFY(!dosBytes.isEmpty() && dosBytes != ansiBytes);

        WindowFixture w;
        ScriptedPrompts prompts;
        const QString dosFile = w.configDir.filePath(QStringLiteral("dos.txt"));
        writeFile(dosFile, dosBytes);
        prompts.openAnswers.enqueue(Prompts::FileChoice{dosFile, 0});
        w.main->ui()->FileOpenItem->trigger();
        // The DOS bytes were read through the ANSI page, one character for each byte, so the
        // length is already right while the characters are wrong until the conversion.
        QCOMPARE(w.editor()->text().size(), words.size());
        QVERIFY(w.editor()->text() != words);
        prompts.answers.enqueue(Answer::Yes);
        w.main->ui()->OEM->trigger();
        QCOMPARE(w.editor()->text(), words);
        const QString saved = w.configDir.filePath(QStringLiteral("windows.txt"));
        prompts.saveAnswers.enqueue(Prompts::FileChoice{saved, 0});
        w.main->ui()->FileSaveAsItem->trigger();
        // The converted text is saved in the ANSI page, so the file must match iconv's CP1252
        // bytes exactly, line breaks included.
        QCOMPARE(readFile(saved), ansiBytes);

        // A new document typed in UTF-8, converted for DOS.
        w.main->ui()->FileNewItem->trigger(); // saved: no question
        w.editor()->setText(words);
        prompts.answers.enqueue(Answer::Yes);
        w.main->ui()->ANSI->trigger();
        const QString forDos = w.configDir.filePath(QStringLiteral("fordos.txt"));
        prompts.saveAnswers.enqueue(Prompts::FileChoice{forDos, 0});
        w.main->ui()->FileSaveAsItem->trigger();
        // ü was turned into the character whose ANSI byte is 0x81, and saving in the ANSI page
        // writes just that byte, which DOS reads as ü. The conversion and the encoding set with it
        // must work together for the file to match iconv's OEM bytes.
        QCOMPARE(readFile(forDos), dosBytes);
        QVERIFY(prompts.errors.isEmpty());
    }

    // Texts of megabytes go through in slices: characters of two bytes on
    // every mebibyte boundary, changes only far in, the caret late in the
    // text; the result and the caret's character match a conversion of the
    // whole text at once.
    void largeTextsConvertLikeSmallOnes_data() {
        QTest::addColumn<qsizetype>("firstChange"); // a byte offset
        QTest::addColumn<qsizetype>("caret");
        constexpr qsizetype MiB = 1 << 20;
        QTest::newRow("changes from the start") << qsizetype(0) << 2 * MiB + 5;
        // The first sample is eight bytes long and starts at MiB + 3, so the caret at MiB + 11
        // stands directly after it.
        QTest::newRow("changes only after the first mebibyte") << MiB + 3 << MiB + 11;
        QTest::newRow("caret at the end") << qsizetype(100) << qsizetype(-1);
    }
    void largeTextsConvertLikeSmallOnes() {
        QFETCH(qsizetype, firstChange);
        QFETCH(qsizetype, caret);
        setLegacyAnsiCodePage("CP1252");
        setOemCodePage("CP437");
        constexpr qsizetype MiB = 1 << 20;
        QByteArray text(3 * MiB + 17, 'a');
        // The eight bytes put in replace eight others, so the size and all offsets stay fixed. A
        // step of 4099 is three more than 4096, which moves each sample on by three bytes against
        // blocks of that size. The literal is split because the e would otherwise be read as part
        // of the hex number before it.
        for (qsizetype at = firstChange; at + 8 < text.size(); at += 4099)
            text.replace(at, 8, "Gr\xc2\x81\xc3\xa1" "e\n");
        for (qsizetype boundary = MiB; boundary < text.size(); boundary += MiB)
            text.replace(boundary - 1, 2, "\xc3\xa1"); // starts one byte before the boundary
        // Has to come after the loop above. With a first change at MiB + 3 it also wipes out the
        // character placed on the first boundary, so that the first mebibyte holds nothing to
        // convert.
        if (firstChange > 0)
            text.replace(0, firstChange, QByteArray(firstChange, 'b'));
        if (caret < 0)
            caret = text.size();
        // The reference result, from one call on the whole text. The command in the window must
        // arrive at the same bytes, and its caret at the place that mapPosition() gives for this
        // change.
        const auto expected = convertCodePage(text, CodePageDirection::OemToAnsi, SingleByteCodePage("CP1252"),
                                              SingleByteCodePage("CP437"));
        QVERIFY(expected);
        QByteArray converted = text;
        converted.replace(expected->from, expected->to - expected->from, expected->replacement);

        WindowFixture w;
        ScriptedPrompts prompts;
        TRichEdit *e = w.editor();
        e->setTextBytes(text);
        e->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, long(caret));
        prompts.answers.enqueue(Answer::Yes);
        w.main->ui()->OEM->trigger();
        QVERIFY(e->textBytes() == converted);
        QCOMPARE(e->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), long(expected->mapPosition(text, caret)));
        w.main->ui()->Undo->trigger();
        QVERIFY(e->textBytes() == text);
        // Undo brings back the caret along with the text, at the offset it had before the
        // conversion.
        QCOMPARE(e->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), long(caret));
    }

    // A conversion is one step of the history among the user's edits, from
    // the menu, the tool button and the keys, both ways; an edit after
    // undoing it takes its redo away.
    void conversionInTheUndoHistory() {
        setLegacyAnsiCodePage("CP1252");
        setOemCodePage("CP437");
        const QString dos = QStringLiteral(u"Gr\u0081\u00E1e");
        WindowFixture w;
        ScriptedPrompts prompts;
        TRichEdit *e = w.editor();
        e->setText(dos);
        // Makes the starting text the bottom of the history. The later checks that nothing is left
        // to undo then count only the steps made in this test.
        e->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        e->setModified(false);
        e->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
        QTest::keyClicks(e, QStringLiteral("x"));
        select(e, 1, 2);
        prompts.answers.enqueue(Answer::Yes);
        w.main->ui()->OEM->trigger();
        QCOMPARE(e->text(), QStringLiteral(u"Grüßex"));
        // The conversion dropped the selection and left the caret at 2, its end, so the y lands
        // between r and ü.
        QTest::keyClicks(e, QStringLiteral("y"));
        QCOMPARE(e->text(), QStringLiteral(u"Gryüßex"));
        // Set after the conversion on purpose: undoing the conversion must not bring back the tab
        // width that was in force before it.
        e->SendScintilla(QsciScintillaBase::SCI_SETTABWIDTH, 7L);

        const auto undo = [&] { w.main->ui()->Undo->trigger(); };
        const auto redo = [&] { w.main->ui()->ToolButton5->trigger(); };
        undo();
        QCOMPARE(e->text(), QStringLiteral(u"Grüßex"));
        undo(); // the conversion
        QCOMPARE(e->text(), dos + u'x');
        // Undoing the conversion restores the selection made just before it, from 1 to 2. The text
        // still differs from the start by the typed x, so the modified flag stays on until that is
        // undone as well.
        QCOMPARE(e->SendScintilla(QsciScintillaBase::SCI_GETANCHOR), 1L);
        QCOMPARE(e->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), 2L);
        QCOMPARE(e->SendScintilla(QsciScintillaBase::SCI_GETTABWIDTH), 7L); // settings stay the Editor's
        QVERIFY(e->isModified());
        QTest::keyClick(e, Qt::Key_Backspace, Qt::AltModifier);
        QCOMPARE(e->text(), dos);
        QVERIFY(!e->isModified());
        QVERIFY(!e->isUndoAvailable());

        QTest::keyClick(e, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(e->text(), dos + u'x');
        QTest::keyClick(e, Qt::Key_Y, Qt::ControlModifier); // the conversion again
        QCOMPARE(e->text(), QStringLiteral(u"Grüßex"));
        QVERIFY(e->isModified());
        redo();
        QCOMPARE(e->text(), QStringLiteral(u"Gryüßex"));
        redo(); // nothing left
        QCOMPARE(e->text(), QStringLiteral(u"Gryüßex"));

        // Takes back the y and then the conversion. Typing after that starts a new branch, so
        // neither the conversion nor the y may come back through redo.
        undo();
        undo();
        QCOMPARE(e->text(), dos + u'x');
        QTest::keyClicks(e, QStringLiteral("z")); // where the caret was when the conversion was redone
        const QString edited = dos + QStringLiteral("xz");
        QCOMPARE(e->text(), edited);
        redo(); // the converted text is out of reach
        QCOMPARE(e->text(), edited);
        undo(); // the typing, x and z at once
        QCOMPARE(e->text(), dos);
        redo();
        QCOMPARE(e->text(), edited);
        redo();
        QCOMPARE(e->text(), edited);
        QVERIFY(prompts.errors.isEmpty());
    }

    // The modified flag tells whether the text differs from the file, on
    // either side of a conversion; a new text leaves nothing to undo.
    void conversionUndoKeepsTheModifiedFlagTrue() {
        setLegacyAnsiCodePage("CP1252");
        setOemCodePage("CP437");
        WindowFixture w;
        ScriptedPrompts prompts;
        TRichEdit *e = w.editor();
        const QString file = w.configDir.filePath(QStringLiteral("dos.txt"));
        // The DOS bytes of "Grüße" in code page 437. The split literal keeps the following e out
        // of the hex number.
        writeFile(file, "Gr\x81\xe1" "e\r\n");
        prompts.openAnswers.enqueue(Prompts::FileChoice{file, 0});
        w.main->ui()->FileOpenItem->trigger();
        const QString dos = e->text();
        QVERIFY(!e->isModified());
        prompts.answers.enqueue(Answer::Yes);
        w.main->ui()->OEM->trigger();
        QCOMPARE(e->text(), QStringLiteral(u"Grüße\r\n"));
        QVERIFY(e->isModified());
        w.main->ui()->Undo->trigger();
        QCOMPARE(e->text(), dos);
        QVERIFY(!e->isModified()); // as the file is

        w.main->ui()->ToolButton5->trigger();
        // Saving with the conversion redone makes the converted text the unmodified state. From
        // here on undoing the conversion moves away from the file and redoing it moves back, the
        // opposite of what held after opening.
        const QString saved = w.configDir.filePath(QStringLiteral("saved.txt"));
        prompts.saveAnswers.enqueue(Prompts::FileChoice{saved, 0});
        w.main->ui()->FileSaveAsItem->trigger();
        QVERIFY(!e->isModified());
        w.main->ui()->Undo->trigger();
        QCOMPARE(e->text(), dos);
        QVERIFY(e->isModified()); // the file holds the converted text
        w.main->ui()->ToolButton5->trigger();
        QVERIFY(!e->isModified());

        // The same from the other side: the text before the conversion is saved now, so redo is
        // what makes the document differ from its file.
        w.main->ui()->Undo->trigger();
        prompts.saveAnswers.enqueue(Prompts::FileChoice{saved, 0});
        w.main->ui()->FileSaveAsItem->trigger();
        QVERIFY(!e->isModified());
        w.main->ui()->ToolButton5->trigger();
        QVERIFY(e->isModified());

        // New is an edit like others; opening a file starts a new history.
        prompts.answers.enqueue(Answer::No); // do not save the changes
        w.main->ui()->FileNewItem->trigger();
        QCOMPARE(e->text(), QString());
        // The first undo takes back New and shows the converted text again, the second takes back
        // the conversion. Earlier steps thus stay within reach after New.
        w.main->ui()->Undo->trigger();
        QCOMPARE(e->text(), QStringLiteral(u"Grüße\r\n"));
        w.main->ui()->Undo->trigger();
        QCOMPARE(e->text(), dos);
        prompts.answers.enqueue(Answer::No);
        prompts.openAnswers.enqueue(Prompts::FileChoice{saved, 0});
        w.main->ui()->FileOpenItem->trigger();
        const QString opened = e->text();
        QVERIFY(!opened.isEmpty());
        QVERIFY(!e->isUndoAvailable());
        w.main->ui()->Undo->trigger();
        QCOMPARE(e->text(), opened);
        QVERIFY(prompts.errors.isEmpty());
    }

    // The encoding goes with the text through the history: a UTF-8 file
    // converted ANSI => OEM and taken back is saved as the UTF-8 it was;
    // redone, as the OEM bytes. Every route of undo and redo is one path.
    void conversionUndoBringsBackTheEncoding_data() {
        QTest::addColumn<QString>("undoRoute");
        QTest::addColumn<QString>("redoRoute");
        QTest::newRow("Edit menu, tool button") << "Undo"
                                                << "ToolButton5";
        QTest::newRow("tool buttons") << "UndoBtn"
                                      << "ToolButton5";
        QTest::newRow("context menu, Ctrl+Y") << "Undo1"
                                              << "Ctrl+Y";
        QTest::newRow("Ctrl+Z, Ctrl+Y") << "Ctrl+Z"
                                        << "Ctrl+Y";
        QTest::newRow("Alt+Backspace, Ctrl+Y") << "Alt+Backspace"
                                               << "Ctrl+Y";
    }
    void conversionUndoBringsBackTheEncoding() {
        QFETCH(QString, undoRoute);
        QFETCH(QString, redoRoute);
        setLegacyAnsiCodePage("CP1252");
        setOemCodePage("CP437");
        const QString words =
            QStringLiteral(u"Grüße aus Köln, café à la crème\r\nÇa coûte 5 £\r\n");
        const QByteArray utf8 = words.toUtf8();
        const QByteArray dosBytes = run({"-f", "UTF-8", "-t", "CP437"}, utf8);
        QVERIFY(!dosBytes.isEmpty() && dosBytes != utf8);

        WindowFixture w;
        ScriptedPrompts prompts;
        TRichEdit *e = w.editor();
        const auto step = [&](const QString &route) {
            // A route is either a key combination or the object name of an action; only the
            // combinations begin with "Ctrl+" or "Alt+". Keys are sent to the editor itself,
            // actions are triggered directly.
            if (route.startsWith(QLatin1String("Ctrl+")) ||
                route.startsWith(QLatin1String("Alt+"))) {
                const QKeySequence key(route);
                QTest::keyClick(e, key[0].key(), key[0].keyboardModifiers());
            } else {
                action(w, route.toLatin1())->trigger();
            }
        };
        // Saves under a new name each time and returns the bytes written, which show the encoding
        // really used and not just the one reported by documentFormat().
        const auto saved = [&](const QString &name) {
            const QString path = w.configDir.filePath(name);
            prompts.saveAnswers.enqueue(Prompts::FileChoice{path, 0});
            w.main->ui()->FileSaveAsItem->trigger();
            return readFile(path);
        };
        openFile(w, prompts, QStringLiteral("letter.txt"), utf8);
        QCOMPARE(w.main->documentFormat().encoding, TextEncoding::Utf8);
        prompts.answers.enqueue(Answer::Yes);
        w.main->ui()->ANSI->trigger();
        QVERIFY(e->text() != words);
        QCOMPARE(w.main->documentFormat().encoding, TextEncoding::LegacyAnsi);

        step(undoRoute);
        QCOMPARE(e->text(), words);
        QCOMPARE(w.main->documentFormat().encoding, TextEncoding::Utf8);
        // The format must have gone back together with the text. The old text saved under the
        // converted document's encoding would give different bytes.
        QCOMPARE(saved(QStringLiteral("undone.txt")), utf8);

        step(redoRoute);
        QVERIFY(e->text() != words);
        QCOMPARE(w.main->documentFormat().encoding, TextEncoding::LegacyAnsi);
        QCOMPARE(saved(QStringLiteral("redone.txt")), dosBytes);

        // Back and forth once more, with the saves in between.
        step(undoRoute);
        // A save between the steps must neither cut the history nor fix the encoding; undo and
        // redo go on switching both.
        QCOMPARE(saved(QStringLiteral("undone again.txt")), utf8);
        step(redoRoute);
        QCOMPARE(saved(QStringLiteral("redone again.txt")), dosBytes);
        // The question appears once, for the conversion itself. Redoing it repeats a decision
        // already made, so it doesn't ask again.
        QCOMPARE(prompts.questions,
                 QStringList{QStringLiteral("Convert the text from ANSI to OEM Font?")});
        QVERIFY(prompts.errors.isEmpty());
    }

    // A byte-order mark goes and comes back with the conversion too; the
    // line breaks stay the file's.
    void conversionUndoBringsBackTheByteOrderMark() {
        setLegacyAnsiCodePage("CP1252");
        setOemCodePage("CP437");
        // Only the mark and bare line feeds distinguish this file from a plain UTF-8 one with the
        // usual line breaks, and both have to be found again in the file saved after the undo.
        const QByteArray file = "\xEF\xBB\xBF" + QStringLiteral(u"Grüße\nzwei\n").toUtf8();
        WindowFixture w;
        ScriptedPrompts prompts;
        openFile(w, prompts, QStringLiteral("bom.txt"), file);
        const DocumentFormat loaded = w.main->documentFormat();
        QVERIFY(loaded.byteOrderMark);
        prompts.answers.enqueue(Answer::Yes);
        w.main->ui()->ANSI->trigger();
        // A single-byte page has no byte-order mark, so the flag goes off with the conversion
        // while the line break stays as loaded. The extra parentheses keep the macro from
        // splitting its arguments at the commas inside the braces.
        QCOMPARE(w.main->documentFormat(),
                 (DocumentFormat{TextEncoding::LegacyAnsi, false, loaded.lineBreak}));
        w.main->ui()->Undo->trigger();
        QCOMPARE(w.main->documentFormat(), loaded);
        const QString saved = w.configDir.filePath(QStringLiteral("saved.txt"));
        prompts.saveAnswers.enqueue(Prompts::FileChoice{saved, 0});
        w.main->ui()->FileSaveAsItem->trigger();
        QCOMPARE(readFile(saved), file);
        w.main->ui()->ToolButton5->trigger();
        QCOMPARE(w.main->documentFormat(),
                 (DocumentFormat{TextEncoding::LegacyAnsi, false, loaded.lineBreak}));
    }

    // The tests address the actions by their place in the list, so each row must keep the order
    // given for the column.
    void clipboardCommandsFromEveryPlace_data() {
        QTest::addColumn<QStringList>("actions"); // cut, copy, paste, delete, select all, undo
        QTest::newRow("Edit menu") << QStringList{"CutItem", "CopyItem", "PasteItem", "Clear", "SelectAll", "Undo"};
        QTest::newRow("context menu") << QStringList{"Cut1", "copy1", "Paste1", "Delete1", "SelectAll1", "Undo1"};
        QTest::newRow("tool bar") << QStringList{"CutBtn", "CutClipboardBtn", "ClipboareBtn", "ToolButton3",
                                                 "SelectAllBtn", "UndoBtn"};
    }
    void clipboardCommandsFromEveryPlace() {
        QFETCH(QStringList, actions);
        WindowFixture w;
        auto run = [&](int i) { action(w, actions[i].toLatin1())->trigger(); };
        // A known text in the clipboard first, so that finding "two " after the cut shows that the
        // cut replaced it.
        QApplication::clipboard()->setText(QStringLiteral("old"));
        w.editor()->setText(QStringLiteral("one two three"));
        select(w.editor(), 4, 8);
        run(0); // cut
        QCOMPARE(w.editor()->text(), QStringLiteral("one three"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("two "));
        select(w.editor(), 0, 3);
        run(1); // copy
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("one"));
        select(w.editor(), 4, 9);
        run(2); // paste over the selection
        QCOMPARE(w.editor()->text(), QStringLiteral("one one"));
        select(w.editor(), 0, 0);
        run(3); // delete with nothing selected: nothing
        QCOMPARE(w.editor()->text(), QStringLiteral("one one"));
        // Bytes 3 to 7 are " one". The clipboard still holds "one" without the blank afterwards,
        // which a cut would have overwritten.
        select(w.editor(), 3, 7);
        run(3); // delete leaves the clipboard alone
        QCOMPARE(w.editor()->text(), QStringLiteral("one"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("one"));
        run(4);
        QCOMPARE(w.editor()->selectedText(), QStringLiteral("one"));
        // Selecting everything in between added no step, so this undo reaches the deletion and
        // brings " one" back.
        run(5); // undo the delete
        QCOMPARE(w.editor()->text(), QStringLiteral("one one"));
    }

    // Input methods get the caret's line, or a stretch of a long one, with
    // positions in UTF-16 units of that stretch.
    void inputMethodsSeeTheCaretsNeighbourhood_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("anchor"); // bytes
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("surrounding");
        QTest::addColumn<int>("cursor"); // UTF-16 units in surrounding
        QTest::addColumn<int>("anchorAt");
        QTest::addColumn<QString>("selection");
        // The second line starts at byte 4, and the caret at byte 10 is after "two€". The euro
        // sign takes three bytes but one UTF-16 unit, so the position within the line is 4.
        QTest::newRow("selection in one line") << QStringLiteral("one\ntwo€x\nthree") << 4 << 10
                                               << QStringLiteral("two€x") << 4 << 0 << QStringLiteral("two€");
        // The emoji takes four bytes and two UTF-16 units: the caret at byte 5 is at position 1 +
        // 2 = 3.
        QTest::newRow("astral character") << QStringLiteral("a😀b") << 5 << 5 << QStringLiteral("a😀b") << 3 << 3
                                          << QString();
        // The anchor is on the line before, outside the text handed out. It is reported as 0, the
        // start of the caret's line, and the selection is cut down to the part on that line.
        QTest::newRow("anchor on another line") << QStringLiteral("one\ntwo") << 1 << 6 << QStringLiteral("two") << 2
                                                << 0 << QStringLiteral("tw");
        // The numbers fit a reach of 2048 bytes to each side: 1000 + 2048 = 3048 falls inside the
        // euro sign at 3047 to 3049, so the stretch ends before it, after 3047 letters.
        QTest::newRow("long line, cut before a character")
            << QString(3047, 'a') + QStringLiteral("€") + QString(100, 'b') << 1000 << 1000 << QString(3047, 'a')
            << 1000 << 1000 << QString();
        // The other end: 2059 - 2048 = 11 falls inside the euro sign at 10 to 12, so the stretch
        // begins after it, at 13. The caret is then at 2059 - 13 = 2046.
        QTest::newRow("long line, cut after a character")
            << QString(10, 'a') + QStringLiteral("€") + QString(3000, 'b') << 2059 << 2059 << QString(3000, 'b')
            << 2046 << 2046 << QString();
    }
    void inputMethodsSeeTheCaretsNeighbourhood() {
        QFETCH(QString, text);
        QFETCH(int, anchor);
        QFETCH(int, caret);
        TRichEdit editor;
        editor.setText(text);
        select(&editor, anchor, caret);
        // Input methods ask through QWidget's virtual function, which is public there; the pointer
        // to the base class makes the same call.
        QWidget *widget = &editor;
        QTEST(widget->inputMethodQuery(Qt::ImSurroundingText).toString(), "surrounding");
        QTEST(widget->inputMethodQuery(Qt::ImCursorPosition).toInt(), "cursor");
        QTEST(widget->inputMethodQuery(Qt::ImAnchorPosition).toInt(), "anchorAt");
        QTEST(widget->inputMethodQuery(Qt::ImCurrentSelection).toString(), "selection");
        QFETCH(QString, surrounding);
        QFETCH(int, cursor);
        // The text before and after the cursor must be the surrounding text split at the reported
        // position, so an input method gets one consistent picture from all the queries.
        QCOMPARE(widget->inputMethodQuery(Qt::ImTextBeforeCursor).toString(), surrounding.left(cursor));
        QCOMPARE(widget->inputMethodQuery(Qt::ImTextAfterCursor).toString(), surrounding.mid(cursor));
    }

    void pasteTakesPlainText_data() {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("html");
        QTest::addColumn<bool>("image");
        QTest::addColumn<QString>("expected");
        // With HTML as the only format, the text is taken without its markup, and both the <br>
        // and the paragraph border become line breaks of the editor's kind, \r\n.
        QTest::newRow("HTML only") << QString() << QStringLiteral("<p><b>bold</b>&nbsp;text<br>second</p><p>third</p>")
                                   << false << QStringLiteral("[bold text\r\nsecond\r\nthird]");
        QTest::newRow("rich with plain text") << QStringLiteral("plain") << QStringLiteral("<i>rich</i>") << false
                                              << QStringLiteral("[plain]");
        // Null strings mean that the format isn't offered at all; the next row offers a text that
        // is empty. In both cases there is nothing to insert and the selected text must not be
        // deleted.
        QTest::newRow("empty") << QString() << QString() << false << QStringLiteral("[sel]");
        QTest::newRow("empty text") << QStringLiteral("") << QString() << false << QStringLiteral("[sel]");
        QTest::newRow("image only") << QString() << QString() << true << QStringLiteral("[sel]");
    }
    void pasteTakesPlainText() {
        QFETCH(QString, plain);
        QFETCH(QString, html);
        QFETCH(bool, image);
        QFETCH(QString, expected);
        WindowFixture w;
        // The clipboard takes ownership of the object in setMimeData(), so it is neither deleted
        // here nor given a parent.
        auto *data = new QMimeData;
        if (!plain.isNull())
            data->setText(plain);
        if (!html.isNull())
            data->setHtml(html);
        if (image)
            data->setImageData(QImage(4, 4, QImage::Format_RGB32));
        QApplication::clipboard()->setMimeData(data);
        w.editor()->setText(QStringLiteral("[sel]"));
        w.editor()->setModified(false);
        // Selects "sel" without the brackets. A paste replaces just that, and the brackets left
        // around the result show that nothing beyond the selection was touched.
        select(w.editor(), 1, 4);
        w.main->ui()->PasteItem->trigger();
        QCOMPARE(w.editor()->text(), expected);
        QCOMPARE(w.editor()->isModified(), expected != QStringLiteral("[sel]"));
    }
};

// Makes the application object that widgets and the clipboard need, then runs the slots. The class
// with Q_OBJECT is declared in this source file, so its moc code has to be included here, after
// the declaration.
QTEST_MAIN(TestEditCommands)
#include "tst_editcommands.moc"
