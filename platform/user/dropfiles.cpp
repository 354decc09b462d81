// Files dropped on a window: a top-level window that accepts them is posted WM_DROPFILES with
// a global block holding the file's host path (UTF-8), which DragQueryFile reads as
// Windows-1252 text and DragFinish frees. The blocks made so are remembered: DragFinish frees
// nothing else, and another process's WM_DROPFILES naming anything else is refused.
#include <cstring>
#include <string>
#include <unordered_set>

#include "platform/internal/bridge.h"
#include "platform/kernel/codepage_tables.h"
#include "platform/kernel/kernel_internal.h"
#include "platform/user/user_internal.h"
#include "platform/win16.h"

namespace plat::user {
namespace {

std::unordered_set<HWND>& Accepting() {
    static std::unordered_set<HWND> windows;
    return windows;
}

// The drops posted and not yet finished.
std::unordered_set<HGLOBAL>& Drops() {
    static std::unordered_set<HGLOBAL> drops;
    return drops;
}

// The path as Windows-1252 text; false when a character has no exact byte there.
bool ToAnsi(const std::string& utf8, std::string* out) {
    out->clear();
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const uint32_t cp = plat::kernel::NextUtf8(utf8, &pos);
        if (cp < 0x20 || cp == 0x7F) return false;
        const uint8_t byte = plat::kernel::UnicodeToByte(cp, false);
        if (plat::kernel::kCp1252ToUnicode[byte] != cp) return false;
        out->push_back(static_cast<char>(byte));
    }
    return true;
}

}  // namespace

void RouteDrop(Window& top, const NativeEvent& e) {
    const HWND wnd = top.handle;
    if (!Accepting().count(wnd) || !top.enabled || e.text.empty()) return;
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(e.text.size() + 1));
    if (!block) return;
    if (char* at = static_cast<char*>(GlobalLock(block))) {
        std::memcpy(at, e.text.data(), e.text.size());
        GlobalUnlock(block);
    }
    if (PostMessage(wnd, WM_DROPFILES, block, 0)) Drops().insert(block);
    else GlobalFree(block);
}

void ForgetDropTarget(HWND wnd) { Accepting().erase(wnd); }

}  // namespace plat::user

bool plat::IsDrop(HGLOBAL block) { return block && plat::user::Drops().count(block) != 0; }

void DragAcceptFiles(HWND wnd, BOOL accept) {
    if (accept && IsWindow(wnd))
        plat::user::Accepting().insert(wnd);
    else
        plat::user::Accepting().erase(wnd);
}

UINT DragQueryFile(HDROP drop, UINT index, LPSTR out, UINT size) {
    const char* path = static_cast<const char*>(GlobalLock(drop));
    if (!path) return 0;
    const std::string utf8(path);
    GlobalUnlock(drop);
    if (index == 0xFFFF) return 1;
    if (index != 0) return 0;
    std::string ansi;
    if (!plat::user::ToAnsi(utf8, &ansi)) return 0;
    if (out && size > 0) {
        const std::size_t room = static_cast<std::size_t>(size) - 1;
        const std::size_t n = ansi.size() < room ? ansi.size() : room;
        std::memcpy(out, ansi.data(), n);
        out[n] = '\0';
    }
    return static_cast<UINT>(ansi.size());
}

UINT DragQueryFileUtf8(HDROP drop, UINT index, LPSTR out, UINT size) {
    const char* path = static_cast<const char*>(GlobalLock(drop));
    if (!path) return 0;
    const std::string utf8(path);
    GlobalUnlock(drop);
    if (index == 0xFFFF) return 1;
    if (index != 0) return 0;
    for (const char c : utf8)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return 0;
    if (out && size > 0) {
        const std::size_t room = static_cast<std::size_t>(size) - 1;
        const std::size_t n = utf8.size() < room ? utf8.size() : room;
        std::memcpy(out, utf8.data(), n);
        out[n] = '\0';
    }
    return static_cast<UINT>(utf8.size());
}

void DragFinish(HDROP drop) {
    if (plat::user::Drops().erase(drop)) GlobalFree(drop);
}
