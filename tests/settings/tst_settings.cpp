// The settings store: the file it keeps, how stored values read back, that
// hand edits survive writes, and that two running programs never lose each
// other's values. The text of the file line by line is tst_regtext's.

#include "base/platformerror.h"
#include "childprocess.h"
#include "settings/reginifile.h"
#include "settings/settings.h"
#include "storetext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <unistd.h>

using namespace storetext;

namespace {

// Makes the test program a writer child for the concurrency test.
const QString kWriterOption = QStringLiteral("--settings-writer");

// A store that is not there, cannot be opened or is empty gives the same empty result, so a test
// that must tell these apart also asks QFile::exists().
QByteArray storeBytes() {
    QFile file(TRegIniFile::filePath());
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Writes the file directly, past the store, as an editor would, and drops what it held before. The
// checks return from this function alone: after a failure the test is marked failed, but its next
// line still runs. The QFile closes on return, so callers can read the bytes back at once.
void writeStore(const QByteArray &bytes) {
    const QString path = TRegIniFile::filePath();
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The work of one child of concurrentWritersLoseNothing(). One store object writes a0 = 0, a1 = 1
// and so on below Race, so writers running together need different prefixes or they would
// overwrite each other's values. A PlatformError becomes exit code 1, and its text goes to
// standard error, where the parent picks it up.
int runWriter(const QString &prefix, int count) {
    try {
        TRegIniFile reg;
        for (int i = 0; i < count; ++i)
            reg.WriteString(QStringLiteral("Race"), prefix + QString::number(i),
                            QString::number(i));
    } catch (const PlatformError &error) {
        qCritical("%s", error.what());
        return 1;
    }
    return 0;
}

} // namespace

// init() and cleanup() run around each row, not just each test, so a row starts with a
// configuration folder of its own that does not exist yet. TRegIniFile::filePath() follows
// XDG_CONFIG_HOME into it, and storeBytes() and writeStore() use the same path, so the tests look
// at the very file the store uses and not at the user's settings.
class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void filePathFollowsEnvironment_data();
    void filePathFollowsEnvironment();
    void firstOpenCreatesRootKeyOnly();
    void openingAddsRootKeyOnlyWhenMissing_data();
    void openingAddsRootKeyOnlyWhenMissing();
    void stringRoundTrip_data();
    void stringRoundTrip();
    void integerAndBoolAreStoredAsText_data();
    void integerAndBoolAreStoredAsText();
    void boolConversion_data();
    void boolConversion();
    void missingValuesGiveDefaultAndCreateNothing_data();
    void missingValuesGiveDefaultAndCreateNothing();
    void readErrorsReachEveryRead_data();
    void readErrorsReachEveryRead();
    void readsSeeEveryChangeAtOnce();
    void tableKeepsTheStoredNames_data();
    void tableKeepsTheStoredNames();
    void settingsReadOnceUntilTheyWrite();
    void keysDeletedElsewhereAreRecreated_data();
    void keysDeletedElsewhereAreRecreated();
    void namesWithLineBreaksAreRefused_data();
    void namesWithLineBreaksAreRefused();
    void concurrentWritersLoseNothing();
    void unwritableFolderStillReads_data();
    void unwritableFolderStillReads();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // No value means that the variable was not set, which differs from set but empty; restoreEnv()
    // needs this to put back what init() found.
    std::optional<QByteArray> m_oldXdg;
    std::optional<QByteArray> m_oldHome;
};

static std::optional<QByteArray> saveEnv(const char *name) {
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qgetenv(name);
}

static void restoreEnv(const char *name, const std::optional<QByteArray> &value) {
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

void TestSettings::init() {
    // Saved before anything is changed; HOME is left alone here but changed by
    // filePathFollowsEnvironment().
    m_oldXdg = saveEnv("XDG_CONFIG_HOME");
    m_oldHome = saveEnv("HOME");
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The folder config is not made here, so opening a store also has to create the path down to
    // its file.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("config"))));
}

void TestSettings::cleanup() {
    restoreEnv("XDG_CONFIG_HOME", m_oldXdg);
    restoreEnv("HOME", m_oldHome);
    m_dir.reset();
}

void TestSettings::filePathFollowsEnvironment_data() {
    QTest::addColumn<bool>("xdgSet");
    QTest::addColumn<QByteArray>("xdg");
    QTest::addColumn<QString>("expected");

    QTest::newRow("XDG_CONFIG_HOME set")
        << true << QByteArray("/cfg/x") << "/cfg/x/vornemo/vornemo.reg";
    QTest::newRow("XDG_CONFIG_HOME unset")
        << false << QByteArray() << "/home/someone/.config/vornemo/vornemo.reg";
    // Set but empty counts as unset. A relative path, in the next row, is also passed over for
    // .config below HOME, since it would depend on the current folder.
    QTest::newRow("XDG_CONFIG_HOME empty")
        << true << QByteArray() << "/home/someone/.config/vornemo/vornemo.reg";
    QTest::newRow("XDG_CONFIG_HOME relative")
        << true << QByteArray("cfg") << "/home/someone/.config/vornemo/vornemo.reg";
}

void TestSettings::filePathFollowsEnvironment() {
    QFETCH(bool, xdgSet);
    QFETCH(QByteArray, xdg);
    QFETCH(QString, expected);

    qputenv("HOME", "/home/someone");
    if (xdgSet)
        qputenv("XDG_CONFIG_HOME", xdg);
    else
        qunsetenv("XDG_CONFIG_HOME");
    // The rows change the environment within one process, so filePath() has to look at it on each
    // call; a path kept from the first call would fail here.
    QCOMPARE(TRegIniFile::filePath(), expected);
}

void TestSettings::firstOpenCreatesRootKeyOnly() {
    QCOMPARE(TRegIniFile::filePath(),
             m_dir->filePath(QStringLiteral("config/vornemo/vornemo.reg")));
    QVERIFY(!QFile::exists(TRegIniFile::filePath()));

    { TRegIniFile reg; }
    QCOMPARE(storeBytes(), kNewFile);

    // Opening again finds the key and changes nothing.
    { TRegIniFile reg; }
    QCOMPARE(storeBytes(), kNewFile);
    // Nothing else may lie beside the store, such as a working copy left by a write. QDir::Files
    // alone does not list names that begin with a dot.
    QCOMPARE(QDir(QFileInfo(TRegIniFile::filePath()).absolutePath()).entryList(QDir::Files),
             QStringList{QStringLiteral("vornemo.reg")});
}

void TestSettings::openingAddsRootKeyOnlyWhenMissing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray handWritten = "REGEDIT4\r\n\r\n; mine\r\n[HKEY_CURRENT_USER\\vornemo]\r\n"
                                   "\"x\"=dword:1\r\nnonsense";
    QTest::newRow("root key present") << "vornemo" << handWritten << handWritten;
    QTest::newRow("root key in other case")
        << "vornemo" << QByteArray("REGEDIT4\n\n[hkey_current_user\\VORNEMO]\n")
        << QByteArray("REGEDIT4\n\n[hkey_current_user\\VORNEMO]\n");
    QTest::newRow("empty file") << "vornemo" << QByteArray("") << kNewFile;
    // A key below the root does not count as the root: the root's header is still added, at the
    // end and after a blank line.
    QTest::newRow("only a section key")
        << "vornemo"
        << QByteArray("REGEDIT4\n\n[HKEY_CURRENT_USER\\vornemo\\Font]\n\"Name\"=\"x\"\n")
        << QByteArray("REGEDIT4\n\n[HKEY_CURRENT_USER\\vornemo\\Font]\n\"Name\"=\"x\"\n\n"
                      "[HKEY_CURRENT_USER\\vornemo]\n");
    // The note gets its line break first, or the new header would become part of the comment. The
    // added lines take CR LF from the text.
    QTest::newRow("no final line break")
        << "vornemo" << QByteArray("REGEDIT4\r\n\r\n; note")
        << QByteArray("REGEDIT4\r\n\r\n; note\r\n\r\n[HKEY_CURRENT_USER\\vornemo]\r\n");
    // The name picks the root key, not the file: vornemo.reg gets a second root beside the first.
    QTest::newRow("another program's root")
        << "other" << kNewFile << QByteArray(kNewFile + "\n[HKEY_CURRENT_USER\\other]\n");
}

void TestSettings::openingAddsRootKeyOnlyWhenMissing() {
    QFETCH(QString, name);
    QFETCH(QByteArray, original);
    QFETCH(QByteArray, expected);

    writeStore(original);
    TRegIniFile reg(name);
    const QString position = QStringLiteral("Position");
    const QString width = QStringLiteral("Width");
    QCOMPARE(reg.ReadInteger(position, width, 600), 600);
    QCOMPARE(storeBytes(), expected);
    // The store takes writes below the root, whatever it held before.
    reg.WriteInteger(position, width, 700);
    QCOMPARE(reg.ReadInteger(position, width, 600), 700);
}

void TestSettings::stringRoundTrip_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("ident");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("fileText");

