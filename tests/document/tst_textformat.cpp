// The document's file format: bytes decoded and encoded back byte for byte,
// UTF-8 told from a legacy page by the standard's table, and the legacy
// code page each byte maps to.

#include "document/codepage.h"
#include "document/textformat.h"
#include "filebytes.h"
#include "utf8reference.h"

#include <QRandomGenerator>
#include <QtTest>

Q_DECLARE_METATYPE(TextEncoding)
Q_DECLARE_METATYPE(LineBreak)

class TestTextFormat : public QObject {
    Q_OBJECT

private slots:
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
        QTest::newRow("UTF-8") << QByteArray("Gr\xC3\xBC\xC3\x9F"
                                             "e\r\n\xE2\x82\xAC 5\r\n")
                               << U << false << LineBreak::CrLf;
        QTest::newRow("UTF-8 with BOM")
            << QByteArray("\xEF\xBB\xBFhello\n") << U << true << LineBreak::Lf;
        QTest::newRow("BOM only") << QByteArray("\xEF\xBB\xBF") << U << true << LineBreak::CrLf;
        QTest::newRow("four-byte character")
            << QByteArray("\xF0\x9F\x98\x80\r") << U << false << LineBreak::Cr;
        QTest::newRow("CR LF") << QByteArray("one\r\ntwo\r\n") << U << false << LineBreak::CrLf;
        QTest::newRow("LF") << QByteArray("#!/bin/sh\necho hi\n") << U << false << LineBreak::Lf;
        QTest::newRow("CR") << QByteArray("one\rtwo\r") << U << false << LineBreak::Cr;
        QTest::newRow("mixed") << QByteArray("a\nb\r\nc\rd\n\r") << U << false << LineBreak::Lf;
        QTest::newRow("no final break") << QByteArray("a\r\nb") << U << false << LineBreak::CrLf;
        QTest::newRow("empty") << QByteArray() << U << false << LineBreak::CrLf;
        QTest::newRow("single line break") << QByteArray("\r\n") << U << false << LineBreak::CrLf;
        QTest::newRow("lone CR at the end") << QByteArray("abc\r") << U << false << LineBreak::Cr;
        QTest::newRow("NUL bytes") << QByteArray("a\0b\0\r\n", 6) << U << false << LineBreak::CrLf;
        QTest::newRow("legacy with NUL")
            << QByteArray("\0caf\xE9\n", 6) << L << false << LineBreak::Lf;
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << L << false << LineBreak::CrLf;
        QTest::newRow("encoded surrogate")
            << QByteArray("\xED\xA0\x80") << L << false << LineBreak::CrLf;
        QTest::newRow("cut-off sequence")
            << QByteArray("abc\xE2\x82") << L << false << LineBreak::CrLf;
        QTest::newRow("above U+10FFFF")
            << QByteArray("\xF4\x90\x80\x80") << L << false << LineBreak::CrLf;
        QTest::newRow("BOM then Latin-1") << QByteArray("\xEF\xBB\xBF"
                                                        "caf\xE9")
                                          << L << false << LineBreak::CrLf;
        QTest::newRow("one stray byte") << QByteArray("Gr\xC3\xBC\xC3\x9F"
                                                      "e \xFF\r\n")
                                        << U << false << LineBreak::CrLf;
        QTest::newRow("truncated sequence at the end") << QByteArray("Gr\xC3\xBC\xC3\x9F"
                                                                     "e\n\xE2\x82")
                                                       << U << false << LineBreak::Lf;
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
        const DecodedText text = decodeFile(bytes, page);
        QCOMPARE(text.format.encoding, encoding);
        QCOMPARE(text.format.byteOrderMark, bom);
        QCOMPARE(text.format.lineBreak, lineBreak);
        if (encoding == TextEncoding::Utf8)
            QCOMPARE(text.utf8, bom ? bytes.mid(3) : bytes); // the file's own bytes, stray ones too
        else
            QVERIFY(isValidUtf8(text.utf8));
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
        QRandomGenerator random(19);
        int utf8 = 0;
        for (int round = 0; round < 400; ++round) {
            QByteArray bytes;
            const int count = random.bounded(40);
            for (int i = 0; i < count; ++i) {
                if (random.bounded(4) == 0)
                    bytes.append(char(random.bounded(256)));
                else
                    bytes.append(pieces[random.bounded(int(std::size(pieces)))]);
            }
            const DecodedText text = decodeFile(bytes, page);
            const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
            const bool expectUtf8 =
                utf8reference::isUtf8File(body.constData(), size_t(body.size()));
            QCOMPARE(text.format.encoding == TextEncoding::Utf8, expectUtf8);
            utf8 += expectUtf8;
            const auto saved = encodeText(text.utf8, text.format, page);
            QVERIFY(saved.has_value());
            QCOMPARE(*saved, bytes);
        }
        // Both kinds of decision were made.
        QVERIFY(utf8 > 0 && utf8 < 400);
    }

    // The reference decoder of the random cases, held to sequences whose
    // verdict the standard's table gives outright.
    void referenceDecoderFollowsTheStandard_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("multiByte");
        QTest::addColumn<int>("stray");
        QTest::newRow("ASCII") << QByteArray("abc") << 0 << 0;
        QTest::newRow("two bytes") << QByteArray("\xC3\xBC") << 1 << 0;
        QTest::newRow("three bytes") << QByteArray("\xE2\x82\xAC") << 1 << 0;
        QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80") << 1 << 0;
        QTest::newRow("last code point") << QByteArray("\xF4\x8F\xBF\xBF") << 1 << 0;
        QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << 0 << 4;
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << 0 << 2;
        QTest::newRow("overlong three bytes") << QByteArray("\xE0\x9F\xBF") << 0 << 3;
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << 0 << 3;
        QTest::newRow("last before surrogates") << QByteArray("\xED\x9F\xBF") << 1 << 0;
        QTest::newRow("cut off at the end") << QByteArray("a\xE2\x82") << 0 << 2;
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
        const DecodedText text = decodeFile(QByteArray("caf\xE9 \x80 \x81", 8), page);
        QCOMPARE(QString::fromUtf8(text.utf8), QStringLiteral(u"café € \u0081"));
    }

    void codePageMapsEveryByte_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("byte");
        QTest::addColumn<uint>("character");
        QTest::newRow("1252 euro") << QByteArray("CP1252") << 0x80 << 0x20ACu;
        QTest::newRow("1252 undefined 81") << QByteArray("CP1252") << 0x81 << 0x81u;
        QTest::newRow("1252 undefined 8D") << QByteArray("CP1252") << 0x8D << 0x8Du;
        QTest::newRow("1252 undefined 8F") << QByteArray("CP1252") << 0x8F << 0x8Fu;
        QTest::newRow("1252 undefined 90") << QByteArray("CP1252") << 0x90 << 0x90u;
        QTest::newRow("1252 undefined 9D") << QByteArray("CP1252") << 0x9D << 0x9Du;
        QTest::newRow("1252 e acute") << QByteArray("CP1252") << 0xE9 << 0xE9u;
        QTest::newRow("1252 NUL") << QByteArray("CP1252") << 0x00 << 0x00u;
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
        QCOMPARE(uint(page.toUnicode(uchar(byte))), character);
        // Every byte comes back from its character.
        for (int b = 0; b < 256; ++b) {
            uchar back = 0;
            QVERIFY(page.fromUnicode(page.toUnicode(uchar(b)), &back));
            QCOMPARE(int(back), b);
        }
    }

    void legacyDocumentWithForeignCharactersCannotBeEncoded_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("encodable");
        QTest::newRow("Latin") << QStringLiteral(u"café €") << QByteArray("caf\xE9 \x80") << true;
        QTest::newRow("Chinese") << QStringLiteral(u"caf\u4E2D") << QByteArray() << false;
        QTest::newRow("Chinese after a long ASCII run")
            << QStringLiteral(u"0123456789abcdef\u4E2D") << QByteArray() << false;
        QTest::newRow("Cyrillic") << QStringLiteral(u"\u0416") << QByteArray() << false;
        QTest::newRow("emoji") << QStringLiteral(u"\U0001F600") << QByteArray() << false;
    }
    void legacyDocumentWithForeignCharactersCannotBeEncoded() {
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        QFETCH(bool, encodable);
        const DocumentFormat legacy{TextEncoding::LegacyAnsi, false, LineBreak::CrLf, {}};
        const auto bytes = encodeText(text.toUtf8(), legacy, SingleByteCodePage("CP1252"));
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
    void legacyCodePageFollowsTheLocale() {
        QFETCH(QString, locale);
        QFETCH(QByteArray, page);
        QCOMPARE(legacyAnsiCodePageName(locale), page);
    }

    void legacyCodePageCanBeInjected() {
        setLegacyAnsiCodePage("CP1251");
        QCOMPARE(legacyAnsiCodePage().name(), QByteArray("CP1251"));
        QCOMPARE(uint(legacyAnsiCodePage().toUnicode(0xC0)), 0x410u);
        setLegacyAnsiCodePage({});
        QCOMPARE(legacyAnsiCodePage().name(), QByteArray("CP1252")); // tests run in the C locale
    }
};

QTEST_GUILESS_MAIN(TestTextFormat)
#include "tst_textformat.moc"
