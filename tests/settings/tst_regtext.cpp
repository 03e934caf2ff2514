// The text model of the settings file alone, without a file: how stored
// data reads, that a write changes only the lines of what it writes, and
// the lines a write makes.

#include "settings/regtext.h"
#include "storetext.h"

#include <QtTest>

#include <optional>

using namespace Qt::StringLiterals;
using namespace storetext;

namespace {

// The path of a section's key below the program's root key.
QString keyPath(const QString &section) {
    // An empty section stands for the root key itself, so no separator may follow it: it gives
    // HKEY_CURRENT_USER\vornemo, while Font gives HKEY_CURRENT_USER\vornemo\Font. The result has
    // no brackets, unlike the header constants in storetext.h.
    const QString root = QStringLiteral("HKEY_CURRENT_USER\\vornemo");
    return section.isEmpty() ? root : root + u'\\' + section;
}

} // namespace

// Qt Test fills a test's rows from the slot of the same name ending in _data, so the two names
// must change together. Each row builds its own RegText from bytes, so no row depends on another.
// The write tests also parse bytes() again, because a change known just to the object in memory
// would be lost in the file.
class TestRegText : public QObject {
    Q_OBJECT

private slots:
    void textComesBackByteForByte_data();
    void textComesBackByteForByte();
    void storedData_data();
    void storedData();
    void integerConversion_data();
    void integerConversion();
    void writeKeepsHandWrittenFile_data();
    void writeKeepsHandWrittenFile();
    void writtenValueLines_data();
    void writtenValueLines();
    void valueAfterDanglingContinuation_data();
    void valueAfterDanglingContinuation();
    void brokenKeyHeaderHidesItsValues_data();
    void brokenKeyHeaderHidesItsValues();
};

// Reading never rewrites: line endings of every kind, a missing last line
// break, a byte-order mark and bytes that are no text stay as they were.
void TestRegText::textComesBackByteForByte_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("written by the program") << withRoot(fontKey("\"Name\"=\"Fixedsys\""));
    QTest::newRow("CR LF, no last line break")
        << QByteArray("REGEDIT4\r\n\r\n" + kFontHeader + "\r\n\"Size\"=\"10\"");
    // The first line ends in CR CR LF, and the header and the value have blanks around them;
    // trimming done while parsing must not reach the bytes given back.
    QTest::newRow("lone CRs and blanks")
        << QByteArray("REGEDIT4\r\r\n  " + kFontHeader + "  \n\t\"Size\" = \"10\" \r\r\n");
    QTest::newRow("byte-order mark, REGEDIT5")
        << QByteArray("\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n" + kFontHeader +
                      "\r\n\"Path\"=hex(2):25,00,00,00\r\n");
    // The NULs are added as single characters because a QByteArray made from a plain literal stops
    // at the first NUL. The bytes ff and fe occur in no valid UTF-8, so a trip through QString
    // would change them. The text ends in a continuation with nothing after it.
    QTest::newRow("NULs and broken lines") << QByteArray("REGEDIT4\n[HKEY") + '\0' + "\n\"a" +
                                                  '\0' + "\"=\"\xff\xfe\"\n\"Icon\"=hex:01,\\\n";
}

void TestRegText::textComesBackByteForByte() {
    QFETCH(QByteArray, bytes);
    RegText text(bytes);
    QCOMPARE(text.bytes(), bytes);
    // A text with lines already has its header.
    text.ensureHeader();
    QCOMPARE(text.bytes(), bytes.isEmpty() ? QByteArray("REGEDIT4\n\n") : bytes);
}

