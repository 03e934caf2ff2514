#pragma once
// Large documents live in a few big blocks of memory. Touching a fresh block
// costs one page fault per 4 KiB page, and on virtual machines a fault is
// slow: filling the Editor with 50 MB took most of its time in faults. With
// transparent huge pages a fault brings in 2 MiB at once. The kernel gives
// them only to memory that asks for them (its "madvise" mode), and glibc's
// allocator asks only when a tunable read at start-up says so.

#include <optional>
#include <string>

// The GLIBC_TUNABLES value that turns huge pages on for the allocator, or
// nothing when a restart would change nothing: the kernel mode (the text of
// /sys/kernel/mm/transparent_hugepage/enabled) is not "madvise", or the
// current tunables already say something about it.
std::optional<std::string> tunablesForHugePages(const char *current, const std::string &kernelMode);

// Runs the program again in place with those tunables, before anything else
// has started; returns when no restart is wanted or it failed.
void restartWithHugePages(char *argv[]);