    QTest::newRow("quotes") << "Font"
                            << "Name"
                            << "say \"hi\"" << QByteArray("\"Name\"=\"say \\\"hi\\\"\"\n");
    QTest::newRow("backslashes") << "Paths"
                                 << "Last"
                                 << "C:\\dir\\" << QByteArray("\"Last\"=\"C:\\\\dir\\\\\"\n");
    QTest::newRow("quote and backslash in the name")
        << "Font"
        << "a\"b\\c"
        << "v" << QByteArray("\"a\\\"b\\\\c\"=\"v\"\n");
    QTest::newRow("non-ASCII") << "Find"
                               << "Text" << QString::fromUtf8("Grüße 日本語 😀")
                               << QByteArray("\"Text\"=\"Grüße 日本語 😀\"\n");
    // An empty ident is the key's default value, written as @ without quotes; the line break in
    // front shows that it begins the line.
    QTest::newRow("default value") << "Font"
                                   << ""
                                   << "plain" << QByteArray("\n@=\"plain\"\n");
    QTest::newRow("empty text") << "Font"
                                << "Name"
                                << "" << QByteArray("\"Name\"=\"\"\n");
    QTest::newRow("section with blanks")
        << "Print Setup"
        << "Margin"
        << "10" << QByteArray("[HKEY_CURRENT_USER\\vornemo\\Print Setup]\n\"Margin\"=\"10\"\n");
    QTest::newRow("root key itself") << ""
                                     << "Name"
                                     << "r" << QByteArray(kRootHeader + "\n\"Name\"=\"r\"\n");
    // A quoted string has to fit on one line, so this goes out in hex: 61 is a, 0a is LF, 0d,0a is
    // CR LF and 00 ends the text.
    QTest::newRow("line breaks") << "Find"
                                 << "Text"
                                 << "a\nb\r\nc"
                                 << QByteArray("\"Text\"=hex(1):61,0a,62,0d,0a,63,00\n");
    // Forty x, a line break and the closing NUL make 42 bytes, which the store spreads over
    // several lines. The piece shows one such break between two 78 bytes: comma, backslash, then
    // two blanks. It does not fix how many bytes a line takes.
    QTest::newRow("long text with a line break")
        << "Find"
        << "Text" << QString(40, u'x') + u'\n' << QByteArray("78,\\\n  78,");
}

