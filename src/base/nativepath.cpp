/*
 * Converts paths between the bytes of the system calls and QString, and builds path helpers on
 * that pair. pathFromNative turns a byte outside valid UTF-8 into one lone surrogate and
 * nativePath turns it back, so going from bytes to QString and back loses nothing. The other
 * functions work on the QString form and call nativePath where the bytes are needed. They share no
 * state but the process's current folder, which currentFolder reads afresh on each call.
 */
#include "base/nativepath.h"

#include "base/longpath.h"
#include "base/utf8.h"

#include <QStringList>
#include <QUrl>

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Bytes below 0x80 are valid alone, so a stray byte lands in U+DC80..U+DCFF: 0xE9 becomes U+DCE9.
// validSequence refuses encoded surrogates, so decoded text cannot hold such a unit by itself.
constexpr char16_t StrayBase = 0xDC00;

// Length of the valid UTF-8 sequence at s[i], or 0.
int validSequence(const uchar *s, qsizetype i, qsizetype n) {
    const uchar lead = s[i];
    if (lead < 0x80)
        return 1;
    int length;
    // The smallest code point that needs this length: C0 AF decodes to 0x2F, below 0x80, and is
    // refused as overlong.
    char32_t min;
    if ((lead & 0xE0) == 0xC0)
        length = 2, min = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        length = 3, min = 0x800;
    else if ((lead & 0xF8) == 0xF0)
        length = 4, min = 0x10000;
    else
        return 0;
    if (i + length > n)
        return 0;
    // The mask keeps the lead byte's payload bits: 0x1F for length 2, 0x0F for 3, 0x07 for 4.
    char32_t c = lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        if ((s[i + k] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (s[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}
} // namespace

QString pathFromNative(QByteArrayView bytes) {
    const auto *s = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    QString out;
    out.reserve(n);
    // Valid bytes from runStart up to i wait here and are decoded in one call when a stray byte or
    // the end comes.
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < n;) {
        const int length = validSequence(s, i, n);
        if (length > 0) {
            i += length;
            continue;
        }
        out += QString::fromUtf8(bytes.sliced(runStart, i - runStart));
        out += QChar(char16_t(StrayBase + s[i]));
        // Only one byte is given up, and the next is tested afresh: E2 82 41 becomes U+DCE2,
        // U+DC82, "A".
        runStart = ++i;
    }
    out += QString::fromUtf8(bytes.sliced(runStart));
    return out;
}

QByteArray nativePath(QStringView path) {
    QByteArray out;
    out.reserve(path.size());
    char buffer[4];
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path[i];
        // Pairs must be tested before stray bytes, because a real pair's low half can lie in the
        // same range: U+1F480 is D83D DC80.
        const bool paired =
            c.isHighSurrogate() && i + 1 < path.size() && path[i + 1].isLowSurrogate();
        if (paired) {
            out.append(buffer, putUtf8(QChar::surrogateToUcs4(c, path[i + 1]), buffer));
            ++i;
        } else if (c.unicode() >= StrayBase + 0x80 && c.unicode() <= StrayBase + 0xFF) {
            out.append(char(c.unicode() - StrayBase));
        } else {
            // A lone surrogate outside the stray range stands for no byte, so it is written as
            // U+FFFD.
            out.append(buffer,
                       putUtf8(c.isSurrogate() ? char32_t(0xFFFD) : char32_t(c.unicode()), buffer));
        }
    }
    return out;
}

QString displayPath(QStringView path) { return QString::fromUtf8(nativePath(path)); }

QString localPathOf(const QUrl &url) {
    if (!url.isLocalFile())
        return url.toLocalFile();
    const QString host = url.host();
    // The fully encoded path is plain ASCII, so toLatin1 loses nothing; %E9 then decodes to the
    // byte E9 and is kept as U+DCE9.
    const QString path =
        pathFromNative(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
    // file://localhost/x is the local /x, as file managers write it.
    if (host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return path;
    return QStringLiteral("//") + host + path;
}

namespace {
// The current folder with a slash at its end; empty when it has no name.
QString currentFolder() {
    QByteArray folder(4096, Qt::Uninitialized);
    while (!::getcwd(folder.data(), size_t(folder.size()))) {
        // ERANGE means the buffer was too small, so it doubles (4096, 8192 and so on); another
        // error ends the search.
        if (errno != ERANGE)
            return {};
        folder.resize(folder.size() * 2);
    }
    folder.truncate(qstrlen(folder.constData()));
    const QString base = pathFromNative(folder);
    return base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
}
} // namespace

QString absolutePath(const QString &path) {
    if (path.startsWith(QLatin1Char('/')))
        return path;
    // Where the current folder has no name, the path comes back still relative. "." and ".." parts
    // are not resolved.
    const QString base = currentFolder();
    return base.isEmpty() ? path : base + path;
}

QString pathWithinReach(const QString &path) {
    // The length is counted in bytes, not QChars, and must stay below PATH_MAX because that limit
    // includes the closing null.
    if (nativePath(path).size() < PATH_MAX || !path.startsWith(QLatin1Char('/')))
        return path;
    const QString base = currentFolder();
    // base ends in a slash, so /home/a does not match /home/ab/x, and the path must be longer than
    // base so that the result is not empty.
    return !base.isEmpty() && path.startsWith(base) && path.size() > base.size()
               ? path.mid(base.size())
               : path;
}

QString resolveDisplayedPath(const QString &path) {
    if (!path.contains(QChar(0xFFFD)))
        return path;
    const QStringList parts = path.split(QLatin1Char('/'));
    QString resolved;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QString part = parts[i];
        if (part.contains(QChar(0xFFFD))) {
            // An empty resolved after the first part means the path began with a slash, so the
            // root is searched; at the first part it means a relative path.
            const QString folder = resolved.isEmpty() && i > 0 ? QStringLiteral("/")
                                   : resolved.isEmpty()        ? QStringLiteral(".")
                                                               : resolved;
            if (DIR *dir = ::opendir(nativePath(folder).constData())) {
                QString match;
                int matches = 0;
                while (const dirent *entry = ::readdir(dir)) {
                    // Both sides are compared as displayed, so names with different stray bytes
                    // can match the same part. With two matches the typed part stays.
                    if (QString::fromUtf8(entry->d_name) == part) {
                        match = pathFromNative(entry->d_name);
                        ++matches;
                    }
                }
                ::closedir(dir);
                if (matches == 1)
                    part = match;
            }
        }
        if (i > 0)
            resolved += QLatin1Char('/');
        // Later parts are looked up in the folder with its real bytes, not in the name as
        // displayed.
        resolved += part;
    }
    return resolved;
}

NativeFileStatus fileStatus(const QString &path, bool followLink) {
    const QByteArray native = nativePath(path);
    struct stat info {};
    NativeFileStatus status;
    if (!statPath(native, info, false)) {
        status.error = errno;
        return status;
    }
    status.link = S_ISLNK(info.st_mode);
    // The second call overwrites info, so regular and folder then describe the link's target.
    // Without followLink a link exists but is neither.
    if (status.link && followLink && !statPath(native, info)) {
        status.error = errno;
        return status; // a dangling link: there, but not a file
    }
    status.exists = true;
    status.regular = S_ISREG(info.st_mode);
    status.folder = S_ISDIR(info.st_mode);
    return status;
}
