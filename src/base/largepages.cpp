#include "base/largepages.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

void adviseHugePages(void *block, std::size_t size) {
    static const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto start = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + size) & ~(page - 1);
    // Only advice: a kernel without huge pages keeps the ordinary ones.
    if (end > start)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
}
