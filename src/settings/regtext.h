#pragma once
// The text of a registry file (REGEDIT4, or the UTF-16 strings of a
// "Windows Registry Editor Version 5.00" file) as the settings store reads
// and edits it: its lines, each with its own line ending, and an index of
// the keys and values they hold. Nothing here touches a file: the store
// hands over the bytes it read and writes back the bytes an edit leaves.
// An edit changes only the lines of what it writes, so a file edited by
// hand keeps every other byte.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class RegText {
public:
    explicit RegText(const QByteArray &bytes);

    QByteArray bytes() const;

    // Key paths and value names compare without regard to case, as the
    // registry compares them.
    bool hasKey(const QString &path) const;
    // The text of the value name in the key at path, or nullopt when the key
    // or the value does not exist (or the file marks it deleted). A value of
    // a type other than a string throws PlatformError "Invalid data type for
    // '<name>'", one whose data cannot be read "Failed to get data for
    // '<name>'".
    std::optional<QString> readText(const QString &path, const QString &name) const;

    // A text without lines gets the header line every .reg file starts with.
    void ensureHeader();
    // Appends the header of a key, after a blank line (none after a last
    // line that ends in a continuing backslash).
    void addKey(const QString &path);
    // Stores value as a string under name in the key at path, adding the key
    // when it is missing. An existing value is replaced where it stands;
    // a new one follows the last value of the key's last block.
    void setString(const QString &path, const QString &name, const QString &value);

private:
    // One physical line, kept with its own line ending so that lines no edit
    // changes are written back exactly as they were read.
    struct Line {
        QByteArray text;
        QByteArray eol;
    };
    enum class DataKind {
        String,  // "text"
        Hex,     // hex:.. or hex(n):..
        Dword,   // dword:xxxxxxxx
        Deleted, // - (a .reg file's way to say the value is gone)
        Broken,  // anything else after the '='
    };
    struct ValueData {
        DataKind kind = DataKind::Broken;
        int type = 0;     // registry type of hex data
        QByteArray bytes; // hex bytes, or the unescaped UTF-8 of a string
    };
    struct ValueEntry {
        QString name;
        qsizetype first = 0; // index of its first physical line
        qsizetype count = 1; // continued hex data spans several lines
        ValueData data;
    };
    // A key's header and the values below it, up to the next bracket line.
    // A key may have several blocks.
    struct KeyBlock {
        QString path;
        qsizetype header = 0;
        QList<ValueEntry> values;
    };

    static QList<Line> splitLines(const QByteArray &bytes);
    static ValueData parseData(const QByteArray &raw);
    // Edits change the lines and index them again.
    void index();
    const ValueEntry *findValue(const QString &path, const QString &name) const;
    // The logical line of a value whose hex data is continued with '\'.
    QByteArray joined(qsizetype first, qsizetype last) const;
    qsizetype lastBlock(const QString &path) const;
    QByteArray newline() const;
    void terminate(qsizetype line);
    void insertLines(qsizetype at, const QList<Line> &lines);
    QList<Line> valueLines(const QString &name, QString value) const;

    QList<Line> m_lines;
    QList<KeyBlock> m_keys;
    // REGEDIT5 files keep hex strings in UTF-16, REGEDIT4 ones as plain bytes.
    bool m_wide = false;
};

// A stored text read as a number: decimal only, with leading blanks and a
// sign, within the range of int; anything else is no number.
std::optional<int> regTextInteger(const QString &text);
