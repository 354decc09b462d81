// The code page tables (codepage_tables.cpp) as the kernel's conversions use them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat::kernel {

struct CodePair {
    uint16_t codePoint;
    uint8_t byte;
};

extern const uint16_t kCp437ToUnicode[256];
extern const uint16_t kCp1252ToUnicode[256];
// Sorted by code point, for binary search.
extern const CodePair kUnicodeToCp437[];
extern const size_t kUnicodeToCp437Count;
extern const CodePair kUnicodeToCp1252[];
extern const size_t kUnicodeToCp1252Count;

}  // namespace plat::kernel
