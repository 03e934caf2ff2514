// The document's file format: bytes decoded and encoded back byte for byte,
// UTF-8 told from a legacy page by the standard's table, the legacy code
// page each byte maps to; files with a UTF-16 or UTF-32 byte-order mark,
// files read in an encoding the user chose, and line breaks made one kind.
// The expectations of the wide encodings are written out by hand, byte for
// byte.

#include "document/codepage.h"
#include "document/textformat.h"
#include "filebytes.h"
#include "formatdata.h"
#include "utf8reference.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {
// Takes int so that letters, zeros and values above 0x7F can stand in one list; as char, the high
// ones would be narrowing errors where char is signed. Zero bytes are kept, which a string literal
// without a length would not manage.
QByteArray bytesOf(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}
} // namespace

// Most tests follow one pattern: decode bytes, check the format and the text found, then encode
// with that same format and compare with the bytes at the start. The code page is handed in by the
// test, so the machine's locale has no say in these.
class TestTextFormat : public QObject {
    Q_OBJECT

private slots:
    // The encoding is settled by counting. Text is UTF-8 as long as its stray bytes are no more
    // than its whole multi-byte characters, and legacy otherwise; plain ASCII, with none of
    // either, is UTF-8. The line break is the first one in the file, or CR LF if there is none.
    void roundTripIsByteExact_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<bool>("bom");
        QTest::addColumn<LineBreak>("lineBreak");
        const auto U = TextEncoding::Utf8;
        const auto L = TextEncoding::LegacyAnsi;
        QTest::newRow("every byte value") << everyByte() << L << false << LineBreak::Lf;
        QTest::newRow("every byte value, high half first")
            << everyByte().mid(128) + everyByte().left(128) << L << false << LineBreak::Lf;
        // The literal is split before the e because a hex escape takes all the hex digits that
        // follow, and \x9Fe would be read as one number.
        QTest::newRow("UTF-8") << QByteArray("Gr\xC3\xBC\xC3\x9F"
                                             "e\r\n\xE2\x82\xAC 5\r\n")
                               << U << false << LineBreak::CrLf;
        QTest::newRow("UTF-8 with BOM")
            << QByteArray("\xEF\xBB\xBFhello\n") << U << true << LineBreak::Lf;
        // Nothing is left behind the mark, so the text is empty and the line break falls back to
        // CR LF. The mark still has to be remembered, or saving would write an empty file.
        QTest::newRow("BOM only") << QByteArray("\xEF\xBB\xBF") << U << true << LineBreak::CrLf;
        QTest::newRow("four-byte character")
            << QByteArray("\xF0\x9F\x98\x80\r") << U << false << LineBreak::Cr;
        QTest::newRow("CR LF") << QByteArray("one\r\ntwo\r\n") << U << false << LineBreak::CrLf;
        QTest::newRow("LF") << QByteArray("#!/bin/sh\necho hi\n") << U << false << LineBreak::Lf;
        QTest::newRow("CR") << QByteArray("one\rtwo\r") << U << false << LineBreak::Cr;
        // Holds all three kinds of break. The first, LF, names the format, while the others stay
        // in the text as they are; otherwise the file would not come back byte for byte.
        QTest::newRow("mixed") << QByteArray("a\nb\r\nc\rd\n\r") << U << false << LineBreak::Lf;
        QTest::newRow("no final break") << QByteArray("a\r\nb") << U << false << LineBreak::CrLf;
        QTest::newRow("empty") << QByteArray() << U << false << LineBreak::CrLf;
        QTest::newRow("single line break") << QByteArray("\r\n") << U << false << LineBreak::CrLf;
        QTest::newRow("lone CR at the end") << QByteArray("abc\r") << U << false << LineBreak::Cr;
        // The length is given because the constructor would otherwise stop at the first NUL.
        QTest::newRow("NUL bytes") << QByteArray("a\0b\0\r\n", 6) << U << false << LineBreak::CrLf;
        QTest::newRow("legacy with NUL")
            << QByteArray("\0caf\xE9\n", 6) << L << false << LineBreak::Lf;
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << L << false << LineBreak::CrLf;
        QTest::newRow("encoded surrogate")
            << QByteArray("\xED\xA0\x80") << L << false << LineBreak::CrLf;
        // The two bytes E2 82 begin a three-byte character that does not end. They count as two
        // stray bytes against no whole character, so the file is legacy.
        QTest::newRow("cut-off sequence")
            << QByteArray("abc\xE2\x82") << L << false << LineBreak::CrLf;
        QTest::newRow("above U+10FFFF")
            << QByteArray("\xF4\x90\x80\x80") << L << false << LineBreak::CrLf;
        // The mark alone does not decide: behind it stand one stray byte and no multi-byte
        // character. As legacy text the three mark bytes are ordinary characters, so no mark is
        // reported.
        QTest::newRow("BOM then Latin-1") << QByteArray("\xEF\xBB\xBF"
                                                        "caf\xE9")
                                          << L << false << LineBreak::CrLf;
        // Two whole characters, ü and ß, against one stray byte: still UTF-8.
        QTest::newRow("one stray byte") << QByteArray("Gr\xC3\xBC\xC3\x9F"
                                                      "e \xFF\r\n")
                                        << U << false << LineBreak::CrLf;
        QTest::newRow("truncated sequence at the end") << QByteArray("Gr\xC3\xBC\xC3\x9F"
                                                                     "e\n\xE2\x82")
                                                       << U << false << LineBreak::Lf;
        // The limit itself: ü and € against FE and FF, two of each, is still UTF-8. The row "more
        // stray bytes than characters" has one against two and tips over to legacy.
        QTest::newRow("as many stray bytes as characters")
            << QByteArray("\xC3\xBC\xFE\xE2\x82\xAC\xFF") << U << false << LineBreak::CrLf;
        QTest::newRow("BOM, UTF-8 and a stray byte")
            << QByteArray("\xEF\xBB\xBF\xC3\xBC\x81") << U << true << LineBreak::CrLf;
        QTest::newRow("more stray bytes than characters")
            << QByteArray("\xC3\xBC \xFF \xFE") << L << false << LineBreak::CrLf;
        QTest::newRow("windows-1252 German") << QByteArray("Gr\xFC\xDF"
                                                           "e, Stra\xDF"
                                                           "e\r\n")
                                             << L << false << LineBreak::CrLf;
    }
    void roundTripIsByteExact() {
        QFETCH(QByteArray, bytes);
        QFETCH(TextEncoding, encoding);
        QFETCH(bool, bom);
        QFETCH(LineBreak, lineBreak);
        const SingleByteCodePage page("CP1252");
        // The page passed here is the one for bytes that turn out not to be UTF-8. encodeText
        // below gets the same page, as the two have to agree for the bytes to return.
        const DecodedText text = decodeFile(bytes, page);
        QCOMPARE(text.format.encoding, encoding);
        QCOMPARE(text.format.byteOrderMark, bom);
        QCOMPARE(text.format.lineBreak, lineBreak);
        // A UTF-8 file is not converted, just freed of its three mark bytes, so stray bytes are
        // still in the text and it need not be valid. Legacy bytes are converted character by
        // character and must give valid UTF-8.
        if (encoding == TextEncoding::Utf8)
            QCOMPARE(text.utf8, bom ? bytes.mid(3) : bytes); // the file's own bytes, stray ones too
        else
            QVERIFY(isValidUtf8(text.utf8));
        // Nothing but the text and its format goes in, so what is needed to rebuild the file, the
        // mark for one, has to be in the format.
        const auto saved = encodeText(text.utf8, text.format, page);
        QVERIFY(saved.has_value());
        QCOMPARE(*saved, bytes);
    }

    // Bytes of every kind mixed: text, whole and cut-off UTF-8 sequences,
    // stray high bytes. Whatever the decision, the file comes back whole.
    void randomBytesRoundTrip() {
        const SingleByteCodePage page("CP1252");
        const QByteArray pieces[] = {
            "a",        "\r\n", "\xC3\xBC", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
            "\xE2\x82", "\xFF", "\x80",     "\xC0\xAF",     "\xEF\xBB\xBF"};
        // A fixed seed gives the same 400 files in each run, so a failure can be repeated.
        QRandomGenerator random(19);
        int utf8 = 0;
        for (int round = 0; round < 400; ++round) {
            QByteArray bytes;
            // From 0 to 39 pieces; an empty file is one of the possible cases.
            const int count = random.bounded(40);
            for (int i = 0; i < count; ++i) {
                // About one piece in four is a single random byte. Purely random bytes would
                // hardly form whole UTF-8 characters, and the decision would nearly always be
                // legacy.
                if (random.bounded(4) == 0)
                    bytes.append(char(random.bounded(256)));
                else
                    bytes.append(pieces[random.bounded(int(std::size(pieces)))]);
            }
            const DecodedText text = decodeFile(bytes, page);
            // The mark is taken off before counting. It would pass for a whole three-byte
            // character and could tip the balance towards UTF-8.
            const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
            const bool expectUtf8 =
                utf8reference::isUtf8File(body.constData(), size_t(body.size()));
            QCOMPARE(text.format.encoding == TextEncoding::Utf8, expectUtf8);
            // Adds 1 for a UTF-8 file and 0 for a legacy one, for the check after the loop.
            utf8 += expectUtf8;
            // Written in the page the format names, as the document is saved
            // (a page the detector found, or the locale's).
            const SingleByteCodePage &savePage =
                text.format.codePage.isEmpty() ? page : singleBytePage(text.format.codePage);
            // Works for both outcomes: a UTF-8 text may carry stray bytes and is still written,
            // and a legacy text holds just the characters its page gave it.
            const auto saved = encodeText(text.utf8, text.format, savePage);
            QVERIFY(saved.has_value());
            QCOMPARE(*saved, bytes);
        }
        // Both kinds of decision were made.
        QVERIFY(utf8 > 0 && utf8 < 400);
    }

    // The reference decoder of the random cases, held to sequences whose
    // verdict the standard's table gives outright.
    void referenceDecoderFollowsTheStandard_data() {
        // multiByte counts whole characters and stray counts bytes, so one bad four-byte sequence
        // adds four strays. ASCII adds to neither, as the first row shows.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("multiByte");
        QTest::addColumn<int>("stray");
        QTest::newRow("ASCII") << QByteArray("abc") << 0 << 0;
        QTest::newRow("two bytes") << QByteArray("\xC3\xBC") << 1 << 0;
        QTest::newRow("three bytes") << QByteArray("\xE2\x82\xAC") << 1 << 0;
        QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80") << 1 << 0;
        // U+10FFFF, the highest code point. After a lead byte F4 the second byte may go up to 8F;
        // the next row has 90 there, and its four bytes are stray.
        QTest::newRow("last code point") << QByteArray("\xF4\x8F\xBF\xBF") << 1 << 0;
        QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << 0 << 4;
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << 0 << 2;
        // After E0 the second byte must be at least A0, since lower ones would encode a character
        // that fits in two bytes. 9F is one too low.
        QTest::newRow("overlong three bytes") << QByteArray("\xE0\x9F\xBF") << 0 << 3;
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << 0 << 3;
        // U+D7FF, right below the surrogates. After ED the second byte may be 9F at most, which
        // parts this row from the one with A0.
        QTest::newRow("last before surrogates") << QByteArray("\xED\x9F\xBF") << 1 << 0;
        QTest::newRow("cut off at the end") << QByteArray("a\xE2\x82") << 0 << 2;
        // The stray byte in front must not swallow the lead byte behind it: counting starts again
        // at C3 and finds ü.
        QTest::newRow("lone continuation") << QByteArray("\x80\xC3\xBC") << 1 << 1;
        QTest::newRow("F5 and above") << QByteArray("\xF5\x80\x80\x80") << 0 << 4;
    }
    void referenceDecoderFollowsTheStandard() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, multiByte);
        QFETCH(int, stray);
        const utf8reference::Census c =
            utf8reference::census(bytes.constData(), size_t(bytes.size()));
        QCOMPARE(int(c.multiByte), multiByte);
        QCOMPARE(int(c.stray), stray);
    }

    void legacyTextIsShownAsItsCharacters() {
        const SingleByteCodePage page("CP1252");
        // 0xE9 is é and 0x80 the euro sign in CP1252. 0x81 is undefined there and becomes U+0081
        // rather than a replacement character, because two undefined bytes shown alike could not
        // be told apart on saving.
        const DecodedText text = decodeFile(QByteArray("caf\xE9 \x80 \x81", 8), page);
        QCOMPARE(QString::fromUtf8(text.utf8), QStringLiteral(u"café € \u0081"));
    }

    void codePageMapsEveryByte_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("byte");
        QTest::addColumn<uint>("character");
        QTest::newRow("1252 euro") << QByteArray("CP1252") << 0x80 << 0x20ACu;
        // An undefined byte stands for the control character of the same number. The rows cover
        // the five such bytes of CP1252, and 0x98 in CP1251.
        QTest::newRow("1252 undefined 81") << QByteArray("CP1252") << 0x81 << 0x81u;
        QTest::newRow("1252 undefined 8D") << QByteArray("CP1252") << 0x8D << 0x8Du;
        QTest::newRow("1252 undefined 8F") << QByteArray("CP1252") << 0x8F << 0x8Fu;
        QTest::newRow("1252 undefined 90") << QByteArray("CP1252") << 0x90 << 0x90u;
        QTest::newRow("1252 undefined 9D") << QByteArray("CP1252") << 0x9D << 0x9Du;
        QTest::newRow("1252 e acute") << QByteArray("CP1252") << 0xE9 << 0xE9u;
        QTest::newRow("1252 NUL") << QByteArray("CP1252") << 0x00 << 0x00u;
        // The same byte 0x81 that CP1252 leaves undefined is ü here, so a mix-up of the two pages
        // would show.
        QTest::newRow("437 u umlaut") << QByteArray("CP437") << 0x81 << 0xFCu;
        QTest::newRow("437 shade") << QByteArray("CP437") << 0xB0 << 0x2591u;
        QTest::newRow("1251 Cyrillic A") << QByteArray("CP1251") << 0xC0 << 0x410u;
        QTest::newRow("1251 undefined 98") << QByteArray("CP1251") << 0x98 << 0x98u;
    }
    void codePageMapsEveryByte() {
        QFETCH(QByteArray, name);
        QFETCH(int, byte);
        QFETCH(uint, character);
        const SingleByteCodePage page(name);
        // The casts give both sides the type of the column and let a failure print code points as
        // numbers.
        QCOMPARE(uint(page.toUnicode(uchar(byte))), character);
        // Every byte comes back from its character.
        for (int b = 0; b < 256; ++b) {
            // Goes through all 256 bytes for each row, not just the row's own. It holds only if no
            // two bytes of a page share a character, which is what lets legacy files be saved
            // without loss.
            uchar back = 0;
            QVERIFY(page.fromUnicode(page.toUnicode(uchar(b)), &back));
            QCOMPARE(int(back), b);
        }
    }

    // Encoding is refused as a whole when one character has no byte in the page. No question mark
    // takes its place, unlike in the ANSI and OEM conversion, since that would lose text on saving
    // without a word.
    void legacyDocumentWithForeignCharactersCannotBeEncoded_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("encodable");
        QTest::newRow("Latin") << QStringLiteral(u"café €") << QByteArray("caf\xE9 \x80") << true;
        QTest::newRow("Chinese") << QStringLiteral(u"caf\u4E2D") << QByteArray() << false;
        // Sixteen ASCII characters come first, so the character that does not fit is met after a
        // long run that may be handled in blocks.
        QTest::newRow("Chinese after a long ASCII run")
            << QStringLiteral(u"0123456789abcdef\u4E2D") << QByteArray() << false;
        QTest::newRow("Cyrillic") << QStringLiteral(u"\u0416") << QByteArray() << false;
        QTest::newRow("emoji") << QStringLiteral(u"\U0001F600") << QByteArray() << false;
    }
    void legacyDocumentWithForeignCharactersCannotBeEncoded() {
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        QFETCH(bool, encodable);
        // The code page name in the format is left empty; the page to write in is the one passed
        // to encodeText.
        const DocumentFormat legacy{TextEncoding::LegacyAnsi, false, LineBreak::CrLf, {}};
        const auto bytes = encodeText(text.toUtf8(), legacy, SingleByteCodePage("CP1252"));
        // Checked before the bytes are looked at, because dereferencing an empty optional is
        // undefined.
        QCOMPARE(bytes.has_value(), encodable);
        if (encodable)
            QCOMPARE(*bytes, expected);
    }

    void legacyCodePageFollowsTheLocale_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("page");
        QTest::newRow("C") << "C" << QByteArray("CP1252");
        QTest::newRow("English") << "en_US" << QByteArray("CP1252");
        QTest::newRow("German") << "de_DE" << QByteArray("CP1252");
        QTest::newRow("Polish") << "pl_PL" << QByteArray("CP1250");
        QTest::newRow("Russian") << "ru_RU" << QByteArray("CP1251");
        QTest::newRow("Greek") << "el_GR" << QByteArray("CP1253");
    }
    // The locale goes in as an argument, so neither the environment nor a page set before is
    // involved.
    void legacyCodePageFollowsTheLocale() {
        QFETCH(QString, locale);
        QFETCH(QByteArray, page);
        QCOMPARE(legacyAnsiCodePageName(locale), page);
    }

    // Sets the page for the process by name and then gives it up again. 0xC0 tells the two pages
    // apart: it is the Cyrillic А, U+0410, in CP1251 and À in CP1252.
    void legacyCodePageCanBeInjected() {
        setLegacyAnsiCodePage("CP1251");
        QCOMPARE(legacyAnsiCodePage().name(), QByteArray("CP1251"));
        QCOMPARE(uint(legacyAnsiCodePage().toUnicode(0xC0)), 0x410u);
        // An empty name brings back the locale's choice, and with it the state the test began in.
        setLegacyAnsiCodePage({});
        QCOMPARE(legacyAnsiCodePage().name(), QByteArray("CP1252")); // tests run in the C locale
    }

    // What Open makes of a file with a mark, and that saving it unchanged
    // writes the same bytes.
    void markedFilesOpenAsTheirText_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<bool>("mark");
        QTest::addColumn<QString>("text");
        QTest::addColumn<LineBreak>("lineBreak");
        // In little-endian order the low byte comes first, so 'H' is 48 00. The pair 0D 00 0A 00
        // has to be found as one CR LF although its bytes are not adjacent in the file.
        QTest::newRow("UTF-16 LE") << bytesOf({0xFF, 0xFE, 'H', 0, 'i', 0, '\r', 0, '\n', 0})
                                   << U16L << true << u"Hi\r\n"_qs << LineBreak::CrLf;
        QTest::newRow("UTF-16 BE") << bytesOf({0xFE, 0xFF, 0, 'H', 0, 'i', 0, '\n'}) << U16B << true
                                   << u"Hi\n"_qs << LineBreak::Lf;
        QTest::newRow("UTF-32 LE") << bytesOf({0xFF, 0xFE, 0, 0, 'H', 0, 0, 0, '\r', 0, 0, 0})
                                   << U32L << true << u"H\r"_qs << LineBreak::Cr;
        // The mark is 00 00 FE FF and the one character 00 00 20 AC, U+20AC. There is no line
        // break, so CR LF is reported.
        QTest::newRow("UTF-32 BE") << bytesOf({0, 0, 0xFE, 0xFF, 0, 0, 0x20, 0xAC}) << U32B << true
                                   << u"€"_qs << LineBreak::CrLf;
        // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give the high surrogate D83D,
        // and its lower ten, 0x200, the low one DE00. Little-endian, that is 3D D8 00 DE.
        QTest::newRow("UTF-16 LE, a character beyond the BMP")
            << bytesOf({0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}) << U16L << true << u"😀"_qs
            << LineBreak::CrLf;
        QTest::newRow("UTF-16 BE, letters and a euro sign")
            << bytesOf({0xFE, 0xFF, 0x00, 0xE9, 0x20, 0xAC}) << U16B << true << u"é€"_qs
            << LineBreak::CrLf;
        QTest::newRow("UTF-16 LE, the mark only")
            << bytesOf({0xFF, 0xFE}) << U16L << true << QString() << LineBreak::CrLf;
        // FF FE 00 00 starts both marks: what follows decides.
        QTest::newRow("UTF-16 LE whose first character is NUL")
            << bytesOf({0xFF, 0xFE, 0, 0, 'A', 0}) << U16L << true << QString(u"\0A"_qs)
            << LineBreak::CrLf;
        // Eight bytes this time: behind the four-byte mark stands one whole unit, 41 00 00 00,
        // which is the letter A. The row before has six bytes, which no UTF-32 file can have, so
        // it is read as UTF-16.
        QTest::newRow("UTF-32 LE, not UTF-16 with a NUL")
            << bytesOf({0xFF, 0xFE, 0, 0, 'A', 0, 0, 0}) << U32L << true << u"A"_qs
            << LineBreak::CrLf;
        // Malformed after the mark: read as before, bytes kept.
        QTest::newRow("odd length after a UTF-16 mark")
            << bytesOf({0xFF, 0xFE, 'A'}) << Ansi << false << u"ÿþA"_qs << LineBreak::CrLf;
        // D800 must be followed by a low surrogate, and 'A' is none. The mark no longer counts as
        // one then: FF FE is shown as ÿþ and the NUL bytes are kept, so the file can be written
        // back.
        QTest::newRow("lone high surrogate") << bytesOf({0xFF, 0xFE, 0x00, 0xD8, 'A', 0}) << Ansi
                                             << false << QString(u"ÿþ\0ØA\0"_qs) << LineBreak::CrLf;
        // The reverse fault: DC00 may only follow a high surrogate, and here it comes first.
        QTest::newRow("low surrogate first") << bytesOf({0xFE, 0xFF, 0xDC, 0x00, 0, 'A'}) << Ansi
                                             << false << QString(u"þÿÜ\0\0A"_qs) << LineBreak::CrLf;
        // The unit is 0x00110000, one above the last code point. The text column is built by _qs,
        // which knows its length, so the NUL characters in it do not cut it short.
        QTest::newRow("UTF-32 BE above U+10FFFF")
            << bytesOf({0, 0, 0xFE, 0xFF, 0, 0x11, 0, 0}) << Ansi << false
            << QString(u"\0\0þÿ\0\u0011\0\0"_qs) << LineBreak::CrLf;
        QTest::newRow("UTF-8 mark stays UTF-8")
            << bytesOf({0xEF, 0xBB, 0xBF, 'a'}) << U8 << true << u"a"_qs << LineBreak::CrLf;
        // Without a mark, UTF-16 is told by its NUL bytes, and written back without one.
        const auto le = [](const char16_t *text) {
            const QString t = QString::fromUtf16(text);
            return QByteArray(reinterpret_cast<const char *>(t.utf16()), t.size() * 2);
        };
        QTest::newRow("UTF-16 LE without a mark") << le(u"Hello, W\u00e4lt\r\n") << U16L << false
                                                  << u"Hello, W\u00e4lt\r\n"_qs << LineBreak::CrLf;
        // Seven of the eight units have a zero byte in front; the euro sign, 20 AC, has none. One
        // such character must not keep the file from being seen as UTF-16.
        QTest::newRow("UTF-16 BE without a mark")
            << bytesOf({0, 'H', 0, 'e', 0, 'l', 0, 'l', 0, 'o', 0, ' ', 0x20, 0xAC, 0, '\n'})
            << U16B << false << u"Hello €\n"_qs << LineBreak::Lf;
        // The NUL pattern speaks for UTF-16, but the D800 before 'x' makes the file malformed. As
        // UTF-8 the byte D8 is one stray against no whole character, so the file ends up legacy.
        QTest::newRow("unmarked UTF-16 with a lone surrogate stays legacy")
            << le(u"Hello, World") + bytesOf({0x00, 0xD8, 'x', 0}) << Ansi << false
            << QString(u"H\0e\0l\0l\0o\0,\0 \0W\0o\0r\0l\0d\0\0Øx\0"_qs) << LineBreak::CrLf;
        // NUL bytes as UTF-16's, but units no text has: a record of numbers.
        QTest::newRow("unmarked UTF-16 of control characters stays UTF-8")
            << bytesOf({1, 0, 2, 0, 3, 0, 4, 0, 'a', 0, 'b', 0, 'c', 0, 'd', 0}) << U8 << false
            << QString(u"\u0001\0\u0002\0\u0003\0\u0004\0a\0b\0c\0d\0"_qs) << LineBreak::CrLf;
        // Three units, six bytes. They are all ASCII values and so also valid UTF-8, NULs
        // included, and that reading is kept.
        QTest::newRow("too short to tell stays UTF-8")
            << le(u"Hi!") << U8 << false << QString(u"H\0i\0!\0"_qs) << LineBreak::CrLf;
    }
    void markedFilesOpenAsTheirText() {
        QFETCH(QByteArray, bytes);
        QFETCH(TextEncoding, encoding);
        QFETCH(bool, mark);
        QFETCH(QString, text);
        QFETCH(LineBreak, lineBreak);
        const SingleByteCodePage page("CP1252");
        const DecodedText decoded = decodeFile(bytes, page);
        QCOMPARE(decoded.format.encoding, encoding);
        QCOMPARE(decoded.format.byteOrderMark, mark);
        QCOMPARE(decoded.format.lineBreak, lineBreak);
        // Compared as QString so that a failure prints readable text. The mark must not be part of
        // it: it is in the format alone.
        QCOMPARE(QString::fromUtf8(decoded.utf8), text);
        // Writes the mark just when the format says there was one, so a file without a mark does
        // not gain one.
        const std::optional<QByteArray> saved = encodeText(decoded.utf8, decoded.format, page);
        QVERIFY(saved.has_value());
        QCOMPARE(*saved, bytes);
    }

    // Legacy files of another script than the locale's page: the detector's
    // page, when it writes the bytes back; Latin text stays in the locale's.
    void otherScriptsFindTheirPage_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("page"); // the file's
        QTest::addColumn<QByteArray>("read"); // the page it is read in; empty: the locale's
        // Written as escapes, so the text does not depend on how this source is read. The rows
        // repeat it four times to give the detector more to go by.
        const QString russian = QStringLiteral(
            "\u0412 \u0447\u0430\u0449\u0430\u0445 \u044e\u0433\u0430 \u0436\u0438\u043b "
            "\u0431\u044b \u0446\u0438\u0442\u0440\u0443\u0441? \u0414\u0430, \u043d\u043e "
            "\u0444\u0430\u043b\u044c\u0448\u0438\u0432\u044b\u0439 \u044d\u043a\u0437"
            "\u0435\u043c\u043f\u043b\u044f\u0440! \u0421\u044a\u0435\u0448\u044c \u0436"
            "\u0435 \u0435\u0449\u0451 \u044d\u0442\u0438\u0445 \u043c\u044f\u0433\u043a"
            "\u0438\u0445 \u0444\u0440\u0430\u043d\u0446\u0443\u0437\u0441\u043a\u0438"
            "\u0445 \u0431\u0443\u043b\u043e\u043a \u0434\u0430 \u0432\u044b\u043f\u0435"
            "\u0439 \u0447\u0430\u044e. \u0420\u043e\u0441\u0441\u0438\u044f \u0431\u043e"
            "\u043b\u044c\u0448\u0430\u044f \u0441\u0442\u0440\u0430\u043d\u0430.\r\n");
        QTest::newRow("Russian in windows-1251")
            << russian.repeated(4) << QByteArray("CP1251") << QByteArray("CP1251");
        QTest::newRow("Russian in KOI8-R")
            << russian.repeated(4) << QByteArray("KOI8-R") << QByteArray("KOI8-R");
        // The file's page is the locale's own, so the name expected in the format is empty and not
        // "CP1252".
        QTest::newRow("German stays in the locale's page")
            << QStringLiteral("Gr\u00fc\u00dfe aus K\u00f6ln, sch\u00f6ne Gr\u00fc\u00dfe und "
                              "viel Spa\u00df beim Lesen.\r\n")
                   .repeated(4)
            << QByteArray("CP1252") << QByteArray();
    }
    void otherScriptsFindTheirPage() {
        QFETCH(QString, text);
        QFETCH(QByteArray, page);
        QFETCH(QByteArray, read);
        const SingleByteCodePage locale("CP1252");
        // Built by hand because no file was decoded yet: it makes encodeText write the sample in
        // the row's page and so produces the bytes to detect.
        DocumentFormat format;
        format.encoding = TextEncoding::LegacyAnsi;
        format.codePage = page;
        const std::optional<QByteArray> bytes =
            encodeText(text.toUtf8(), format, singleBytePage(page));
        QVERIFY(bytes.has_value());
        const DecodedText decoded = decodeFile(*bytes, locale);
        QCOMPARE(decoded.format.encoding, TextEncoding::LegacyAnsi);
        // An empty name says that the locale's page was used. Whoever saves the text must then
        // bring that page, as randomBytesRoundTrip does with savePage.
        QCOMPARE(decoded.format.codePage, read);
        // With a page found, the text must be right as well: KOI8-R and CP1251 both have Cyrillic
        // letters in the upper half, so the wrong one would give letters too, but other ones.
        if (!read.isEmpty()) {
            QCOMPARE(QString::fromUtf8(decoded.utf8), text);
            // Both sides are optionals, so a refused encoding fails the comparison as well.
            QCOMPARE(encodeText(decoded.utf8, decoded.format, singleBytePage(read)), bytes);
        }
    }

    // Reading bytes in the encoding the user chose; a chosen UTF-16 or
    // UTF-32 that the bytes are not is refused, never half read.
    void chosenEncodingReadsTheBytes_data() {
        // page is empty where the encoding does not need one. read tells whether decoding is to
        // succeed; for refused rows text and mark are only fillers.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("mark");
        // Three units in little-endian order and no mark. The next three rows read these same
        // bytes in three ways, and each is accepted, because the choice of the user counts and not
        // what looks likely.
        const QByteArray hi = bytesOf({'H', 0, 'i', 0, '\n', 0});
        QTest::newRow("UTF-16 LE without a mark")
            << hi << U16L << QByteArray() << true << u"Hi\n"_qs << false;
        // With the bytes the other way round, 48 00 is U+4800, 69 00 is U+6900 and 0A 00 is
        // U+0A00. Valid characters, if not the ones meant, and so no reason to refuse.
        QTest::newRow("the same bytes as UTF-16 BE")
            << hi << U16B << QByteArray() << true << u"䠀椀\u0A00"_qs << false;
        QTest::newRow("the same bytes as UTF-8")
            << hi << U8 << QByteArray() << true << QString(u"H\0i\0\n\0"_qs) << false;
        QTest::newRow("a UTF-16 LE mark is taken off")
            << bytesOf({0xFF, 0xFE, 'H', 0}) << U16L << QByteArray() << true << u"H"_qs << true;
        // FE FF read low byte first is U+FFFE, which is not the mark of the chosen encoding. It
        // stays in the text, and no mark is reported.
        QTest::newRow("a UTF-16 BE mark read as UTF-16 LE is a character")
            << bytesOf({0xFE, 0xFF, 'H', 0}) << U16L << QByteArray() << true << u"\uFFFEH"_qs
            << false;
        // Three bytes are one and a half units. Reading just the H would lose the last byte on
        // saving.
        QTest::newRow("odd length as UTF-16")
            << bytesOf({'H', 0, 'i'}) << U16L << QByteArray() << false << QString() << false;
        QTest::newRow("lone surrogate as UTF-16 BE")
            << bytesOf({0xD8, 0x00}) << U16B << QByteArray() << false << QString() << false;
        // The text column is not compared for UTF-8. It would hold replacement characters, which
        // could hide a change in the stray bytes; the test compares the raw bytes instead.
        QTest::newRow("stray bytes as UTF-8 stay")
            << bytesOf({0xE9, 't', 0xE9}) << U8 << QByteArray() << true
            << QString::fromUtf8(bytesOf({0xE9, 't', 0xE9})) << false;
        QTest::newRow("CP866") << bytesOf({0x8F, 0xE0, 0xA8, 0xA2, 0xA5, 0xE2}) << Ansi
                               << QByteArray("CP866") << true << u"Привет"_qs << false;
        // The same three bytes are read in two pages, here and in the next row: 0x82 is é in CP437
        // and a low quotation mark in CP1252.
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
        // decodeAs takes a page for the Unicode encodings too, so CP1252 is filled in where the
        // row names none.
        const SingleByteCodePage codePage(page.isEmpty() ? QByteArray("CP1252") : page);
        const std::optional<DecodedText> decoded = decodeAs(bytes, encoding, codePage);
        QCOMPARE(decoded.has_value(), read);
        // A refused row is done here; what follows reads the decoded value.
        if (!decoded)
            return;
        QCOMPARE(decoded->format.encoding, encoding);
        QCOMPARE(decoded->format.byteOrderMark, mark);
        // The bytes equal the file's because the UTF-8 rows have no mark. A row with one would
        // need its three bytes taken off first, as in roundTripIsByteExact.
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
        // expected is filled just for rows that can be written. Where written is false the result
        // is to be nullopt, not the part that came before the character that failed.
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<bool>("mark");
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("written");
        // Three characters of one, three and one byte, so the offsets in UTF-8 and in the output
        // drift apart after the first.
        const QByteArray euro = "a\xE2\x82\xAC\n";
        QTest::newRow("UTF-16 LE with mark")
            << euro << U16L << true << QByteArray()
            << bytesOf({0xFF, 0xFE, 'a', 0, 0xAC, 0x20, '\n', 0}) << true;
        QTest::newRow("UTF-16 BE without mark") << euro << U16B << false << QByteArray()
                                                << bytesOf({0, 'a', 0x20, 0xAC, 0, '\n'}) << true;
        // UTF-32 holds U+1F600 in one unit, 00 01 F6 00, behind the mark 00 00 FE FF. The next row
        // writes the same character as two UTF-16 units, D83D and DE00.
        QTest::newRow("UTF-32 BE with mark")
            << QByteArray("\xF0\x9F\x98\x80") << U32B << true << QByteArray()
            << bytesOf({0, 0, 0xFE, 0xFF, 0, 0x01, 0xF6, 0x00}) << true;
        QTest::newRow("UTF-16 LE surrogate pair")
            << QByteArray("\xF0\x9F\x98\x80") << U16L << false << QByteArray()
            << bytesOf({0x3D, 0xD8, 0x00, 0xDE}) << true;
        // A UTF-8 document can hold stray bytes, since decoding keeps them. A byte that is no
        // character has no code point to write, and putting U+FFFD in its place would lose it, so
        // the encoding is refused.
        QTest::newRow("a stray byte has no UTF-16 form")
            << QByteArray("a\xFF") << U16L << true << QByteArray() << QByteArray() << false;
        QTest::newRow("a stray byte has no UTF-32 form")
            << QByteArray("\x80") << U32L << true << QByteArray() << QByteArray() << false;
        // CP866 has no euro sign, so nothing is written at all; the same text in CP1252, in the
        // last row, gives the single byte 0x80.
        QTest::newRow("the euro sign in CP866")
            << euro << Ansi << false << QByteArray("CP866") << QByteArray() << false;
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
        // lineBreak keeps its default here. The \n in the samples is expected to be written as it
        // stands, so encoding does not turn breaks into another kind.
        DocumentFormat format;
        format.encoding = encoding;
        format.byteOrderMark = mark;
        format.codePage = page;
        const std::optional<QByteArray> bytes =
            encodeText(utf8, format, SingleByteCodePage(page.isEmpty() ? "CP1252" : page));
        QCOMPARE(bytes.has_value(), written);
        // Reached with an empty optional for the refused rows, which the comparison before has
        // already judged.
        if (bytes)
            QCOMPARE(*bytes, expected);
    }

    // Random text of every plane in each wide encoding: written and read
    // back it is the same, and the UTF-16 bytes are those of Qt's own
    // UTF-16 (QString), a converter written apart from this one.
    void randomTextThroughTheWideEncodings() {
        // The fixed seed makes the 300 rounds the same in each run.
        QRandomGenerator random(34);
        const SingleByteCodePage page("CP1252");
        for (int round = 0; round < 300; ++round) {
            QString text;
            const int count = random.bounded(60);
            for (int i = 0; i < count; ++i) {
                // Runs of ASCII, which the writer takes eight at a time.
                if (random.bounded(6) == 0) {
                    // The upper bound is exclusive, so a run has 8 to 19 characters: at least one
                    // block of eight, mostly with some left over. The characters go from space to
                    // the tilde.
                    const int run = random.bounded(8, 20);
                    for (int k = 0; k < run; ++k)
                        text += QChar(char16_t(random.bounded(0x20, 0x7F)));
                    continue;
                }
                char32_t c;
                // Draws ASCII and the BMP with one chance in four each, and characters beyond the
                // BMP with two. Drawn evenly over all code points, ASCII would hardly come up.
                do {
                    const int plane = random.bounded(4);
                    c = plane == 0   ? char32_t(random.bounded(0x80))
                        : plane == 1 ? char32_t(random.bounded(0x10000))
                                     : char32_t(random.bounded(0x10000, 0x110000));
                } while (c >= 0xD800 && c < 0xE000);
                // Gives one unit or a surrogate pair. The loop before drew again for D800 to DFFF,
                // as a lone surrogate has no UTF-8 form and the text would not compare equal
                // later.
                text += QString::fromUcs4(&c, 1);
            }
            const QByteArray utf8 = text.toUtf8();
            for (TextEncoding encoding : {U16L, U16B, U32L, U32B}) {
                DocumentFormat format;
                format.encoding = encoding;
                // Even rounds write a mark and odd ones none, so both forms are tried with each
                // encoding.
                format.byteOrderMark = round % 2 == 0;
                const std::optional<QByteArray> bytes = encodeText(utf8, format, page);
                QVERIFY(bytes.has_value());
                const std::optional<DecodedText> back = decodeAs(*bytes, encoding, page);
                QVERIFY(back.has_value());
                // Compared as UTF-8, so a mark left in the text would show as three extra bytes at
                // the start.
                QCOMPARE(back->utf8, utf8);
                QCOMPARE(back->format.byteOrderMark, format.byteOrderMark);
                if (encoding == U16L) {
                    const QByteArray qt(reinterpret_cast<const char *>(text.utf16()),
                                        text.size() * 2);
                    // The mark is two bytes in UTF-16 and has no counterpart in QString, so it is
                    // skipped. utf16() gives the units in the machine's order, which is why just
                    // the little-endian encoding is compared.
                    QCOMPARE(bytes->mid(format.byteOrderMark ? 2 : 0), qt);
                }
            }
        }
    }

    void lineBreaksMadeOneKind_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<LineBreak>("lineBreak");
        QTest::addColumn<QByteArray>("expected");
        // Has one break of each kind, so whichever kind is asked for, one break must stay as it is
        // and the two others must change.
        const QByteArray mixed = "a\r\nb\nc\rd";
        QTest::newRow("mixed to LF") << mixed << LineBreak::Lf << QByteArray("a\nb\nc\nd");
        QTest::newRow("mixed to CR LF")
            << mixed << LineBreak::CrLf << QByteArray("a\r\nb\r\nc\r\nd");
        QTest::newRow("mixed to CR") << mixed << LineBreak::Cr << QByteArray("a\rb\rc\rd");
        // Reads as CR, then CR LF, then LF: three breaks. The first CR stands alone because
        // another CR follows it, and the second must take its LF along, or there would be four.
        QTest::newRow("CR before CR LF, LF after")
            << QByteArray("\r\r\n\n") << LineBreak::Lf << QByteArray("\n\n\n");
        // Only CR before LF forms a pair. In this order they are two breaks, so two CR LF come
        // out.
        QTest::newRow("LF CR is two breaks")
            << QByteArray("\n\r") << LineBreak::CrLf << QByteArray("\r\n\r\n");
        // The CR is the last byte, so looking for an LF behind it must not go past the end of the
        // text.
        QTest::newRow("CR at the end") << QByteArray("x\r") << LineBreak::Lf << QByteArray("x\n");
        QTest::newRow("no break") << QByteArray("x \xC3\xA9") << LineBreak::Cr
                                  << QByteArray("x \xC3\xA9");
        QTest::newRow("empty") << QByteArray() << LineBreak::Lf << QByteArray();
        // The function works on bytes and does not decode, so bytes that are not UTF-8 come
        // through untouched.
        QTest::newRow("stray bytes kept")
            << QByteArray("\xFF\r\n\xFE") << LineBreak::Lf << QByteArray("\xFF\n\xFE");
    }
    void lineBreaksMadeOneKind() {
        QFETCH(QByteArray, text);
        QFETCH(LineBreak, lineBreak);
        QFETCH(QByteArray, expected);
        // The second check reads the result back: its first break must be of the kind asked for.
        // Where the text has no break, the empty one included, firstLineBreak answers CR LF
        // whatever was asked.
        QCOMPARE(withLineBreaks(text, lineBreak), expected);
        QCOMPARE(firstLineBreak(expected),
                 expected.contains('\n') || expected.contains('\r') ? lineBreak : LineBreak::CrLf);
    }
};

// No window system is needed, as these tests just handle bytes and strings. The include below
// brings in the code that moc makes for the class, which is defined in this source file.
QTEST_GUILESS_MAIN(TestTextFormat)
#include "tst_textformat.moc"
