/*
 * Builds a new text in which each accepted match is replaced, and works out where one old position
 * lands in it. replaceAll chooses between a plain search and a PCRE2 regular expression; both hand
 * their matches in ascending order to one Builder, which copies the text between them and counts.
 * A faulty pattern, replacement or match ends the run with an error message alone, and whatever
 * was built so far is dropped. Positions are byte offsets into UTF-8, not characters.
 */
#include "search/replaceall.h"

#include "search/textsearch.h"

// Must stand before the include: it makes the PCRE2 names without a suffix mean the 8-bit library,
// which reads UTF-8 bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <variant>
#include <vector>

namespace search {
namespace {

// The new text as it grows, and where the asked-for position lands in it.
class Builder {
public:
    Builder(QByteArrayView text, qsizetype position) : m_text(text), m_position(position) {
        m_out.reserve(text.size());
    }

    // The old text from the last match up to start, then the replacement
    // of the match [start, end).
    void replace(qsizetype start, qsizetype end, QByteArrayView replacement) {
        // The order matters: the copy needs the end of the previous match, which finishMatch then
        // overwrites. start must not lie before that end, or the slice would get a negative
        // length.
        copyUpTo(start);
        appendReplacement(replacement);
        finishMatch(end);
    }
    void copyUpTo(qsizetype start) {
        // The first copy that reaches the position settles it. With "cat" made "tiger" in "a cat
        // b", position 6 is settled by the last copy: 7 bytes written plus 6 - 5 gives 8, where
        // the "b" now stands.
        if (m_mapped < 0 && m_position <= start)
            m_mapped = m_out.size() + (m_position - m_last);
        m_out.append(m_text.sliced(m_last, start - m_last));
    }
    void appendReplacement(QByteArrayView piece) { m_out.append(piece); }
    // In the same example position 3 lies inside the match [2, 5) and goes to 7. Position 5, the
    // match's end, is left to the next copy, which also gives 7.
    void finishMatch(qsizetype end) {
        // A position inside the replaced text goes to the replacement's end.
        if (m_mapped < 0 && m_position < end)
            m_mapped = m_out.size();
        m_last = end;
        ++m_count;
    }

    // To be called once, since it moves the text out. Without a match no text is handed over, so a
    // caller has to look at count before using it.
    ReplaceAllResult finish() {
        ReplaceAllResult result;
        result.count = m_count;
        if (m_count == 0) {
            result.mappedPosition = m_position;
            return result;
        }
        copyUpTo(m_text.size());
        result.mappedPosition =
            m_mapped >= 0 ? m_mapped : m_out.size() - (m_text.size() - m_position);
        result.text = std::move(m_out);
        return result;
    }

private:
    QByteArrayView m_text;
    qsizetype m_position;
    // Negative until the position is settled; both places that set it check this, so later matches
    // cannot move it.
    qsizetype m_mapped = -1;
    // The end of the last match in the old text. What lies before it is already in m_out, copied
    // or replaced.
    qsizetype m_last = 0;
    qsizetype m_count = 0;
    QByteArray m_out;
};

ReplaceAllResult failure(QString message) {
    ReplaceAllResult result;
    result.error = std::move(message);
    return result;
}

ReplaceAllResult replacePlain(QByteArrayView text, const ReplaceAllRequest &request,
                              qsizetype position) {
    const QByteArray needle = request.searchText.toUtf8();
    const QByteArray replacement = request.replacement.toUtf8();
    Builder builder(text, position);
    Searcher(needle, request.flags).forEach(text, 0, text.size(), [&](const Match &m) {
        builder.replace(m.position, m.position + m.length, replacement);
    });
    return builder.finish();
}

// The replacement of a regular expression: literal pieces and groups.
using Piece = std::variant<QByteArray, uint32_t>;

// Reads $n, ${n} and $$ (see the header); a group the pattern lacks is an
// error, said in the message.
std::vector<Piece> parseReplacement(const QByteArray &text, uint32_t groups, QString &error) {
    std::vector<Piece> pieces;
    QByteArray literal;
    // Closes the literal collected so far, so that the pieces keep their order, then adds the
    // group. Only the first bad number is reported; 0 is the whole match and passes for any
    // pattern.
    const auto group = [&](uint32_t n) {
        if (n > groups && error.isEmpty())
            error = QStringLiteral("The replacement refers to group %1, but the regular "
                                   "expression has %2.")
                        .arg(n)
                        .arg(groups == 1 ? QStringLiteral("only 1 group")
                                         : QStringLiteral("%1 groups").arg(groups));
        if (!literal.isEmpty())
            pieces.emplace_back(std::exchange(literal, {}));
        pieces.emplace_back(n);
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c != '$') {
            literal.append(c);
        } else if (next == '$') {
            literal.append('$');
            ++i;
        } else if (next >= '0' && next <= '9') {
            // Takes a single digit: $12 is group 1 followed by the character 2, while ${12} is
            // group 12.
            group(uint32_t(next - '0'));
            ++i;
        } else if (next == '{') {
            qsizetype j = i + 2;
            quint64 n = 0;
            // The bound keeps n at 999999 or less, so it fits the group number's type. For
            // ${1000000} the loop stops at 100000 with a digit left where the brace should be, and
            // the reference stays literal text.
            while (j < text.size() && text[j] >= '0' && text[j] <= '9' && n < 100000)
                n = n * 10 + quint64(text[j++] - '0');
            if (j > i + 2 && j < text.size() && text[j] == '}') {
                group(uint32_t(n));
                i = j;
            } else {
                // Only the $ is taken here, as for ${} or ${x}; the brace and what follows go
                // through the loop as usual.
                literal.append(c);
            }
        } else {
            literal.append(c);
        }
    }
    if (!literal.isEmpty())
        pieces.emplace_back(std::move(literal));
    return pieces;
}

QString pcreMessage(int code) {
    PCRE2_UCHAR buffer[256];
    if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0)
        return QStringLiteral("error %1").arg(code);
    return QString::fromUtf8(reinterpret_cast<const char *>(buffer));
}

