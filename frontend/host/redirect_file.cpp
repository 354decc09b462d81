// The `>` and `>>` redirect file of a command line. Finished lines wait in a buffer of whole
// lines and go out together; when the file cannot take them all (its disk is full, a size
// limit), what reached it of them is cut back to the last whole line, so the file only ever
// holds whole lines (and, for `>>`, everything it had before the run), and nothing more is
// written to it. The failure is said by the run at its next stop point, not from inside the
// capture.
#include "frontend/host/redirect_file.h"

#include <new>
#include <string>

#include "platform/rtl.h"

namespace {

// The buffer: finished lines go out in pieces of this size, whenever something may wait (see
// FlushRedirect), and when this long has passed since they last went out (the clock is read
// every kClockLines lines: reading it for every line costs as much as writing the line).
constexpr std::size_t kBuffer = 64 * 1024;
constexpr DWORD kFlushMs = 16;
constexpr unsigned kClockLines = 32;
DWORD sFlushed = 0;
unsigned sLines = 0;

std::string sPending;     // whole lines not yet in the file; its room is made at the open
uint64_t sWholeEnd = 0;   // the end of the whole lines the file holds
bool sFailureSaid = true; // the failure of the open file has been said (or there is none)

// After a write that did not take all of `data`: the file keeps what reached it of `data` up
// to its last line feed. Only a regular file can be cut back.
void CutToWholeLines(std::FILE* f, const char* data, std::size_t size) {
    const std::int64_t now = rtl::currentSize(f);
    if (now < 0 || static_cast<uint64_t>(now) <= sWholeEnd) return;
    std::size_t reached = static_cast<std::size_t>(static_cast<uint64_t>(now) - sWholeEnd);
    if (reached > size) reached = size;
    std::size_t whole = 0;
    for (std::size_t i = reached; i > 0; --i)
        if (data[i - 1] == '\n') {
            whole = i;
            break;
        }
    sWholeEnd += whole;
    rtl::truncateFile(f, sWholeEnd);
}

// Writes whole lines to the file. On a failure the file is cut back to its last whole line,
// and nothing more is written to it.
void WriteWhole(RedirectFile& r, const char* data, std::size_t size) {
    if (size == 0 || r.redirectFailed) return;
    const std::size_t written = std::fwrite(data, 1, size, r.redirectFile);
    if (written == size && std::fflush(r.redirectFile) == 0 && !std::ferror(r.redirectFile)) {
        sWholeEnd += size;
        return;
    }
    r.redirectFailed = true;
    sFailureSaid = false;
    rtl::serveSoon();  // the run says it at its next stop point
    CutToWholeLines(r.redirectFile, data, size);
}

void WritePending(RedirectFile& r) {
    WriteWhole(r, sPending.data(), sPending.size());
    sPending.clear();
    sFlushed = GetTickCount();
}

}  // namespace

RedirectFile& redirect() {
    static RedirectFile file;
    return file;
}

void OpenRedirect() {
    RedirectFile& r = redirect();
    if (r.redirectMode == REDIRECT_NONE) return;
    const bool append = r.redirectMode != REDIRECT_WRITE;
    r.redirectFile = r.redirectName ? rtl::fopen(r.redirectName, append ? "a" : "w") : nullptr;
    if (!r.redirectFile) {
        r.redirectMode = REDIRECT_NONE;
        return;
    }
    r.redirectFailed = false;
    sFailureSaid = true;
    // The lines wait whole in the buffer here; the stream itself keeps nothing back, so what a
    // failed write left in the file can be told from the file's size.
    std::setvbuf(r.redirectFile, nullptr, _IONBF, 0);
    const std::int64_t size = append ? rtl::currentSize(r.redirectFile) : 0;
    sWholeEnd = size > 0 ? static_cast<uint64_t>(size) : 0;
    sPending.clear();
    try {
        sPending.reserve(kBuffer);
    } catch (const std::bad_alloc&) {
        // Without the room each line goes out by itself.
    }
    sFlushed = GetTickCount();
}

void RedirectLine(const char* text, std::size_t length) {
    RedirectFile& r = redirect();
    if (r.redirectMode == REDIRECT_NONE || !r.redirectFile || r.redirectFailed) return;
    if (sPending.size() + length > sPending.capacity()) {
        WritePending(r);
        // A line longer than the buffer goes out by itself, never copied into it.
        if (length > sPending.capacity()) {
            WriteWhole(r, text, length);
            return;
        }
    }
    sPending.append(text, length);  // within the room made at the open: no allocation
    if (++sLines >= kClockLines) {
        sLines = 0;
        if (GetTickCount() - sFlushed >= kFlushMs) WritePending(r);
    }
}

void FlushRedirect() {
    RedirectFile& r = redirect();
    if (!r.redirectFile) return;
    WritePending(r);
}

bool RedirectFailureToSay() {
    if (sFailureSaid) return false;
    sFailureSaid = true;
    return true;
}

BOOL CloseRedirect() {
    RedirectFile& r = redirect();
    if (!r.redirectFile) return TRUE;
    FlushRedirect();
    const bool closed = std::fclose(r.redirectFile) == 0;
    r.redirectFile = nullptr;
    return closed && !r.redirectFailed ? TRUE : FALSE;
}

void ForgetRedirect() {
    RedirectFile& r = redirect();
    if (r.redirectFile) {
        WritePending(r);  // a file left open is closed with nothing written lost
        std::fclose(r.redirectFile);
    }
    if (r.redirectName) LocalFree(r.redirectName);
    r = RedirectFile{};
    sPending.clear();
    sFailureSaid = true;
}
