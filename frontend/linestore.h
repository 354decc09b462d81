// The output line store: every line the current command line has written, the output pane's
// scroll position, the capture guard and the state of the output redirection.
#pragma once

#include <cstdint>
#include <cstdio>

#include "console/console.h"

// Output redirection of a command line.
constexpr WORD REDIRECT_NONE = 0;
constexpr WORD REDIRECT_WRITE = 1;   // ">": the file is written afresh
constexpr WORD REDIRECT_APPEND = 2;  // ">>" (or any value from 2 up): the file is appended to

// The longest line block the local heap can hold. A line that grows past it moves to a block
// of global memory, so lines of any length are kept while there is memory.
constexpr std::size_t LINESTORE_MAX_BLOCK = 0xFFFF;

// The report, written once on standard error after a Clear, that output had to be dropped
// because memory ran out.
constexpr const char* LINESTORE_DROPPED = "Out Of Memory: some output was not kept.\n";

struct LineStore {
    // One NUL-terminated line per slot, each a block owned by the store (a local-heap block, or
    // global memory for a line longer than a local block holds); null until the first line
    // is added. A finished line ends with one line feed; only the last line
    // may be unfinished. Carriage returns never reach the store.
    char** lines;
    uint32_t capacity;     // slots in `lines`; 32-bit so that output past 65535 lines is kept whole
    uint32_t count;        // stored lines; slots count .. capacity-1 hold null
    int16_t busy;          // while nonzero, output is not captured and Append does nothing
    WORD lineEnded;        // 1 when the last captured piece ended a line
    uint32_t topLine;      // first line shown in the output pane
    HWND paneWnd;          // the output pane, whose vertical scroll bar shows topLine
    LONG scrollMin;        // minimum of the pane's vertical scroll range
    LONG scrollSpan;       // maximum minus minimum of that range
    uint32_t maxTopLine;   // largest useful topLine: count minus the lines that fit, or 0
    WORD redirectMode;     // REDIRECT_NONE, REDIRECT_WRITE or REDIRECT_APPEND
    char* redirectName;    // the redirect file's name: a local-heap block owned by the store
    std::FILE* redirectFile;  // the open redirect file, or null
    // The global block behind `lines` (so that the array is not held to 64 KB), kept locked
    // while it exists; `lines` is its address.
    HGLOBAL linesBlock;

    LineStore();
    ~LineStore();
    LineStore(const LineStore&) = delete;
    LineStore& operator=(const LineStore&) = delete;

    // Frees every line (the array itself is kept), closes a redirect file still open and frees
    // the redirect name; topLine, count, capacity and the redirect fields become 0 or none.
    // Dropped output is reported again after it.
    void Clear();
    // Stores `text`, a local-heap block, as the new last line, growing the array by `growBy`
    // slots when it is full. TRUE when stored (ownership passes to the store); FALSE while
    // busy or when the array cannot grow, and the caller keeps the block.
    BOOL Append(WORD growBy, char* text);
    // Prints lines `from` to `too` (both included, zero bytes and all) through standard output,
    // capture held off. A range reaching past the last line is moved down to end at it, keeping
    // its length where possible; a range with from > too that needs no moving prints nothing.
    void PrintRange(uint32_t from, uint32_t too);
    // Prints line `index`, if there is one, with capture held off.
    void PrintLine(uint32_t index);
    // Sets topLine (unless maxTopLine is 0) and moves the pane's scroll thumb to match.
    void SetTopLine(uint32_t position);
    // Opens the redirect file ("w" for REDIRECT_WRITE, "a" otherwise); when it cannot be
    // opened, redirectMode becomes REDIRECT_NONE and nothing is said.
    void OpenRedirect();
    void CloseRedirect();
    // The length of line `index` (< count) with its line feed; a line may hold zero bytes.
    std::size_t LineLength(uint32_t index) const;
    // Sum over all lines of the line's length plus one.
    uint32_t TotalLength() const;
    // Copies `length` bytes of `source` (the whole line when 0) to `destination`, ending the
    // copy with CR LF (a final LF of the source becomes CR LF); returns the position behind
    // the LF. No NUL is written.
    static char* CopyLineCRLF(WORD length, const char* source, char* destination);
    // Puts `block`, a global block of NUL-terminated text, on the clipboard as `format`
    // (CF_OEMTEXT or CF_TEXT) and gives it to the clipboard. When the clipboard refuses it the
    // block is freed.
    static BOOL SetClipboardText(HGLOBAL block, UINT format = CF_OEMTEXT);

private:
    bool Reserve(uint32_t newCapacity);
    void ReleaseLinesBlock();
};

extern LineStore sOutput;

// The output hook of both text windows: joins pieces into lines of sOutput and echoes every
// finished line to the redirect file. 1 when the piece was stored; 0 while busy or when memory
// ran out (the piece is dropped, the store stays as it was, and the first drop after a Clear
// writes LINESTORE_DROPPED on standard error).
int16_t CaptureOutput(LPCSTR text, WORD length, WORD kind);
