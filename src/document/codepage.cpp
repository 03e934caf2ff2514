/*
 * Turns single bytes into characters and back through tables filled once from iconv, and picks a
 * page from the locale, from a given name or from the bytes themselves. The constructor does the
 * conversion work, so later lookups read only arrays and a hash. A locale name is cut down to its
 * language, which selects the ANSI page, and that in turn helps to select the OEM page. The two
 * current pages are made at first use and can be replaced, while pages asked for by a name keep
 * their address for the run.
 */
#include "document/codepage.h"

#include "base/utf8.h"

#include <QSet>
#include <iconv.h>
#include <map>
#include <memory>
#include <optional>
#include <uchardet/uchardet.h>

namespace {
// One byte through iconv; nullopt when the page leaves it undefined.
std::optional<char32_t> decodeByte(iconv_t cd, uchar byte) {
    char in = char(byte);
    char32_t out = 0;
    char *inPtr = &in;
    size_t inLeft = 1;
    char *outPtr = reinterpret_cast<char *>(&out);
    size_t outLeft = sizeof out;
    // Back to the initial state, so that nothing the converter kept from the byte before can
    // change this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // A converter may accept the byte and yet write no full character; that counts as undefined
    // too.
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1) || outLeft != 0)
        return std::nullopt;
    return out;
}

} // namespace

SingleByteCodePage::SingleByteCodePage(const QByteArray &name) : m_name(name) {
    // The identity comes first: it is what remains for an unknown name and for each byte the page
    // does not define.
    for (int b = 0; b < 256; ++b)
        m_chars[b] = char32_t(b);
    // UTF-32LE, not plain UTF-32, which may put a byte order mark first. On a little-endian
    // machine the four bytes land in a char32_t as they are.
    iconv_t cd = iconv_open("UTF-32LE", name.constData());
    if (cd != iconv_t(-1)) {
        // Each character with the first byte that claimed it. The pass after the loop finds
        // clashes here: if 0x87 decodes to U+00E7 while 0xE7 is undefined, taken gives 0x87 for
        // U+00E7, so 0xE7 moves to U+E0E7.
        QHash<char32_t, int> taken;
        for (int b = 0; b < 256; ++b) {
            const auto c = decodeByte(cd, uchar(b));
            // Only characters of the Basic Multilingual Plane that no other
            // byte has already taken; anything else keeps the byte's number.
            if (c && *c < 0x10000 && !(*c >= 0xD800 && *c < 0xE000) && !taken.contains(*c)) {
                m_chars[b] = *c;
                taken.insert(*c, b);
            }
        }
        iconv_close(cd);
        // A byte left at its own number must not clash with a character
        // another byte decoded to.
        for (int b = 0; b < 256; ++b)
            if (m_chars[b] == char32_t(b) && taken.value(char32_t(b), b) != b)
                m_chars[b] = 0xE000 + char32_t(b); // private use: still unique
    }
    // short rather than uchar, so that -1 (no byte) differs from byte 255. In CP1252 byte 0x80 is
    // U+20AC, so U+0080 stays at -1.
    m_latin1Bytes.fill(-1);
    for (int b = 0; b < 256; ++b) {
        if (m_chars[b] < 256)
            m_latin1Bytes[m_chars[b]] = short(b);
        // Filled only now that m_chars is final; all three reverse and UTF-8 tables must agree
        // with it.
        m_utf8Size[b] = putUtf8(m_chars[b], m_utf8[b].data());
        m_bytes.insert(m_chars[b], uchar(b));
    }
}

// Characters below 256 take the array, the others the hash: with CP1252, U+20AC is found in
// m_bytes as 0x80. On false, *byte is left untouched.
bool SingleByteCodePage::fromUnicode(char32_t c, uchar *byte) const {
    if (c < 256) {
        if (m_latin1Bytes[c] < 0)
            return false;
        *byte = uchar(m_latin1Bytes[c]);
        return true;
    }
    const auto it = m_bytes.constFind(c);
    if (it == m_bytes.constEnd())
        return false;
    *byte = it.value();
    return true;
}

QString userLocaleName() {
    for (const char *variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value;
    }
    return QStringLiteral("C");
}

