#pragma once
// File names on Linux are bytes; most are UTF-8, but a name written under
// another locale may not be. A path is kept in a QString where every byte
// that is not part of valid UTF-8 stands as one unpaired low surrogate
// (U+DC80..U+DCFF), so the exact bytes come back when the file is opened or
// saved. Qt's own file classes decode such bytes to U+FFFD and lose them:
// every access to a path that may come from the user goes through these.

#include <QByteArray>
#include <QString>

class QUrl;

// The bytes of path for the system calls.
QByteArray nativePath(QStringView path);

// The path the bytes name, with stray bytes kept.
QString pathFromNative(QByteArrayView bytes);

// The path as the user sees it: stray bytes shown as U+FFFD, as Qt's
// dialogs show them.
QString displayPath(QStringView path);

// The local path a file:// URL names, its escaped bytes kept whatever they
// are (Qt's toLocalFile decodes them as UTF-8).
QString localPathOf(const QUrl &url);

// path made absolute against the process's current folder, whose name may
// itself hold stray bytes. An absolute path is returned unchanged.
QString absolutePath(const QString &path);

// path itself, or when it is too long for one system call (PATH_MAX) and
// lies below the current folder, the same file named from there. The
// program never changes its current folder, so both name one file.
QString pathWithinReach(const QString &path);

// A path typed or chosen in a Qt dialog, where stray bytes arrive as U+FFFD:
// each part holding U+FFFD is matched against the names in its folder and
// replaced by the one name shown that way. Parts without a single match stay
// as they are.
QString resolveDisplayedPath(const QString &path);

// lstat/stat through the native bytes; false when the path cannot be read.
struct NativeFileStatus {
    bool exists = false;
    bool regular = false;
    bool folder = false;
    bool link = false;
    int error = 0; // the system's error number when it does not exist
};
NativeFileStatus fileStatus(const QString &path, bool followLink = true);
