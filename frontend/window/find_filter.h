// The quick test of where a text may start: two of its bytes, each at its distance from the
// start, looked at for many places at once. Only the places that pass are compared whole.
#pragma once

#include <cstddef>
#include <cstdint>

struct PairFilter {
    std::size_t firstAt;   // where in the text the first byte tested lies
    std::size_t secondAt;  // and the second
    unsigned char first;   // the bytes wanted there (lower case for a letter whose case is ignored)
    unsigned char second;
    unsigned char firstFold;  // 0x20 when the first is a letter whose case is ignored, else 0
    unsigned char secondFold;
};

// The first place p in [from, stop] where p[firstAt] | firstFold == first and
// p[secondAt] | secondFold == second; stop + 1 when there is none. Reads bytes up to
// stop + the larger distance.
const unsigned char* NextPairCandidate(const unsigned char* from, const unsigned char* stop, const PairFilter& f);
