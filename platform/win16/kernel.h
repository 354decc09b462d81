// Kernel services: global and local memory, procedure instances, Catch/Throw,
// profile strings, fatal exit and the ANSI/OEM character-set conversion.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win16/types.h"

// Global memory. Handles are nonzero on success; GlobalLock returns null for a bad handle.
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
HGLOBAL GlobalReAlloc(HGLOBAL mem, DWORD bytes, UINT flags);
void* GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);
HGLOBAL GlobalFree(HGLOBAL mem);  // 0 on success, the handle on failure
DWORD GlobalSize(HGLOBAL mem);
UINT GlobalFlags(HGLOBAL mem);

// Local memory. With LMEM_FIXED the handle is the block itself: LocalLock is not needed,
// and the front end keeps plain pointers (see LocalPtr). Blocks are addressed by pointer.
void* LocalAlloc(UINT flags, UINT bytes);
void* LocalReAlloc(void* block, UINT bytes, UINT flags);
void* LocalFree(void* block);  // null on success
UINT LocalSize(void* block);

// Allocation-failure switch for tests: the n-th Global or Local allocation or reallocation
// from now on (1 = the next one) fails, and every one after it fails too when `sticky`.
// 0 switches failures off. AllocationCount() counts allocations made since start.
namespace plat::kernel {
void FailAllocationAfter(unsigned n, bool sticky = false);
unsigned long AllocationCount();
// Leak check for test programs: when on, local blocks still held when the program ends are
// reported on standard error (their count and sizes) and the process ends with status 1.
// Off, they are freed silently with the kernel's tables.
void FailOnLocalLeaks(bool on);
}  // namespace plat::kernel

// Procedure instances: plain function pointers here.
FARPROC MakeProcInstance(FARPROC proc, HINSTANCE instance);
void FreeProcInstance(FARPROC proc);

// Catch and Throw. Catch runs `body` with `buf` holding a fresh capture token. It returns 0
// when body returns, or the value given to Throw(buf, value) from anywhere inside body; the
// frames in between are unwound with their destructors (a C++ exception underneath). A Throw
// to a buffer whose token belongs to an outer Catch passes through the inner ones; a Throw
// to a buffer whose Catch is no longer in progress reports it and aborts.
namespace plat::kernel {
struct ThrowSignal {
    uint32_t token;
    int value;
};
uint32_t NewCatchToken();
uint32_t CatchToken(const CATCHBUF buf);  // 0 when the buffer holds no token
void SetCatchToken(CATCHBUF buf, uint32_t token);
// Marks a Catch as in progress for its lifetime, so Throw can refuse a buffer whose Catch
// has already returned.
class CatchScope {
public:
    explicit CatchScope(uint32_t token);
    ~CatchScope();
    CatchScope(const CatchScope&) = delete;
    CatchScope& operator=(const CatchScope&) = delete;

private:
    uint32_t token_;
};
}  // namespace plat::kernel

template <class Body>
int Catch(CATCHBUF buf, Body&& body) {
    const uint32_t token = plat::kernel::NewCatchToken();
    plat::kernel::SetCatchToken(buf, token);
    plat::kernel::CatchScope scope(token);
    try {
        body();
        return 0;
    } catch (const plat::kernel::ThrowSignal& signal) {
        if (signal.token != token) throw;
        return signal.value;
    }
}
[[noreturn]] void Throw(const CATCHBUF buf, int value);

// Profile strings from win.ini in $XDG_CONFIG_HOME/vork/ (default ~/.config/vork/).
// [intl] sShortDate falls back to the date order of the user's locale when not set.
int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out, int size);
// Sets the key in the section (both made when missing); a null value removes the key, a null
// key the whole section. Every other line of the file stays as it was, and the file is replaced
// whole or not at all. FALSE when it cannot be written, or for a name or value with a line break
// (or a section name with ']', a key with '=').
BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value);
namespace plat::kernel {
// Tests point the profile at another file; an empty path restores the default.
void SetProfilePath(const char* path);
}

// Shows the message and ends the process at once (status 1).
[[noreturn]] void FatalAppExit(UINT action, LPCSTR message);

// Windows-1252 <-> code page 437. Source and destination may be the same buffer.
BOOL AnsiToOem(LPCSTR ansi, LPSTR oem);
BOOL OemToAnsi(LPCSTR oem, LPSTR ansi);
void AnsiToOemBuff(LPCSTR ansi, LPSTR oem, UINT length);
void OemToAnsiBuff(LPCSTR oem, LPSTR ansi, UINT length);
