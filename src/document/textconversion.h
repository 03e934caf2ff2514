#pragma once
// Character-by-character conversions of the Editor's UTF-8 text: case
// conversion and the OEM/ANSI code-page conversions. Each character becomes
// exactly one character, so the text keeps its length in characters and
// every character its place. The result is handed back as the smallest span
// that changed, so the Editor replaces only that and an equal result
// touches nothing.

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <array>
#include <optional>

class SingleByteCodePage;

// Bytes [from, to) of the text are to be replaced by replacement.
struct TextChange {
    qsizetype from = 0;
    qsizetype to = 0;
    QByteArray replacement;

    // Where a position of the old text lands in the new one: the same
    // character, counted from the start of the change.
    qsizetype mapPosition(QByteArrayView oldText, qsizetype position) const;
};

// Maps each character to one character. The characters of one and two
// bytes in UTF-8 (below U+0800), which make up nearly all of a text in a
// Latin, Greek or Cyrillic script, go through a table.
class CharacterMap {
public:
    virtual ~CharacterMap() = default;
    // nullopt when the text does not change.
    std::optional<TextChange> apply(QByteArrayView utf8) const;

protected:
    static constexpr char32_t TableEnd = 0x800;
    virtual char32_t mapOther(char32_t c) const = 0; // c >= TableEnd
    std::array<char32_t, TableEnd> m_table{};

private:
    bool keepsAscii() const;
};

enum class LetterCase { Upper, Lower };

// Upper or lower case by the simple one-to-one mapping of Unicode and the
// one-to-one rules of the locale's language (Turkish and Azerbaijani dotted
// and dotless i). A character whose case form is longer (German sharp s,
// ligatures) stays as it is, and so does the micro sign, a unit symbol
// whose capital would be the Greek letter Mu. With keepWithin given (the
// code page of a legacy document), a character whose case form that page
// lacks stays as it is too.
class CaseMap : public CharacterMap {
public:
    CaseMap(LetterCase letterCase, const QString &localeName,
            const SingleByteCodePage *keepWithin = nullptr);

protected:
    char32_t mapOther(char32_t c) const override;

private:
    char32_t caseForm(char32_t c) const;

    LetterCase m_case;
    bool m_turkic = false;
    const SingleByteCodePage *m_keepWithin = nullptr;
};

std::optional<TextChange> changeCase(QByteArrayView utf8, LetterCase letterCase,
                                     const QString &localeName,
                                     const SingleByteCodePage *keepWithin = nullptr);

// A character c becomes decodeWith's character of encodeWith's byte for c;
// a character that encodeWith lacks becomes '?'. OEM => ANSI encodes with
// the ANSI page and decodes with the OEM page, ANSI => OEM the other way
// round.
class CodePageMap : public CharacterMap {
public:
    CodePageMap(const SingleByteCodePage &encodeWith, const SingleByteCodePage &decodeWith);

protected:
    char32_t mapOther(char32_t c) const override;

private:
    QHash<char32_t, char32_t> m_high;
};

enum class CodePageDirection { OemToAnsi, AnsiToOem };
std::optional<TextChange> convertCodePage(QByteArrayView utf8, CodePageDirection direction,
                                          const SingleByteCodePage &ansi,
                                          const SingleByteCodePage &oem);
