// Any bytes as a journal: reading never fails worse than stopping at the
// damage, what it read writes back to a journal that reads the same, and
// bytes after the end never take a complete record away.

#include "document/journalformat.h"

#include <QtEndian>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace journal;

namespace {
void check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

QByteArray record(Kind kind, std::initializer_list<QByteArrayView> body) {
    qint64 size = 0;
    for (QByteArrayView piece : body)
        size += piece.size();
    QByteArray out = recordPrefix(kind, size);
    for (QByteArrayView piece : body)
        out += piece;
    return out + recordSuffix(kind, body);
}

QByteArray i64(qint64 value) {
    QByteArray out(8, Qt::Uninitialized);
    qToLittleEndian(value, out.data());
    return out;
}

// The parsed journal written anew with the writer's record functions, in
// the version it was read in.
QByteArray rewrite(const Parsed &parsed) {
    QByteArray out = record(Kind::Header, {headerBody(parsed.header, parsed.version)});
    for (const Record &r : parsed.records) {
        switch (r.kind) {
        case Kind::Insert:
            out += record(r.kind, {i64(r.position), r.bytes});
            break;
        case Kind::Delete:
            out += record(r.kind, {i64(r.position), i64(r.length)});
            break;
        case Kind::Snapshot:
            out += record(r.kind, {r.bytes});
            break;
        case Kind::Format:
            out += record(r.kind, {formatBody(r.format, parsed.version)});
            break;
        case Kind::Saving:
            out += record(r.kind, {savingBody(r.hash, r.length, r.bytes)});
            break;
        default:
            check(false, "a record of a kind the reader does not know");
        }
    }
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<Parsed> parsed = parse(bytes);
    if (!parsed)
        return 0;
    const QByteArray base = "the base file's text\r\nsecond line\r\n";
    const std::optional<Replayed> text = replay(*parsed, QByteArrayView(base));
    check(text.has_value(), "no text although the base was given");
    check(needsBaseFile(*parsed) || replay(*parsed, std::nullopt).has_value(),
          "a journal with its own text asked for the base");

    const QByteArray again = rewrite(*parsed);
    check(bytes.startsWith(again), "the records do not write back as the bytes they came from");
    const std::optional<Parsed> reread = parse(again);
    check(reread && !reread->damaged, "what was read does not read back");
    check(reread->header == parsed->header && reread->format == parsed->format &&
              reread->records.size() == parsed->records.size(),
          "the records read back differently");
    check(replay(*reread, QByteArrayView(base))->text == text->text, "another text read back");

    // The complete records stay whatever follows them.
    const std::optional<Parsed> longer = parse(again + bytes.right(7));
    check(longer && longer->records.size() >= parsed->records.size(),
          "bytes after the end took a record");
    return 0;
}