void TestRegText::storedData_data() {
    QTest::addColumn<QByteArray>("store");
    QTest::addColumn<QString>("ident");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("error");

    const auto font = [](const QByteArray &values) { return withRoot(fontKey(values)); };
    // Two failures are told apart: data that parses but is of a type that holds no text, and data
    // that does not parse at all. Both messages name the ident, not the key.
    const QString invalidWidth = QStringLiteral("Invalid data type for 'Width'");
    const QString brokenWidth = QStringLiteral("Failed to get data for 'Width'");

    QTest::newRow("dword") << font("\"Width\"=dword:00000258") << "Width"
                           << "" << invalidWidth;
    QTest::newRow("dword as default value") << font("@=dword:00000001") << ""
                                            << ""
                                            << "Invalid data type for ''";
    QTest::newRow("binary") << font("\"Width\"=hex:01,02") << "Width"
                            << "" << invalidWidth;
    QTest::newRow("multi-string") << font("\"Width\"=hex(7):61,00,00,00") << "Width"
                                  << "" << invalidWidth;
    // hex(b) is a 64-bit number with its low byte first: 58,02 and six zero bytes are 600. A text
    // read refuses it rather than turn it into digits.
    QTest::newRow("qword") << font("\"Width\"=hex(b):58,02,00,00,00,00,00,00") << "Width"
                           << "" << invalidWidth;
    QTest::newRow("binary over lines") << font("\"Width\"=hex:01,02,\\\n  03") << "Width"
                                       << "" << invalidWidth;
    // Without any bytes the type no longer matters: hex: and hex(7): read as empty text, while the
    // same types with data are errors.
    QTest::newRow("empty binary") << font("\"Width\"=hex:") << "Width"
                                  << ""
                                  << "";
    QTest::newRow("empty multi-string") << font("\"Width\"=hex(7):") << "Width"
                                        << ""
                                        << "";
    QTest::newRow("empty string") << font("\"Width\"=\"\"") << "Width"
                                  << ""
                                  << "";
    // The bytes are %HOME%\x and a closing NUL, one byte per character because the header is
    // REGEDIT4. The name between the percent signs is handed back as written.
    QTest::newRow("expandable string, not expanded")
        << font("\"Path\"=hex(2):25,48,4f,4d,45,25,5c,78,00") << "Path"
        << "%HOME%\\x"
        << "";
    QTest::newRow("expandable string over lines")
        << font("\"Path\"=hex(2):25,48,4f,\\\n  4d,45,25,00\n\"Next\"=\"n\"") << "Path"
        << "%HOME%"
        << "";
    // Under the version 5.00 header the same type holds UTF-16, low byte first: 25,00 is %, e4,00
    // is ä and 00,00 ends the text. Read as UTF-8 it would stop after the %.
    QTest::newRow("expandable string in UTF-16")
        << QByteArray("Windows Registry Editor Version 5.00\n\n" +
                      fontKey("\"Path\"=hex(2):25,00,e4,00,00,00\n"))
        << "Path" << QString::fromUtf8("%ä") << "";
    QTest::newRow("string as hex")
        << font("\"Name\"=hex(1):c3,a4,00") << "Name" << QString::fromUtf8("ä") << "";
    QTest::newRow("text ends at NUL") << font("\"Path\"=hex(2):61,62,00,63,64,00") << "Path"
                                      << "ab"
                                      << "";
    // In the file this is a\"b\\c\d. The backslash is dropped before the quote and before another
    // backslash, but the one before d stays as text.
    QTest::newRow("escapes") << font("\"Name\"=\"a\\\"b\\\\c\\d\"") << "Name"
                             << "a\"b\\c\\d"
                             << "";
    QTest::newRow("value name in other case") << font("\"WIDTH\"=\"600\"") << "width"
                                              << "600"
                                              << "";
    QTest::newRow("key name in other case")
        << withRoot("[hkey_current_user\\VORNEMO\\font]\n\"Name\"=\"x\"") << "Name"
        << "x"
        << "";
    QTest::newRow("quoted empty name is the default value") << font("\"\"=\"d\"") << ""
                                                            << "d"
                                                            << "";
    QTest::newRow("last of repeated values wins")
        << font("\"Name\"=\"first\"\n\"Name\"=\"second\"") << "Name"
        << "second"
        << "";
    // Font appears twice with another key between. Name stands in the first block, so a reader
    // that kept just the last block of a key would miss it.
    QTest::newRow("key given twice")
        << withRoot(fontKey("\"Name\"=\"a\"\n") + "[HKEY_CURRENT_USER\\vornemo\\Other]\n" +
                    fontKey("\"Size\"=\"b\""))
        << "Name"
        << "a"
        << "";
    QTest::newRow("garbage around the value")
        << font("junk\n; \"Name\"=\"comment\"\n\"Name\"=\"x\"\n=oops\n\"Name\"") << "Name"
        << "x"
        << "";
    // Icon's data ends in a backslash, yet the next line opens a key. The header wins; were it
    // taken as more data, Font would not exist and Name would be lost.
    QTest::newRow("continued data stops at a key")
        << withRoot("[HKEY_CURRENT_USER\\vornemo\\Other]\n\"Icon\"=hex:01,\\\n" +
                    fontKey("\"Name\"=\"x\""))
        << "Name"
        << "x"
        << "";
    QTest::newRow("CRLF line endings")
        << QByteArray("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\vornemo\\Font]\r\n\"Name\"=\"x\"\r\n")
        << "Name"
        << "x"
        << "";
    QTest::newRow("garbage data") << font("\"Width\"=garbage") << "Width"
                                  << "" << brokenWidth;
    QTest::newRow("unterminated string") << font("\"Width\"=\"600") << "Width"
                                         << "" << brokenWidth;
    QTest::newRow("text after the string") << font("\"Width\"=\"600\"x") << "Width"
                                           << "" << brokenWidth;
    QTest::newRow("bad hex byte") << font("\"Width\"=hex:0g") << "Width"
                                  << "" << brokenWidth;
    QTest::newRow("no data") << font("\"Width\"=") << "Width"
                             << "" << brokenWidth;
}

