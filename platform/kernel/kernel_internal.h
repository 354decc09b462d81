// What the kernel offers the rest of the platform (dos/, user/) beyond the public calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kernel {

// ---- Memory -------------------------------------------------------------------------------
// Every Local and Global allocation and reallocation asks this first; false means "fail it".
bool AllocationAllowed();
// True for a live global block.
bool GlobalValid(unsigned short mem);
// Frees a global block whatever its lock count (the clipboard releasing what it owns).
void GlobalDiscard(unsigned short mem);

// ---- Profile --------------------------------------------------------------------------------
// The entries of one win.ini section (name compared without case), in file order, keys and
// values trimmed. Empty when the file or the section is missing.
std::vector<std::pair<std::string, std::string>> ProfileSection(const char* section);
// Grows whenever SetProfilePath points the profile elsewhere, so cached settings can reload.
unsigned ProfileGeneration();
// The user's locale date order as a short-date picture ("dd/MM/yy"), from a strftime date
// format such as "%d/%m/%y"; empty when the format shows no day, month and year.
std::string ShortDateFromFormat(const char* strftimeFormat);

// ---- Character sets -------------------------------------------------------------------------
// A code point as one byte of code page 437 (oem) or Windows-1252: the byte itself when the
// set has it, else the closest stand-in ('?' when there is none). Control characters map to
// themselves; the graphic glyphs of code page 437's control bytes map back to those bytes.
uint8_t UnicodeToByte(uint32_t codePoint, bool oem);
// The next code point of UTF-8 text from `pos` (advanced); malformed bytes give U+FFFD.
uint32_t NextUtf8(const std::string& text, size_t* pos);

}  // namespace kernel
