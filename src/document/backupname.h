#pragma once
// Backup copies: the copy of a file about to be overwritten.

#include <QString>

// The backup name replaces the character after the first '.' of the file
// name with '~' (letter.txt gives letter.~xt); folders are left alone. A
// name without a '.' gets ".~" appended, a name whose first '.' is its last
// character gets '~' appended.
QString MakeBackupName(const QString &path);

// Copies source to target, replacing a file of that name only when the
// copy is complete; the copy gets the source's permissions. False on any
// failure, which leaves an older target as it was.
bool copyReplacing(const QString &source, const QString &target);
