// Shared pieces of the fuzz targets: a private session with a fixture folder as drive C:, a
// sink for the console streams, a key source that answers at once, a byte reader over the
// fuzzer's input, and the main window of the front end on the headless display.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace fuzzharness {

// Once per process: the headless display; a private folder (removed at exit) that holds the
// session's registry, the settings and the history; a fixture folder inside it mapped as drive
// C: through win.ini, which becomes the working folder. Calls after the first do nothing.
void Init();
// The fixture folder: a.bin and b.bin (30 differing bytes, so a comparison pages), same.bin,
// empty.bin, text.txt (a TAB, high bytes, a line of 300 bytes), UPPER.TXT, a name with blanks,
// a hidden file, and sub/ with two .c files and sub/deeper/.
const std::string& FixtureFolder();
// Back to the fixture's root on drive C: (a cd of the input may have left it).
void ReturnToFixture();

// Writes to handles 1 and 2 go nowhere (the byte count is reported as written).
void DiscardConsoleOutput();
// The console key test and read answer at once with Enter, so a "-- more --" never waits.
void InstantKeys();

// Creates the front end's main window as start-up does (classes, menus, pane, edit line, the
// console hook, mouse emulation with the selection handler), with the stand-in command below
// in place of the comparison. Once per process.
void OpenMainWindow();
// The lines the stand-in command prints on its next run ("fill" runs it).
void SetStandInLines(const std::string& text);

// A NUL-terminated copy of `text` in a heap block of exactly its size, so that the sanitizer
// catches a read or write one byte past its end.
std::unique_ptr<char[]> ExactCopy(const std::string& text);

// Reports a broken rule on the process's real standard error (the stdio streams may be the
// pane's or a sink while a target runs) and aborts, so that the fuzzer keeps the input.
[[noreturn]] void Fail(const std::string& what);

// Reads the fuzzer's input a piece at a time; past the end every read gives 0.
struct Bytes {
    const uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool empty() const { return at >= size; }
    uint8_t u8() { return at < size ? data[at++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(u8() | (u8() << 8)); }
    // Up to `max` bytes, as text (zero bytes included).
    std::string text(std::size_t max) {
        const std::size_t n = std::min<std::size_t>(max, size - std::min(at, size));
        std::string out(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return out;
    }
    // The bytes up to the next `stop` (not included) or the end.
    std::string until(char stop) {
        std::string out;
        while (at < size && data[at] != static_cast<uint8_t>(stop)) out.push_back(static_cast<char>(data[at++]));
        if (at < size) ++at;
        return out;
    }
};

}  // namespace fuzzharness
