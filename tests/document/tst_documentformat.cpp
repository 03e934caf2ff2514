// The document file format, code pages, backup names, dialog filters and
// the safe writer.

#include "base/nativepath.h"
#include "base/platformerror.h"
#include "childprocess.h"
#include "document/backupname.h"
#include "document/codepage.h"
#include "document/filefilter.h"
#include "document/safesave.h"
#include "document/textformat.h"
#include "filebytes.h"
#include "smalltmpfs.h"
#include "utf8reference.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

// Both enums are used as columns of test data, which travel through QVariant and so need to be
// known as meta types.
Q_DECLARE_METATYPE(TextEncoding)
Q_DECLARE_METATYPE(LineBreak)

namespace {
// The error text a save throws, empty when it succeeded.
QString saveError(const QString &path, const QByteArray &bytes) {
    // Only PlatformError is turned into text. Another exception would leave the helper and fail
    // the test, so it cannot pass for a successful save.
    try {
        saveFileSafely(path, bytes);
    } catch (const PlatformError &e) {
        return e.text();
    }
    return {};
}

// Through the native bytes: QFile cannot name files that are not UTF-8.
void writeBytes(const QString &path, const QByteArray &bytes) {
    // O_TRUNC empties a file that is already there, so the helper can also overwrite. A failed
    // check in here returns from the helper alone; the calling test runs on with the failure
    // recorded.
    const int fd = ::open(nativePath(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
}

// Makes one read of at most 4096 bytes, which is enough for the few bytes these tests store. A
// file that cannot be opened gives a marker text, so it is not mistaken for an empty one.
QByteArray readBytes(const QString &path) {
    const int fd = ::open(nativePath(path).constData(), O_RDONLY);
    if (fd < 0)
        return "<unreadable>";
    QByteArray bytes(4096, Qt::Uninitialized);
    const ssize_t n = ::read(fd, bytes.data(), size_t(bytes.size()));
    ::close(fd);
    // A failed read returns -1, which becomes an empty array here and not a negative length.
    bytes.truncate(qMax<ssize_t>(n, 0));
    return bytes;
}

// Follows symbolic links. The struct starts zeroed and the result of the call is not looked at, so
// a path that does not exist gives zeros for inode, owner and mode.
struct stat statOf(const QString &path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

// The mode is set with chmod() after the file or folder exists, because the umask would take bits
// off a mode given at creation. 0666 therefore ends up as exactly 0666.
void setMode(const QString &path, mode_t mode) {
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode) == 0);
}

// Needs root. 65534 is the user and group that the unprivileged child process runs as, so the file
// then belongs to the one who saves it.
void giveToNobody(const QString &path) {
    QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
}

// Hidden and system entries are listed too, so a temporary file whose name starts with a dot makes
// a comparison fail. The list is sorted by name, and callers write their expected lists in that
// order.
QStringList filesIn(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Records and copies in a state folder: none once a save has ended well.
QStringList stateFiles(const QString &stateHome) {
    // A folder that does not exist gives an empty list as well, so an empty result alone does not
    // show that the state folder was ever made.
    return filesIn(stateHome + QStringLiteral("/vornemo"));
}

// Tells an attribute that is absent (nullopt) from one that is there with an empty value. Other
// failures of getxattr() give nullopt too.
std::optional<QByteArray> attribute(const QString &path, const char *name) {
    QByteArray value(4096, Qt::Uninitialized);
    const ssize_t n =
        ::getxattr(QFile::encodeName(path).constData(), name, value.data(), size_t(value.size()));
    if (n < 0)
        return std::nullopt;
    value.truncate(n);
    return value;
}

// The ACL entries of a file as getfacl lists them.
QByteArray aclOf(const QString &path) {
    // If getfacl is not installed the output is empty, so tests that look for an entry fail there.
    // They call setfacl() first, whose message names the package that is needed.
    QProcess p;
    p.start(QStringLiteral("getfacl"),
            {QStringLiteral("--omit-header"), QStringLiteral("--absolute-names"), path});
    p.waitForFinished();
    return p.readAllStandardOutput();
}

// A tool that cannot be started makes execute() return a negative number, so a missing setfacl
// counts as a failure just like a refused change.
bool setfacl(const QStringList &args) {
    return QProcess::execute(QStringLiteral("setfacl"), args) == 0;
}
} // namespace

class TestDocumentFormat : public QObject {
    Q_OBJECT

private slots:
    // The rows pin down how a file is judged. Bytes that are not well-formed UTF-8 do not settle
    // it alone: the text counts as UTF-8 while its stray bytes are no more than its multi-byte
    // characters, otherwise as legacy. A text without a line break is expected to get CR LF.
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
        // The literal is split before the e because a hex escape takes in every hex digit that
        // follows: \x9Fe would be read as one number. The other split literals have the same
        // reason.
        QTest::newRow("UTF-8") << QByteArray("Gr\xC3\xBC\xC3\x9F"
                                             "e\r\n\xE2\x82\xAC 5\r\n")
                               << U << false << LineBreak::CrLf;
        QTest::newRow("UTF-8 with BOM")
            << QByteArray("\xEF\xBB\xBFhello\n") << U << true << LineBreak::Lf;
        // Nothing is left once the mark is taken off, so the decoded text is empty. The mark has
        // to survive in the format, or the file would be saved with 0 bytes where it had 3.
        QTest::newRow("BOM only") << QByteArray("\xEF\xBB\xBF") << U << true << LineBreak::CrLf;
        QTest::newRow("four-byte character")
            << QByteArray("\xF0\x9F\x98\x80\r") << U << false << LineBreak::Cr;
        QTest::newRow("CR LF") << QByteArray("one\r\ntwo\r\n") << U << false << LineBreak::CrLf;
        QTest::newRow("LF") << QByteArray("#!/bin/sh\necho hi\n") << U << false << LineBreak::Lf;
        QTest::newRow("CR") << QByteArray("one\rtwo\r") << U << false << LineBreak::Cr;
        // LF is the expected break and also the first in the text, but the CR LF and lone CR
        // further on must come back as they were. The format's line break does not rewrite
        // existing text.
        QTest::newRow("mixed") << QByteArray("a\nb\r\nc\rd\n\r") << U << false << LineBreak::Lf;
        QTest::newRow("no final break") << QByteArray("a\r\nb") << U << false << LineBreak::CrLf;
        QTest::newRow("empty") << QByteArray() << U << false << LineBreak::CrLf;
        QTest::newRow("single line break") << QByteArray("\r\n") << U << false << LineBreak::CrLf;
        QTest::newRow("lone CR at the end") << QByteArray("abc\r") << U << false << LineBreak::Cr;
        // The length is given because a QByteArray made from a plain literal ends at the first
        // NUL, which would leave just the letter a.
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
        // The mark does not make the file UTF-8 by itself. It is not counted as a character
        // either: counted, it would be 1 against 1 stray byte, a tie that goes to UTF-8. As legacy
        // text the three bytes are ordinary characters, so the flag is false and they are saved
        // with the text.
        QTest::newRow("BOM then Latin-1") << QByteArray("\xEF\xBB\xBF"
                                                        "caf\xE9")
                                          << L << false << LineBreak::CrLf;
        // Two characters, ü and ß, against one stray byte, so the file stays UTF-8 and the 0xFF is
        // carried along in the text.
        QTest::newRow("one stray byte") << QByteArray("Gr\xC3\xBC\xC3\x9F"
                                                      "e \xFF\r\n")
                                        << U << false << LineBreak::CrLf;
        QTest::newRow("truncated sequence at the end") << QByteArray("Gr\xC3\xBC\xC3\x9F"
                                                                     "e\n\xE2\x82")
                                                       << U << false << LineBreak::Lf;
        // The tie: ü and € against 0xFE and 0xFF, 2 to 2, is still UTF-8.
        QTest::newRow("as many stray bytes as characters")
            << QByteArray("\xC3\xBC\xFE\xE2\x82\xAC\xFF") << U << false << LineBreak::CrLf;
        QTest::newRow("BOM, UTF-8 and a stray byte")
            << QByteArray("\xEF\xBB\xBF\xC3\xBC\x81") << U << true << LineBreak::CrLf;
        // One stray byte more than the tie allows: ü alone against 0xFF and 0xFE, 1 to 2, makes
        // the file legacy.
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
        // The code page is named here and not taken from the locale, so the expected results are
        // the same on each machine.
        const SingleByteCodePage page("CP1252");
        const DecodedText text = decodeFile(bytes, page);
        QCOMPARE(text.format.encoding, encoding);
        QCOMPARE(text.format.byteOrderMark, bom);
        QCOMPARE(text.format.lineBreak, lineBreak);
        if (encoding == TextEncoding::Utf8)
            QCOMPARE(text.utf8, bom ? bytes.mid(3) : bytes); // the file's own bytes, stray ones too
        else
            QVERIFY(isValidUtf8(text.utf8));
        // Encoding can fail for characters the page does not hold, but text that was just decoded
        // with the same page and format must go back without loss.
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
        // The fixed seed gives the same 400 files on each run, so a failing round can be repeated.
        QRandomGenerator random(19);
        int utf8 = 0;
        for (int round = 0; round < 400; ++round) {
            QByteArray bytes;
            const int count = random.bounded(40);
            for (int i = 0; i < count; ++i) {
                // About one piece in four is a single arbitrary byte. The pieces also join up:
                // \xE2\x82 followed by \x80 becomes one whole character, which makes cases that no
                // single piece holds.
                if (random.bounded(4) == 0)
                    bytes.append(char(random.bounded(256)));
                else
                    bytes.append(pieces[random.bounded(int(std::size(pieces)))]);
            }
            const DecodedText text = decodeFile(bytes, page);
            // The reference judges the text behind the mark, as a leading byte order mark does not
            // count as a character in the decision.
            const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
            const bool expectUtf8 =
                utf8reference::isUtf8File(body.constData(), size_t(body.size()));
            QCOMPARE(text.format.encoding == TextEncoding::Utf8, expectUtf8);
            utf8 += expectUtf8;
            // The round trip is checked for legacy verdicts as well, where the bytes went through
            // the code page to UTF-8 and have to come back from there.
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
        // ASCII counts on neither side. A plain ASCII file has 0 characters and 0 stray bytes, a
        // tie, and is therefore UTF-8.
        QTest::newRow("ASCII") << QByteArray("abc") << 0 << 0;
        QTest::newRow("two bytes") << QByteArray("\xC3\xBC") << 1 << 0;
        QTest::newRow("three bytes") << QByteArray("\xE2\x82\xAC") << 1 << 0;
        QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80") << 1 << 0;
        QTest::newRow("last code point") << QByteArray("\xF4\x8F\xBF\xBF") << 1 << 0;
        // After F4 the second byte may be at most 8F. With 90 the sequence breaks at its first
        // byte, and the three bytes after it are continuations without a start, so each of the
        // four is stray.
        QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << 0 << 4;
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << 0 << 2;
        // After E0 the second byte must be at least A0, because smaller ones would spell a
        // character that fits in two bytes. 9F is the last one below that limit.
        QTest::newRow("overlong three bytes") << QByteArray("\xE0\x9F\xBF") << 0 << 3;
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << 0 << 3;
        // ED 9F BF is U+D7FF. One step further, ED A0 80, the surrogates begin, so this row and
        // the one before it mark both sides of that border.
        QTest::newRow("last before surrogates") << QByteArray("\xED\x9F\xBF") << 1 << 0;
        // A sequence cut off by the end of the data counts each of its bytes, here two, and not
        // one for the broken character.
        QTest::newRow("cut off at the end") << QByteArray("a\xE2\x82") << 0 << 2;
        // The decoder has to pick up again after a stray byte: 0x80 is counted alone, and the C3
        // BC behind it is still one whole character.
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
        // The length 8 counts the bytes c, a, f, E9, space, 80, space, 81. 0x81 has no character
        // in CP1252 and is expected as U+0081, so it is neither lost nor turned into a replacement
        // sign.
        const DecodedText text = decodeFile(QByteArray("caf\xE9 \x80 \x81", 8), page);
        QCOMPARE(QString::fromUtf8(text.utf8), QStringLiteral(u"café € \u0081"));
    }

    void codePageMapsEveryByte_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("byte");
        QTest::addColumn<uint>("character");
        QTest::newRow("1252 euro") << QByteArray("CP1252") << 0x80 << 0x20ACu;
        // Bytes that the page leaves undefined map to the code point of the same number. If 0x81
        // and 0x8D both became U+FFFD, there would be no telling them apart on the way back.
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
            // Goes through the whole page in each row. The way back works only if no two bytes
            // share a character, which is what makes a legacy file come back byte for byte.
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
        // Sixteen plain characters come first, so the foreign one must be noticed even where a
        // long stretch before it needed no conversion.
        QTest::newRow("Chinese after a long ASCII run")
            << QStringLiteral(u"0123456789abcdef\u4E2D") << QByteArray() << false;
        QTest::newRow("Cyrillic") << QStringLiteral(u"\u0416") << QByteArray() << false;
        // The character lies beyond U+FFFF: a surrogate pair in the QString and four bytes in
        // UTF-8. It must be refused as one character.
        QTest::newRow("emoji") << QStringLiteral(u"\U0001F600") << QByteArray() << false;
    }
    void legacyDocumentWithForeignCharactersCannotBeEncoded() {
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        QFETCH(bool, encodable);
        // The format is built by hand, as for a file opened as legacy text into which other
        // characters were typed afterwards.
        const DocumentFormat legacy{TextEncoding::LegacyAnsi, false, LineBreak::CrLf, {}};
        const auto bytes = encodeText(text.toUtf8(), legacy, SingleByteCodePage("CP1252"));
        // Text that does not fit the page gives no bytes at all. A question mark put in its place
        // would lose the character without a word.
        QCOMPARE(bytes.has_value(), encodable);
        if (encodable)
            QCOMPARE(*bytes, expected);
    }

    void legacyCodePageFollowsTheLocale_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("page");
        // The C locale names no language, so it gets CP1252, the same page as the western European
        // rows.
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
        // The page set here holds for the whole process, not just for this test.
        setLegacyAnsiCodePage("CP1251");
        QCOMPARE(legacyAnsiCodePage().name(), QByteArray("CP1251"));
        QCOMPARE(uint(legacyAnsiCodePage().toUnicode(0xC0)), 0x410u);
        // An empty name drops the injected page and the locale decides again. Without this line,
        // later code in this process that asks for legacyAnsiCodePage() would still get CP1251.
        setLegacyAnsiCodePage({});
        QCOMPARE(legacyAnsiCodePage().name(), QByteArray("CP1252")); // tests run in the C locale
    }

