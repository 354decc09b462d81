// Finding the differences of two stretches of bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessarin {

// One differing position: its offset in the stretch and both bytes.
struct Difference {
    std::uint32_t offset;
    unsigned char master;
    unsigned char check;
};

// Records the differences of a[from..n) and b[from..n) in `out`, at most `room` of them, and
// returns the offset at which it stopped: n, or just past the last one recorded when the room
// ran out. *found counts the records as they are written, so a caller whose read was cut
// short (a bus error on a mapped page) still knows what came before. Equal stretches are
// passed over with memcmp a page at a time; a word loop places the byte that differs.
std::size_t FindDifferences(const unsigned char* a, const unsigned char* b, std::size_t from, std::size_t n,
                            Difference* out, std::size_t room, volatile std::size_t* found);

}  // namespace tessarin
