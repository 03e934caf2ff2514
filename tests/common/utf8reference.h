#pragma once
// A reference for the tests' decision whether bytes are UTF-8, written from
// the table of well-formed byte sequences in the Unicode standard (chapter 3,
// "Well-Formed UTF-8 Byte Sequences") rather than from the program's decoder,
// so that a fault in the program's decoder cannot agree with itself.

#include <cstddef>
#include <cstdint>

namespace utf8reference {

// One row of the table: lead bytes from..to, the allowed range of the second
// byte, and how many bytes the sequence has. Bytes after the second are
// always 80..BF.
struct Row {
    std::uint8_t leadFrom, leadTo, secondFrom, secondTo;
    int length;
};

// clang-format off
inline constexpr Row Table[] = {
    {0x00, 0x7F, 0x00, 0x00, 1},
    {0xC2, 0xDF, 0x80, 0xBF, 2},
    {0xE0, 0xE0, 0xA0, 0xBF, 3},
    {0xE1, 0xEC, 0x80, 0xBF, 3},
    {0xED, 0xED, 0x80, 0x9F, 3},
    {0xEE, 0xEF, 0x80, 0xBF, 3},
    {0xF0, 0xF0, 0x90, 0xBF, 4},
    {0xF1, 0xF3, 0x80, 0xBF, 4},
    {0xF4, 0xF4, 0x80, 0x8F, 4},
};
// clang-format on

// The length of the well-formed sequence that starts at bytes[at], or 0.
inline int sequenceAt(const std::uint8_t *bytes, std::size_t size, std::size_t at) {
    const std::uint8_t lead = bytes[at];
    for (const Row &row : Table) {
        if (lead < row.leadFrom || lead > row.leadTo)
            continue;
        if (row.length == 1)
            return 1;
        if (size - at < std::size_t(row.length))
            return 0;
        const std::uint8_t second = bytes[at + 1];
        if (second < row.secondFrom || second > row.secondTo)
            return 0;
        for (int i = 2; i < row.length; ++i)
            if (bytes[at + i] < 0x80 || bytes[at + i] > 0xBF)
                return 0;
        return row.length;
    }
    return 0;
}

struct Census {
    std::size_t multiByte = 0; // well-formed sequences of two to four bytes
    std::size_t stray = 0;     // bytes that start no well-formed sequence
};

// Walks the bytes from the start: a well-formed sequence is taken whole, any
// other byte counts as stray and the walk goes on at the next byte.
inline Census census(const void *data, std::size_t size) {
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    Census c;
    for (std::size_t at = 0; at < size;) {
        const int n = sequenceAt(bytes, size, at);
        if (n == 0) {
            ++c.stray;
            ++at;
            continue;
        }
        if (n > 1)
            ++c.multiByte;
        at += std::size_t(n);
    }
    return c;
}

// The program's rule: a file is UTF-8 when it is valid UTF-8, or when it has
// at least one multi-byte character and no more stray bytes than those.
inline bool isUtf8File(const void *data, std::size_t size) {
    const Census c = census(data, size);
    return c.stray == 0 || (c.multiByte > 0 && c.stray <= c.multiByte);
}

} // namespace utf8reference