void TestSettings::stringRoundTrip() {
    QFETCH(QString, section);
    QFETCH(QString, ident);
    QFETCH(QString, value);
    QFETCH(QByteArray, fileText);

    TRegIniFile reg;
    reg.WriteString(section, ident, value);
    QCOMPARE(reg.ReadString(section, ident, QStringLiteral("default")), value);
    QVERIFY2(storeBytes().contains(fileText), storeBytes().constData());

    // Still there for another reader after more writes around it.
    reg.WriteString(section, QStringLiteral("After"), QStringLiteral("1"));
    reg.WriteString(QStringLiteral("Other"), ident, QStringLiteral("2"));
    TRegIniFile other;
    QCOMPARE(other.ReadString(section, ident, QStringLiteral("default")), value);
}

void TestSettings::integerAndBoolAreStoredAsText_data() {
    QTest::addColumn<bool>("asBool");
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("zero") << false << 0 << QByteArray("\"V\"=\"0\"");
    QTest::newRow("negative") << false << -5 << QByteArray("\"V\"=\"-5\"");
    QTest::newRow("largest") << false << std::numeric_limits<int>::max()
                             << QByteArray("\"V\"=\"2147483647\"");
    QTest::newRow("smallest") << false << std::numeric_limits<int>::min()
                              << QByteArray("\"V\"=\"-2147483648\"");
    QTest::newRow("true") << true << 1 << QByteArray("\"V\"=\"1\"");
    QTest::newRow("false") << true << 0 << QByteArray("\"V\"=\"0\"");
}