// Takes the leading letters only, so "C.UTF-8" gives "c" and thus "en", as does a name that starts
// with no letter.
QString localeLanguage(const QString &localeName) {
    qsizetype end = 0;
    while (end < localeName.size() && localeName.at(end).isLetter())
        ++end;
    const QString language = localeName.left(end).toLower();
    if (language.isEmpty() || language == u"c" || language == u"posix")
        return QStringLiteral("en");
    return language;
}

QByteArray legacyAnsiCodePageName(const QString &localeName) {
    const QString language = localeLanguage(localeName);
    static const QHash<QString, QByteArray> pages = {
        {QStringLiteral("cs"), "CP1250"}, {QStringLiteral("pl"), "CP1250"},
        {QStringLiteral("hu"), "CP1250"}, {QStringLiteral("sk"), "CP1250"},
        {QStringLiteral("sl"), "CP1250"}, {QStringLiteral("hr"), "CP1250"},
        {QStringLiteral("ro"), "CP1250"}, {QStringLiteral("bs"), "CP1250"},
        {QStringLiteral("sq"), "CP1250"}, {QStringLiteral("ru"), "CP1251"},
        {QStringLiteral("uk"), "CP1251"}, {QStringLiteral("be"), "CP1251"},
        {QStringLiteral("bg"), "CP1251"}, {QStringLiteral("mk"), "CP1251"},
        {QStringLiteral("sr"), "CP1251"}, {QStringLiteral("el"), "CP1253"},
        {QStringLiteral("tr"), "CP1254"}, {QStringLiteral("az"), "CP1254"},
        {QStringLiteral("he"), "CP1255"}, {QStringLiteral("ar"), "CP1256"},
        {QStringLiteral("fa"), "CP1256"}, {QStringLiteral("ur"), "CP1256"},
        {QStringLiteral("et"), "CP1257"}, {QStringLiteral("lv"), "CP1257"},
        {QStringLiteral("lt"), "CP1257"}, {QStringLiteral("vi"), "CP1258"},
        {QStringLiteral("th"), "CP874"},
    };
    // "pl_PL.UTF-8" becomes "pl" and gives CP1250; a language not in the table gets CP1252.
    return pages.value(language, "CP1252");
}

QByteArray oemCodePageName(const QString &localeName) {
    const QString language = localeLanguage(localeName);
    static const QSet<QString> western = {
        QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("es"), QStringLiteral("it"),
        QStringLiteral("nl"), QStringLiteral("pt"), QStringLiteral("da"), QStringLiteral("sv"),
        QStringLiteral("no"), QStringLiteral("nb"), QStringLiteral("nn"), QStringLiteral("fi"),
        QStringLiteral("is"), QStringLiteral("ca"), QStringLiteral("eu"), QStringLiteral("gl"),
        QStringLiteral("ga"), QStringLiteral("gd"), QStringLiteral("cy"), QStringLiteral("af"),
        QStringLiteral("lb"), QStringLiteral("rm"), QStringLiteral("fo"), QStringLiteral("oc"),
    };
    // Asked before the ANSI page, which cannot tell these languages from English: both have
    // CP1252, yet German needs CP850 and English CP437.
    if (western.contains(language))
        return "CP850";
    // The other pages go with the language's ANSI page.
    static const QHash<QByteArray, QByteArray> byAnsiPage = {
        {"CP1250", "CP852"}, {"CP1251", "CP866"}, {"CP1253", "CP737"},
        {"CP1254", "CP857"}, {"CP1257", "CP775"},
    };
    // Turkish goes through CP1254 to CP857; Hebrew's CP1255 has no entry and ends at CP437.
    return byAnsiPage.value(legacyAnsiCodePageName(localeName), "CP437");
}

