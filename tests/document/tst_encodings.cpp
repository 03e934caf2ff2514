// The encodings beyond UTF-8 and the legacy pages: files with a UTF-16 or
// UTF-32 byte-order mark, files read in an encoding the user chose, line
// breaks made one kind, and the list of encodings the user chooses from.
// Every expectation is written out by hand, byte for byte.

#include "document/codepage.h"
#include "document/encodingchoice.h"
#include "document/textformat.h"

#include <QRandomGenerator>
#include <QtTest>

// Checks the path from file bytes to UTF-8 text and back: decodeFile finds the encoding itself,
// decodeAs is told it and may refuse, and encodeText turns the text into bytes again or refuses.
// Most decoding tests close the circle by encoding with the format that decoding returned and
// comparing with the first bytes. Further tests cover withLineBreaks and firstLineBreak, and the
// list of choices with the format a save gives. The metatype declarations let the enums and the
// format serve as column types in the test tables.
Q_DECLARE_METATYPE(TextEncoding)
Q_DECLARE_METATYPE(LineBreak)
Q_DECLARE_METATYPE(DocumentFormat)

namespace {
// Takes ints because a byte such as 0xFF does not fit a signed char in a braced list without a
// narrowing error. Appending one at a time also keeps zero bytes, which a plain C string would end
// at.
QByteArray bytesOf(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

const auto U8 = TextEncoding::Utf8;
// One value covers every single-byte page. Which page is meant is told apart by the codePage of
// the format and by the SingleByteCodePage passed along.
const auto Ansi = TextEncoding::LegacyAnsi;
const auto U16L = TextEncoding::Utf16Le;
const auto U16B = TextEncoding::Utf16Be;
const auto U32L = TextEncoding::Utf32Le;
const auto U32B = TextEncoding::Utf32Be;
} // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once per
// row. The values of a row must follow the order and the types of the addColumn calls, and each
// QFETCH must name a column with its exact type.
class TestEncodings : public QObject {
    Q_OBJECT

private slots:
    // What Open makes of a file with a mark, and that saving it unchanged
    // writes the same bytes.
    void markedFilesOpenAsTheirText_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<bool>("mark");
        QTest::addColumn<QString>("text");
        QTest::addColumn<LineBreak>("lineBreak");
        QTest::newRow("UTF-16 LE") << bytesOf({0xFF, 0xFE, 'H', 0, 'i', 0, '\r', 0, '\n', 0})
                                   << U16L << true << u"Hi\r\n"_qs << LineBreak::CrLf;
        QTest::newRow("UTF-16 BE") << bytesOf({0xFE, 0xFF, 0, 'H', 0, 'i', 0, '\n'}) << U16B << true
                                   << u"Hi\n"_qs << LineBreak::Lf;
        // The four bytes after the mark are read low byte first, so 48 00 00 00 is U+0048. The
        // text ends in a single CR, which is enough to make the line break Cr.
        QTest::newRow("UTF-32 LE") << bytesOf({0xFF, 0xFE, 0, 0, 'H', 0, 0, 0, '\r', 0, 0, 0})
                                   << U32L << true << u"H\r"_qs << LineBreak::Cr;
        // The text has no line break, so the expected format falls back to CrLf. The same holds
        // for the later rows without a break.
        QTest::newRow("UTF-32 BE") << bytesOf({0, 0, 0xFE, 0xFF, 0, 0, 0x20, 0xAC}) << U32B << true
                                   << u"€"_qs << LineBreak::CrLf;
        // The units are D83D and DE00. They combine to 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600,
        // one character from four bytes.
        QTest::newRow("UTF-16 LE, a character beyond the BMP")
            << bytesOf({0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}) << U16L << true << u"😀"_qs
            << LineBreak::CrLf;
        QTest::newRow("UTF-16 BE, letters and a euro sign")
            << bytesOf({0xFE, 0xFF, 0x00, 0xE9, 0x20, 0xAC}) << U16B << true << u"é€"_qs
            << LineBreak::CrLf;
        // An empty text still records its mark; without that, saving would write an empty file in
        // place of the two bytes.
        QTest::newRow("UTF-16 LE, the mark only")
            << bytesOf({0xFF, 0xFE}) << U16L << true << QString() << LineBreak::CrLf;
        // FF FE 00 00 starts both marks: what follows decides.
        QTest::newRow("UTF-16 LE whose first character is NUL")
            << bytesOf({0xFF, 0xFE, 0, 0, 'A', 0}) << U16L << true << QString(u"\0A"_qs)
            << LineBreak::CrLf;
        // After FF FE 00 00 come four bytes, a whole UTF-32 unit of value 0x41, so UTF-32 wins.
        // The row above has only two bytes left there, which cannot be UTF-32.
        QTest::newRow("UTF-32 LE, not UTF-16 with a NUL")
            << bytesOf({0xFF, 0xFE, 0, 0, 'A', 0, 0, 0}) << U32L << true << u"A"_qs
            << LineBreak::CrLf;
        // Malformed after the mark: read as before, bytes kept.
        QTest::newRow("odd length after a UTF-16 mark")
            << bytesOf({0xFF, 0xFE, 'A'}) << Ansi << false << u"ÿþA"_qs << LineBreak::CrLf;
        // D800 must be followed by a low surrogate, but 0041 comes next. The file then falls back
        // to the single-byte page, where even the mark becomes text: FF and FE are ÿ and þ in
        // CP1252.
        QTest::newRow("lone high surrogate") << bytesOf({0xFF, 0xFE, 0x00, 0xD8, 'A', 0}) << Ansi
                                             << false << QString(u"ÿþ\0ØA\0"_qs) << LineBreak::CrLf;
        QTest::newRow("low surrogate first") << bytesOf({0xFE, 0xFF, 0xDC, 0x00, 0, 'A'}) << Ansi
                                             << false << QString(u"þÿÜ\0\0A"_qs) << LineBreak::CrLf;
        // The unit is 0x00110000, one past the last code point U+10FFFF, so the whole file is read
        // as single bytes instead.
        QTest::newRow("UTF-32 BE above U+10FFFF")
            << bytesOf({0, 0, 0xFE, 0xFF, 0, 0x11, 0, 0}) << Ansi << false
            << QString(u"\0\0þÿ\0\u0011\0\0"_qs) << LineBreak::CrLf;
        QTest::newRow("UTF-8 mark stays UTF-8")
            << bytesOf({0xEF, 0xBB, 0xBF, 'a'}) << U8 << true << u"a"_qs << LineBreak::CrLf;
    }
    void markedFilesOpenAsTheirText() {
        QFETCH(QByteArray, bytes);
        QFETCH(TextEncoding, encoding);
        QFETCH(bool, mark);
        QFETCH(QString, text);
        QFETCH(LineBreak, lineBreak);
        // The same page has to serve decoding and encoding. The malformed rows come back byte for
        // byte only because each byte is mapped to a character and back through one table.
        const SingleByteCodePage page("CP1252");
        const DecodedText decoded = decodeFile(bytes, page);
        QCOMPARE(decoded.format.encoding, encoding);
        QCOMPARE(decoded.format.byteOrderMark, mark);
        QCOMPARE(decoded.format.lineBreak, lineBreak);
        QCOMPARE(QString::fromUtf8(decoded.utf8), text);
        // Encoding uses the format just decoded, not the expected columns, so this checks that the
        // format holds all that is needed to rebuild the file, the mark included.
        const std::optional<QByteArray> saved = encodeText(decoded.utf8, decoded.format, page);
        QVERIFY(saved.has_value());
        QCOMPARE(*saved, bytes);
    }

