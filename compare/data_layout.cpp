// The files' data and holes, from the system's word on them, taken once before the comparison.
#include "compare/data_layout.h"

#include <algorithm>

#include "platform/rtl.h"

namespace tessarin {
namespace {

// A hole shorter than this is read as it is: skipping it saves less than another stretch costs.
constexpr std::uint64_t kSmallestHole = 1 << 20;
// Stretches of one file looked up at most; past them the file counts as data.
constexpr std::size_t kMostStretches = 1 << 16;

// Appends [begin, end) to `to`, joined to the last stretch when the hole between is small.
void Add(std::vector<Stretch>& to, std::uint64_t begin, std::uint64_t end) {
    if (begin >= end) return;
    if (!to.empty() && begin <= to.back().end + kSmallestHole) {
        to.back().end = std::max(to.back().end, end);
        return;
    }
    to.push_back(Stretch{begin, end});
}

std::vector<Stretch> DataOf(std::FILE* file, std::uint64_t from, std::uint64_t to) {
    std::vector<Stretch> data;
    if (!rtl::mayHaveHoles(file)) {
        Add(data, from, to);
        return data;
    }
    for (std::uint64_t at = from; at < to;) {
        rtl::stackCheck();
        if (data.size() >= kMostStretches) {
            Add(data, at, to);
            break;
        }
        const rtl::DataRegion region = rtl::nextDataRegion(file, at);
        if (region.begin >= region.end || region.begin >= to) break;
        Add(data, region.begin, std::min(region.end, to));
        at = region.end;
    }
    return data;
}

bool HoleIn(const std::vector<Stretch>& data, std::uint64_t begin, std::uint64_t end) {
    // The first stretch that ends after `begin`.
    const auto it = std::upper_bound(data.begin(), data.end(), begin,
                                     [](std::uint64_t at, const Stretch& s) { return at < s.end; });
    return it == data.end() || it->begin >= end;
}

}  // namespace

bool DataLayout::Hole(bool ofCheck, std::uint64_t begin, std::uint64_t end) const {
    return HoleIn(ofCheck ? check : master, begin, end);
}

Stretch DataLayout::Longest(bool ofCheck) const {
    Stretch best{0, 0};
    for (const Stretch& s : ofCheck ? check : master)
        if (s.end - s.begin > best.end - best.begin) best = s;
    return best;
}

DataLayout FindDataLayout(std::FILE* master, std::FILE* check, std::uint64_t from, std::uint64_t to) {
    DataLayout layout;
    layout.master = DataOf(master, from, to);
    layout.check = DataOf(check, from, to);
    // Both in order of their beginnings, joined.
    std::size_t i = 0, j = 0;
    while (i < layout.master.size() || j < layout.check.size()) {
        const bool takeMaster =
            j >= layout.check.size() || (i < layout.master.size() && layout.master[i].begin <= layout.check[j].begin);
        const Stretch s = takeMaster ? layout.master[i++] : layout.check[j++];
        Add(layout.either, s.begin, s.end);
    }
    return layout;
}

}  // namespace tessarin