void TestSettings::integerAndBoolAreStoredAsText() {
    QFETCH(bool, asBool);
    QFETCH(int, value);
    QFETCH(QByteArray, line);

    TRegIniFile reg;
    if (asBool) {
        reg.WriteBool(QStringLiteral("S"), QStringLiteral("V"), value != 0);
        // The default is the opposite of what was written, so a read that fell back to it would be
        // noticed.
        QCOMPARE(reg.ReadBool(QStringLiteral("S"), QStringLiteral("V"), value == 0), value != 0);
    } else {
        reg.WriteInteger(QStringLiteral("S"), QStringLiteral("V"), value);
        QCOMPARE(reg.ReadInteger(QStringLiteral("S"), QStringLiteral("V"), 42), value);
    }
    // The value line must come right below its own header, as a quoted number and not as a dword,
    // which the reads would refuse.
    QVERIFY2(storeBytes().contains("[HKEY_CURRENT_USER\\vornemo\\S]\n" + line + "\n"),
             storeBytes().constData());
}

void TestSettings::boolConversion_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("def");
    QTest::addColumn<bool>("expected");

    // Numbers other than 0 count as true, as 2 and -1 show, not just the 1 that WriteBool stores.
    // Text that is no number gives the caller's default, so those rows come once with each
    // default.
    QTest::newRow("2") << "2" << false << true;
    QTest::newRow("-1") << "-1" << false << true;
    QTest::newRow("0") << "0" << true << false;
    QTest::newRow("yes, default true") << "yes" << true << true;
    QTest::newRow("yes, default false") << "yes" << false << false;
    QTest::newRow("empty, default true") << "" << true << true;
    QTest::newRow("empty, default false") << "" << false << false;
}

void TestSettings::boolConversion() {
    QFETCH(QString, text);
    QFETCH(bool, def);
    QFETCH(bool, expected);

    TRegIniFile reg;
    reg.WriteString(QStringLiteral("Options"), QStringLiteral("Flag"), text);
    QCOMPARE(reg.ReadBool(QStringLiteral("Options"), QStringLiteral("Flag"), def), expected);
}

void TestSettings::missingValuesGiveDefaultAndCreateNothing_data() {
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("store");

    QTest::newRow("no file") << false << QByteArray();
    QTest::newRow("no section key") << true << kNewFile;
    QTest::newRow("no such value") << true << withRoot(fontKey("\"Size\"=\"10\""));
    QTest::newRow("value of another root")
        << true << withRoot("[HKEY_CURRENT_USER\\other\\Font]\n\"Name\"=\"x\"");
    // Name lies in Font\Sub, one level too deep; matching just the start of a key's path would
    // find it.
    QTest::newRow("value of a deeper key")
        << true << withRoot("[HKEY_CURRENT_USER\\vornemo\\Font\\Sub]\n\"Name\"=\"x\"");
    // A dash as data marks a deleted value. It reads as missing and not as data that cannot be
    // read, which would be an error.
    QTest::newRow("value marked deleted") << true << withRoot(fontKey("\"Name\"=-"));
    QTest::newRow("value before any key") << true << QByteArray("REGEDIT4\n\"Name\"=\"x\"\n");
    QTest::newRow("value after a key deletion")
        << true
        << withRoot(fontKey("\"Size\"=\"1\"\n[-HKEY_CURRENT_USER\\vornemo\\Font]\n\"Name\"=\"x\""));
}

