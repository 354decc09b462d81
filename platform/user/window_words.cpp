// Window words and text, and the tokens that stand for procedures (GWL_WNDPROC) and for
// pointers in a message's lParam.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/user/user_internal.h"
#include "platform/win16/user.h"

namespace plat::user {

namespace {

// Procedure tokens for GWL_WNDPROC.
constexpr LONG PROC_TOKEN_BASE = 0x40000000;
// Entries are appended and not removed, so the index inside a token keeps naming the same
// procedure.
std::vector<WNDPROC>& ProcTokens() {
    static std::vector<WNDPROC> tokens;
    return tokens;
}
// The table is searched before anything is added, so one procedure keeps one token: the first
// registered gets 0x40000000, the second 0x40000001. Null becomes 0, which TokenToProc turns back
// into null.
LONG ProcToToken(WNDPROC proc) {
    if (!proc) return 0;
    auto& tokens = ProcTokens();
    for (size_t i = 0; i < tokens.size(); ++i)
        if (tokens[i] == proc) return PROC_TOKEN_BASE + static_cast<LONG>(i);
    tokens.push_back(proc);
    return PROC_TOKEN_BASE + static_cast<LONG>(tokens.size() - 1);
}
WNDPROC TokenToProc(LONG token) {
    auto& tokens = ProcTokens();
    // With two entries, 0x40000001 passes, while 0 and 0x40000002 give null.
    if (token < PROC_TOKEN_BASE || token - PROC_TOKEN_BASE >= static_cast<LONG>(tokens.size())) return nullptr;
    return tokens[static_cast<size_t>(token - PROC_TOKEN_BASE)];
}

}  // namespace

// Lets a WNDPROC hold either an address or a token cast to a pointer. Null and values outside
// 0x40000000 to 0x4FFFFFFF come back unchanged.
WNDPROC ResolveProc(WNDPROC proc) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(proc);
    // A value in the token range is a token: the procedure it names, or none at all when it
    // names none (it is no address to call).
    if (value >= static_cast<uintptr_t>(PROC_TOKEN_BASE) && value < static_cast<uintptr_t>(PROC_TOKEN_BASE) + 0x10000000u)
        return TokenToProc(static_cast<LONG>(value));
    return proc;
}

}  // namespace plat::user

using namespace plat::user;

WORD GetWindowWord(HWND wnd, int index) {
    Window* w = Find(wnd);
    if (!w) return 0;
    switch (index) {
        case GWW_HINSTANCE: return w->instance;
        case GWW_HWNDPARENT: return GetParent(wnd);
        case GWW_ID: return w->id;
        default: break;
    }
    // The sign is tested before the cast because -1 as size_t plus 2 wraps round to 1 and would
    // pass. With 4 extra bytes, index 2 fits and index 3 falls through to 0.
    if (index >= 0 && static_cast<size_t>(index) + 2 <= w->extra.size()) {
        WORD v;
        std::memcpy(&v, w->extra.data() + index, 2);
        return v;
    }
    return 0;
}

LONG GetWindowLong(HWND wnd, int index) {
    Window* w = Find(wnd);
    if (!w) return 0;
    switch (index) {
        case GWL_WNDPROC: return ProcToToken(w->proc);
        // The style field is kept without WS_VISIBLE, so the bit is added here from the visible
        // flag.
        case GWL_STYLE: return static_cast<LONG>(w->style | (w->visible ? WS_VISIBLE : 0));
        default: break;
    }
    if (index >= 0 && static_cast<size_t>(index) + 4 <= w->extra.size()) {
        LONG v;
        std::memcpy(&v, w->extra.data() + index, 4);
        return v;
    }
    return 0;
}