    // The rule the rows show: the character after the first dot of the file name becomes a tilde,
    // so letter.txt gives letter.~xt. Dots in folder names do not count, and a name without a dot
    // gets .~ at its end.
    void backupName_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("backup");
        QTest::newRow("extension") << "/home/ann/letter.txt"
                                   << "/home/ann/letter.~xt";
        QTest::newRow("no dot") << "/home/ann/README"
                                << "/home/ann/README.~";
        QTest::newRow("dot in a folder") << "/home/a.b/letter.txt"
                                         << "/home/a.b/letter.~xt";
        QTest::newRow("dot only in a folder") << "/home/a.b/README"
                                              << "/home/a.b/README.~";
        // Nothing follows the dot that could be replaced, so the tilde is added.
        QTest::newRow("name ending in a dot") << "/home/ann/letter."
                                              << "/home/ann/letter.~";
        // It is the first dot that counts, not the last: the t of tar is replaced and .gz stays.
        QTest::newRow("two extensions") << "/home/ann/archive.tar.gz"
                                        << "/home/ann/archive.~ar.gz";
        QTest::newRow("hidden file") << "/home/ann/.profile"
                                     << "/home/ann/.~rofile";
        QTest::newRow("relative") << "letter.txt"
                                  << "letter.~xt";
        // The emoji takes two UTF-16 units in the QString. Both must go, as replacing one would
        // leave half a surrogate pair in the name.
        QTest::newRow("character outside the BMP")
            << QStringLiteral(u"/tmp/x.\U0001F600z") << QStringLiteral("/tmp/x.~z");
    }
    void backupName() {
        QFETCH(QString, path);
        QFETCH(QString, backup);
        QCOMPARE(MakeBackupName(path), backup);
    }

    void backupCopyReplacesAnOlderOneAndKeepsPermissions() {
        QTemporaryDir dir;
        const QString source = dir.filePath("letter.txt");
        const QString target = dir.filePath("letter.~xt");
        writeFile(source, "new\r\n");
        writeFile(target, "older backup\r\n");
        // 0640 differs from what a new file commonly gets, so finding it on the backup shows that
        // the mode was copied from the source.
        QVERIFY(::chmod(QFile::encodeName(source).constData(), 0640) == 0);
        // The target already exists with longer text. It has to be replaced as a whole, or the end
        // of the older backup would remain behind the new one.
        QVERIFY(copyReplacing(source, target));
        QCOMPARE(readFile(target), QByteArray("new\r\n"));
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(target).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 0777), 0640);
        // No such folder: nothing is made and nothing is reported but false.
        QVERIFY(!copyReplacing(source, dir.filePath("missing/letter.~xt")));
        // A missing folder is not created on the way to a failed copy.
        QVERIFY(!QFile::exists(dir.filePath("missing")));
    }

    // A backup name that is a symbolic link: the link is replaced by the
    // backup, the file it named stays as it was.
    void backupCopyNeverWritesThroughALink() {
        QTemporaryDir dir;
        const QString source = dir.filePath("doc.txt");
        const QString backup = dir.filePath("doc.~xt");
        const QString victim = dir.filePath("victim.txt");
        writeFile(source, "the old doc\r\n");
        writeFile(victim, "the victim\r\n");
        // The link holds the bare name, which the system resolves from the folder of the link.
        // Opening the backup path for writing would thus reach victim.txt.
        QVERIFY(QFile::link("victim.txt", backup));
        QVERIFY(copyReplacing(source, backup));
        QCOMPARE(readFile(victim), QByteArray("the victim\r\n"));
        // Both checks are needed: isFile() follows links and would also be true if the backup were
        // still a link to the victim.
        QVERIFY(!QFileInfo(backup).isSymLink());
        QVERIFY(QFileInfo(backup).isFile());
        QCOMPARE(readFile(backup), QByteArray("the old doc\r\n"));
        QCOMPARE(filesIn(dir.path()), (QStringList{"doc.txt", "doc.~xt", "victim.txt"}));
    }

    // Names are bytes: whatever the bytes, the path gives them back.
    void nativePathKeepsEveryByte_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        // One U+FFFD is expected per byte that is not part of valid UTF-8. The cut-off \xe2\x82
        // therefore shows two signs, not one.
        const QString r = QString(QChar(0xFFFD));
        QTest::newRow("utf-8") << QByteArray("/tmp/r\xc3\xa9sum\xc3\xa9 \xf0\x9f\x93\x84.txt")
                               << QString::fromUtf8(
                                      "/tmp/r\xc3\xa9sum\xc3\xa9 \xf0\x9f\x93\x84.txt");
        QTest::newRow("latin-1 byte") << QByteArray("caf\xe9-folder/r\xe9sum\xe9.txt")
                                      << "caf" + r + "-folder/r" + r + "sum" + r + ".txt";
        QTest::newRow("truncated at the end") << QByteArray("name\xe2\x82") << "name" + r + r;
        QTest::newRow("encoded surrogate") << QByteArray("a\xed\xa0\x80"
                                                         "b")
                                           << "a" + r + r + r + "b";
        QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf"
                                                      "b")
                                        << "a" + r + r + "b";
        QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << r + r + r + r;
        QTest::newRow("lone continuation") << QByteArray("\x80x\xbf") << r + "x" + r;
    }

    void nativePathKeepsEveryByte() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        // The two directions differ on purpose. The path gives back its bytes exactly, while the
        // displayed form shows U+FFFD for each bad byte and cannot be turned back without looking
        // at the disk.
        QCOMPARE(nativePath(pathFromNative(bytes)), bytes);
        QCOMPARE(displayPath(pathFromNative(bytes)), shown);
    }

    void randomNamesRoundTrip() {
        // Unlike the round trip of file contents, this uses the global generator, so each run
        // tries other names.
        auto *random = QRandomGenerator::global();
        for (int i = 0; i < 2000; ++i) {
            // Lengths run from 1 to 39 and byte values from 1 to 255, since the upper bound of
            // bounded() is not included. Zero is left out because it ends a path in system calls.
            QByteArray bytes(random->bounded(1, 40), Qt::Uninitialized);
            for (char &b : bytes)
                b = char(random->bounded(1, 256));
            QCOMPARE(nativePath(pathFromNative(bytes)), bytes);
        }
    }

    // A name shown by a dialog with U+FFFD finds the file it stands for:
    // in a folder whose own name is not UTF-8, unless two names look alike.
    void displayedPathFindsTheFile() {
        QTemporaryDir dir;
        const QString root = dir.path();
        const QString folder = root + pathFromNative("/caf\xe9");
        QVERIFY(::mkdir(nativePath(folder).constData(), 0700) == 0);
        const QString file = folder + pathFromNative("/r\xe9sum\xe9.txt");
        writeBytes(file, "cv");
        // The displayed path has lost the bytes in both the folder and the file name, so each part
        // has to be matched against the names on disk in turn.
        QCOMPARE(resolveDisplayedPath(displayPath(file)), file);
        QCOMPARE(readBytes(resolveDisplayedPath(displayPath(file))), QByteArray("cv"));
        // A new name in that folder: the folder is found, the name is kept.
        const QString fresh = displayPath(folder) + QString::fromUtf8("/new \xef\xbf\xbd.txt");
        // The new name holds a real U+FFFD and matches no file. That sign stays as typed, while
        // the folder before it is still turned into its true bytes.
        QCOMPARE(resolveDisplayedPath(fresh), folder + QString::fromUtf8("/new \xef\xbf\xbd.txt"));
        // Two names shown alike: neither is guessed.
        writeBytes(folder + pathFromNative("/r\xe8sum\xe9.txt"), "other");
        // \xe8 and \xe9 are both shown as U+FFFD, so two files now fit the displayed name. The
        // folder is still resolved, but the last part keeps its signs, and no file is picked by
        // chance.
        QCOMPARE(resolveDisplayedPath(displayPath(file)),
                 folder + QString::fromUtf8("/r\xef\xbf\xbdsum\xef\xbf\xbd.txt"));
        // Plain names are untouched, the folder not even read.
        QCOMPARE(resolveDisplayedPath(root + "/plain.txt"), root + "/plain.txt");
    }

    // Save, backup and link following keep a name that is not UTF-8.
    void nameThatIsNotUtf8IsSavedUnderItsOwnBytes() {
        QTemporaryDir dir;
        const QString file = dir.path() + pathFromNative("/r\xe9sum\xe9.txt");
        writeBytes(file, "old");
        // The backup is made before the save, while the file still holds the old text. Its name is
        // derived from the path that carries the stray bytes.
        QVERIFY(copyReplacing(file, MakeBackupName(file)));
        QCOMPARE(saveError(file, "new"), QString());
        QCOMPARE(readBytes(file), QByteArray("new"));
        QCOMPARE(readBytes(dir.path() + pathFromNative("/r\xe9sum\xe9.~xt")), QByteArray("old"));
        const QString link = dir.path() + pathFromNative("/l\xefnk");
        // The target is stored as raw bytes and relative, so followLinks() has to join it to the
        // folder of the link and keep both 0xE9 bytes.
        QVERIFY(::symlink("r\xe9sum\xe9.txt", nativePath(link).constData()) == 0);
        QCOMPARE(followLinks(link), file);
        QCOMPARE(saveError(link, "through"), QString());
        QCOMPARE(readBytes(file), QByteArray("through"));
        // Nothing else appeared: no name with U+FFFD, no temporary file.
        QList<QByteArray> names;
        // Read with readdir() because the comparison needs the names as bytes. A QString from QDir
        // could already have changed them.
        DIR *folder = ::opendir(QFile::encodeName(dir.path()).constData());
        QVERIFY(folder);
        while (const dirent *entry = ::readdir(folder))
            if (entry->d_name[0] != '.')
                names.append(entry->d_name);
        ::closedir(folder);
        // readdir() gives the names in no fixed order. Sorted by bytes, the .txt file comes before
        // the .~xt backup, since t is 0x74 and the tilde 0x7E.
        std::sort(names.begin(), names.end());
        QCOMPARE(names, (QList<QByteArray>{"l\xefnk", "r\xe9sum\xe9.txt", "r\xe9sum\xe9.~xt"}));
    }

    void dialogFilter() {
        QCOMPARE(fileDialogFilter(QStringLiteral("*.txt;*.c;*.cpp;*.h;*.pas;*.bat")),
                 QStringLiteral(
                     "Save As (*.txt;*.c;*.cpp;*.h;*.pas;*.bat)|*.txt;*.c;*.cpp;*.h;*.pas;*.bat|"
                     "All Files (*.*)|*.*"));
    }

    void filterFileTypes_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("descriptions");
        QTest::addColumn<QStringList>("patterns");
        QTest::newRow("standard list") << fileDialogFilter("*.txt;*.c")
                                       << QStringList{"Save As (*.txt;*.c)", "All Files (*.*)"}
                                       << QStringList{"*.txt;*.c", "*.*"};
        QTest::newRow("empty list")
            << fileDialogFilter("") << QStringList{"Save As ()", "All Files (*.*)"}
            << QStringList{"", "*.*"};
        // The bar in the list shifts the pairs. Cut at each bar, the filter gives "Save As (*.a"
        // with "*.b)", then "*.a" with "*.b", then the entry for all files. The row fixes this odd
        // result and loses no entry behind it.
        QTest::newRow("list holding a bar")
            << fileDialogFilter("*.a|*.b") << QStringList{"Save As (*.a", "*.a", "All Files (*.*)"}
            << QStringList{"*.b)", "*.b", "*.*"};
        QTest::newRow("initial Save dialog")
            << InitialSaveFilter << QStringList{"Text Files", "Batch Files", "Pascal Files"}
            << QStringList{"*.Txt", "*.bat", "*.pas"};
        // The parts are taken two at a time, so a description left over at the end is dropped.
        QTest::newRow("description without pattern")
            << "Text|*.txt|Lonely" << QStringList{"Text"} << QStringList{"*.txt"};
    }
    void filterFileTypes() {
        QFETCH(QString, filter);
        QFETCH(QStringList, descriptions);
        QFETCH(QStringList, patterns);
        const QList<FileType> types = parseFilter(filter);
        QStringList gotDescriptions, gotPatterns;
        for (const FileType &t : types) {
            gotDescriptions << t.description;
            gotPatterns << t.patterns;
        }
        QCOMPARE(gotDescriptions, descriptions);
        QCOMPARE(gotPatterns, patterns);
    }

    void matchPatternsTakeAllFilesLiterally() {
        // As a wildcard, *.* would match only names with a dot and hide a file such as README. It
        // is therefore turned into a plain star.
        QCOMPARE(matchPatterns({"All Files (*.*)", "*.*"}), QStringList{"*"});
        // Spaces around a pattern are cut off, and the empty parts between or after semicolons are
        // left out.
        QCOMPARE(matchPatterns({"x", "*.txt; *.c;;"}), (QStringList{"*.txt", "*.c"}));
        QVERIFY(matchPatterns({"x", ""}).isEmpty());
    }

    void saveKeepsPermissionsAndOwner() {
        QTemporaryDir dir;
        const QString path = dir.filePath("script.sh");
        writeFile(path, "#!/bin/sh\n");
        const QByteArray native = QFile::encodeName(path);
        QVERIFY(::chmod(native.constData(), 0750) == 0);
        // Only root may give a file away. Other users still run the test, but for the permissions
        // alone.
        const bool root = geteuid() == 0;
        if (root)
            QVERIFY(::chown(native.constData(), 65534, 65534) == 0);
        QCOMPARE(saveError(path, "#!/bin/sh\necho hi\n"), QString());
        QCOMPARE(readFile(path), QByteArray("#!/bin/sh\necho hi\n"));
        struct stat st {};
        QVERIFY(::stat(native.constData(), &st) == 0);
        // The mask 07777 takes in the set-user, set-group and sticky bits, so a save that added
        // one of them would fail here too.
        QCOMPARE(int(st.st_mode & 07777), 0750);
        if (root) {
            QCOMPARE(int(st.st_uid), 65534);
            QCOMPARE(int(st.st_gid), 65534);
        }
        // The save may use a temporary file beside the document, and the listing includes hidden
        // files, so a leftover would show.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"script.sh"});
    }

    void saveCreatesANewFile() {
        QTemporaryDir dir;
        // There is no old file to take a mode or an owner from, and this must not count as an
        // error.
        QCOMPARE(saveError(dir.filePath("new.txt"), "text"), QString());
        QCOMPARE(readFile(dir.filePath("new.txt")), QByteArray("text"));
    }

    // A device is written to, not replaced by a plain file of that name.
    void saveWritesIntoADevice() {
        QTemporaryDir dir;
        const QString device = dir.filePath("null");
        // Makes a null device of its own in the temporary folder. Should a save replace the device
        // by a file, it hits this node and not the one the system uses.
        if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("making a device node needs root");
        QCOMPARE(saveError(device, "text"), QString());
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(device).constData(), &st) == 0);
        QVERIFY(S_ISCHR(st.st_mode));
    }

    void saveThroughASymbolicLinkKeepsTheLink() {
        QTemporaryDir dir;
        const QString target = dir.filePath("real.txt");
        const QString link = dir.filePath("link.txt");
        writeFile(target, "old");
        QVERIFY(QFile::link("real.txt", link));
        // The link must be resolved before the file is replaced. Renaming a new file over link.txt
        // would remove the link and leave real.txt with the old text.
        QCOMPARE(saveError(link, "new"), QString());
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readFile(target), QByteArray("new"));
        // A link to a file not yet there creates that file.
        const QString dangling = dir.filePath("dangling.txt");
        // later.txt does not exist yet. Its name has to be taken from the link and read from the
        // link's folder, or the save would fail or replace the link.
        QVERIFY(QFile::link("later.txt", dangling));
        QCOMPARE(saveError(dangling, "made"), QString());
        QVERIFY(QFileInfo(dangling).isSymLink());
        QCOMPARE(readFile(dir.filePath("later.txt")), QByteArray("made"));
    }

    void saveKeepsHardLinksTogether() {
        QTemporaryDir dir;
        const QString one = dir.filePath("one.txt");
        const QString two = dir.filePath("two.txt");
        writeFile(one, "old");
        QVERIFY(::link(QFile::encodeName(one).constData(), QFile::encodeName(two).constData()) ==
                0);
        // Replacing puts a new file under one name, so two.txt would keep the old text. A second
        // hard link therefore asks for writing into the existing file.
        QCOMPARE(saveMethodFor(one), SaveMethod::InPlace);
        QCOMPARE(saveError(one, "new text"), QString());
        QCOMPARE(readFile(two), QByteArray("new text"));
        struct stat a {
        }, b{};
        QVERIFY(::stat(QFile::encodeName(one).constData(), &a) == 0);
        QVERIFY(::stat(QFile::encodeName(two).constData(), &b) == 0);
        // The same inode under both names shows that they are still one file; equal text could
        // also come from two copies.
        QCOMPARE(a.st_ino, b.st_ino);
        // This file does not exist, so there is no other link or owner to care for, and replacing
        // is the method chosen.
        QCOMPARE(saveMethodFor(dir.filePath("alone.txt")), SaveMethod::Replace);
    }

    void fileOfAnotherOwnerIsWrittenInPlace_data() {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<QString>("copyIn"); // where the safety copy went
        QTest::newRow("folder open to all") << 0777 << "beside";
        // The folder belongs to root, so with 0755 the child cannot create a file in it. The copy
        // of the old text then has to go to the state folder.
        QTest::newRow("folder nobody cannot write") << 0755 << "state folder";
    }
    void fileOfAnotherOwnerIsWrittenInPlace() {
        // The test function runs twice. The parent, as root, prepares the file and calls
        // runInChild(); the child comes in here, does the save and returns. The path travels in
        // the environment, because each process would otherwise make its own temporary folder.
        if (inChildProcess()) {
            const QString path = qEnvironmentVariable("VORNEMO_TEST_FILE");
            QCOMPARE(saveMethodFor(path), SaveMethod::InPlace);
            QCOMPARE(saveError(path, "written by nobody"), QString());
            return;
        }
        QFETCH(int, folderMode);
        if (geteuid() != 0)
            QSKIP("a file of another owner can only be made as root");
        QTemporaryDir dir, state;
        const QString path = dir.filePath("shared.txt");
        writeFile(path, "old");
        // A QTemporaryDir is open to its owner alone. Without this the child could not even reach
        // the file, in either row.
        setMode(dir.path(), mode_t(folderMode));
        setMode(state.path(), 0777);
        // Writable for everybody, but still owned by root: the child may write into the file but
        // could not give a replacement back to its owner.
        setMode(path, 0666);
        const struct stat before = statOf(path);
        runInChild(
            {.unprivileged = true,
             .environment = {{"VORNEMO_TEST_FILE", path}, {"XDG_STATE_HOME", state.path()}}});
        const struct stat after = statOf(path);
        QCOMPARE(readFile(path), QByteArray("written by nobody"));
        // Inode and owner tell the two methods apart. A replacement would be a new file that
        // belongs to nobody, even with the same text and mode.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(int(after.st_uid), 0);
        QCOMPARE(int(after.st_mode & 07777), 0666);
        // The safety copy is gone; the state folder it needed is private.
        QCOMPARE(filesIn(dir.path()), QStringList{"shared.txt"});
        // The state folder is checked for leftovers in both rows, as it exists even where the copy
        // itself could be made beside the file.
        QCOMPARE(stateFiles(state.path()), QStringList());
        const struct stat folder = statOf(state.filePath("vornemo"));
        QVERIFY(S_ISDIR(folder.st_mode));
        // The mode is 0700 although the folder around it is open to all, so other users cannot
        // read the old text that may lie in there during a save.
        QCOMPARE(int(folder.st_mode & 07777), 0700);
        QCOMPARE(int(folder.st_uid), 65534);
    }

    // A save in place that fails keeps the old text whole: a full disk stops
    // it before the file is touched, a write cut off part way (a file-size
    // limit) puts the old text back from the safety copy. Each time the
    // message says which.
    void inPlaceSaveThatFailsKeepsTheOldText_data() {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("outcome");
        // Three layouts with two faults each make six rows. The layouts are ways to end up with a
        // save in place: a second link, an owner that could not be kept, or a folder that takes no
        // new file.
        for (const char *layout : {"hard link", "another owner's file, read-only folder",
                                   "own file, read-only folder"}) {
            QTest::addRow("%s, full disk", layout)
                << layout << "full disk"
                << "No space left on device. The file was not changed.";
            QTest::addRow("%s, write cut off", layout)
                << layout << "file size limit"
                << "File too large. The old text was put back.";
        }
    }
    void inPlaceSaveThatFailsKeepsTheOldText() {
        QFETCH(QString, layout);
        QFETCH(QString, fault);
        QFETCH(QString, outcome);
        // 35 bytes taken 45000 times are 1575000 bytes, more than the 1048576 of the small disk
        // and more than the file size limit of 262144. Both faults are therefore certain to
        // strike.
        const QByteArray newText =
            QByteArray("the new text, longer than the old\r\n").repeated(45000);
        if (inChildProcess()) {
            const QString path = qEnvironmentVariable("VORNEMO_TEST_FILE");
            QCOMPARE(saveError(path, newText), QStringLiteral("Failed to Save Stream: ") + outcome);
            return;
        }
        // The hard link rows run as the current user. The other two need a saving user that the
        // folder permissions really stop, so the child gives up its rights.
        const bool nobody = layout.contains("read-only folder");
        if (nobody && geteuid() != 0)
            QSKIP("a folder that the saving user cannot write is made as root");
        // 1 MB holds the old text and its copy but not the new text.
        std::optional<SmallTmpfs> disk;
        QTemporaryDir plain, state;
        QString folder = plain.path();
        if (fault == "full disk") {
            // The small disk replaces the plain folder for the document alone. The state folder
            // stays on the normal file system.
            disk.emplace(1 << 20, 0755);
            if (!disk->mounted())
                QSKIP("a full disk is a small tmpfs, and mounting one needs root");
            folder = disk->path();
        }
        // Mode 0755 lets the child enter the folder and read, but not create files there, unless
        // it runs as the folder's owner.
        setMode(folder, 0755);
        setMode(state.path(), 0777);
        const QString path = folder + QStringLiteral("/letter.txt");
        // 14 bytes taken 7000 times are 98000 bytes. Text and copy together, 196000, fit on the
        // small disk, and the copy alone stays under the file size limit, so it can be written
        // before the new text fails.
        const QByteArray old = QByteArray("the old text\r\n").repeated(7000);
        writeFile(path, old);
        QStringList names{"letter.txt"};
        if (layout == "hard link") {
            QVERIFY(::link(QFile::encodeName(path).constData(),
                           QFile::encodeName(folder + "/second name.txt").constData()) == 0);
            names << "second name.txt";
        } else if (layout.startsWith("another owner's")) {
            // The file stays with root but may be written by all, which is the layout of a shared
            // file.
            setMode(path, 0666);
        } else {
            giveToNobody(path);
        }
        const struct stat before = statOf(path);
        // A limit of -1 stands for the rows without one. The child compares the message, and the
        // parent then looks at what is left on disk.
        runInChild(
            {.unprivileged = nobody,
             .fileSizeLimit = fault == "file size limit" ? 256 * 1024 : -1,
             .environment = {{"VORNEMO_TEST_FILE", path}, {"XDG_STATE_HOME", state.path()}}});
        QCOMPARE(readFile(path), old);
        const struct stat after = statOf(path);
        // The old text has to be back in the very same file. Inode, link count and owner would
        // give away a restore that put a new file in its place.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_nlink, before.st_nlink);
        QCOMPARE(after.st_uid, before.st_uid);
        // Neither the folder of the document nor the state folder may keep a copy once the old
        // text is back, although the save itself failed.
        QCOMPARE(filesIn(folder), names);
        QCOMPARE(stateFiles(state.path()), QStringList());
    }

    // Extended attributes and POSIX ACLs belong to the file, not to one
    // version of its text.
    void attributesAndAclSurviveASave_data() {
        QTest::addColumn<bool>("hardLink");
        QTest::newRow("replaced") << false;
        QTest::newRow("written in place") << true;
    }
    void attributesAndAclSurviveASave() {
        QFETCH(bool, hardLink);
        QTemporaryDir dir;
        const QString path = dir.filePath("letter.txt");
        writeFile(path, "old");
        // The value is stored with 4 bytes, without the closing NUL, so that it compares equal to
        // the array "kept" later.
        if (::setxattr(QFile::encodeName(path).constData(), "user.test", "kept", 4, 0) != 0)
            QSKIP(qPrintable(QStringLiteral("the file system of %1 holds no user attributes (%2)")
                                 .arg(dir.path(), QString::fromLocal8Bit(strerror(errno)))));
        QVERIFY2(setfacl({"-m", "u:nobody:rw", path}), "setfacl (package acl) is needed");
        // Checked before the save, so a failure afterwards can be laid to the save and not to an
        // entry that was never there.
        QVERIFY(aclOf(path).contains("user:nobody:rw-"));
        // The second link forces a save in place, where the attributes stay with the file by
        // themselves. Without it the file is replaced, and they have to be copied.
        if (hardLink)
            QVERIFY(::link(QFile::encodeName(path).constData(),
                           QFile::encodeName(dir.filePath("two.txt")).constData()) == 0);
        QCOMPARE(saveError(path, "new"), QString());
        QCOMPARE(readFile(path), QByteArray("new"));
        QCOMPARE(attribute(path, "user.test"), std::optional<QByteArray>("kept"));
        const QByteArray acl = aclOf(path);
        QVERIFY2(acl.contains("user:nobody:rw-"), acl.constData());
    }

    // A folder's default ACL goes to files made in it, but a saved file
    // keeps exactly the ACL it had.
    void saveAddsNoAclFromTheFolder() {
        QTemporaryDir dir;
        const QString path = dir.filePath("letter.txt");
        writeFile(path, "old");
        // Set after the file was written, so letter.txt has no entry for nobody, but a file
        // created beside it from now on inherits one.
        QVERIFY2(setfacl({"-d", "-m", "u:nobody:rwx", dir.path()}),
                 "setfacl (package acl) is needed");
        const QByteArray before = aclOf(path);
        QVERIFY(!before.contains("nobody"));
        QCOMPARE(saveError(path, "new"), QString());
        // A replacement made in this folder starts with the inherited entry. It must be taken off
        // again, or the save would open the file to one more user.
        QCOMPARE(aclOf(path), before);
    }

    // An attribute the user may not set on a new file (security.* needs
    // root): the file is written in place, so it keeps the attribute.
    void attributeThatCannotBeCopiedIsKeptInPlace() {
        if (inChildProcess()) {
            QCOMPARE(saveError(qEnvironmentVariable("VORNEMO_TEST_FILE"), "new"), QString());
            return;
        }
        if (geteuid() != 0)
            QSKIP("an attribute that its owner cannot set is made as root");
        QTemporaryDir dir;
        const QString path = dir.filePath("letter.txt");
        writeFile(path, "old");
        // The folder is open to the child, and the file is its own, so replacing would otherwise
        // be possible. The attribute alone is left as the reason to write in place.
        setMode(dir.path(), 0777);
        giveToNobody(path);
        if (::setxattr(QFile::encodeName(path).constData(), "security.vornemo", "kept", 4, 0) != 0)
            QSKIP(qPrintable(QStringLiteral("the file system holds no security attributes (%1)")
                                 .arg(QString::fromLocal8Bit(strerror(errno)))));
        const struct stat before = statOf(path);
        runInChild({.unprivileged = true, .environment = {{"VORNEMO_TEST_FILE", path}}});
        QCOMPARE(readFile(path), QByteArray("new"));
        // The value alone would not show which way was taken; the unchanged inode does.
        QCOMPARE(statOf(path).st_ino, before.st_ino);
        QCOMPARE(attribute(path, "security.vornemo"), std::optional<QByteArray>("kept"));
        QCOMPARE(filesIn(dir.path()), QStringList{"letter.txt"});
    }

    void saveFailuresLeaveTheOldFile_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("reason"); // the system's, after the message; empty: saved
        QTest::newRow("read-only file") << "read-only file"
                                        << "Permission denied";
        QTest::newRow("new file in a read-only folder") << "new file, read-only folder"
                                                        << "Permission denied";
        QTest::newRow("missing folder") << "missing folder"
                                        << "No such file or directory";
        // No temporary file can be made in the folder, yet the file itself may be written, so the
        // save is expected to succeed in place.
        QTest::newRow("writable file in a read-only folder") << "writable file, read-only folder"
                                                             << "";
        QTest::newRow("a folder is never replaced") << "folder"
                                                    << "Is a directory";
    }
    void saveFailuresLeaveTheOldFile() {
        // The whole test runs in the child, with its own temporary folder, because permissions do
        // not stop root. The parent only starts it and returns.
        if (!inChildProcess()) {
            runInChild({.unprivileged = true});
            return;
        }
        QFETCH(QString, situation);
        QFETCH(QString, reason);
        const bool fails = !reason.isEmpty();
        QVERIFY(geteuid() != 0);
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path());
        QString path = dir.filePath("letter.txt");
        const QByteArray old = "old text\r\n";
        if (situation == "missing folder") {
            path = dir.filePath("gone/letter.txt");
        } else if (situation == "folder") {
            path = dir.filePath("letters");
            QVERIFY(QDir(dir.path()).mkdir("letters"));
        } else if (situation != "new file, read-only folder") {
            writeFile(path, old);
        }
        if (situation == "read-only file")
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
        // The ending matches two situations, the new file and the writable one. Permissions are
        // taken away last, as nothing could be created in the folder afterwards.
        if (situation.endsWith("read-only folder"))
            QVERIFY(::chmod(folder.constData(), 0555) == 0);
        // The error is kept in a variable and compared later, after the folder has its permissions
        // back. A check that failed before that would leave a folder that cannot be cleaned up.
        const QString error = saveError(path, "new text\r\n");
        ::chmod(folder.constData(), 0700);
        if (fails) {
            // The message names the path that was asked for, not that of a temporary file, and
            // ends with the system's own reason.
            QCOMPARE(error, QStringLiteral("Cannot create file %1: %2").arg(path, reason));
            if (situation == "folder")
                QVERIFY(QFileInfo(path).isDir() && QDir(path).isEmpty());
            else if (QFile::exists(path))
                QCOMPARE(readFile(path), old);
        } else {
            QCOMPARE(error, QString());
            QCOMPARE(readFile(path), QByteArray("new text\r\n"));
        }
        // Never a temporary file left behind.
        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        // One file at most may be there, the document itself. The rows with a missing folder, a
        // folder as target or a refused new file leave none.
        QVERIFY2(left.size() <= 1, qPrintable(left.join(' ')));
    }

    void writeFailingPartWayKeepsTheOldFile() {
        if (!inChildProcess()) {
            runInChild({.fileSizeLimit = 64 * 1024});
            return;
        }
        QTemporaryDir dir;
        const QString path = dir.filePath("big.txt");
        const QByteArray old = QByteArray("the old text\r\n").repeated(100);
        writeFile(path, old);
        // The new text of 1048576 bytes breaks off at 65536. This file has one link and a writable
        // folder, so the write fails on the replacement before the old file is touched, and the
        // message has no sentence about putting text back.
        QCOMPARE(saveError(path, QByteArray(1 << 20, 'x')),
                 QStringLiteral("Failed to Save Stream: File too large"));
        QCOMPARE(readFile(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"big.txt"});
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestDocumentFormat)
#include "tst_documentformat.moc"
