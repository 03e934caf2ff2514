#pragma once
// Writing a document file so that a failure loses nothing.
//
// The new text goes to a temporary file beside the old one, which replaces
// the old file only once everything is written. Until then only we may
// read it (see base/stagedfile.h); just before it takes the name it gets
// the old one's permissions, owner, group and extended attributes (POSIX
// ACLs among them), or for a new file what any new file there gets. A
// symbolic link is followed: the link stays and the file it names gets the
// text.
//
// Renaming a new file over the old one would cut a hard link in two and
// would leave a file we cannot give back its owner or group with ours, so
// such files, files in a folder that cannot take the temporary file, and
// files whose attributes cannot be copied are written in place instead: a
// complete copy of the old bytes is made first (see safetycopy.h), room for
// the new text is reserved, and the copy is dropped once the new text is on
// disk.
//
// Failures throw PlatformError: "Cannot create file <path>" when the file
// cannot be created or opened for writing, "Failed to Save Stream" when
// writing or completing it fails; in place, that message goes on to say
// whether the file was not changed, got its old text back, or where the
// copy of its old text is. "Cannot make a safety copy of <path>" when no
// folder can take that copy. Before the file is replaced, a failure leaves
// the old file as it was.

#include <QByteArrayView>
#include <QString>
#include <functional>

using FileProgress = std::function<void(qint64 done, qint64 total)>;

enum class SaveMethod { Replace, InPlace };

// How the file at path would be written (after following symbolic links).
SaveMethod saveMethodFor(const QString &path);

void saveFileSafely(const QString &path, QByteArrayView data, const FileProgress &progress = {});

// The file that path names once symbolic links are followed (the path
// itself when it is no link; a link to nothing gives the missing target).
QString followLinks(const QString &path);
