#include "settings/regtext.h"

#include "base/platformerror.h"

#include <algorithm>
#include <limits>

namespace {

const QByteArray kRegedit4Header = QByteArrayLiteral("REGEDIT4");
const QByteArray kRegedit5Header = QByteArrayLiteral("Windows Registry Editor Version 5.00");
const QByteArray kUtf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

constexpr int kRegSz = 1;
constexpr int kRegExpandSz = 2;
constexpr int kRegBinary = 3;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

void skipBlanks(const QByteArray &text, qsizetype &pos) {
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
}

// Any line that starts with a bracket starts a new key context, including
// the [-key] deletions we do not act on and a header whose bracket never
// closes: values after those belong to no key, so a broken header never
// hands its values to the key above it.
bool isBracketLine(const QByteArray &text) {
    qsizetype pos = 0;
    skipBlanks(text, pos);
    return pos < text.size() && text[pos] == '[';
}

std::optional<QString> keyHeaderPath(const QByteArray &text) {
    const QByteArray t = text.trimmed();
    if (!t.startsWith('[') || !t.endsWith(']') || t.size() < 3 || t[1] == '-')
        return std::nullopt;
    return QString::fromUtf8(t.mid(1, t.size() - 2));
}

// Reads a quoted string whose opening quote is at pos; only \\ and \" are
// escapes in .reg files, any other backslash stands for itself.
std::optional<QByteArray> readQuoted(const QByteArray &text, qsizetype &pos) {
    QByteArray out;
    for (qsizetype i = pos + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            pos = i + 1;
            return out;
        }
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"'))
            ++i;
        out += text[i];
    }
    return std::nullopt;
}

// Parses the `"name"=` or `@=` start of a value line and leaves pos just
// after the '='.
std::optional<QString> readValueName(const QByteArray &text, qsizetype &pos) {
    pos = 0;
    skipBlanks(text, pos);
    QByteArray name;
    if (pos < text.size() && text[pos] == '@') {
        ++pos;
    } else if (pos < text.size() && text[pos] == '"') {
        const auto quoted = readQuoted(text, pos);
        if (!quoted)
            return std::nullopt;
        name = *quoted;
    } else {
        return std::nullopt;
    }
    skipBlanks(text, pos);
    if (pos >= text.size() || text[pos] != '=')
        return std::nullopt;
    ++pos;
    return QString::fromUtf8(name);
}

// Hex data is "xx,xx,..." with an optional trailing comma.
std::optional<QByteArray> parseHexBytes(const QByteArray &text) {
    QByteArray out;
    const QList<QByteArray> items = text.trimmed().split(',');
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QByteArray item = items[i].trimmed();
        if (item.isEmpty()) {
            if (i == items.size() - 1)
                break;
            return std::nullopt;
        }
        if (item.size() > 2 || !isHexDigit(item[0]) || (item.size() == 2 && !isHexDigit(item[1])))
            return std::nullopt;
        out += char(item.toInt(nullptr, 16));
    }
    return out;
}

bool startsHexData(const QByteArray &text, qsizetype pos) {
    skipBlanks(text, pos);
    return text.mid(pos, 3).toLower() == "hex";
}

QByteArray trimmedRight(const QByteArray &text) {
    qsizetype end = text.size();
    while (end > 0 && (isBlank(text[end - 1]) || text[end - 1] == '\r'))
        --end;
    return text.left(end);
}

bool endsWithBackslash(const QByteArray &text) { return trimmedRight(text).endsWith('\\'); }

bool hasLineBreak(const QString &text) { return text.contains(u'\n') || text.contains(u'\r'); }

QString folded(const QString &name) { return name.toCaseFolded(); }

// The quoted form of a name or a text, \ and " escaped.
QByteArray quoted(const QString &text) {
    QByteArray out = "\"";
    for (const char c : text.toUtf8()) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + '"';
}

QString cutAtNul(QString text) {
    if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0)
        text.truncate(nul);
    return text;
}

QString decodeHexString(const QByteArray &bytes, bool wide) {
    if (!wide)
        return cutAtNul(QString::fromUtf8(bytes));
    QString text;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text += QChar(ushort(uchar(bytes[i]) | (uchar(bytes[i + 1]) << 8)));
    return cutAtNul(text);
}

} // namespace

QList<RegText::Line> RegText::splitLines(const QByteArray &bytes) {
    QList<Line> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype newline = bytes.indexOf('\n', start);
        if (newline < 0) {
            lines.append({bytes.mid(start), QByteArray()});
            break;
        }
        qsizetype end = newline;
        if (end > start && bytes[end - 1] == '\r')
            --end;
        lines.append({bytes.mid(start, end - start), bytes.mid(end, newline + 1 - end)});
        start = newline + 1;
    }
    return lines;
}

