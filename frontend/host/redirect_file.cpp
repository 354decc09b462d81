// The `>` and `>>` redirect file of a command line.
#include "frontend/host/redirect_file.h"

#include "platform/rtl.h"

namespace {

// The file's buffer: finished lines go out in pieces of this size, whenever something may wait
// (see FlushRedirect), and when this long has passed since they last went out (the clock is
// read every kClockLines lines: reading it for every line costs as much as writing the line).
constexpr std::size_t kBuffer = 64 * 1024;
constexpr DWORD kFlushMs = 16;
constexpr unsigned kClockLines = 32;
DWORD sFlushed = 0;
unsigned sLines = 0;

}  // namespace

RedirectFile& redirect() {
    static RedirectFile file;
    return file;
}

void OpenRedirect() {
    RedirectFile& r = redirect();
    if (r.redirectMode == REDIRECT_NONE) return;
    r.redirectFile = r.redirectName ? rtl::fopen(r.redirectName, r.redirectMode == REDIRECT_WRITE ? "w" : "a") : nullptr;
    if (!r.redirectFile) {
        r.redirectMode = REDIRECT_NONE;
        return;
    }
    r.redirectFailed = false;
    std::setvbuf(r.redirectFile, nullptr, _IOFBF, kBuffer);
    sFlushed = GetTickCount();
}

void RedirectLine(const char* text, std::size_t length) {
    RedirectFile& r = redirect();
    if (r.redirectMode == REDIRECT_NONE || !r.redirectFile || r.redirectFailed) return;
    if (std::fwrite(text, 1, length, r.redirectFile) != length) {
        r.redirectFailed = true;
    } else if (++sLines >= kClockLines) {
        sLines = 0;
        if (GetTickCount() - sFlushed >= kFlushMs) FlushRedirect();
    }
}

void FlushRedirect() {
    RedirectFile& r = redirect();
    if (!r.redirectFile || r.redirectFailed) return;
    if (std::fflush(r.redirectFile) != 0 || std::ferror(r.redirectFile)) r.redirectFailed = true;
    sFlushed = GetTickCount();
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
    if (r.redirectFile) std::fclose(r.redirectFile);
    if (r.redirectName) LocalFree(r.redirectName);
    r = RedirectFile{};
}
