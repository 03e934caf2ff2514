/*
 * Lists the encodings a user can pick and relates a document's format to that list in both
 * directions. An empty code page stands for the legacy ANSI page in choices and formats alike, so
 * pageOf turns it into a name before two pages are compared. choiceOf finds the entry for a
 * format, and savedFormat uses it as an equality test before it builds the new format.
 */
#include "document/encodingchoice.h"

#include "document/codepage.h"

namespace {
// A page missing from the known pages still gets a caption, its bare name without a region.
QString pageCaption(const QByteArray &name) {
    for (const KnownCodePage &page : knownCodePages())
        if (page.name == name)
            return QStringLiteral("%1 (%2)").arg(page.region, QString::fromLatin1(name));
    return QString::fromLatin1(name);
}

// The page a format is written in, by name.
QByteArray pageOf(const QByteArray &codePage, const QByteArray &ansiPage) {
    return codePage.isEmpty() ? ansiPage : codePage;
}
} // namespace

QList<EncodingChoice> encodingChoices(const QByteArray &ansiPage, const QByteArray &oemPage,
                                      bool withUtf32) {
    QList<EncodingChoice> choices = {
        {QStringLiteral("UTF-&8"), TextEncoding::Utf8, {}},
        {QStringLiteral("UTF-16 &LE"), TextEncoding::Utf16Le, {}},
        {QStringLiteral("UTF-16 &BE"), TextEncoding::Utf16Be, {}},
    };
    if (withUtf32) {
        choices.append({QStringLiteral("UTF-32 LE"), TextEncoding::Utf32Le, {}});
        choices.append({QStringLiteral("UTF-32 BE"), TextEncoding::Utf32Be, {}});
    }
    choices.append(
        {QStringLiteral("&ANSI: ") + pageCaption(ansiPage), TextEncoding::LegacyAnsi, {}});
    // When the locale has one page for both, a second entry would stand for the same encoding, and
    // choiceOf would stop at the ANSI one before it.
    if (oemPage != ansiPage)
        choices.append(
            {QStringLiteral("&OEM: ") + pageCaption(oemPage), TextEncoding::LegacyAnsi, oemPage});
    for (const KnownCodePage &page : knownCodePages())
        if (page.name != ansiPage && page.name != oemPage)
            choices.append({pageCaption(page.name), TextEncoding::LegacyAnsi, page.name});
    return choices;
}

QList<EncodingChoice> encodingChoices(bool withUtf32) {
    return encodingChoices(legacyAnsiCodePage().name(), oemCodePage().name(), withUtf32);
}

qsizetype choiceOf(const QList<EncodingChoice> &choices, const DocumentFormat &format,
                   const QByteArray &ansiPage) {
    for (qsizetype i = 0; i < choices.size(); ++i) {
        const EncodingChoice &choice = choices[i];
        if (choice.encoding != format.encoding)
            continue;
        // The page counts only for single-byte text. With ansiPage CP1252, an empty page and
        // CP1252 by name are the same choice.
        if (format.encoding != TextEncoding::LegacyAnsi ||
            pageOf(choice.codePage, ansiPage) == pageOf(format.codePage, ansiPage))
            return i;
    }
    return -1;
}

DocumentFormat savedFormat(const DocumentFormat &current, const EncodingChoice &choice,
                           const QByteArray &ansiPage) {
    DocumentFormat format = current;
    // A list of one makes choiceOf an equality test: 0 for a match, otherwise -1.
    const bool same = choiceOf({choice}, current, ansiPage) == 0;
    format.encoding = choice.encoding;
    // The legacy ANSI page by any name is the document's own page.
    const QByteArray page = pageOf(choice.codePage, ansiPage);
    // With ansiPage CP1252, choosing CP1252 stores an empty page and choosing CP437 stores CP437.
    format.codePage =
        choice.encoding == TextEncoding::LegacyAnsi && page != ansiPage ? page : QByteArray();
    if (!same)
        format.byteOrderMark = isWideEncoding(choice.encoding);
    return format;
}

QString encodingName(const DocumentFormat &format, const QByteArray &ansiPage) {
    switch (format.encoding) {
    case TextEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case TextEncoding::Utf16Le:
        return QStringLiteral("UTF-16 LE");
    case TextEncoding::Utf16Be:
        return QStringLiteral("UTF-16 BE");
    case TextEncoding::Utf32Le:
        return QStringLiteral("UTF-32 LE");
    case TextEncoding::Utf32Be:
        return QStringLiteral("UTF-32 BE");
    case TextEncoding::LegacyAnsi:
        break;
    }
    return QString::fromLatin1(pageOf(format.codePage, ansiPage));
}