    // Reading bytes in the encoding the user chose; a chosen UTF-16 or
    // UTF-32 that the bytes are not is refused, never half read.
    void chosenEncodingReadsTheBytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("mark");
        const QByteArray hi = bytesOf({'H', 0, 'i', 0, '\n', 0});
        QTest::newRow("UTF-16 LE without a mark")
            << hi << U16L << QByteArray() << true << u"Hi\n"_qs << false;
        // Swapping the byte order turns 48 00, 69 00, 0A 00 into U+4800, U+6900 and U+0A00. All
        // three are valid units, so a wrong choice by the user is still read and not refused, and
        // the line feed is no longer one.
        QTest::newRow("the same bytes as UTF-16 BE")
            << hi << U16B << QByteArray() << true << u"䠀椀\u0A00"_qs << false;
        QTest::newRow("the same bytes as UTF-8")
            << hi << U8 << QByteArray() << true << QString(u"H\0i\0\n\0"_qs) << false;
        QTest::newRow("a UTF-16 LE mark is taken off")
            << bytesOf({0xFF, 0xFE, 'H', 0}) << U16L << QByteArray() << true << u"H"_qs << true;
        // Only the mark of the chosen byte order is taken off. FE FF read low byte first is
        // U+FFFE, which stays in the text, and mark is false so that saving does not put another
        // one in front.
        QTest::newRow("a UTF-16 BE mark read as UTF-16 LE is a character")
            << bytesOf({0xFE, 0xFF, 'H', 0}) << U16L << QByteArray() << true << u"\uFFFEH"_qs
            << false;
        QTest::newRow("odd length as UTF-16")
            << bytesOf({'H', 0, 'i'}) << U16L << QByteArray() << false << QString() << false;
        QTest::newRow("lone surrogate as UTF-16 BE")
            << bytesOf({0xD8, 0x00}) << U16B << QByteArray() << false << QString() << false;
        // E9 opens a three-byte sequence, but 't' does not continue it. Chosen UTF-8 accepts this
        // all the same, unlike UTF-16, where malformed input is refused.
        QTest::newRow("stray bytes as UTF-8 stay")
            << bytesOf({0xE9, 't', 0xE9}) << U8 << QByteArray() << true
            << QString::fromUtf8(bytesOf({0xE9, 't', 0xE9})) << false;
        QTest::newRow("CP866") << bytesOf({0x8F, 0xE0, 0xA8, 0xA2, 0xA5, 0xE2}) << Ansi
                               << QByteArray("CP866") << true << u"Привет"_qs << false;
        // This row and the next read the same three bytes through different pages: 82 is é in
        // CP437 and a low quotation mark in CP1252.
        QTest::newRow("CP437") << bytesOf({0x82, 0xC4, 0xE9}) << Ansi << QByteArray("CP437") << true
                               << u"é─Θ"_qs << false;
        QTest::newRow("CP1252") << bytesOf({0x82, 0xC4, 0xE9}) << Ansi << QByteArray("CP1252")
                                << true << u"‚Äé"_qs << false;
    }
    void chosenEncodingReadsTheBytes() {
        QFETCH(QByteArray, bytes);
        QFETCH(TextEncoding, encoding);
        QFETCH(QByteArray, page);
        QFETCH(bool, read);
        QFETCH(QString, text);
        QFETCH(bool, mark);
        // An empty page column means the row is not about a single-byte page; CP1252 then only
        // fills the parameter.
        const SingleByteCodePage codePage(page.isEmpty() ? QByteArray("CP1252") : page);
        const std::optional<DecodedText> decoded = decodeAs(bytes, encoding, codePage);
        // The comparison must come before the early return, so that a refusal ends the row quietly
        // only where the table expects one.
        QCOMPARE(decoded.has_value(), read);
        if (!decoded)
            return;
        QCOMPARE(decoded->format.encoding, encoding);
        QCOMPARE(decoded->format.byteOrderMark, mark);
        // UTF-8 is compared as raw bytes because QString::fromUtf8 replaces malformed sequences
        // with U+FFFD, which would hide whether the stray bytes were kept. The text column is
        // therefore not looked at in the UTF-8 rows.
        if (encoding == U8)
            QCOMPARE(decoded->utf8, bytes); // as they are, stray bytes and all
        else
            QCOMPARE(QString::fromUtf8(decoded->utf8), text);
        // Saved unchanged, the file stays as it was.
        const std::optional<QByteArray> saved =
            encodeText(decoded->utf8, decoded->format, codePage);
        QVERIFY(saved.has_value());
        QCOMPARE(*saved, bytes);
    }

    // Text written in another encoding; what it cannot hold is refused.
    void textWrittenInAnEncoding_data() {
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<bool>("mark");
        QTest::addColumn<QByteArray>("page");
        // Where written is false, expected stays empty and is not compared; the row then checks
        // only that encodeText returns no value.
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("written");
        const QByteArray euro = "a\xE2\x82\xAC\n";
        // The euro sign is U+20AC, so its low byte AC comes first. The line feed is widened to two
        // bytes but stays a line feed.
        QTest::newRow("UTF-16 LE with mark")
            << euro << U16L << true << QByteArray()
            << bytesOf({0xFF, 0xFE, 'a', 0, 0xAC, 0x20, '\n', 0}) << true;
        QTest::newRow("UTF-16 BE without mark") << euro << U16B << false << QByteArray()
                                                << bytesOf({0, 'a', 0x20, 0xAC, 0, '\n'}) << true;
        // The same character, U+1F600, is a single unit 00 01 F6 00 here and a pair of surrogates
        // in the next row.
        QTest::newRow("UTF-32 BE with mark")
            << QByteArray("\xF0\x9F\x98\x80") << U32B << true << QByteArray()
            << bytesOf({0, 0, 0xFE, 0xFF, 0, 0x01, 0xF6, 0x00}) << true;
        QTest::newRow("UTF-16 LE surrogate pair")
            << QByteArray("\xF0\x9F\x98\x80") << U16L << false << QByteArray()
            << bytesOf({0x3D, 0xD8, 0x00, 0xDE}) << true;
        // The 'a' alone could be written, yet the result is no value at all: neither the valid
        // start nor the mark comes out when a later byte cannot be converted.
        QTest::newRow("a stray byte has no UTF-16 form")
            << QByteArray("a\xFF") << U16L << true << QByteArray() << QByteArray() << false;
        QTest::newRow("a stray byte has no UTF-32 form")
            << QByteArray("\x80") << U32L << true << QByteArray() << QByteArray() << false;
        QTest::newRow("the euro sign in CP866")
            << euro << Ansi << false << QByteArray("CP866") << QByteArray() << false;
        // D0 9F is the UTF-8 form of U+041F, which CP866 holds at 8F. The row above shows the same
        // page refusing a character it lacks.
        QTest::newRow("Cyrillic in CP866") << QByteArray("\xD0\x9F") << Ansi << false
                                           << QByteArray("CP866") << bytesOf({0x8F}) << true;
        QTest::newRow("the euro sign in CP1252")
            << euro << Ansi << false << QByteArray("CP1252") << bytesOf({'a', 0x80, '\n'}) << true;
    }
    void textWrittenInAnEncoding() {
        QFETCH(QByteArray, utf8);
        QFETCH(TextEncoding, encoding);
        QFETCH(bool, mark);
        QFETCH(QByteArray, page);
        QFETCH(QByteArray, expected);
        QFETCH(bool, written);
        // The line break of the format is left at its default; the rows expect the breaks of the
        // text as they stand.
        DocumentFormat format;
        format.encoding = encoding;
        format.byteOrderMark = mark;
        format.codePage = page;
        const std::optional<QByteArray> bytes =
            encodeText(utf8, format, SingleByteCodePage(page.isEmpty() ? "CP1252" : page));
        QCOMPARE(bytes.has_value(), written);
        if (bytes)
            QCOMPARE(*bytes, expected);
    }

    // Random text of every plane in each wide encoding: written and read
    // back it is the same, and the UTF-16 bytes are those of Qt's own
    // UTF-16 (QString), a converter written apart from this one.
    void randomTextThroughTheWideEncodings() {
        // The fixed seed gives the same texts on every run, so a failure can be repeated.
        QRandomGenerator random(34);
        const SingleByteCodePage page("CP1252");
        for (int round = 0; round < 300; ++round) {
            QString text;
            // The count runs from 0 to 59, so empty texts can occur too. A run of ASCII uses up
            // one step of the loop, and a text may thus be longer than its count.
            const int count = random.bounded(60);
            for (int i = 0; i < count; ++i) {
                // Runs of ASCII, which the writer takes eight at a time.
                if (random.bounded(6) == 0) {
                    // The upper bound is exclusive: runs have 8 to 19 characters, so they hold at
                    // least eight and often leave a rest, such as 19 = 2 * 8 + 3.
                    const int run = random.bounded(8, 20);
                    for (int k = 0; k < run; ++k)
                        text += QChar(char16_t(random.bounded(0x20, 0x7F)));
                    continue;
                }
                char32_t c;
                do {
                    // This picks a range, not a Unicode plane: 0 gives ASCII, 1 anything up to
                    // U+FFFF, and both 2 and 3 the characters above, which need surrogate pairs in
                    // UTF-16. About half the draws are of that last kind.
                    const int plane = random.bounded(4);
                    c = plane == 0   ? char32_t(random.bounded(0x80))
                        : plane == 1 ? char32_t(random.bounded(0x10000))
                                     : char32_t(random.bounded(0x10000, 0x110000));
                } while (c >= 0xD800 && c < 0xE000);
                // One code point may add two QChars, so the size of the text counts UTF-16 units
                // and not characters.
                text += QString::fromUcs4(&c, 1);
            }
            const QByteArray utf8 = text.toUtf8();
            for (TextEncoding encoding : {U16L, U16B, U32L, U32B}) {
                DocumentFormat format;
                format.encoding = encoding;
                // Even rounds write a mark and odd rounds none, so both forms are tried with all
                // four encodings.
                format.byteOrderMark = round % 2 == 0;
                const std::optional<QByteArray> bytes = encodeText(utf8, format, page);
                QVERIFY(bytes.has_value());
                // The encoding is passed in because bytes without a mark do not say what they are.
                const std::optional<DecodedText> back = decodeAs(*bytes, encoding, page);
                QVERIFY(back.has_value());
                QCOMPARE(back->utf8, utf8);
                QCOMPARE(back->format.byteOrderMark, format.byteOrderMark);
                if (encoding == U16L) {
                    // QString hands out its units in the byte order of the machine, so they equal
                    // UTF-16 LE on a little-endian one. The size is doubled as each unit takes two
                    // bytes.
                    const QByteArray qt(reinterpret_cast<const char *>(text.utf16()),
                                        text.size() * 2);
                    // The mark belongs to the file and not to the QString, so its two bytes are
                    // skipped where one was written.
                    QCOMPARE(bytes->mid(format.byteOrderMark ? 2 : 0), qt);
                }
            }
        }
    }

    void lineBreaksMadeOneKind_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<LineBreak>("lineBreak");
        QTest::addColumn<QByteArray>("expected");
        // Holds CR LF, LF and CR once each, so every target kind has to convert two breaks and
        // leave one as it is.
        const QByteArray mixed = "a\r\nb\nc\rd";
        QTest::newRow("mixed to LF") << mixed << LineBreak::Lf << QByteArray("a\nb\nc\nd");
        QTest::newRow("mixed to CR LF")
            << mixed << LineBreak::CrLf << QByteArray("a\r\nb\r\nc\r\nd");
        QTest::newRow("mixed to CR") << mixed << LineBreak::Cr << QByteArray("a\rb\rc\rd");
        // Reads as CR, CR LF, LF and gives three breaks. Taking the pair as two would give four,
        // and joining the two CRs would give two.
        QTest::newRow("CR before CR LF, LF after")
            << QByteArray("\r\r\n\n") << LineBreak::Lf << QByteArray("\n\n\n");
        QTest::newRow("LF CR is two breaks")
            << QByteArray("\n\r") << LineBreak::CrLf << QByteArray("\r\n\r\n");
        // A CR must count even when no byte follows that could make it a CR LF.
        QTest::newRow("CR at the end") << QByteArray("x\r") << LineBreak::Lf << QByteArray("x\n");
        QTest::newRow("no break") << QByteArray("x \xC3\xA9") << LineBreak::Cr
                                  << QByteArray("x \xC3\xA9");
        QTest::newRow("empty") << QByteArray() << LineBreak::Lf << QByteArray();
        // FF and FE are not valid UTF-8, so the conversion has to work on bytes and not pass
        // through a QString.
        QTest::newRow("stray bytes kept")
            << QByteArray("\xFF\r\n\xFE") << LineBreak::Lf << QByteArray("\xFF\n\xFE");
    }
    void lineBreaksMadeOneKind() {
        QFETCH(QByteArray, text);
        QFETCH(LineBreak, lineBreak);
        QFETCH(QByteArray, expected);
        QCOMPARE(withLineBreaks(text, lineBreak), expected);
        // After the conversion the first break must be of the requested kind. Where the text has
        // none, as in the empty row, firstLineBreak answers CrLf whatever was requested.
        QCOMPARE(firstLineBreak(expected),
                 expected.contains('\n') || expected.contains('\r') ? lineBreak : LineBreak::CrLf);
    }

    // The list follows the locale's two pages and names every other page
    // the program knows, once.
    void choicesFollowTheLocalePages_data() {
        QTest::addColumn<QByteArray>("ansi");
        QTest::addColumn<QByteArray>("oem");
        QTest::addColumn<QStringList>("firstCaptions");
        QTest::newRow("English") << QByteArray("CP1252") << QByteArray("CP437")
                                 << QStringList{u"UTF-&8"_qs,
                                                u"UTF-16 &LE"_qs,
                                                u"UTF-16 &BE"_qs,
                                                u"&ANSI: Western European (CP1252)"_qs,
                                                u"&OEM: DOS United States (CP437)"_qs,
                                                u"Central European (CP1250)"_qs};
        QTest::newRow("Russian") << QByteArray("CP1251") << QByteArray("CP866")
                                 << QStringList{u"UTF-&8"_qs,
                                                u"UTF-16 &LE"_qs,
                                                u"UTF-16 &BE"_qs,
                                                u"&ANSI: Cyrillic (CP1251)"_qs,
                                                u"&OEM: DOS Cyrillic (CP866)"_qs,
                                                u"Western European (CP1252)"_qs};
    }
    void choicesFollowTheLocalePages() {
        QFETCH(QByteArray, ansi);
        QFETCH(QByteArray, oem);
        QFETCH(QStringList, firstCaptions);
        const QList<EncodingChoice> choices = encodingChoices(ansi, oem, false);
        QStringList captions;
        QSet<QByteArray> pages;
        for (const EncodingChoice &choice : choices) {
            captions.append(choice.caption);
            if (choice.encoding == Ansi) {
                // The locale's ANSI entry has an empty codePage. Filling in the name lets the set
                // catch the same page listed again under its own name.
                const QByteArray page = choice.codePage.isEmpty() ? ansi : choice.codePage;
                QVERIFY2(!pages.contains(page), page.constData());
                pages.insert(page);
            }
        }
        QCOMPARE(captions.mid(0, firstCaptions.size()), firstCaptions);
        // Duplicates have already failed above, so the size of the set is the number of
        // single-byte entries, and it must equal the number of known pages.
        QCOMPARE(pages.size(), knownCodePages().size());
        // The list for saving has UTF-32 LE and BE in addition, placed after the three entries for
        // UTF-8 and UTF-16.
        const QList<EncodingChoice> forSaving = encodingChoices(ansi, oem, true);
        QCOMPARE(forSaving.size(), choices.size() + 2);
        QCOMPARE(forSaving[3].encoding, U32L);
        QCOMPARE(forSaving[4].encoding, U32B);
    }

    // Every page a locale may choose is one the lists offer.
    void everyLocalePageIsKnown() {
        QSet<QByteArray> known;
        for (const KnownCodePage &page : knownCodePages())
            known.insert(page.name);
        // The names vary in form on purpose of coverage: a bare "C", language with country, and
        // one with a codeset suffix. Each must lead to a known page for ANSI and for OEM alike.
        for (const char *locale :
             {"C", "en_GB.UTF-8", "de_DE", "fr_FR", "cs_CZ", "pl_PL", "ru_RU", "uk_UA", "el_GR",
              "tr_TR", "he_IL", "ar_EG", "fa_IR", "et_EE", "lt_LT", "vi_VN", "th_TH", "ja_JP"}) {
            const QString name = QString::fromLatin1(locale);
            QVERIFY2(known.contains(legacyAnsiCodePageName(name)), locale);
            QVERIFY2(known.contains(oemCodePageName(name)), locale);
        }
    }

    // The preselected choice, and the format a save in a choice gives.
    void savedFormatFollowsTheChoice_data() {
        QTest::addColumn<DocumentFormat>("current");
        QTest::addColumn<int>("choice");
        QTest::addColumn<int>("preselected");
        QTest::addColumn<DocumentFormat>("saved");
        // English pages: 0 UTF-8, 1 UTF-16 LE, 2 UTF-16 BE, 3 UTF-32 LE,
        // 4 UTF-32 BE, 5 ANSI CP1252, 6 OEM CP437, 7 CP1250 ...
        const auto format = [](TextEncoding e, bool mark, const char *page = "") {
            // Both formats of a row use Lf, so rows differ only in encoding, mark and page.
            return DocumentFormat{e, mark, LineBreak::Lf, QByteArray(page)};
        };
        QTest::newRow("UTF-8 with mark kept") << format(U8, true) << 0 << 0 << format(U8, true);
        QTest::newRow("UTF-8 to UTF-16 LE gets the mark")
            << format(U8, true) << 1 << 0 << format(U16L, true);
        QTest::newRow("UTF-16 LE read without mark stays so")
            << format(U16L, false) << 1 << 1 << format(U16L, false);
        // The mark does not follow the document into UTF-8, whereas a change from UTF-8 to UTF-16
        // LE adds one.
        QTest::newRow("UTF-16 BE to UTF-8 loses the mark")
            << format(U16B, true) << 0 << 2 << format(U8, false);
        QTest::newRow("UTF-32 LE to ANSI") << format(U32L, true) << 5 << 3 << format(Ansi, false);
        QTest::newRow("ANSI to OEM names the page")
            << format(Ansi, false) << 6 << 5 << format(Ansi, false, "CP437");
        QTest::newRow("OEM read, preselected as OEM")
            << format(Ansi, false, "CP437") << 6 << 6 << format(Ansi, false, "CP437");
        // A page name equal to the locale's ANSI page is treated as ANSI: entry 5 is preselected,
        // and the saved format has an empty name.
        QTest::newRow("the ANSI page by its name is ANSI")
            << format(Ansi, false, "CP1252") << 5 << 5 << format(Ansi, false);
        QTest::newRow("another page")
            << format(U8, false) << 7 << 0 << format(Ansi, false, "CP1250");
    }
    void savedFormatFollowsTheChoice() {
        QFETCH(DocumentFormat, current);
        QFETCH(int, choice);
        QFETCH(int, preselected);
        QFETCH(DocumentFormat, saved);
        const QList<EncodingChoice> choices = encodingChoices("CP1252", "CP437", true);
        // The column is an int, so it is cast to give both sides of the comparison the same type.
        QCOMPARE(choiceOf(choices, current, "CP1252"), qsizetype(preselected));
        QCOMPARE(savedFormat(current, choices[choice], "CP1252"), saved);
    }
};

QTEST_GUILESS_MAIN(TestEncodings)
#include "tst_encodings.moc"