void TestSettings::missingValuesGiveDefaultAndCreateNothing() {
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, store);

    // Opening creates the file with its root key, so the row's state is set up afterwards; done
    // before, the opening would change it.
    TRegIniFile reg;
    if (fileExists)
        writeStore(store);
    else
        QVERIFY(QFile::remove(TRegIniFile::filePath()));

    const QString font = QStringLiteral("Font");
    const QString name = QStringLiteral("Name");
    QCOMPARE(reg.ReadString(font, name, QStringLiteral("def")), QStringLiteral("def"));
    QCOMPARE(reg.ReadInteger(font, name, 77), 77);
    QCOMPARE(reg.ReadBool(font, name, true), true);
    QCOMPARE(reg.ReadBool(font, name, false), false);

    QCOMPARE(QFile::exists(TRegIniFile::filePath()), fileExists);
    // The reads must not add a root key either: the row with a value before any key has none and
    // keeps its bytes.
    QCOMPARE(storeBytes(), store);
}

// How stored data of each kind reads is the text model's (tst_regtext);
// through the store, an error of the data reaches every kind of read.
void TestSettings::readErrorsReachEveryRead_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("error");
    QTest::newRow("wrong type") << QByteArray("\"Width\"=dword:00000258")
                                << "Invalid data type for 'Width'";
    QTest::newRow("data that cannot be read")
        << QByteArray("\"Width\"=\"600") << "Failed to get data for 'Width'";
}

void TestSettings::readErrorsReachEveryRead() {
    QFETCH(QByteArray, value);
    QFETCH(QString, error);

    writeStore(withRoot(fontKey(value)));
    TRegIniFile reg;
    const QString font = QStringLiteral("Font");
    const QString width = QStringLiteral("Width");
    QCOMPARE(errorOf([&] { reg.ReadString(font, width, QStringLiteral("default")); }), error);
    // Even a dword holding a number is refused here: integers are stored as quoted text, so hex
    // 258 comes back neither as 600 nor as the default 1.
    QCOMPARE(errorOf([&] { reg.ReadInteger(font, width, 1); }), error);
    QCOMPARE(errorOf([&] { reg.ReadBool(font, width, true); }), error);
}

void TestSettings::readsSeeEveryChangeAtOnce() {
    TRegIniFile writer;
    TRegIniFile reader;
    const QString font = QStringLiteral("Font");
    const QString size = QStringLiteral("Size");

    QCOMPARE(reader.ReadInteger(font, size, 0), 0);
    writer.WriteInteger(font, size, 12);
    QCOMPARE(reader.ReadInteger(font, size, 0), 12);

    // The file is replaced behind two open stores. Both must give 14, so a read cannot rest on
    // what an object loaded or wrote before.
    writeStore(withRoot(fontKey("\"Size\"=\"14\"")));
    QCOMPARE(writer.ReadInteger(font, size, 0), 14);
    QCOMPARE(reader.ReadInteger(font, size, 0), 14);
}

