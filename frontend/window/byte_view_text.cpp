// The byte view's text: a row line of one file, the columns of its bytes, the row width, and
// the location of a report line.
#include <cstdio>

#include "frontend/window/byte_view.h"

namespace byteview {
namespace {

const char kHex[] = "0123456789ABCDEF";

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Hex digits from *p, at most 16; false when there are none or too many.
bool TakeHex(const char*& p, std::uint64_t* value) {
    std::uint64_t v = 0;
    int n = 0;
    for (; IsHex(*p); ++p, ++n) {
        if (n == 16) return false;
        v = v << 4 | static_cast<std::uint64_t>(*p <= '9' ? *p - '0' : *p - 'A' + 10);
    }
    *value = v;
    return n > 0;
}

bool TakeBlanks(const char*& p) {
    const char* start = p;
    while (*p == ' ') ++p;
    return p != start;
}

}  // namespace

int LocationDigits(std::uint64_t longer) {
    int digits = 1;
    for (std::uint64_t last = longer ? longer - 1 : 0; last >> (4 * digits) && digits < 16;) ++digits;
    return digits < 8 ? 8 : digits;
}

int HexColumn(int digits, int k) { return digits + 5 + 3 * k; }
int CharColumn(int digits, int width, int k) { return digits + 5 + 3 * width - 1 + 2 + k; }

int RowWidth(int columns, int digits) {
    // digits, two blanks, the letter, two blanks, 3 x width - 1 for the bytes, two blanks, the text.
    const int fit = (columns - digits - 6) / 4;
    return fit < 8 ? 8 : fit / 8 * 8;
}

std::string RowLine(std::uint64_t location, int digits, char which, const RowBytes& row, int width) {
    std::string line(static_cast<std::size_t>(CharColumn(digits, width, width)), ' ');
    for (int i = 0; i < digits; ++i) line[static_cast<std::size_t>(i)] = kHex[(location >> (4 * (digits - 1 - i))) & 15];
    line[static_cast<std::size_t>(digits + 2)] = which;
    for (int k = 0; k < width; ++k) {
        const auto hex = static_cast<std::size_t>(HexColumn(digits, k));
        const auto text = static_cast<std::size_t>(CharColumn(digits, width, k));
        if (k >= row.have) {
            line[hex] = line[hex + 1] = '-';
            continue;  // and a blank character
        }
        const unsigned char b = row.bytes[k];
        line[hex] = kHex[b >> 4];
        line[hex + 1] = kHex[b & 15];
        line[text] = b < 0x20 || b == 0x7F ? '.' : static_cast<char>(b);
    }
    return line;
}

bool ReportLineLocation(const char* line, std::uint64_t* location) {
    // " %7lX    %2X     %2X %8X   %4d\n": blanks, the location, then the two bytes, their
    // exclusive OR in hex and in decimal, which must agree.
    const char* p = line;
    std::uint64_t at, m, c, x;
    if (!TakeBlanks(p) || !TakeHex(p, &at) || !TakeBlanks(p) || !TakeHex(p, &m) || !TakeBlanks(p) || !TakeHex(p, &c) ||
        !TakeBlanks(p) || !TakeHex(p, &x) || !TakeBlanks(p))
        return false;
    unsigned d = 0;
    int n = 0;
    for (; *p >= '0' && *p <= '9' && n < 4; ++p, ++n) d = d * 10 + static_cast<unsigned>(*p - '0');
    if (n == 0 || (*p != '\n' && *p != '\0')) return false;
    if (m > 255 || c > 255 || x != (m ^ c) || d != x || m == c) return false;
    *location = at;
    return true;
}

}  // namespace byteview