void TestRegText::storedData() {
    QFETCH(QByteArray, store);
    QFETCH(QString, ident);
    QFETCH(QString, expected);
    QFETCH(QString, error);

    const RegText text(store);
    // Stays without a value when readText() throws and also when it finds nothing, so the rows
    // that expect empty text prove that the value was found. errorOf() gives a null QString when
    // nothing is thrown, which compares equal to the empty error column.
    std::optional<QString> read;
    QCOMPARE(errorOf([&] { read = text.readText(keyPath(QStringLiteral("Font")), ident); }), error);
    if (error.isEmpty())
        QCOMPARE(read, std::optional<QString>(expected));
}

void TestRegText::integerConversion_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");

    // No row with a valid number holds 42, so getting it back means that the text was refused.
    const int def = 42;
    QTest::newRow("letters") << "abc" << def;
    QTest::newRow("empty") << "" << def;
    QTest::newRow("trailing blank") << "700 " << def;
    QTest::newRow("trailing letter") << "7a" << def;
    // 4294967296 is 2 to the power 32 and would become 0 if cut to 32 bits, a wrong number instead
    // of a refusal.
    QTest::newRow("beyond unsigned 32 bits") << "4294967296" << def;
    QTest::newRow("leading blank") << " 700" << 700;
    QTest::newRow("leading tab") << "\t-12" << -12;
    QTest::newRow("plus") << "+700" << 700;
    QTest::newRow("minus") << "-5" << -5;
    QTest::newRow("sign only") << "-" << def;
    QTest::newRow("blank after sign") << "- 5" << def;
    QTest::newRow("largest") << "2147483647" << std::numeric_limits<int>::max();
    QTest::newRow("smallest") << "-2147483648" << std::numeric_limits<int>::min();
    QTest::newRow("one above largest") << "2147483648" << def;
    QTest::newRow("one below smallest") << "-2147483649" << def;
    QTest::newRow("beyond 64 bits") << "-99999999999999999999999" << def;
    QTest::newRow("hex") << "0x10" << def;
    // This is the Arabic-Indic three, which Unicode counts as a decimal digit; the conversion must
    // still refuse it.
    QTest::newRow("non-ASCII digit") << QString::fromUtf8("٣") << def;
}

void TestRegText::integerConversion() {
    QFETCH(QString, text);
    QFETCH(int, expected);

    // The reads give their default for what is no number.
    QCOMPARE(regTextInteger(text).value_or(42), expected);
}

