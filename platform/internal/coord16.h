// Coordinates as the calls take them: 16-bit values.
#pragma once

#include <cstdint>

namespace plat {

// A coordinate, extent or distance as the 16-bit value the platform's calls take: a wider int
// is read as its low 16 bits, so sums of two of them cannot overflow.
inline int Coord16(int value) { return static_cast<int16_t>(value); }

}  // namespace plat
