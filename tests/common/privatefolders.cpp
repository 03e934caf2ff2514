#include "privatefolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

namespace {

// Set for the programs a test program starts, itself again included.
constexpr const char *kStartedByATest = "VORNEMO_TEST_FOLDERS";

constexpr std::pair<const char *, QString PrivateFolders::*> kVariables[] = {
    {"HOME", &PrivateFolders::home},
    {"XDG_CONFIG_HOME", &PrivateFolders::config},
    {"XDG_STATE_HOME", &PrivateFolders::state},
    {"XDG_DATA_HOME", &PrivateFolders::data},
    {"XDG_CACHE_HOME", &PrivateFolders::cache},
    {"XDG_RUNTIME_DIR", &PrivateFolders::runtime},
};

[[noreturn]] void fail(const char *what, const QString &path) {
    std::fprintf(stderr, "test start-up: %s %s\n", what, QFile::encodeName(path).constData());
    std::exit(3);
}

// Removed when the program ends.
std::optional<QTemporaryDir> base;

PrivateFolders setUp() {
    PrivateFolders folders;
    if (qEnvironmentVariableIsSet(kStartedByATest)) {
        // A test program started us: its folders, or those it chose for us,
        // are private already.
        for (const auto &[name, folder] : kVariables)
            folders.*folder = qEnvironmentVariable(name);
        return folders;
    }
    base.emplace(QDir::tempPath() + QStringLiteral("/vornemo-test-XXXXXX"));
    if (!base->isValid())
        fail("cannot make a private folder in", QDir::tempPath());
    folders = makePrivateFolders(base->path());
    for (const auto &[name, folder] : kVariables)
        qputenv(name, QFile::encodeName(folders.*folder));
    qputenv(kStartedByATest, QFile::encodeName(base->path()));
    return folders;
}

} // namespace

const PrivateFolders &privateFolders() {
    static const PrivateFolders folders = setUp();
    return folders;
}

namespace {
// Before main(): before the application, Qt or any test reads a path.
[[maybe_unused]] const bool setAtStart = (privateFolders(), true);
} // namespace

PrivateFolders makePrivateFolders(const QString &path) {
    PrivateFolders folders;
    folders.home = path + QStringLiteral("/home");
    folders.config = folders.home + QStringLiteral("/.config");
    folders.state = folders.home + QStringLiteral("/.local/state");
    folders.data = folders.home + QStringLiteral("/.local/share");
    folders.cache = folders.home + QStringLiteral("/.cache");
    folders.runtime = path + QStringLiteral("/runtime");
    for (const auto &[name, folder] : kVariables)
        if (!QDir().mkpath(folders.*folder))
            fail("cannot make", folders.*folder);
    // Qt refuses a runtime folder that others may enter.
    if (!QFile::setPermissions(folders.runtime,
                               QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        fail("cannot make private", folders.runtime);
    return folders;
}