void TestRegText::writeKeepsHandWrittenFile_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("ident");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("replace a string") << "Font"
                                      << "Name"
                                      << "Courier" << QByteArray("\"Name\"=\"Fixedsys\"\r\n")
                                      << QByteArray("\"Name\"=\"Courier\"\r\n");
    // Section and ident match in any case, and the line keeps the spelling Size. Its type changes:
    // dword 0000000c is 12, and the write leaves the quoted string 12.
    QTest::newRow("replace a dword, keeping the name's spelling")
        << "FONT"
        << "size"
        << "12" << QByteArray("\"Size\"=dword:0000000c\r\n") << QByteArray("\"Size\"=\"12\"\r\n");
    QTest::newRow("replace hex data over two lines")
        << "Font"
        << "Icon"
        << "x" << QByteArray("\"Icon\"=hex:00,01,02,\\\r\n  03,04\r\n")
        << QByteArray("\"Icon\"=\"x\"\r\n");
    // The new line goes right after Icon's continuation line and before the blank line that parts
    // Font from the next key. One line earlier it would cut Icon's data in two.
    QTest::newRow("add a value after the key's last one")
        << "Font"
        << "Style"
        << "Bold" << QByteArray("  03,04\r\n") << QByteArray("  03,04\r\n\"Style\"=\"Bold\"\r\n");
    QTest::newRow("add a value to the empty root key")
        << ""
        << "Version"
        << "2" << QByteArray(kRootHeader + "\r\n")
        << QByteArray(kRootHeader + "\r\n\"Version\"=\"2\"\r\n");
    // The last line gets the line break it lacked, then follow a blank line, the header and the
    // value. The new lines end in CR LF like the bulk of the text, although the nearest header
    // ends in a lone LF.
    QTest::newRow("add a key at the end")
        << "Position"
        << "Left"
        << "10" << QByteArray("\"Last\"=\"no line break\"")
        << QByteArray("\"Last\"=\"no line break\"\r\n\r\n"
                      "[HKEY_CURRENT_USER\\vornemo\\Position]\r\n\"Left\"=\"10\"\r\n");
    QTest::newRow("replace the last line, which has no line break")
        << "Tool"
        << "Last"
        << "y" << QByteArray("\"Last\"=\"no line break\"") << QByteArray("\"Last\"=\"y\"");
    // The key other\Tool has a Name too. Keys are told apart by their whole path, so the write
    // adds a Name to vornemo\Tool and leaves the other one alone.
    QTest::newRow("add a name another root's key has")
        << "Tool"
        << "Name"
        << "mine" << QByteArray("\"Last\"=\"no line break\"")
        << QByteArray("\"Last\"=\"no line break\"\r\n\"Name\"=\"mine\"\r\n");
    // Orphan stands below a line that deletes Gone, so there is no value to replace. The write
    // makes a new Gone key at the end and keeps both old lines.
    QTest::newRow("a value after a key deletion is no key's")
        << "Gone"
        << "Orphan"
        << "z" << QByteArray("\"Last\"=\"no line break\"")
        << QByteArray("\"Last\"=\"no line break\"\r\n\r\n"
                      "[HKEY_CURRENT_USER\\vornemo\\Gone]\r\n\"Orphan\"=\"z\"\r\n");
}

// Hex data whose last line ends in a backslash with nothing to continue (a
// file cut short, or edited by hand): values written after it, into its key
// or into a key that is not there yet, must still be values of their own,
// and the lines written must not become more of its data.
void TestRegText::valueAfterDanglingContinuation_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("section"); // where the values are written
    // withRoot() puts a line break after the backslash, so here the backslash ends a whole line;
    // chopped(1) takes that break away and leaves the backslash as the very last byte.
    const QByteArray hanging = withRoot(fontKey("\"Icon\"=hex:01,\\"));
    QTest::newRow("at the end of the text") << hanging << u"Font"_s;
    QTest::newRow("at the end, no line break") << hanging.chopped(1) << u"Font"_s;
    QTest::newRow("before the next key")
        << withRoot(fontKey("\"Icon\"=hex:01,\\\r\n[HKEY_CURRENT_USER\\vornemo\\Tool]"))
        << u"Font"_s;
    QTest::newRow("a new key after it") << hanging << u"Position"_s;
    QTest::newRow("a new key after it, no line break") << hanging.chopped(1) << u"Position"_s;
}

