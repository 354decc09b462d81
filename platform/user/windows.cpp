// Window records: the table of live windows and their handles, creation and destruction, the
// window tree, enabling; the calls of the procedures with the records they may destroy.
#include <algorithm>
#include <memory>
#include <unordered_map>

#include "platform/internal/bridge.h"
#include "platform/internal/coord16.h"
#include "platform/remote/remote.h"
#include "platform/user/icons.h"
#include "platform/user/user_internal.h"
#include "platform/win16/user.h"

namespace plat::user {

namespace {

// `live` owns each record through a unique_ptr, so a `Window*` stays valid when the map rehashes.
// It goes stale only once the record has moved to `graveyard` and CollectGarbage has run. A handle
// is in `order` exactly while it is in `live`, so change both together.
struct Table {
    std::unordered_map<HWND, std::unique_ptr<Window>> live;
    // Records of destroyed windows are kept until no window procedure is running, so a
    // procedure that destroys its own window never touches freed memory.
    std::vector<std::unique_ptr<Window>> graveyard;
    std::vector<HWND> order;  // live handles in creation order
    HWND next = 0x0100;
    // Counts the top-level windows placed by CW_USEDEFAULT; it drives the stagger in CreateWindow.
    int defaultSlot = 0;
};
Table& T() {
    static Table table;
    return table;
}

HWND NewHandle() {
    Table& t = T();
    // Handles unique in the user's session, so that other processes can reach the window.
    if (HWND h = plat::remote::NewWindowHandle([](HWND h) { return T().live.count(h) != 0; })) return h;
    // Fallback when the session gives no handle: a counter that steps over handles still live. The
    // bound ends the search when every value is taken, and the 0 returned then makes CreateWindow
    // fail.
    for (int tries = 0; tries < 0x10000; ++tries) {
        HWND h = t.next;
        t.next = static_cast<HWND>(t.next + 1);
        if (t.next < 0x0100) t.next = 0x0100;  // keep clear of small values and -1
        if (h != 0xFFFF && !t.live.count(h)) return h;
    }
    return 0;
}

// How many CallProc calls are on the stack. Above zero, some caller may still hold a reference to
// a destroyed record.
int sProcDepth = 0;

}  // namespace

// Calls a window procedure, keeping destroyed records alive while any procedure runs.
LRESULT CallProc(WNDPROC proc, HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    proc = ResolveProc(proc);
    if (!proc) return 0;
    ++sProcDepth;
    LRESULT r = proc(wnd, msg, wParam, lParam);
    --sProcDepth;
    return r;
}

// Does nothing when reached from inside a procedure; the records then wait for a later call made
// at depth zero.
void CollectGarbage() {
    if (sProcDepth == 0) T().graveyard.clear();
}

// A window in the middle of its destruction is still found, until DestroyTree takes it out of the
// table. Callers that must not touch such a window test `destroying` as well.
Window* Find(HWND wnd) {
    auto& live = T().live;
    auto it = live.find(wnd);
    return it == live.end() ? nullptr : it->second.get();
}

const std::vector<HWND>& AllWindows() { return T().order; }

bool IsTopLevel(const Window& w) { return (w.style & WS_CHILD) == 0; }
int Width(const Window& w) { return w.rect.right - w.rect.left; }
int Height(const Window& w) { return w.rect.bottom - w.rect.top; }

Window* TopLevel(Window* w) {
    while (w && !IsTopLevel(*w)) w = Find(w->parent);
    return w;
}

// Minimizing counts only at the top-level window, where the walk ends. A child whose chain of
// parents breaks off is not showing.
bool IsShowing(const Window& w) {
    const Window* p = &w;
    while (p) {
        if (!p->visible) return false;
        if (IsTopLevel(*p)) return p->sizeState != SIZE_MINIMIZED;
        p = Find(p->parent);
    }
    return false;
}

// Follows `parent`, never `owner`, so a dialog is not within the window that owns it.
bool IsWithin(HWND wnd, HWND ancestor) {
    for (Window* w = Find(wnd); w; w = Find(w->parent))
        if (w->handle == ancestor) return true;
    return false;
}

// Child windows keep nativeId 0, so 0 must not be looked up: it would match any of them.
Window* FindByNative(int nativeId) {
    if (nativeId == 0) return nullptr;
    for (auto& [h, w] : T().live)
        if (w->nativeId == nativeId && !w->destroying) return w.get();
    return nullptr;
}

// A top-level window's procedure may set the smallest outer size in WM_GETMINMAXINFO once it
// has made its children; the native window is then kept from being made smaller.
static void TellMinimumSize(HWND h) {
    MINMAXINFO info{};
    SendMessage(h, WM_GETMINMAXINFO, 0, plat::PointerToParam(&info));
    // Looked up only after the message, because the procedure may have destroyed the window while
    // handling it.
    Window* w = Find(h);
    if (!w || !Display().setMinimumSize) return;
    const int width = std::max<int>(info.ptMinTrackSize.x, 0), height = std::max<int>(info.ptMinTrackSize.y, 0);
    if (width > 0 || height > 0) Display().setMinimumSize(w->nativeId, width, height);
}

std::string AnsiToUtf8(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        const uint32_t cp = c < 0x80 ? c : Cp1252ToUnicode(c);
        out += ToUtf8(cp ? cp : 0xFFFD);
    }
    return out;
}

