#pragma once
// The per-user settings store: a small registry-style tree kept in a REGEDIT4
// text file. The root key holds one subkey per section, and each ident is a
// string value of that subkey. Nothing is cached: every read looks at the
// file and every write reaches it at once, so two running copies of the
// program always see each other's settings. What the file's text means and
// how an edit changes it is RegText's (regtext.h); this side reads the
// file, locks it and replaces it.

#include <QString>

#include <memory>

class RegIniReading;
class RegText;

// The registry path of the root key named name: HKEY_CURRENT_USER\<name>.
QString rootKeyPath(const QString &name);

class TRegIniFile {
public:
    // Opens the root key HKEY_CURRENT_USER\<name>, creating the file and the
    // key when missing. Never throws: without a writable file the program
    // still runs, reading whatever settings exist.
    explicit TRegIniFile(const QString &name = QStringLiteral("vornemo"));
    ~TRegIniFile();

    // Reads return def when the section or the value is missing; a value of
    // a non-string type throws PlatformError.
    QString ReadString(const QString &section, const QString &ident, const QString &def) const;
    int ReadInteger(const QString &section, const QString &ident, int def) const;
    bool ReadBool(const QString &section, const QString &ident, bool def) const;
    // The store as the file holds it now, for many reads from one reading.
    RegIniReading reading() const;

    // Writes store text values; failures throw PlatformError.
    void WriteString(const QString &section, const QString &ident, const QString &value);
    void WriteInteger(const QString &section, const QString &ident, int value);
    void WriteBool(const QString &section, const QString &ident, bool value);

    // $XDG_CONFIG_HOME/vornemo/vornemo.reg, or ~/.config/vornemo/vornemo.reg.
    static QString filePath();

private:
    QString keyPath(const QString &section) const;

    QString m_rootKey;
};

// The store as the file held it at one moment: the file is read and parsed
// once, however many values are read from it. Reads behave as TRegIniFile's.
class RegIniReading {
public:
    explicit RegIniReading(const QString &rootKey);
    ~RegIniReading();

    QString ReadString(const QString &section, const QString &ident, const QString &def) const;
    int ReadInteger(const QString &section, const QString &ident, int def) const;
    bool ReadBool(const QString &section, const QString &ident, bool def) const;
    // Whether the file held the root key.
    bool hasRootKey() const;

private:
    std::shared_ptr<const RegText> m_text;
    QString m_rootKey;
};
