#pragma once
// Large documents live in a few big blocks of memory. Touching a fresh block
// costs one page fault per 4 KiB page, and on virtual machines a fault is
// slow: filling the Editor with 50 MB took most of its time in faults. The
// kernel can back a block with 2 MiB pages instead, one fault each, when the
// block asks for it (its "madvise" mode of transparent huge pages). Big
// blocks ask as soon as they are allocated, before anything touches them:
// those of operator new (the Editor's text, its undo history) in the
// program's own allocation functions, and the big byte arrays of files here.

#include <QByteArray>
#include <cstddef>

// Blocks from this size on are worth the advice.
constexpr std::size_t LargeBlock = std::size_t(2) << 20;

// Advises the whole pages within the block.
void adviseHugePages(void *block, std::size_t size);

// The same for the room a byte array has reserved, if it is a large block.
inline void adviseHugePages(QByteArray &bytes) {
    if (std::size_t(bytes.capacity()) >= LargeBlock)
        adviseHugePages(bytes.data(), std::size_t(bytes.capacity()));
}
