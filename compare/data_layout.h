// Where two files hold data and where they have holes, over the stretch to compare. A hole
// reads as zeros: a hole against a hole needs no reading, a hole against data is compared
// against zeros.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

namespace tessarin {

// [begin, end) of the files' positions.
struct Stretch {
    std::uint64_t begin, end;
};

struct DataLayout {
    std::vector<Stretch> master, check;  // each file's data, in order; holes too small to skip count as data
    std::vector<Stretch> either;         // where either file holds data: what is compared

    // Whether [begin, end) holds none of the data of that file.
    bool Hole(bool ofCheck, std::uint64_t begin, std::uint64_t end) const;
    // The longest stretch of data the file has, empty when it has none.
    Stretch Longest(bool ofCheck) const;
};

// The layout of [from, to) of both files. A file whose blocks take its whole length has no
// holes and is not asked; one with very many stretches of data counts as data from where
// they became too many.
DataLayout FindDataLayout(std::FILE* master, std::FILE* check, std::uint64_t from, std::uint64_t to);

}  // namespace tessarin
