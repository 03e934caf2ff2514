// Any settings file: reads give a value, a default or one of the store's
// read errors; a write keeps every line that was there and reads back.

#include "base/platformerror.h"
#include "settings/reginifile.h"
#include "textlines.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
QTemporaryDir *home = nullptr;

void readsAreSound(const TRegIniFile &reg, const QString &section, const QString &ident) {
    try {
        reg.ReadString(section, ident, QStringLiteral("default"));
        reg.ReadInteger(section, ident, 7);
        reg.ReadBool(section, ident, true);
    } catch (const PlatformError &error) {
        const QString expected[] = {QStringLiteral("Invalid data type for '%1'").arg(ident),
                                    QStringLiteral("Failed to get data for '%1'").arg(ident)};
        if (error.text() != expected[0] && error.text() != expected[1]) {
            std::fprintf(stderr, "unexpected error: %s\n", error.what());
            std::abort();
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // Each write syncs the file; in memory that costs nothing.
    home = new QTemporaryDir(QStringLiteral("/dev/shm/vornemo-fuzz-XXXXXX"));
    if (!home->isValid()) {
        delete home;
        home = new QTemporaryDir;
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home->path()));
    QDir().mkpath(home->path() + QStringLiteral("/vornemo"));
    // Qt's caches fill on first use; filling them here keeps them out of the
    // per-input leak check.
    TRegIniFile warm;
    warm.WriteString(QStringLiteral("Warm"), QString(), QStringLiteral("1"));
    warm.ReadString(QStringLiteral("Warm"), QString(), QString());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray before(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile file(TRegIniFile::filePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(before) != before.size())
            std::abort();
    }
    TRegIniFile reg;
    for (const char *section : {"Position", "Font", "Background Color", "TabWidth", ""})
        for (const char *ident : {"Width", "Name", ""})
            readsAreSound(reg, QString::fromLatin1(section), QString::fromLatin1(ident));

    // A section the input does not already name: its lines must all stay.
    const QString section = QStringLiteral("Fuzzed Section");
    const QString value = QStringLiteral("a \"quoted\" \\ value \u00e9");
    try {
        reg.WriteString(section, QStringLiteral("Name"), value);
    } catch (const PlatformError &error) {
        std::fprintf(stderr, "write failed: %s\n", error.what());
        std::abort();
    }
    QFile file(TRegIniFile::filePath());
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    const QByteArray after = file.readAll();
    if (!before.toLower().contains("fuzzed section")) {
        if (!keptInOrder(lines(before), lines(after))) {
            std::fputs("a write dropped or changed a line it did not own\n", stderr);
            std::abort();
        }
        if (reg.ReadString(section, QStringLiteral("Name"), QString()) != value) {
            std::fputs("the written value does not read back\n", stderr);
            std::abort();
        }
    }
    return 0;
}