void TestRegText::valueAfterDanglingContinuation() {
    QFETCH(QByteArray, text);
    QFETCH(QString, section);
    const QString font = keyPath(QStringLiteral("Font"));
    const QString key = keyPath(section);
    RegText reg(text);
    // Icon is binary, so reading it as text fails. The test does not fix which error comes, just
    // that it is the same before and after the writes.
    const auto icon = [&](const RegText &r) {
        return errorOf([&] { r.readText(font, QStringLiteral("Icon")); });
    };
    const QString iconBefore = icon(reg);
    reg.setString(key, QStringLiteral("Name"), QStringLiteral("Fixedsys"));
    reg.setString(key, QStringLiteral("Size"), QStringLiteral("12"));
    // The same checks run on the object that was written to and on one parsed from its bytes. The
    // second is where a Name line swallowed by Icon's data would show.
    for (const RegText &r : {reg, RegText(reg.bytes())}) {
        QCOMPARE(r.readText(key, QStringLiteral("Name")), std::optional(u"Fixedsys"_s));
        QCOMPARE(r.readText(key, QStringLiteral("Size")), std::optional(u"12"_s));
        QCOMPARE(icon(r), iconBefore);
    }
}

void TestRegText::writeKeepsHandWrittenFile() {
    QFETCH(QString, section);
    QFETCH(QString, ident);
    QFETCH(QString, value);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);

    // CR LF ends each line but two: the Tool header has a lone LF and the last line has no break.
    // The mix shows up a write that evens out line endings.
    const QByteArray original = "REGEDIT4\r\n"
                                "\r\n"
                                "; Vornemo settings, edited by hand\r\n"
                                "[HKEY_CURRENT_USER\\vornemo]\r\n"
                                "\r\n"
                                "[HKEY_CURRENT_USER\\vornemo\\Font]\r\n"
                                "\"Name\"=\"Fixedsys\"\r\n"
                                "this line means nothing\r\n"
                                "\"Size\"=dword:0000000c\r\n"
                                "\"Icon\"=hex:00,01,02,\\\r\n"
                                "  03,04\r\n"
                                "\r\n"
                                "[HKEY_CURRENT_USER\\other\\Tool]\r\n"
                                "\"Name\"=\"not ours\"\r\n"
                                "[-HKEY_CURRENT_USER\\vornemo\\Gone]\r\n"
                                "\"Orphan\"=\"after a deletion\"\r\n"
                                "[HKEY_CURRENT_USER\\vornemo\\Tool]\n"
                                "\"Last\"=\"no line break\"";
    // The replace() below changes each match, so expected is right just when the piece occurs
    // once; a row whose piece is found twice or not at all stops here.
    QCOMPARE(original.count(before), 1);
    RegText text(original);
    QCOMPARE(text.bytes(), original);

    text.setString(keyPath(section), ident, value);
    QByteArray expected = original;
    expected.replace(before, after);
    QCOMPARE(text.bytes(), expected);
    QCOMPARE(text.readText(keyPath(section), ident), std::optional<QString>(value));
    // What a later reading of the file sees.
    QCOMPARE(RegText(text.bytes()).readText(keyPath(section), ident),
             std::optional<QString>(value));
}

