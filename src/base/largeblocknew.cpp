// The program's operator new: big blocks are advised as huge-page memory
// (see largepages.h) before the caller touches them. Deleting stays with the
// standard library, which frees what malloc gave. Sanitizer builds keep
// their own allocation functions.

#include "base/largepages.h"

#include <cstdlib>
#include <new>

#if !defined(__SANITIZE_ADDRESS__)
void *operator new(std::size_t size) {
    for (;;) {
        if (void *block = std::malloc(size ? size : 1)) {
            if (size >= LargeBlock)
                adviseHugePages(block, size);
            return block;
        }
        const std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}
#endif