LONG SetWindowLong(HWND wnd, int index, LONG value) {
    Window* w = Find(wnd);
    if (!w) return 0;
    if (index == GWL_WNDPROC) {
        WNDPROC proc = TokenToProc(value);
        if (!proc) return 0;  // not a procedure token: the window keeps its procedure
        // Taken before the overwrite, so that the caller can still reach the replaced procedure by
        // passing this token to CallWindowProc.
        const LONG old = ProcToToken(w->proc);
        w->proc = proc;
        return old;
    }
    if (index == GWL_STYLE) {
        const LONG old = GetWindowLong(wnd, GWL_STYLE);
        const DWORD layoutBits = WS_VSCROLL | WS_BORDER;
        const DWORD before = w->style;
        w->style = (static_cast<DWORD>(value) & ~WS_VISIBLE) | (before & WS_CHILD);
        if ((before ^ w->style) & layoutBits) ApplySize(*w, Width(*w), Height(*w));
        return old;
    }
    if (index >= 0 && static_cast<size_t>(index) + 4 <= w->extra.size()) {
        LONG old;
        std::memcpy(&old, w->extra.data() + index, 4);
        std::memcpy(w->extra.data() + index, &value, 4);
        return old;
    }
    return 0;
}

LONG SetWindowLong(HWND wnd, int index, WNDPROC proc) {
    if (index != GWL_WNDPROC || !proc) return 0;
    // Resolving first keeps a token that was cast to a pointer from being registered as a
    // procedure of its own. An unknown token ends up as 0, which the LONG overload refuses.
    return SetWindowLong(wnd, index, ProcToToken(ResolveProc(proc)));
}

LONG SetWindowLong(HWND wnd, int index, FARPROC proc) {
    return SetWindowLong(wnd, index, reinterpret_cast<WNDPROC>(proc));
}

LRESULT CallWindowProc(WNDPROC proc, HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return CallProc(proc, wnd, msg, wParam, lParam);
}

LRESULT CallWindowProc(LONG proc, HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return CallProc(TokenToProc(proc), wnd, msg, wParam, lParam);
}

void SetWindowText(HWND wnd, LPCSTR text) {
    if (!Find(wnd)) return;
    SendMessage(wnd, WM_SETTEXT, 0, plat::PointerToParam(text ? text : ""));
}

int GetWindowText(HWND wnd, LPSTR out, int size) {
    if (!out || size <= 0) return 0;
    // Leaves the caller a valid empty string when the window is unknown or its procedure writes
    // nothing.
    out[0] = 0;
    if (!Find(wnd)) return 0;
    return static_cast<int>(SendMessage(wnd, WM_GETTEXT, static_cast<WPARAM>(std::min(size, 0xFFFF)),
                                        plat::PointerToParam(out)));
}

int GetWindowTextLength(HWND wnd) {
    if (!Find(wnd)) return 0;
    return static_cast<int>(SendMessage(wnd, WM_GETTEXTLENGTH, 0, 0));
}

namespace plat {

namespace {
struct ParamSlot {
    LPARAM token = 0;
    const void* pointer = nullptr;
};
// A ring: a token can be turned back into its pointer until 256 more non-null pointers have been
// stored.
ParamSlot sParamSlots[256];
uint32_t sParamCounter = 0;
}  // namespace

LPARAM PointerToParam(const void* pointer) {
    if (!pointer) return 0;
    // The mask keeps the counter out of the top four bits, which hold the 6. Counter 0x105 gives
    // token 0x60000105 and slot 5.
    const uint32_t n = sParamCounter++ & 0x0FFFFFFF;
    const LPARAM token = static_cast<LPARAM>(0x60000000u | n);
    ParamSlot& slot = sParamSlots[n & 0xFF];
    slot.token = token;
    slot.pointer = pointer;
    return token;
}

void* ParamToPointer(LPARAM param) {
    if (param == 0) return nullptr;
    ParamSlot& slot = sParamSlots[static_cast<uint32_t>(param) & 0xFF];
    // The whole token is compared, so one whose slot has been reused gives null and not a later
    // caller's pointer.
    return slot.token == param ? const_cast<void*>(slot.pointer) : nullptr;
}

}  // namespace plat
