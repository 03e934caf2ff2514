#pragma once
// Paths longer than the system takes in one call (PATH_MAX, 4096 bytes):
// a folder can be nested deeper than that, and a program started inside
// it has an absolute name for its files that open() and stat() refuse with
// ENAMETOOLONG. These take such a path a piece at a time, each piece a run
// of whole folder names that fits, so the file is found as the kernel would
// find it; a shorter path is passed on as it is.
//
// errno is left as the failing system call set it.

#include "base/posixfile.h"

#include <QByteArrayView>

struct stat;

// open() of the native path with flags (O_CLOEXEC is added).
FileDescriptor openPath(QByteArrayView path, int flags);

// stat(), or lstat() when followLink is false, of the native path; false
// when it fails.
bool statPath(QByteArrayView path, struct stat &status, bool followLink = true);