// Every stored value under the section and ident that files written by
// earlier versions use, so that those files keep their meaning.
void TestSettings::tableKeepsTheStoredNames_data() {
    using Write = std::function<void(Settings &)>;
    QTest::addColumn<Write>("write");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("ident");
    QTest::addColumn<QString>("text");
    // Ties one write through Settings to the key, the ident and the text it must leave in the
    // file. An empty ident is the key's default value, as for TabWidth.
    auto row = [](const char *name, Write write, const char *section, const char *ident,
                  const char *text) {
        QTest::newRow(name) << write << QString::fromLatin1(section) << QString::fromLatin1(ident)
                            << QString::fromLatin1(text);
    };
    row(
        "font name", [](Settings &s) { s.set(Setting::FontName, QStringLiteral("Courier")); },
        "Font", "Name", "Courier");
    row(
        "font size", [](Settings &s) { s.set(Setting::FontSize, 14); }, "Font", "Size", "14");
    row(
        "bold", [](Settings &s) { s.set(Setting::FontBold, true); }, "Font", "Bold", "1");
    row(
        "italic", [](Settings &s) { s.set(Setting::FontItalic, true); }, "Font", "Italic", "1");
    row(
        "underline", [](Settings &s) { s.set(Setting::FontUnderline, true); }, "Font", "Underline",
        "1");
    row(
        "strike-out", [](Settings &s) { s.set(Setting::FontStrikeOut, true); }, "Font", "StrikeOut",
        "1");
    row(
        "font colour", [](Settings &s) { s.set(Setting::FontColor, 255); }, "Font", "Color", "255");
    row(
        "background", [](Settings &s) { s.set(Setting::BackgroundColor, 65280); },
        "Background Color", "", "65280");
    row(
        "tab width", [](Settings &s) { s.set(Setting::TabWidth, 8); }, "TabWidth", "", "8");
    row(
        "backup", [](Settings &s) { s.set(Setting::Backup, true); }, "Backup", "", "1");
    row(
        "word wrap", [](Settings &s) { s.set(Setting::WordWrap, true); }, "WordWrap", "", "1");
    row(
        "extensions", [](Settings &s) { s.set(Setting::Extensions, QStringLiteral("*.md")); },
        "Extensions", "", "*.md");
    row(
        "tool bar", [](Settings &s) { s.set(Setting::ToolBar, true); }, "ToolBar", "", "1");
    row(
        "width", [](Settings &s) { s.set(Setting::WindowWidth, 640); }, "Position", "Width", "640");
    row(
        "height", [](Settings &s) { s.set(Setting::WindowHeight, 480); }, "Position", "Height",
        "480");
    row(
        "top", [](Settings &s) { s.set(Setting::WindowTop, -3); }, "Position", "Top", "-3");
    row(
        "left", [](Settings &s) { s.set(Setting::WindowLeft, 7); }, "Position", "Left", "7");
}

void TestSettings::tableKeepsTheStoredNames() {
    QFETCH(std::function<void(Settings &)>, write);
    QFETCH(QString, section);
    QFETCH(QString, ident);
    QFETCH(QString, text);
    Settings settings;
    write(settings);
    // Read through the store and not through Settings: a changed section or ident would go
    // unnoticed if the same table served both the writing and the reading.
    QCOMPARE(TRegIniFile().ReadString(section, ident, QStringLiteral("missing")), text);
}

// One command reads the file once: what another copy writes meanwhile shows
// at the next command, or after this one writes.
void TestSettings::settingsReadOnceUntilTheyWrite() {
    // On a missing file they add the program's key, as opening the store does.
    { Settings fresh; }
    QCOMPARE(storeBytes(), kNewFile);

    writeStore(withRoot(fontKey("\"Size\"=\"12\"")));
    Settings settings;
    QCOMPARE(settings.value(Setting::FontSize), 12);
    QCOMPARE(settings.value(Setting::TabWidth), Setting::TabWidth.def);
    QCOMPARE(settings.value(Setting::FontName), QStringLiteral("Fixedsys"));
    QCOMPARE(settings.value(Setting::Extensions, QStringLiteral("*.log")), QStringLiteral("*.log"));

    // Plays the other copy of the program. The object settings still gives the 12 it read, while a
    // new Settings object reads 14.
    TRegIniFile().WriteInteger(QStringLiteral("Font"), QStringLiteral("Size"), 14);
    QCOMPARE(settings.value(Setting::FontSize), 12);
    QCOMPARE(Settings().value(Setting::FontSize), 14);

    // Writing TabWidth also brings in the font size written meanwhile: the object moves from 12 to
    // 14 without being made again.
    settings.set(Setting::TabWidth, 4);
    QCOMPARE(settings.value(Setting::FontSize), 14);
    QCOMPARE(settings.value(Setting::TabWidth), 4);

    // A value of the wrong type is an error at its read, as in the store.
    writeStore(withRoot(fontKey("\"Size\"=dword:0000000c")));
    QCOMPARE(errorOf([] { Settings().value(Setting::FontSize); }),
             QStringLiteral("Invalid data type for 'Size'"));
}

