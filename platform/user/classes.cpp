// Window classes, and the stock icons and cursors they name.
#include <strings.h>

#include <memory>
#include <vector>

#include "platform/user/icons.h"
#include "platform/user/user_internal.h"
#include "platform/win16/user.h"

namespace plat::user {

namespace {
std::vector<std::unique_ptr<WindowClass>>& Classes() {
    static std::vector<std::unique_ptr<WindowClass>> classes;
    return classes;
}
}  // namespace

const WindowClass* FindClass(const char* name) {
    if (!name) return nullptr;
    for (auto& c : Classes())
        if (strcasecmp(c->name.c_str(), name) == 0) return c.get();
    return nullptr;
}

}  // namespace plat::user

using namespace plat::user;

ATOM RegisterClass(const WNDCLASS* wc) {
    EnsureStarted();
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc) return 0;
    if (FindClass(wc->lpszClassName)) return 0;  // a class name is registered once
    if (wc->cbWndExtra < 0 || wc->cbClsExtra < 0) return 0;
    auto c = std::make_unique<WindowClass>();
    c->name = wc->lpszClassName;
    c->wc = *wc;
    c->wc.lpszClassName = nullptr;  // the caller's string need not outlive the call
    c->wc.lpszMenuName = nullptr;
    auto& classes = Classes();
    classes.push_back(std::move(c));
    return static_cast<ATOM>(0xC000 + classes.size() - 1);
}

// Stock icons and cursors are handles in a range of their own; the program supplies no
// resources of its own, so a named resource is not found (0).
namespace {
constexpr uintptr_t STOCK_FIRST = 32512;
constexpr uintptr_t STOCK_LAST = 32520;
HANDLE StockResource(HINSTANCE instance, LPCSTR name, HANDLE base) {
    const uintptr_t id = reinterpret_cast<uintptr_t>(name);
    if (instance != 0 || id < STOCK_FIRST || id > STOCK_LAST) return 0;
    return static_cast<HANDLE>(base + (id - STOCK_FIRST));
}
HCURSOR sCursor = 0;
}  // namespace

HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
    if (const HICON own = plat::user::FindIconByName(name)) return own;
    return StockResource(instance, name, 0x7E00);
}
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) { return StockResource(instance, name, 0x7F00); }

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old = sCursor;
    sCursor = cursor;
    return old;
}