RegText::ValueData RegText::parseData(const QByteArray &raw) {
    ValueData data;
    const QByteArray text = raw.trimmed();
    const QByteArray lower = text.toLower();
    if (text.startsWith('"')) {
        qsizetype pos = 0;
        const auto quoted = readQuoted(text, pos);
        if (quoted && pos == text.size()) {
            data.kind = DataKind::String;
            data.bytes = *quoted;
        }
    } else if (text == "-") {
        data.kind = DataKind::Deleted;
    } else if (lower.startsWith("dword:")) {
        const QByteArray digits = text.mid(6);
        if (!digits.isEmpty() && digits.size() <= 8 &&
            std::all_of(digits.begin(), digits.end(), isHexDigit))
            data.kind = DataKind::Dword;
    } else if (lower.startsWith("hex")) {
        qsizetype pos = 3;
        int type = kRegBinary;
        if (pos < text.size() && text[pos] == '(') {
            const qsizetype close = text.indexOf(')', pos);
            bool ok = false;
            if (close > pos + 1)
                type = text.mid(pos + 1, close - pos - 1).toInt(&ok, 16);
            if (!ok)
                return data;
            pos = close + 1;
        }
        if (pos >= text.size() || text[pos] != ':')
            return data;
        if (const auto bytes = parseHexBytes(text.mid(pos + 1))) {
            data.kind = DataKind::Hex;
            data.type = type;
            data.bytes = *bytes;
        }
    }
    return data;
}

RegText::RegText(const QByteArray &bytes) : m_lines(splitLines(bytes)) { index(); }

QByteArray RegText::bytes() const {
    QByteArray out;
    for (const Line &line : m_lines)
        out += line.text + line.eol;
    return out;
}

bool RegText::hasKey(const QString &path) const { return lastBlock(path) >= 0; }

// The last entry wins, as it does when a .reg file is imported.
const RegText::ValueEntry *RegText::findValue(const QString &path, const QString &name) const {
    const QString key = folded(path);
    const QString value = folded(name);
    const ValueEntry *found = nullptr;
    for (const KeyBlock &block : m_keys) {
        if (folded(block.path) != key)
            continue;
        for (const ValueEntry &entry : block.values) {
            if (folded(entry.name) == value)
                found = &entry;
        }
    }
    return found;
}

std::optional<QString> RegText::readText(const QString &path, const QString &name) const {
    const ValueEntry *entry = findValue(path, name);
    if (!entry)
        return std::nullopt;
    const ValueData &data = entry->data;
    switch (data.kind) {
    case DataKind::Deleted:
        return std::nullopt;
    case DataKind::String:
        return cutAtNul(QString::fromUtf8(data.bytes));
    case DataKind::Hex:
        // Empty data reads as empty text whatever its type.
        if (data.bytes.isEmpty())
            return QString();
        if (data.type == kRegSz || data.type == kRegExpandSz)
            return decodeHexString(data.bytes, m_wide);
        break;
    case DataKind::Dword:
        break;
    case DataKind::Broken:
        // The name is there but what follows the '=' cannot be read: the
        // value exists, its data cannot be fetched.
        throw PlatformError(QStringLiteral("Failed to get data for '%1'").arg(name));
    }
    throw PlatformError(QStringLiteral("Invalid data type for '%1'").arg(name));
}

void RegText::ensureHeader() {
    if (!m_lines.isEmpty())
        return;
    m_lines.append({kRegedit4Header, "\n"});
    m_lines.append({QByteArray(), "\n"});
    index();
}

void RegText::addKey(const QString &path) {
    const QByteArray nl = newline();
    if (!m_lines.isEmpty()) {
        terminate(m_lines.size() - 1);
        // Hex data left hanging on its continuing backslash would take the
        // blank line in as more of its data; a bracket line ends it.
        const QByteArray &last = m_lines.last().text;
        if (!last.trimmed().isEmpty() && !endsWithBackslash(last))
            m_lines.append({QByteArray(), nl});
    }
    m_lines.append({'[' + path.toUtf8() + ']', nl});
    index();
}