void TestSettings::keysDeletedElsewhereAreRecreated_data() {
    QTest::addColumn<bool>("removeFile");
    QTest::addColumn<QByteArray>("damaged");
    QTest::addColumn<QByteArray>("expected");

    // The Name written first is not in it: the later write rebuilds the keys it needs but brings
    // back no value that was removed.
    const QByteArray fresh = kNewFile + "\n[HKEY_CURRENT_USER\\vornemo\\Font]\n\"Size\"=\"10\"\n";
    QTest::newRow("file removed") << true << QByteArray() << fresh;
    QTest::newRow("section key removed") << false << kNewFile << fresh;
    QTest::newRow("root and section keys removed")
        << false << QByteArray("REGEDIT4\n\n; kept\n")
        << QByteArray("REGEDIT4\n\n; kept\n\n[HKEY_CURRENT_USER\\vornemo]\n\n"
                      "[HKEY_CURRENT_USER\\vornemo\\Font]\n\"Size\"=\"10\"\n");
}

void TestSettings::keysDeletedElsewhereAreRecreated() {
    QFETCH(bool, removeFile);
    QFETCH(QByteArray, damaged);
    QFETCH(QByteArray, expected);

    TRegIniFile reg;
    reg.WriteString(QStringLiteral("Font"), QStringLiteral("Name"), QStringLiteral("Courier"));
    if (removeFile)
        QVERIFY(QFile::remove(TRegIniFile::filePath()));
    else
        writeStore(damaged);

    // The first write through reg made the Font key, but this one may not count on its still being
    // there.
    reg.WriteString(QStringLiteral("Font"), QStringLiteral("Size"), QStringLiteral("10"));
    QCOMPARE(storeBytes(), expected);
    QCOMPARE(reg.ReadString(QStringLiteral("Font"), QStringLiteral("Size"), QString()),
             QStringLiteral("10"));
}

void TestSettings::namesWithLineBreaksAreRefused_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("ident");
    QTest::addColumn<QString>("error");

    // A header and a value name each have one line, so a break inside them would split it. Values
    // may hold breaks because those are stored in hex.
    QTest::newRow("section") << "Fo\nnt"
                             << "Name"
                             << "Failed to create key Fo\nnt";
    QTest::newRow("ident") << "Font"
                           << "Na\r\nme"
                           << "Failed to set data for 'Na\r\nme'";
}

void TestSettings::namesWithLineBreaksAreRefused() {
    QFETCH(QString, section);
    QFETCH(QString, ident);
    QFETCH(QString, error);

    TRegIniFile reg;
    QCOMPARE(errorOf([&] { reg.WriteString(section, ident, QStringLiteral("x")); }), error);
    // The section is valid in the ident row, yet no Font key may appear either: the refusal must
    // leave the file as opening made it.
    QCOMPARE(storeBytes(), kNewFile);
}

