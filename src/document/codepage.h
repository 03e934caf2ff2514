#pragma once
// Single-byte code pages. Every one of the 256 bytes maps to one character
// and back: a byte the code page leaves undefined stands for the control
// character of the same number (windows-1252's 0x81 is U+0081), so any file
// decodes and encodes back byte for byte.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <array>

class SingleByteCodePage {
public:
    // name: an iconv name such as "CP1252" or "CP437". An unknown name
    // gives the identity page (Latin-1).
    explicit SingleByteCodePage(const QByteArray &name);

    const QByteArray &name() const { return m_name; }
    // The character of a byte.
    char32_t toUnicode(uchar byte) const { return m_chars[byte]; }
    // The byte of a character; false when the page has none.
    bool fromUnicode(char32_t c, uchar *byte) const;
    // The UTF-8 form of a byte's character (one to three bytes).
    QByteArrayView utf8(uchar byte) const { return {m_utf8[byte].data(), m_utf8Size[byte]}; }

private:
    QByteArray m_name;
    std::array<char32_t, 256> m_chars{};
    std::array<std::array<char, 4>, 256> m_utf8{};
    std::array<qsizetype, 256> m_utf8Size{};
    std::array<short, 256> m_latin1Bytes{}; // the byte of U+0000..U+00FF, or -1
    QHash<char32_t, uchar> m_bytes;
};

// The locale the code pages follow: the first of LC_ALL, LC_CTYPE and LANG
// that is set and not empty; "C" when none is.
QString userLocaleName();
// The language part of a locale name ("de" for "de_AT.UTF-8@euro"); "en"
// for the C and POSIX locales.
QString localeLanguage(const QString &localeName);

// The legacy ANSI code page of the user's locale (windows-1252 for English,
// Western European languages and the C locale; windows-1250 Central
// European, windows-1251 Cyrillic, ...).
QByteArray legacyAnsiCodePageName(const QString &localeName);
// The OEM (text console) code page of the user's locale: 437 for English and
// any language without a page of its own, 850 Western European, 852 Central
// European, 866 Cyrillic, 737 Greek, 857 Turkish, 775 Baltic.
QByteArray oemCodePageName(const QString &localeName);
// The page the program uses; tests set another by name, an empty name
// goes back to the locale's page.
const SingleByteCodePage &legacyAnsiCodePage();
void setLegacyAnsiCodePage(const QByteArray &name);
// The same for the OEM code page.
const SingleByteCodePage &oemCodePage();
void setOemCodePage(const QByteArray &name);

// The single-byte page of that name, made once per name and kept for the
// run; an empty name gives legacyAnsiCodePage().
const SingleByteCodePage &singleBytePage(const QByteArray &name);

// The single-byte pages the program knows: every legacy ANSI and OEM page
// of the locales above, with the region of the world each is for
// ("Central European", "DOS Cyrillic").
struct KnownCodePage {
    QByteArray name;
    QString region;
};
const QList<KnownCodePage> &knownCodePages();

// The known page a detector (uchardet) takes the bytes for, when it is not
// a Latin one: Cyrillic, Greek, Hebrew, Arabic or Thai text is told apart
// well, Western from Central European text is not, so those are left to
// the locale. The first 64 KB decide. Empty when nothing fits.
QByteArray detectedNonLatinPage(QByteArrayView bytes);
