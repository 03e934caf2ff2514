/*
 * Works on the process's limit of open files: one function lifts the soft limit, the other counts
 * the entries in use against it.
 */
#include "base/filehandles.h"

#include <QtGlobal>

#include <climits>

#include <dirent.h>
#include <sys/resource.h>

bool raiseOpenFileLimit() {
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    if (limit.rlim_cur == limit.rlim_max)
        return true;
    limit.rlim_cur = limit.rlim_max;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

int freeFileHandles() {
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    DIR *open = ::opendir("/proc/self/fd");
    if (!open)
        return 0;
    // The listing's own descriptor is among the entries and is given back.
    long used = -1;
    while (const dirent *entry = ::readdir(open))
        if (entry->d_name[0] != '.')
            ++used;
    ::closedir(open);
    // Answered before the cast below: as a long, RLIM_INFINITY would be -1 and come out as no
    // room.
    if (limit.rlim_cur == RLIM_INFINITY)
        return INT_MAX;
    // A limit of 1024 with 24 in use gives 1000.
    return int(qBound(0L, long(limit.rlim_cur) - used, long(INT_MAX)));
}