namespace {
// A current page, made at the first get(). The locale is read at that moment and not again until
// set() with an empty name drops the page. Each set() destroys the page before it, so a reference
// from get() must not be used beyond the next set().
struct ChosenPage {
    std::unique_ptr<SingleByteCodePage> page;
    const SingleByteCodePage &get(QByteArray (*byLocale)(const QString &)) {
        if (!page)
            page = std::make_unique<SingleByteCodePage>(byLocale(userLocaleName()));
        return *page;
    }
    void set(const QByteArray &name) {
        if (name.isEmpty())
            page.reset();
        else
            page = std::make_unique<SingleByteCodePage>(name);
    }
};

ChosenPage &legacyPage() {
    static ChosenPage page;
    return page;
}

ChosenPage &oemPage() {
    static ChosenPage page;
    return page;
}
} // namespace

const SingleByteCodePage &legacyAnsiCodePage() { return legacyPage().get(legacyAnsiCodePageName); }
void setLegacyAnsiCodePage(const QByteArray &name) { legacyPage().set(name); }

const SingleByteCodePage &oemCodePage() { return oemPage().get(oemCodePageName); }
void setOemCodePage(const QByteArray &name) { oemPage().set(name); }

// Names are compared as they are written: "CP1252" and "cp1252" would be two pages.
const SingleByteCodePage &singleBytePage(const QByteArray &name) {
    if (name.isEmpty())
        return legacyAnsiCodePage();
    // A page once made stays where it is: documents and journals hold on to it.
    static std::map<QByteArray, std::unique_ptr<SingleByteCodePage>> pages;
    // A new name first gets a null entry, filled just below. The map holds pointers, so adding
    // names moves no page.
    std::unique_ptr<SingleByteCodePage> &page = pages[name];
    if (!page)
        page = std::make_unique<SingleByteCodePage>(name);
    return *page;
}

QByteArray detectedNonLatinPage(QByteArrayView bytes) {
    // Owned with uchardet's own delete function, so every return below frees the detector.
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(
        uchardet_new(), uchardet_delete);
    if (!detector)
        return {};
    const QByteArrayView head = bytes.first(qMin<qsizetype>(bytes.size(), 1 << 16));
    if (uchardet_handle_data(detector.get(), head.data(), size_t(head.size())) != 0)
        return {};
    // Ends the input; the detector settles on its answer here, so this must come before the
    // charset is asked for.
    uchardet_data_end(detector.get());
    // Copied, since the returned string belongs to the detector, and put in upper case to match
    // the keys below.
    const QByteArray found = QByteArray(uchardet_get_charset(detector.get())).toUpper();
    // uchardet's names for the known pages that are not Latin ones.
    static const QHash<QByteArray, QByteArray> pages = {
        {"WINDOWS-1251", "CP1251"}, {"KOI8-R", "KOI8-R"},       {"IBM866", "CP866"},
        {"WINDOWS-1253", "CP1253"}, {"WINDOWS-1255", "CP1255"}, {"WINDOWS-1256", "CP1256"},
        {"TIS-620", "CP874"},       {"IBM737", "CP737"},
    };
    // A charset not listed, Latin ones included, gives an empty name.
    return pages.value(found);
}

// The names can go to singleBytePage() as they are. The region alone does not identify a page:
// CP1251 and KOI8-R are both "Cyrillic".
const QList<KnownCodePage> &knownCodePages() {
    static const QList<KnownCodePage> pages = {
        {"CP1252", QStringLiteral("Western European")},
        {"CP1250", QStringLiteral("Central European")},
        {"CP1251", QStringLiteral("Cyrillic")},
        {"KOI8-R", QStringLiteral("Cyrillic")},
        {"CP1253", QStringLiteral("Greek")},
        {"CP1254", QStringLiteral("Turkish")},
        {"CP1255", QStringLiteral("Hebrew")},
        {"CP1256", QStringLiteral("Arabic")},
        {"CP1257", QStringLiteral("Baltic")},
        {"CP1258", QStringLiteral("Vietnamese")},
        {"CP874", QStringLiteral("Thai")},
        {"CP437", QStringLiteral("DOS United States")},
        {"CP850", QStringLiteral("DOS Western European")},
        {"CP852", QStringLiteral("DOS Central European")},
        {"CP866", QStringLiteral("DOS Cyrillic")},
        {"CP737", QStringLiteral("DOS Greek")},
        {"CP857", QStringLiteral("DOS Turkish")},
        {"CP775", QStringLiteral("DOS Baltic")},
    };
    return pages;
}