void RegText::setString(const QString &path, const QString &name, const QString &value) {
    if (!hasKey(path))
        addKey(path);
    if (const ValueEntry *entry = findValue(path, name)) {
        // Replaced in place; the stored spelling of the name stays, as the
        // registry keeps it when a value is overwritten.
        const qsizetype last = entry->first + entry->count - 1;
        QList<Line> lines = valueLines(entry->name, value);
        lines.last().eol = m_lines[last].eol;
        m_lines.remove(entry->first, entry->count);
        insertLines(entry->first, lines);
    } else {
        const KeyBlock &block = m_keys[lastBlock(path)];
        qsizetype at = block.header + 1;
        if (!block.values.isEmpty()) {
            const ValueEntry &last = block.values.last();
            at = last.first + last.count;
            // Hex data whose last line ends in a continuing backslash with
            // nothing left to continue would take a line written after it in
            // as more of its data: the new value goes before it.
            if (endsWithBackslash(m_lines[at - 1].text))
                at = last.first;
        }
        terminate(at - 1);
        insertLines(at, valueLines(name, value));
    }
    index();
}

void RegText::index() {
    m_keys.clear();
    m_wide = false;
    if (!m_lines.isEmpty()) {
        QByteArray first = m_lines.first().text;
        if (first.startsWith(kUtf8Bom))
            first = first.mid(kUtf8Bom.size());
        m_wide = first.trimmed() == kRegedit5Header;
    }
    KeyBlock *current = nullptr;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QByteArray &text = m_lines[i].text;
        if (isBracketLine(text)) {
            current = nullptr;
            if (const auto path = keyHeaderPath(text)) {
                m_keys.append({*path, i, {}});
                current = &m_keys.last();
            }
            continue;
        }
        qsizetype pos = 0;
        const auto name = readValueName(text, pos);
        if (!name)
            continue;
        qsizetype last = i;
        if (startsHexData(text, pos)) {
            while (last + 1 < m_lines.size() && endsWithBackslash(m_lines[last].text) &&
                   !isBracketLine(m_lines[last + 1].text))
                ++last;
        }
        if (current)
            current->values.append({*name, i, last - i + 1, parseData(joined(i, last).mid(pos))});
        i = last;
    }
}

QByteArray RegText::joined(qsizetype first, qsizetype last) const {
    QByteArray out = m_lines[first].text;
    for (qsizetype i = first + 1; i <= last; ++i) {
        // Only the right end is trimmed: the caller's offsets into the
        // first line must stay valid.
        out = trimmedRight(out);
        out.chop(1);
        out += m_lines[i].text.trimmed();
    }
    return out;
}

qsizetype RegText::lastBlock(const QString &path) const {
    const QString key = folded(path);
    for (qsizetype i = m_keys.size() - 1; i >= 0; --i) {
        if (folded(m_keys[i].path) == key)
            return i;
    }
    return -1;
}

// New lines follow the file's own line endings.
QByteArray RegText::newline() const {
    for (const Line &line : m_lines) {
        if (!line.eol.isEmpty())
            return line.eol;
    }
    return "\n";
}

void RegText::terminate(qsizetype line) {
    if (line >= 0 && m_lines[line].eol.isEmpty())
        m_lines[line].eol = newline();
}

void RegText::insertLines(qsizetype at, const QList<Line> &lines) {
    for (qsizetype i = 0; i < lines.size(); ++i)
        m_lines.insert(at + i, lines[i]);
}

QList<RegText::Line> RegText::valueLines(const QString &name, QString value) const {
    // A string ends at its first NUL, as it does in the registry.
    if (const qsizetype nul = value.indexOf(QChar(0)); nul >= 0)
        value.truncate(nul);
    const QByteArray nl = newline();
    const QByteArray start = (name.isEmpty() ? QByteArray("@") : quoted(name)) + '=';
    if (!hasLineBreak(value))
        return {{start + quoted(value), nl}};

    // A quoted string cannot hold a line break, so such text is stored as
    // REG_SZ in hex, wrapped the way regedit wraps it.
    QByteArray bytes;
    if (m_wide) {
        for (const QChar c : value) {
            bytes += char(c.unicode() & 0xff);
            bytes += char(c.unicode() >> 8);
        }
        bytes += QByteArray(2, '\0');
    } else {
        bytes = value.toUtf8() + '\0';
    }
    QList<Line> lines;
    QByteArray text = start + "hex(1):";
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        QByteArray item = QByteArray::number(uchar(bytes[i]), 16).rightJustified(2, '0');
        if (i + 1 < bytes.size())
            item += ',';
        if (text.size() + item.size() > 78) {
            lines.append({text + '\\', nl});
            text = "  ";
        }
        text += item;
    }
    lines.append({text, nl});
    return lines;
}

std::optional<int> regTextInteger(const QString &text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return int(value);
}
