// Any file's bytes become Editor text that encodes back to exactly those
// bytes, whatever the legacy code page: a UTF-8 file (a few stray bytes
// allowed) as its own bytes, any other as valid UTF-8. Only a file with a
// UTF-16 or UTF-32 mark may be read as such.

#include "document/codepage.h"
#include "document/textformat.h"
#include "utf8reference.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const SingleByteCodePage pages[] = {
        SingleByteCodePage("CP1252"), SingleByteCodePage("CP1250"), SingleByteCodePage("CP1251"),
        SingleByteCodePage("CP1253"), SingleByteCodePage("CP1255"), SingleByteCodePage("CP1258"),
        SingleByteCodePage("CP874"),  SingleByteCodePage("CP437"),  SingleByteCodePage("CP850"),
    };
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const SingleByteCodePage &page = pages[size % std::size(pages)];
    const DecodedText text = decodeFile(bytes, page);
    if (isWideEncoding(text.format.encoding)) {
        // With its mark, or UTF-16 told by its NUL bytes without one.
        const std::optional<ByteOrderMark> mark = byteOrderMarkOf(bytes);
        const bool marked = mark && isWideEncoding(mark->encoding);
        const bool unmarkedUtf16 = !marked && (text.format.encoding == TextEncoding::Utf16Le ||
                                               text.format.encoding == TextEncoding::Utf16Be);
        if ((!marked && !unmarkedUtf16) || text.format.byteOrderMark != marked ||
            !isValidUtf8(text.utf8) || text.format.lineBreak != firstLineBreak(text.utf8))
            std::abort();
        const std::optional<QByteArray> back = encodeText(text.utf8, text.format, page);
        if (!back || *back != bytes)
            std::abort();
        return 0;
    }
    // UTF-8, stray bytes and all, by the rule (judged by the tests' own
    // reference decoder); anything else is converted into valid UTF-8.
    const QByteArrayView body =
        QByteArrayView(bytes).sliced(bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0);
    const bool utf8 = utf8reference::isUtf8File(body.data(), size_t(body.size()));
    if ((text.format.encoding == TextEncoding::Utf8) != utf8)
        std::abort();
    if (utf8 ? text.utf8 != body : !isValidUtf8(text.utf8))
        std::abort();
    if (text.format.lineBreak != firstLineBreak(bytes))
        std::abort();
    // Written in the page the format names: one the detector found, or the locale's.
    const SingleByteCodePage &savePage =
        text.format.codePage.isEmpty() ? page : singleBytePage(text.format.codePage);
    const std::optional<QByteArray> back = encodeText(text.utf8, text.format, savePage);
    if (!back || *back != bytes)
        std::abort();
    return 0;
}
