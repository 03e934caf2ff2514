// Any text of a settings file, read and edited in memory: the text comes
// back byte for byte, reads give a value, nothing or one of the two read
// errors, and a write changes only what it writes: it reads back, after the
// text is parsed again too, and every other value reads as before.

#include "base/platformerror.h"
#include "settings/regtext.h"
#include "textlines.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

[[noreturn]] void fail(const char *what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// What one read gives: a text, nothing, or an error's text.
struct Reading {
    std::optional<QString> text;
    QString error;
    bool operator==(const Reading &) const = default;
};

Reading read(const RegText &reg, const QString &path, const QString &name) {
    Reading reading;
    try {
        reading.text = reg.readText(path, name);
    } catch (const PlatformError &error) {
        reading.error = error.text();
        if (error.text() != QStringLiteral("Invalid data type for '%1'").arg(name) &&
            error.text() != QStringLiteral("Failed to get data for '%1'").arg(name))
            fail("a read failed with an error of its own");
    }
    return reading;
}

// Keys and names the store uses, the same in other cases, and a key of
// their own for the writes.
const QList<QString> &paths() {
    static const QList<QString> list = {
        QStringLiteral("HKEY_CURRENT_USER\\vornemo"),
        QStringLiteral("HKEY_CURRENT_USER\\vornemo\\Font"),
        QStringLiteral("hkey_current_user\\VORNEMO\\font"),
        QStringLiteral("HKEY_CURRENT_USER\\vornemo\\Position"),
        QStringLiteral("HKEY_CURRENT_USER\\vornemo\\Fuzzed"),
    };
    return list;
}
const QList<QString> &names() {
    static const QList<QString> list = {QStringLiteral("Name"), QStringLiteral("SIZE"),
                                        QStringLiteral("Width"), QString()};
    return list;
}

} // namespace

// The first two bytes choose the key and the name written, the next byte
// how many of the last bytes make the value (any character below 256: line
// breaks, quotes, backslashes and NULs included); the rest is the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3)
        return 0;
    const QString &path = paths()[data[0] % paths().size()];
    const QString &name = names()[data[1] % names().size()];
    const size_t valueSize = std::min<size_t>(data[2] % 100, size - 3);
    const QByteArray text(reinterpret_cast<const char *>(data) + 3,
                          qsizetype(size - 3 - valueSize));
    const QString value = QString::fromLatin1(
        reinterpret_cast<const char *>(data) + size - valueSize, qsizetype(valueSize));

    RegText reg(text);
    if (reg.bytes() != text)
        fail("the text did not come back byte for byte");
    QList<Reading> before;
    for (const QString &p : paths())
        for (const QString &n : names())
            before.append(read(reg, p, n));

    reg.ensureHeader();
    reg.setString(path, name, value);
    // A string ends at its first NUL.
    const qsizetype nul = value.indexOf(QChar(0));
    const QString stored = nul < 0 ? value : value.left(nul);
    const RegText again(reg.bytes());
    if (reg.bytes() != again.bytes())
        fail("the written text did not come back byte for byte");
    for (const RegText *written : {static_cast<const RegText *>(&reg), &again}) {
        if (read(*written, path, name).text != stored)
            fail("the written value does not read back");
        qsizetype i = 0;
        for (const QString &p : paths())
            for (const QString &n : names()) {
                const Reading now = read(*written, p, n);
                const bool same = p.compare(path, Qt::CaseInsensitive) == 0 &&
                                  n.compare(name, Qt::CaseInsensitive) == 0;
                if (!same && now != before[i])
                    fail("a write changed a value it did not write");
                ++i;
            }
    }
    if (!text.toLower().contains("fuzzed") && path.endsWith(QStringLiteral("Fuzzed")) &&
        !keptInOrder(lines(text), lines(reg.bytes())))
        fail("a write dropped or changed a line it did not own");
    return 0;
}