// These deleters let unique_ptr release the PCRE2 objects on every early return.
struct CodeFree {
    void operator()(pcre2_code *code) const { pcre2_code_free(code); }
};
struct MatchDataFree {
    void operator()(pcre2_match_data *data) const { pcre2_match_data_free(data); }
};
struct CompileContextFree {
    void operator()(pcre2_compile_context *context) const { pcre2_compile_context_free(context); }
};

// The length of the character at pos, 1 for a byte that is not valid UTF-8
// (PCRE2 steps over those one at a time as well).
qsizetype characterLength(QByteArrayView text, qsizetype pos) {
    // pos must lie inside the text. The first byte gives the length, so C3 A9 (é) yields 2; a
    // character cut off by the end of the text, or lacking a continuation byte, counts as 1.
    const auto b = uchar(text[pos]);
    const qsizetype len = b < 0xC2 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF5 ? 4 : 1;
    if (pos + len > text.size())
        return 1;
    for (qsizetype i = 1; i < len; ++i)
        if ((uchar(text[pos + i]) & 0xC0) != 0x80)
            return 1;
    return len;
}

ReplaceAllResult replaceRegular(QByteArrayView text, const ReplaceAllRequest &request,
                                qsizetype position) {
    const QByteArray pattern = request.searchText.toUtf8();
    std::unique_ptr<pcre2_compile_context, CompileContextFree> context(
        pcre2_compile_context_create(nullptr));
    // Lets ^, $ and the dot treat CR LF, LF and a lone CR as line breaks, since the text may hold
    // any of them.
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_ANYCRLF);
    // PCRE2_UCP gives \w, \d and \b their Unicode meaning. PCRE2_MATCH_INVALID_UTF lets a text
    // with stray bytes be searched instead of refused; no match spans such a byte.
    uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MULTILINE | PCRE2_MATCH_INVALID_UTF;
    if (!(request.flags & MatchCase))
        options |= PCRE2_CASELESS;
    int code = 0;
    PCRE2_SIZE offset = 0;
    std::unique_ptr<pcre2_code, CodeFree> re(
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.constData()), size_t(pattern.size()),
                      options, &code, &offset, context.get()));
    if (!re) {
        // PCRE2 counts bytes from 0, the message characters from 1: offset 2, just after a leading
        // é, is reported as character 2.
        const qsizetype at = QString::fromUtf8(pattern.first(qsizetype(offset))).size() + 1;
        return failure(QStringLiteral("The regular expression \"%1\" is not valid: %2 (at "
                                      "character %3).")
                           .arg(request.searchText, pcreMessage(code))
                           .arg(at));
    }
    // The compiled machine code is only faster; without it the same matches come.
    pcre2_jit_compile(re.get(), PCRE2_JIT_COMPLETE);
    uint32_t groups = 0;
    pcre2_pattern_info(re.get(), PCRE2_INFO_CAPTURECOUNT, &groups);
    QString error;
    // Checked before the search, so a wrong group number is reported even when nothing would
    // match.
    const std::vector<Piece> pieces = parseReplacement(request.replacement.toUtf8(), groups, error);
    if (!error.isEmpty())
        return failure(error);

    std::unique_ptr<pcre2_match_data, MatchDataFree> data(
        pcre2_match_data_create_from_pattern(re.get(), nullptr));
    const auto *subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    const auto size = PCRE2_SIZE(text.size());
    Builder builder(text, position);
    PCRE2_SIZE from = 0;
    uint32_t matchOptions = 0;
    // from may equal size, because an empty match can stand at the very end. The whole text is
    // passed each time rather than a slice, so that lookbehind and \b see what precedes from.
    while (from <= size) {
        const int rc =
            pcre2_match(re.get(), subject, size, from, matchOptions, data.get(), nullptr);
        if (rc == PCRE2_ERROR_NOMATCH)
            break;
        if (rc < 0)
            return failure(QStringLiteral("The regular expression \"%1\" cannot be used on "
                                          "this text: %2. Nothing was replaced.")
                               .arg(request.searchText, pcreMessage(rc)));
        const PCRE2_SIZE *ov = pcre2_get_ovector_pointer(data.get());
        const auto start = qsizetype(ov[0]);
        const auto end = qsizetype(ov[1]);
        // \K in a lookahead can put the start after the end.
        if (end < start || start < qsizetype(from))
            return failure(QStringLiteral("The regular expression \"%1\" sets the start of "
                                          "a match outside it (\\K); nothing was replaced.")
                               .arg(request.searchText));
        // The skipped text is not copied yet; the next accepted match or finish() does that. At
        // the end of the text there is no character to step over, so size + 1 ends the loop.
        if ((request.flags & WholeWord) && !isWholeWordAt(text, start, end - start)) {
            // Not a whole word here: look again one character further on.
            from =
                start < text.size() ? PCRE2_SIZE(start + characterLength(text, start)) : size + 1;
            matchOptions = 0;
            continue;
        }
        builder.copyUpTo(start);
        for (const Piece &piece : pieces) {
            if (const auto *literal = std::get_if<QByteArray>(&piece)) {
                builder.appendReplacement(*literal);
            } else {
                const uint32_t n = std::get<uint32_t>(piece);
                // rc is one more than the highest group that took part. When (a)|(b) matches "a",
                // rc is 2 and $2 adds nothing; when it matches "b", group 1 is unset and $1 adds
                // nothing.
                if (n < uint32_t(rc) && ov[2 * n] != PCRE2_UNSET)
                    builder.appendReplacement(
                        text.sliced(qsizetype(ov[2 * n]), qsizetype(ov[2 * n + 1] - ov[2 * n])));
            }
        }
        builder.finishMatch(end);
        // After an empty match the next one may start at the same place
        // only when it is not empty.
        from = PCRE2_SIZE(end);
        // Without this an empty match would be found at the same place forever. Replacing x* by
        // "-" in "ab" gives "-a-b-".
        matchOptions = start == end ? PCRE2_NOTEMPTY_ATSTART : 0;
    }
    return builder.finish();
}

} // namespace

ReplaceAllResult replaceAll(QByteArrayView text, const ReplaceAllRequest &request,
                            qsizetype position) {
    if (request.searchText.isEmpty())
        return {};
    // Builder counts on a position within the text: 12 in a text of 10 bytes becomes 10.
    position = qBound<qsizetype>(0, position, text.size());
    return request.regularExpression ? replaceRegular(text, request, position)
                                     : replacePlain(text, request, position);
}

QString replacementsMessage(qsizetype count) {
    return count == 1 ? QStringLiteral("1 replacement")
                      : QStringLiteral("%1 replacements").arg(count);
}

} // namespace search
