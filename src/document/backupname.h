#pragma once
// Backup copies: the copy of a file about to be overwritten.

#include <QString>

// The backup name replaces the character after the first '.' of the file
// name with '~' (letter.txt gives letter.~xt); folders are left alone. A
// name without a '.' gets ".~" appended, a name whose first '.' is its last
// character gets '~' appended.
QString MakeBackupName(const QString &path);

// Copies source to a new regular file that takes the name target only when
// the copy is complete; the copy gets the source's permissions. Whatever
// had that name, a symbolic link included, is replaced, never written
// through. False on any failure, which leaves an older target as it was.
bool copyReplacing(const QString &source, const QString &target);
