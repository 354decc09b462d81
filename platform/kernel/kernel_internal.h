// What the kernel offers the rest of the platform (dos/, user/) beyond the public calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace plat::kernel {

// ---- Memory -------------------------------------------------------------------------------
// Every Local and Global allocation and reallocation asks this first; false means "fail it".
bool AllocationAllowed();
// True for a live global block.
bool GlobalValid(unsigned short mem);
// Frees a global block whatever its lock count (the clipboard releasing what it owns).
void GlobalDiscard(unsigned short mem);
// The bytes of a live global block, shared with the caller (null for no block or no memory):
// they stay readable and unchanged while the caller holds them, whatever becomes of the block
// (freed, resized: a resize gives the block a copy of its own first). Other threads may read
// them. Writing into the block through GlobalLock meanwhile changes them too; a program does
// not write into a block it has handed over.
std::shared_ptr<const char> GlobalShareBytes(unsigned short mem);

// Shared memory for GMEM_DDESHARE blocks (shared_memory.cpp): a memory file mapped shared.
struct SharedStorage {
    void* data = nullptr;
    size_t mapped = 0;  // bytes mapped: the block's size rounded up to whole pages
    int fd = -1;
};
bool SharedCreate(size_t bytes, SharedStorage* out);  // zero-filled
bool SharedResize(SharedStorage* storage, size_t bytes, bool mayMove);
void SharedDestroy(SharedStorage* storage);
// Maps another process's block from its descriptor (taken over; closed on failure).
bool SharedAttach(int fd, size_t bytes, SharedStorage* out);

// The memory file of a live GMEM_DDESHARE block and its size, to lend it to another process.
bool GlobalSharedFd(unsigned short mem, int* fd, uint32_t* size);
// A handle of this process's own for a block lent by another process (`fd` is taken over);
// 0 when it cannot be mapped.
unsigned short GlobalAdoptShared(int fd, uint32_t size);
// Ends the loan: the block goes, unless its handle has meanwhile been given to another block.
void GlobalEndLoan(unsigned short mem, int fd);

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

}  // namespace plat::kernel