namespace {

// Sends WM_DESTROY to the parent first, then destroys the children, then sends WM_NCDESTROY, and
// only then unhooks the record. Each message can run code that changes the table, so the record is
// looked up again by handle after it.
void DestroyTree(Window& w) {
    const HWND h = w.handle;
    // Set before the first message, so a DestroyWindow on this same window from its WM_DESTROY
    // returns FALSE instead of starting over.
    w.destroying = true;
    SendMessage(h, WM_DESTROY, 0, 0);
    // Children after their parent's WM_DESTROY, as they go.
    if (Window* again = Find(h)) {
        // A copy, because each child removes itself from the parent's `children` as it goes.
        std::vector<HWND> kids = again->children;
        for (HWND k : kids)
            if (Window* c = Find(k); c && !c->destroying) DestroyTree(*c);
    }
    SendMessage(h, WM_NCDESTROY, 0, 0);
    Window* self = Find(h);
    if (!self) return;
    if (nc::CurrentHooks().windowDestroyed) nc::CurrentHooks().windowDestroyed(h);
    TimersForget(h);
    QueueForget(h);
    InputForget(h);
    ForgetDropTarget(h);
    if (self->nativeId) Display().destroyWindow(self->nativeId);
    self->nativeId = 0;
    Table& t = T();
    if (Window* parent = Find(self->parent)) {
        auto& v = parent->children;
        v.erase(std::remove(v.begin(), v.end(), h), v.end());
        MarkPresent(*parent);
    }
    t.order.erase(std::remove(t.order.begin(), t.order.end(), h), t.order.end());
    auto it = t.live.find(h);
    // Moved, not freed: callers up the stack, DestroyWindow among them, may still hold a reference
    // to this record.
    t.graveyard.push_back(std::move(it->second));
    t.live.erase(it);
}

}  // namespace

}  // namespace plat::user

using namespace plat::user;
using plat::nc::CurrentHooks;

HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menu, HINSTANCE instance, void* /*param*/) {
    EnsureStarted();
    x = plat::Coord16(x);
    y = plat::Coord16(y);
    width = plat::Coord16(width);
    height = plat::Coord16(height);
    const WindowClass* cls = FindClass(className);
    if (!cls) return 0;
    const bool child = (style & WS_CHILD) != 0;
    Window* parentRec = Find(parent);
    if (child && !parentRec) return 0;
    const HWND h = NewHandle();
    if (!h) return 0;

    auto rec = std::make_unique<Window>();
    Window& w = *rec;
    w.handle = h;
    w.cls = cls;
    w.proc = cls->wc.lpfnWndProc;
    // The window stays hidden through WM_NCCREATE and WM_CREATE; ShowWindow at the end acts on the
    // caller's WS_VISIBLE.
    w.style = style & ~WS_VISIBLE;
    w.enabled = (style & WS_DISABLED) == 0;
    w.instance = instance ? instance : cls->wc.hInstance;
    w.text = title ? title : "";
    w.extra.assign(static_cast<size_t>(std::max<int16_t>(cls->wc.cbWndExtra, 0)), 0);
    if (child) {
        w.parent = parent;
        // For a child the menu argument carries its id, the one GetDlgItem searches for.
        w.id = menu;
    } else {
        w.owner = parentRec ? parent : 0;
        w.menu = menu;
    }
    // CW_USEDEFAULT: top-level windows get a 640 x 440 client area at a staggered place.
    Table& t = T();
    if (x == CW_USEDEFAULT) {
        if (child) {
            x = y = 0;
        } else {
            // Slots 0, 1 and 7 give 32, 56 and 200; slot 8 starts again at 32. The y passed in is
            // ignored whenever x is CW_USEDEFAULT.
            x = 32 + 24 * (t.defaultSlot % 8);
            y = 32 + 24 * (t.defaultSlot % 8);
            ++t.defaultSlot;
        }
    }
    if (width == CW_USEDEFAULT) {
        if (child) {
            width = height = 0;
        } else {
            width = 640;
            height = 440 + (menu ? plat::nc::MenuBarHeight() : 0);
        }
    }
    w.rect.left = static_cast<int16_t>(x);
    w.rect.top = static_cast<int16_t>(y);
    w.rect.right = static_cast<int16_t>(x + std::max(width, 0));
    w.rect.bottom = static_cast<int16_t>(y + std::max(height, 0));
    {
        const Layout l = ComputeLayout(w);
        w.surface.resize(l.client.right - l.client.left, l.client.bottom - l.client.top);
    }
    // `rec` is empty from here on, but `w` still refers to the same record, since only the pointer
    // moved.
    t.live.emplace(h, std::move(rec));
    t.order.push_back(h);
    if (child) parentRec->children.push_back(h);
    Window* self = Find(h);
    if (!child) {
        self->nativeId = Display().createWindow(AnsiToUtf8(self->text).c_str(), Width(*self), Height(*self));
        if (self->nativeId == 0) {
            DestroyTree(*self);
            CollectGarbage();
            return 0;
        }
        if (const IconImage* icon = IconImageOf(cls->wc.hIcon); icon && Display().setIcon)
            Display().setIcon(self->nativeId, icon->width, icon->height, icon->argb.data());
    }
    Invalidate(*self, nullptr, true);

    // WM_CREATE is sent only if WM_NCCREATE returned nonzero. On refusal the window may already
    // have destroyed itself, hence the lookup before DestroyTree.
    if (SendMessage(h, WM_NCCREATE, 0, 0) == 0 || SendMessage(h, WM_CREATE, 0, 0) == -1) {
        if (Window* again = Find(h)) DestroyTree(*again);
        CollectGarbage();
        return 0;
    }
    // A procedure can accept WM_CREATE and still have destroyed the window in it.
    if (!Find(h)) return 0;
    if (!child) TellMinimumSize(h);
    if (style & WS_VISIBLE) {
        int cmd = SW_SHOW;
        if (style & WS_MAXIMIZE) cmd = SW_SHOWMAXIMIZED;
        if (style & WS_MINIMIZE) cmd = SW_SHOWMINIMIZED;
        ShowWindow(h, cmd);
    }
    return Find(h) ? h : 0;
}

