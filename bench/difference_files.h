// The two files of the difference benchmarks: pseudo-random bytes, the same in both but at the
// positions given, written once into the bench's folder and taken as they are when they are
// there already at their size.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/rtl.h"

namespace benchfiles {

inline bool HasSize(const std::string& path, std::uint64_t size) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    const bool ok = rtl::currentSize(f) == static_cast<std::int64_t>(size);
    std::fclose(f);
    return ok;
}

// Writes `size` bytes into each file (the check file's byte at each of `differences` flipped),
// unless both are there at that size. False when a file cannot be written.
inline bool MakeDifferenceFiles(const std::string& master, const std::string& check, std::uint64_t size,
                                std::initializer_list<std::uint64_t> differences, std::uint64_t seed) {
    if (HasSize(master, size) && HasSize(check, size)) return true;
    std::FILE* m = std::fopen(master.c_str(), "wb");
    std::FILE* c = std::fopen(check.c_str(), "wb");
    if (!m || !c) {
        if (m) std::fclose(m);
        if (c) std::fclose(c);
        return false;
    }
    std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
    std::uint64_t state = seed;
    bool ok = true;
    for (std::uint64_t at = 0; at < size && ok; at += 8 * block.size()) {
        for (auto& v : block) {
            state ^= state << 13, state ^= state >> 7, state ^= state << 17;
            v = state;
        }
        ok = std::fwrite(block.data(), 8, block.size(), m) == block.size();
        auto* bytes = reinterpret_cast<unsigned char*>(block.data());
        for (const std::uint64_t d : differences)
            if (d >= at && d < at + 8 * block.size()) bytes[d - at] ^= 0x5A;
        ok = ok && std::fwrite(block.data(), 8, block.size(), c) == block.size();
    }
    ok = std::fclose(m) == 0 && ok;
    return std::fclose(c) == 0 && ok;
}

}  // namespace benchfiles
