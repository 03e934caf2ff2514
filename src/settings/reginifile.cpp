#include "settings/reginifile.h"

#include "base/platformerror.h"
#include "settings/regtext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#include <functional>
#include <optional>

namespace {

// A write takes milliseconds, so a lock older than this was left behind by a
// program that died (or hangs) and may be taken over.
constexpr int kStaleLockMs = 10000;
// Longer than the stale time, so that a left-behind lock is broken before
// we give up.
constexpr int kLockWaitMs = 20000;

bool hasLineBreak(const QString &text) { return text.contains(u'\n') || text.contains(u'\r'); }

// A missing file reads as empty; nullopt means it is there but unreadable.
std::optional<QByteArray> readFileBytes(const QString &path) {
    QFile file(path);
    if (!file.exists())
        return QByteArray();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

QString subkeyPath(const QString &rootKey, const QString &section) {
    return section.isEmpty() ? rootKey : rootKey + u'\\' + section;
}

enum class UpdateResult { Done, CannotCreate, CannotSave };

// Re-reads the file under the lock, applies the edit and replaces the file
// in one step, so that concurrent writers never drop each other's values.
UpdateResult updateFile(const std::function<void(RegText &)> &edit) {
    const QString path = TRegIniFile::filePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return UpdateResult::CannotCreate;
    // Only a file can be a lock: waiting for anything else to go stale
    // would only delay the failure.
    const QFileInfo lockInfo(path + QStringLiteral(".lock"));
    if ((lockInfo.exists() || lockInfo.isSymLink()) && !lockInfo.isFile())
        return UpdateResult::CannotCreate;
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(kStaleLockMs);
    if (!lock.tryLock(kLockWaitMs))
        return UpdateResult::CannotCreate;
    // An unreadable file must not be replaced by one holding only our value.
    const auto old = readFileBytes(path);
    if (!old)
        return UpdateResult::CannotCreate;
    RegText text(*old);
    edit(text);
    const QByteArray bytes = text.bytes();
    if (bytes == *old)
        return UpdateResult::Done;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return UpdateResult::CannotCreate;
    if (out.write(bytes) != bytes.size() || !out.commit())
        return UpdateResult::CannotSave;
    return UpdateResult::Done;
}

} // namespace

TRegIniFile::TRegIniFile(const QString &name) : m_rootKey(rootKeyPath(name)) {
    // Most starts find the key there already and need no lock or write.
    if (const auto bytes = readFileBytes(filePath()); bytes && RegText(*bytes).hasKey(m_rootKey))
        return;
    // Failing is fine here: reads work from whatever exists, and the first
    // write reports the problem.
    updateFile([this](RegText &text) {
        text.ensureHeader();
        if (!text.hasKey(m_rootKey))
            text.addKey(m_rootKey);
    });
}

TRegIniFile::~TRegIniFile() = default;

QString TRegIniFile::filePath() {
    // Relative XDG paths are invalid and ignored, as the XDG spec asks.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty())
            home = QDir::homePath();
        base = home + QStringLiteral("/.config");
    }
    return base + QStringLiteral("/vornemo/vornemo.reg");
}

QString TRegIniFile::keyPath(const QString &section) const {
    return subkeyPath(m_rootKey, section);
}

RegIniReading TRegIniFile::reading() const { return RegIniReading(m_rootKey); }

QString TRegIniFile::ReadString(const QString &section, const QString &ident,
                                const QString &def) const {
    return reading().ReadString(section, ident, def);
}

int TRegIniFile::ReadInteger(const QString &section, const QString &ident, int def) const {
    return reading().ReadInteger(section, ident, def);
}

bool TRegIniFile::ReadBool(const QString &section, const QString &ident, bool def) const {
    return reading().ReadBool(section, ident, def);
}

RegIniReading::RegIniReading(const QString &rootKey)
    : m_text(std::make_shared<const RegText>(
          readFileBytes(TRegIniFile::filePath()).value_or(QByteArray()))),
      m_rootKey(rootKey) {}

RegIniReading::~RegIniReading() = default;

bool RegIniReading::hasRootKey() const { return m_text->hasKey(m_rootKey); }

QString rootKeyPath(const QString &name) { return QStringLiteral("HKEY_CURRENT_USER\\") + name; }

QString RegIniReading::ReadString(const QString &section, const QString &ident,
                                  const QString &def) const {
    return m_text->readText(subkeyPath(m_rootKey, section), ident).value_or(def);
}

int RegIniReading::ReadInteger(const QString &section, const QString &ident, int def) const {
    const auto text = m_text->readText(subkeyPath(m_rootKey, section), ident);
    if (!text)
        return def;
    return regTextInteger(*text).value_or(def);
}

bool RegIniReading::ReadBool(const QString &section, const QString &ident, bool def) const {
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TRegIniFile::WriteString(const QString &section, const QString &ident, const QString &value) {
    // A key header or a value name cannot span lines in the file.
    if (hasLineBreak(section))
        throw PlatformError(QStringLiteral("Failed to create key %1").arg(section));
    if (hasLineBreak(ident))
        throw PlatformError(QStringLiteral("Failed to set data for '%1'").arg(ident));
    const QString path = keyPath(section);
    const UpdateResult result = updateFile([&](RegText &text) {
        text.ensureHeader();
        if (!text.hasKey(m_rootKey))
            text.addKey(m_rootKey);
        text.setString(path, ident, value);
    });
    if (result == UpdateResult::CannotCreate)
        throw PlatformError(QStringLiteral("Failed to create key %1").arg(section));
    if (result == UpdateResult::CannotSave)
        throw PlatformError(QStringLiteral("Failed to set data for '%1'").arg(ident));
}

void TRegIniFile::WriteInteger(const QString &section, const QString &ident, int value) {
    WriteString(section, ident, QString::number(value));
}

void TRegIniFile::WriteBool(const QString &section, const QString &ident, bool value) {
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}
