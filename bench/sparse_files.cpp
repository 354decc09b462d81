// The sparse files of the sparse comparison benchmark, and what is known of them:
//   bench_sparse_files write folder GiB MiB   writes sparse_a.img and sparse_b.img, both GiB
//       long with MiB of data each in 64 extents spread over them, and nothing else
//   bench_sparse_files expect GiB MiB         writes the report the command gives for the pair
//       (standard output and standard error, as without a terminal) from the layout alone
//   bench_sparse_files regions file           prints "offset length" for each data region
// Most extents lie at the same places in both files and hold the same pseudo-random bytes but
// for a few; one is moved by half its length in the check file, one lies elsewhere in each
// file, so that data meets holes on both sides. Those hold zeros but for one byte in every
// 64 KiB, which keeps their report short.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "limit_report.h"

namespace {

constexpr int kExtents = 64;
constexpr int kMoved = 10;      // moved by half its length in the check file
constexpr int kElsewhere = 20;  // at another place in each file
constexpr std::uint64_t kMiB = 1 << 20;

struct Layout {
    std::uint64_t size, extent, stride;
};

Layout MakeLayout(std::uint64_t gib, std::uint64_t mib) {
    return Layout{gib << 30, mib * kMiB / kExtents / 4096 * 4096, (gib << 30) / kExtents};
}

// Where extent i lies in either file.
std::uint64_t Place(const Layout& l, int i, bool check) {
    std::uint64_t at = i * l.stride + (i % 7) * kMiB;
    if (i == kMoved && check) at += l.extent / 2;
    if (i == kElsewhere) at += check ? l.stride / 2 : l.stride / 4;
    return at;
}

bool Sparse(int i) { return i == kMoved || i == kElsewhere; }

// The byte at absolute position p of a zero extent.
unsigned char SparseByte(std::uint64_t p) { return p % 65536 == 0 ? static_cast<unsigned char>((p >> 16) | 1) : 0; }

std::uint64_t Mix(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ull;
    return x ^ (x >> 33);
}

// The few positions (offsets in the extent) where the check file's copy of extent i differs.
std::vector<std::uint64_t> Changed(const Layout& l, int i) {
    std::vector<std::uint64_t> at;
    for (int k = 0; k < 8; ++k) at.push_back(Mix(i * 64 + k) % l.extent);
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    return at;
}

void FillExtent(const Layout& l, int i, std::uint64_t at, bool check, std::vector<unsigned char>& data) {
    data.assign(l.extent, 0);
    if (Sparse(i)) {
        for (std::uint64_t p = (at + 65535) / 65536 * 65536; p < at + l.extent; p += 65536) data[p - at] = SparseByte(p);
        return;
    }
    std::uint64_t s = Mix(i + 1);
    for (std::size_t k = 0; k + 8 <= data.size(); k += 8) {
        s ^= s << 13, s ^= s >> 7, s ^= s << 17;
        std::memcpy(&data[k], &s, 8);
    }
    if (check)
        for (const std::uint64_t k : Changed(l, i)) data[k] ^= static_cast<unsigned char>(1 + Mix(k) % 255);
}

int Write(const std::string& dir, const Layout& l) {
    std::vector<unsigned char> data;
    for (const bool check : {false, true}) {
        const std::string path = dir + (check ? "/sparse_b.img" : "/sparse_a.img");
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ftruncate(fd, static_cast<off_t>(l.size)) != 0) return std::perror(path.c_str()), 1;
        for (int i = 0; i < kExtents; ++i) {
            const std::uint64_t at = Place(l, i, check);
            FillExtent(l, i, at, check, data);
            if (pwrite(fd, data.data(), data.size(), static_cast<off_t>(at)) != static_cast<ssize_t>(data.size()))
                return std::perror(path.c_str()), 1;
        }
        if (close(fd) != 0) return std::perror(path.c_str()), 1;
    }
    return 0;
}

// Every differing position from the layout: a byte of data against zeros where the other file
// has none, the changed bytes where both hold the same extent.
int Expect(const Layout& l) {
    std::map<std::uint64_t, std::pair<unsigned char, unsigned char>> found;
    auto bytesOf = [&](bool check, std::uint64_t p) -> unsigned char {
        for (int i = 0; i < kExtents; ++i) {
            const std::uint64_t at = Place(l, i, check);
            if (p >= at && p < at + l.extent) {
                if (Sparse(i)) return SparseByte(p);
                return 0xFF;  // not asked for: the random extents differ only where Changed says
            }
        }
        return 0;
    };
    for (int i = 0; i < kExtents; ++i) {
        if (Sparse(i)) {
            for (const bool check : {false, true}) {
                const std::uint64_t at = Place(l, i, check);
                for (std::uint64_t p = (at + 65535) / 65536 * 65536; p < at + l.extent; p += 65536) {
                    const unsigned char m = bytesOf(false, p), c = bytesOf(true, p);
                    if (m != c) found[p] = {m, c};
                }
            }
            continue;
        }
        std::vector<unsigned char> a, b;
        FillExtent(l, i, Place(l, i, false), false, a);
        FillExtent(l, i, Place(l, i, true), true, b);
        for (const std::uint64_t k : Changed(l, i)) found[Place(l, i, false) + k] = {a[k], b[k]};
    }
    limit::Report report;
    for (const auto& [p, bytes] : found) report.Line(p, bytes.first, bytes.second);
    report.End();
    return 0;
}

int Regions(const char* path) {
    const int fd = open(path, O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return std::perror(path), 1;
    for (off_t at = 0; at < st.st_size;) {
        const off_t data = lseek(fd, at, SEEK_DATA);
        if (data < 0) break;
        const off_t hole = lseek(fd, data, SEEK_HOLE);
        if (hole < 0) return std::perror(path), 1;
        std::printf("%lld %lld\n", static_cast<long long>(data), static_cast<long long>(hole - data));
        at = hole;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string verb = argc > 1 ? argv[1] : "";
    if (verb == "write" && argc == 5) return Write(argv[2], MakeLayout(std::atoll(argv[3]), std::atoll(argv[4])));
    if (verb == "expect" && argc == 4) return Expect(MakeLayout(std::atoll(argv[2]), std::atoll(argv[3])));
    if (verb == "regions" && argc == 3) return Regions(argv[2]);
    std::fprintf(stderr, "usage: %s write folder GiB MiB | expect GiB MiB | regions file\n", argv[0]);
    return 2;
}