BOOL DestroyWindow(HWND wnd) {
    Window* w = Find(wnd);
    if (!w || w->destroying) return FALSE;
    // Owned top-level windows (dialogs) go first.
    if (IsTopLevel(*w)) {
        // Handles are collected first because each destruction edits the list AllWindows returns.
        std::vector<HWND> owned;
        for (HWND h : AllWindows())
            if (Window* o = Find(h); o && o->owner == wnd && IsTopLevel(*o)) owned.push_back(h);
        for (HWND h : owned) DestroyWindow(h);
        // The procedures of the owned windows may have destroyed this one meanwhile.
        w = Find(wnd);
        if (!w || w->destroying) return FALSE;
    }
    // Owner and active state are read now, since the teardown below changes both the table and the
    // activation.
    const HWND owner = w->owner;
    const bool wasActive = GetActiveWindow() == wnd;
    FocusForget(*w);
    w->visible = false;
    if (IsTopLevel(*w) && w->nativeId) Display().show(w->nativeId, SW_HIDE);
    DestroyTree(*w);
    if (wasActive)
        if (Window* o = Find(owner); o && o->visible && o->enabled) Activate(*o);
    CollectGarbage();
    return TRUE;
}

// Sends WM_PAINT directly, without waiting for the message loop; nothing happens if there is no
// update region.
void UpdateWindow(HWND wnd) {
    Window* w = Find(wnd);
    if (w && w->invalid && IsShowing(*w)) SendMessage(wnd, WM_PAINT, 0, 0);
}

BOOL IsWindow(HWND wnd) {
    return plat::remote::HereOrOwner(Find(wnd), [](Window&) -> BOOL { return TRUE; },
                                     [&] { return plat::remote::IsWindow(wnd); });
}

// Unlike IsShowing, a minimized window still counts as visible here.
BOOL IsWindowVisible(HWND wnd) {
    Window* w = Find(wnd);
    if (!w) return FALSE;
    for (Window* p = w; p; p = Find(p->parent))
        if (!p->visible) return FALSE;
    return TRUE;
}

// Returns whether the window was disabled before the call, not whether the call succeeded; an
// unknown handle also gives FALSE. WM_ENABLE is sent only on a real change.
BOOL EnableWindow(HWND wnd, BOOL enable) {
    Window* w = Find(wnd);
    if (!w) return FALSE;
    const BOOL wasDisabled = !w->enabled;
    const bool now = enable != 0;
    if (w->enabled == now) return wasDisabled;
    w->enabled = now;
    if (now) w->style &= ~WS_DISABLED; else w->style |= WS_DISABLED;
    if (!now) {
        // Focus or capture may sit on a descendant, so the whole subtree is tested.
        if (IsWithin(GetFocus(), wnd)) SetFocus(0);
        if (IsWithin(GetCapture(), wnd)) ReleaseCapture();
        InputForget(wnd);
    }
    SendMessage(wnd, WM_ENABLE, now ? TRUE : FALSE, 0);
    return wasDisabled;
}

// Reads the window's own flag only; a child of a disabled parent still reports TRUE.
BOOL IsWindowEnabled(HWND wnd) {
    Window* w = Find(wnd);
    return w && w->enabled ? TRUE : FALSE;
}

HWND GetParent(HWND wnd) {
    Window* w = Find(wnd);
    if (!w) return 0;
    return IsTopLevel(*w) ? w->owner : w->parent;
}

// Searches direct children only, bottom to top, and the first match wins. The id is cut to 16
// bits, so 0x10005 finds the child with id 5.
HWND GetDlgItem(HWND dialog, int id) {
    Window* w = Find(dialog);
    if (!w) return 0;
    for (HWND c : w->children)
        if (Window* k = Find(c); k && k->id == static_cast<WORD>(id)) return c;
    return 0;
}