void TestSettings::concurrentWritersLoseNothing() {
    // Two programs, 500 writes each, all at the same time.
    const int perWriter = 500;
    const QStringList prefixes = {QStringLiteral("a"), QStringLiteral("b")};
    std::vector<std::unique_ptr<QProcess>> writers;
    for (const QString &prefix : prefixes) {
        writers.push_back(std::make_unique<QProcess>());
        // Starts this same program again; main() sees the option and calls runWriter(). The
        // children inherit XDG_CONFIG_HOME from init(), so both write to the store read below.
        writers.back()->start(QCoreApplication::applicationFilePath(),
                              {kWriterOption, prefix, QString::number(perWriter)});
    }
    // Waiting starts after both are running; waiting inside the first loop would run them one
    // after the other, and they would never compete for the file.
    for (const auto &writer : writers) {
        QVERIFY(writer->waitForFinished(5 * 60 * 1000));
        QCOMPARE(writer->exitStatus(), QProcess::NormalExit);
        QVERIFY2(writer->exitCode() == 0, writer->readAllStandardError().constData());
    }

    TRegIniFile reg;
    for (const QString &prefix : prefixes) {
        for (int i = 0; i < perWriter; ++i) {
            const QString ident = prefix + QString::number(i);
            QCOMPARE(reg.ReadString(QStringLiteral("Race"), ident, QStringLiteral("lost")),
                     QString::number(i));
        }
    }
    const QByteArray bytes = storeBytes();
    // The closing bracket is part of kRootHeader, so the Race header does not match. Two matches
    // would mean that both children had added the root key.
    QCOMPARE(bytes.count(kRootHeader), 1);
    QCOMPARE(bytes.count("[HKEY_CURRENT_USER\\vornemo\\Race]"), 1);
    // The five are the REGEDIT4 line, a blank line, the root header, another blank line and the
    // Race header. With 2 times 500 values that makes 1005, so no line is doubled.
    QCOMPARE(bytes.count('\n'), 5 + prefixes.size() * perWriter);
}

// A folder that takes no new file: the store still opens and reads, and each
// write is refused with the key's name. Permissions do not bind the
// superuser, so this runs as an ordinary user.
void TestSettings::unwritableFolderStillReads_data() {
    QTest::addColumn<bool>("belowAFile"); // the folder cannot be made; else it is read-only
    QTest::addColumn<QByteArray>("store");
    QTest::addColumn<QString>("name");
    QTest::newRow("folder below a plain file") << true << QByteArray() << QString();
    // The file has no root key, which opening normally adds; here it cannot, and must go on
    // regardless.
    QTest::newRow("read-only folder")
        << false
        << QByteArray("REGEDIT4\n\n[HKEY_CURRENT_USER\\vornemo\\Font]\n"
                      "\"Name\"=\"Fixedsys\"\n")
        << QStringLiteral("Fixedsys");
}

void TestSettings::unwritableFolderStillReads() {
    // The parent starts the child and returns; the rest of the function runs in the child, as a
    // user bound by permissions.
    if (!inChildProcess()) {
        runInChild({.unprivileged = true});
        return;
    }
    QFETCH(bool, belowAFile);
    QFETCH(QByteArray, store);
    QFETCH(QString, name);
    QVERIFY(geteuid() != 0);

    const QString folder = QFileInfo(TRegIniFile::filePath()).absolutePath();
    // Declared ahead of the checks, since a failed one returns early. Without write permission on
    // the folder its file could not be deleted, and the temporary folder would stay.
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    if (belowAFile) {
        // A plain file cannot hold a folder, so the path set below can be neither created nor
        // read.
        QFile blocker(m_dir->filePath(QStringLiteral("plain-file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        qputenv("XDG_CONFIG_HOME",
                QFile::encodeName(blocker.fileName() + QStringLiteral("/config")));
    } else {
        writeStore(store);
        // The folder alone loses its write permission; the file keeps its own. Reading and
        // entering the folder still work.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    }

    QCOMPARE(errorOf([] { TRegIniFile reg; }), QString());
    TRegIniFile reg;
    const QString font = QStringLiteral("Font");
    const QString ident = QStringLiteral("Name");
    QCOMPARE(reg.ReadString(font, ident, QString()), name);
    const QString error = QStringLiteral("Failed to create key Font");
    // The message speaks of creating the key even in the read-only row, where Font is already in
    // the file.
    QCOMPARE(errorOf([&] { reg.WriteString(font, ident, QStringLiteral("x")); }), error);
    QCOMPARE(errorOf([&] { reg.WriteInteger(font, ident, 10); }), error);
    QCOMPARE(errorOf([&] { reg.WriteBool(font, ident, true); }), error);
    QCOMPARE(storeBytes(), store);
}

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // The four arguments are the program, the option, the prefix and the count. This comes before
    // QTest::qExec(), which does not know the option.
    if (args.size() == 4 && args[1] == kWriterOption)
        return runWriter(args[2], args[3].toInt());
    TestSettings test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settings.moc"