// A string ends at its first NUL; text with a line break is stored as
// REG_SZ in hex, UTF-16 in a REGEDIT5 file and UTF-8 in a REGEDIT4 one.
void TestRegText::writtenValueLines_data() {
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("readBack");

    const QByteArray regedit5 = "Windows Registry Editor Version 5.00";
    QTest::newRow("cut at NUL") << QByteArray("REGEDIT4") << u"ab\0cd"_s
                                << QByteArray("\"V\"=\"ab\"\n") << u"ab"_s;
    QTest::newRow("line break, REGEDIT4")
        << QByteArray("REGEDIT4") << QString::fromUtf8("\xC3\xA4\nb")
        << QByteArray("\"V\"=hex(1):c3,a4,0a,62,00\n") << QString::fromUtf8("\xC3\xA4\nb");
    // The letter ä is c3,a4 in UTF-8 but e4,00 in UTF-16 with the low byte first, and the closing
    // NUL takes two bytes instead of one.
    QTest::newRow("line break, REGEDIT5")
        << regedit5 << QString::fromUtf8("\xC3\xA4\nb")
        << QByteArray("\"V\"=hex(1):e4,00,0a,00,62,00,00,00\n") << QString::fromUtf8("\xC3\xA4\nb");
    // The mark's three bytes stand before the version line and must not hide it, or the data would
    // be written in UTF-8. A lone CR counts as a line break too.
    QTest::newRow("line break, REGEDIT5 after a byte-order mark")
        << QByteArray("\xEF\xBB\xBF" + regedit5) << u"a\rb"_s
        << QByteArray("\"V\"=hex(1):61,00,0d,00,62,00,00,00\n") << u"a\rb"_s;
    // Cutting at the NUL comes first. What is left, a, has no line break, so the plain quoted form
    // is used and not hex.
    QTest::newRow("line break after NUL")
        << QByteArray("REGEDIT4") << u"a\0\nb"_s << QByteArray("\"V\"=\"a\"\n") << u"a"_s;
}

void TestRegText::writtenValueLines() {
    QFETCH(QByteArray, header);
    QFETCH(QString, value);
    QFETCH(QByteArray, line);
    QFETCH(QString, readBack);

    const QString font = keyPath(QStringLiteral("Font"));
    RegText text(header + "\n\n" + kFontHeader + "\n");
    text.setString(font, QStringLiteral("V"), value);
    QCOMPARE(text.bytes(), header + "\n\n" + kFontHeader + "\n" + line);
    QCOMPARE(RegText(text.bytes()).readText(font, QStringLiteral("V")),
             std::optional<QString>(readBack));
}

void TestRegText::brokenKeyHeaderHidesItsValues_data() {
    QTest::addColumn<QByteArray>("header");
    QTest::newRow("bracket never closed") << QByteArray("[HKEY_CURRENT_USER\\vornemo\\Font");
    QTest::newRow("indented, never closed") << QByteArray("  [HKEY_CURRENT_USER\\vornemo\\Font");
    QTest::newRow("empty bracket") << QByteArray("[");
    QTest::newRow("key deletion") << QByteArray("[-HKEY_CURRENT_USER\\vornemo\\Font]");
}

// Values below a header that cannot be read belong to no key: they are
// neither read as the key above's values nor overwritten by its writes.
void TestRegText::brokenKeyHeaderHidesItsValues() {
    QFETCH(QByteArray, header);
    const QByteArray store =
        withRoot(fontKey("\"Name\"=\"Arial\"\n") + header + "\n\"Size\"=\"12\"\n");
    RegText text(store);
    const QString font = keyPath(QStringLiteral("Font"));
    const QString size = QStringLiteral("Size");
    QCOMPARE(text.readText(font, QStringLiteral("Name")), std::optional<QString>(u"Arial"_s));
    QCOMPARE(text.readText(font, size), std::nullopt);
    text.setString(font, size, QStringLiteral("14"));
    QCOMPARE(text.readText(font, size), std::optional<QString>(u"14"_s));
    const QByteArray after = text.bytes();
    // Both lines must still stand together, so the new Size has been neither put between the
    // header and the old value nor written over it.
    QVERIFY2(after.contains(header + "\n\"Size\"=\"12\"\n"), after.constData());
    QCOMPARE(after.count("\"Size\"=\"14\""), 1);
}

QTEST_GUILESS_MAIN(TestRegText)
#include "tst_regtext.moc"
