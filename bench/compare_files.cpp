// Writes the files the comparison benchmark runs on into the folder given:
//   big.bin       256 MiB of pseudo-random bytes
//   big_same.bin  an identical copy
//   big_64k.bin   the same bytes with one byte changed in every 64 KiB
//   small_a.bin, small_b.bin  8 MiB that differ at every position
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::uint64_t sState = 0x9E3779B97F4A7C15ull;

std::uint64_t Next() {
    sState ^= sState << 13;
    sState ^= sState >> 7;
    sState ^= sState << 17;
    return sState;
}

void Fill(std::vector<unsigned char>& data) {
    for (std::size_t i = 0; i < data.size(); i += 8) {
        const std::uint64_t v = Next();
        for (std::size_t k = 0; k < 8 && i + k < data.size(); ++k) data[i + k] = static_cast<unsigned char>(v >> (8 * k));
    }
}

bool Write(const std::string& path, const std::vector<unsigned char>& data) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    std::vector<unsigned char> big(256u << 20);
    Fill(big);
    bool ok = Write(dir + "/big.bin", big) && Write(dir + "/big_same.bin", big);
    for (std::size_t i = 12345; i < big.size(); i += 64 << 10) big[i] ^= static_cast<unsigned char>(1 + Next() % 255);
    ok = ok && Write(dir + "/big_64k.bin", big);

    std::vector<unsigned char> a(8u << 20), b(8u << 20);
    Fill(a);
    for (std::size_t i = 0; i < a.size(); ++i) b[i] = a[i] ^ static_cast<unsigned char>(1 + Next() % 255);
    ok = ok && Write(dir + "/small_a.bin", a) && Write(dir + "/small_b.bin", b);
    if (!ok) {
        std::perror("writing the benchmark files");
        return 1;
    }
    return 0;
}
