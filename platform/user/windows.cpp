// Window records: creation, destruction, showing, placement, window words and text.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>

#include "platform/internal/bridge.h"
#include "platform/internal/coord16.h"
#include "platform/remote/remote.h"
#include "platform/user/icons.h"
#include "platform/user/user_internal.h"
#include "platform/win16/gdi.h"
#include "platform/win16/user.h"

namespace plat::user {

namespace {

// Owns the window records. A handle enters live and order together in CreateWindow and leaves both
// in DestroyTree. Because records are held by unique_ptr, a Window keeps its address when the map
// rehashes or when the record moves to the graveyard.
struct Table {
    std::unordered_map<HWND, std::unique_ptr<Window>> live;
    // Records of destroyed windows are kept until no window procedure is running, so a
    // procedure that destroys its own window never touches freed memory.
    std::vector<std::unique_ptr<Window>> graveyard;
    std::vector<HWND> order;  // live handles in creation order
    HWND next = 0x0100;
    // Counts the top-level windows placed by CW_USEDEFAULT; CreateWindow takes it modulo 8 to
    // stagger them.
    int defaultSlot = 0;
};
Table& T() {
    static Table table;
    return table;
}

// Tries the session-wide allocator first, giving it a test for handles already live here, and
// falls back to the local counter if that yields 0. A result of 0 makes CreateWindow fail.
HWND NewHandle() {
    Table& t = T();
    // Handles unique in the user's session, so that other processes can reach the window.
    if (HWND h = plat::remote::NewWindowHandle([](HWND h) { return T().live.count(h) != 0; })) return h;
    // The bound ends the search with 0 when no handle is free, where an open loop would spin for
    // ever.
    for (int tries = 0; tries < 0x10000; ++tries) {
        HWND h = t.next;
        t.next = static_cast<HWND>(t.next + 1);
        if (t.next < 0x0100) t.next = 0x0100;  // keep clear of small values and -1
        if (h != 0xFFFF && !t.live.count(h)) return h;
    }
    return 0;
}

// Procedure tokens for GWL_WNDPROC.
constexpr LONG PROC_TOKEN_BASE = 0x40000000;
std::vector<WNDPROC>& ProcTokens() {
    static std::vector<WNDPROC> tokens;
    return tokens;
}
// Registers a procedure on first sight. Adding without the search would give one procedure several
// tokens, and comparing tokens for equality would stop working.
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
    // The lower bound comes first, so the subtraction is reached only for tokens at or above the
    // base and cannot overflow.
    if (token < PROC_TOKEN_BASE || token - PROC_TOKEN_BASE >= static_cast<LONG>(tokens.size())) return nullptr;
    return tokens[static_cast<size_t>(token - PROC_TOKEN_BASE)];
}

// Number of window procedures now running under CallProc. CollectGarbage frees nothing while it is
// above 0.
int sProcDepth = 0;

}  // namespace

// CallProc passes its procedure through here, so code that saved an old procedure as a token and
// cast it to WNDPROC can still call it.
WNDPROC ResolveProc(WNDPROC proc) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(proc);
    // A value in the token range is a token: the procedure it names, or none at all when it
    // names none (it is no address to call).
    if (value >= static_cast<uintptr_t>(PROC_TOKEN_BASE) && value < static_cast<uintptr_t>(PROC_TOKEN_BASE) + 0x10000000u)
        return TokenToProc(static_cast<LONG>(value));
    return proc;
}

// Calls a window procedure, keeping destroyed records alive while any procedure runs.
LRESULT CallProc(WNDPROC proc, HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    proc = ResolveProc(proc);
    if (!proc) return 0;
    // A count and not a flag, since a running procedure may bring about another call: when the
    // inner one returns, depth goes from 2 to 1 and the graveyard still stands.
    ++sProcDepth;
    LRESULT r = proc(wnd, msg, wParam, lParam);
    --sProcDepth;
    return r;
}

// Pointers to destroyed windows dangle once this has cleared the graveyard. Called from inside a
// procedure it does nothing, and the records wait for a later call at depth 0.
void CollectGarbage() {
    if (sProcDepth == 0) T().graveyard.clear();
}

// Gives null as soon as DestroyTree has taken the record out of live, even while the graveyard
// still holds it. That makes a fresh lookup after SendMessage the test for whether the window
// survived.
Window* Find(HWND wnd) {
    auto& live = T().live;
    auto it = live.find(wnd);
    return it == live.end() ? nullptr : it->second.get();
}

// Returns the table's own vector, so creating or destroying windows while walking it invalidates
// the walk; DestroyWindow copies the handles it wants first.
const std::vector<HWND>& AllWindows() { return T().order; }

// The style bit decides, not the presence of a parent: a popup created with a parent is top-level
// and has that parent as its owner.
bool IsTopLevel(const Window& w) { return (w.style & WS_CHILD) == 0; }
int Width(const Window& w) { return w.rect.right - w.rect.left; }
int Height(const Window& w) { return w.rect.bottom - w.rect.top; }

// Gives null when w is null or when a parent in the chain no longer exists.
Window* TopLevel(Window* w) {
    while (w && !IsTopLevel(*w)) w = Find(w->parent);
    return w;
}

// Each window up to the top-level one must be visible, and the top-level one must not be
// minimized. A chain that breaks before reaching a top-level window counts as not showing.
bool IsShowing(const Window& w) {
    const Window* p = &w;
    while (p) {
        if (!p->visible) return false;
        if (IsTopLevel(*p)) return p->sizeState != SIZE_MINIMIZED;
        p = Find(p->parent);
    }
    return false;
}

// A window counts as within itself. The climb follows parent and not owner, so a dialog is not
// within the window that owns it.
bool IsWithin(HWND wnd, HWND ancestor) {
    for (Window* w = Find(wnd); w; w = Find(w->parent))
        if (w->handle == ancestor) return true;
    return false;
}

Window* FindByNative(int nativeId) {
    // Child windows have no native window and carry 0, so without this test a search for 0 could
    // return one of them.
    if (nativeId == 0) return nullptr;
    for (auto& [h, w] : T().live)
        if (w->nativeId == nativeId && !w->destroying) return w.get();
    return nullptr;
}

// Divides the outer rectangle into border, menu band, scroll bar and client area, measured from
// the window's own top left corner. Nothing is cached: a change of style, menu or rect shows in
// the next call, but the surface must be resized separately through ApplySize.
Layout ComputeLayout(const Window& w) {
    Layout l{};
    const int width = Width(w), height = Height(w);
    // Border and menu band exclude each other: the first is for child windows, the second for
    // top-level ones.
    l.border = (!IsTopLevel(w) && (w.style & WS_BORDER)) ? nc::BORDER_WIDTH : 0;
    const int menuH = (IsTopLevel(w) && w.menu) ? nc::MenuBarHeight() : 0;
    const int sb = (w.style & WS_VSCROLL) ? nc::SCROLLBAR_WIDTH : 0;
    // Right and bottom are raised to at least left and top, so a window too small for its parts
    // yields empty rectangles, not inverted ones.
    auto clampRect = [](int l0, int t0, int r0, int b0) {
        RECT r;
        r.left = static_cast<int16_t>(l0);
        r.top = static_cast<int16_t>(t0);
        r.right = static_cast<int16_t>(std::max(l0, r0));
        r.bottom = static_cast<int16_t>(std::max(t0, b0));
        return r;
    };
    const int b = l.border;
    // Cuts the menu band to the room there is. Without a border, a band of 20 in a height of 10
    // gives top = 10 and an empty client area.
    const int top = std::min(b + menuH, std::max(height - b, b));
    // If the border is 1 and the bar 16, a width of 100 puts the bar at 83 to 99 and the client
    // area at 1 to 83.
    const int sbLeft = std::max(b, width - b - sb);
    l.menuBar = menuH ? clampRect(b, b, width - b, top) : RECT{};
    l.scrollBar = sb ? clampRect(sbLeft, top, width - b, height - b) : RECT{};
    l.client = clampRect(b, top, sb ? sbLeft : width - b, height - b);
    return l;
}

// Finds where the client area begins within the top-level window's outer area by adding offsets up
// the parent chain. A child at (10, 20) with a border of 1, under a top-level menu band of 20,
// gives (11, 41).
POINT ClientOriginInImage(const Window& w) {
    int x = 0, y = 0;
    const Window* p = &w;
    while (p) {
        const Layout l = ComputeLayout(*p);
        x += l.client.left;
        y += l.client.top;
        // Stops before adding the top-level rect, which is a position on the screen and not within
        // the image.
        if (IsTopLevel(*p)) break;
        x += p->rect.left;
        y += p->rect.top;
        p = Find(p->parent);
    }
    return POINT{static_cast<int16_t>(x), static_cast<int16_t>(y)};
}

// A top-level window's procedure may set the smallest outer size in WM_GETMINMAXINFO once it
// has made its children; the native window is then kept from being made smaller.
static void TellMinimumSize(HWND h) {
    // Zeroed, so a procedure that leaves the structure alone asks for no minimum.
    MINMAXINFO info{};
    SendMessage(h, WM_GETMINMAXINFO, 0, plat::PointerToParam(&info));
    // Looked up after the message, because the procedure may have destroyed the window. The
    // Display entry is optional and is tested before use.
    Window* w = Find(h);
    if (!w || !Display().setMinimumSize) return;
    const int width = std::max<int>(info.ptMinTrackSize.x, 0), height = std::max<int>(info.ptMinTrackSize.y, 0);
    if (width > 0 || height > 0) Display().setMinimumSize(w->nativeId, width, height);
}

void SendSize(Window& w) {
    const HWND h = w.handle;
    // Set before sending, so a ShowWindow or MoveWindow made while the procedure handles WM_SIZE
    // does not send the first size again.
    w.sizeSent = true;
    int cw = 0, ch = 0;
    // A minimized window reports a client area of 0 by 0, although its rect keeps the full size.
    if (w.sizeState != SIZE_MINIMIZED) {
        const Layout l = ComputeLayout(w);
        cw = l.client.right - l.client.left;
        ch = l.client.bottom - l.client.top;
    }
    SendMessage(h, WM_SIZE, w.sizeState, MAKELONG(static_cast<WORD>(cw), static_cast<WORD>(ch)));
}

// Reports the corner of the client area, not of the outer rectangle; for a child it is relative to
// the parent's client area.
static void SendMove(Window& w) {
    const Layout l = ComputeLayout(w);
    const int x = w.rect.left + l.client.left, y = w.rect.top + l.client.top;
    SendMessage(w.handle, WM_MOVE, 0, MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y)));
}

static void ResizeSurfaces(Window& w) {
    const Layout l = ComputeLayout(w);
    const int cw = l.client.right - l.client.left, ch = l.client.bottom - l.client.top;
    // The surface is resized only if the client size differs, but the repaint marks below are set
    // regardless, as the border, menu or scroll bar may have changed.
    if (w.surface.width != cw || w.surface.height != ch) w.surface.resize(cw, ch);
    w.ncDirty = true;
    Invalidate(w, nullptr, true);
    MarkPresent(w);
}

// Sets a new outer size with the top left corner fixed. The surface is resized before WM_SIZE goes
// out, so GetClientRect already gives the new size inside the procedure. That message may destroy
// the window, so callers must look the handle up again before using the record as live.
void ApplySize(Window& w, int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    w.rect.right = static_cast<int16_t>(w.rect.left + width);
    w.rect.bottom = static_cast<int16_t>(w.rect.top + height);
    ResizeSurfaces(w);
    SendSize(w);
}

std::string AnsiToUtf8(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        // Bytes below 0x80 are the same in Unicode; the rest go through code page 1252, where 0xE9
        // is U+00E9 and comes out as C3 A9.
        const uint32_t cp = c < 0x80 ? c : Cp1252ToUnicode(c);
        // A code of 0 becomes U+FFFD, so no zero byte can cut the string short when it is passed
        // on as c_str().
        out += ToUtf8(cp ? cp : 0xFFFD);
    }
    return out;
}

namespace {

// Takes down a window and its descendants: WM_DESTROY, then the children by recursion, then
// WM_NCDESTROY, then removal from the table. The handle is looked up again after messages, since a
// procedure may alter the tree. The record goes to the graveyard, so w remains readable until
// CollectGarbage.
void DestroyTree(Window& w) {
    const HWND h = w.handle;
    // Set before the first message, so DestroyWindow, ShowWindow and MoveWindow calls for this
    // window from its own procedure return at once.
    w.destroying = true;
    SendMessage(h, WM_DESTROY, 0, 0);
    // Children after their parent's WM_DESTROY, as they go.
    if (Window* again = Find(h)) {
        // A copy, because each child removes itself from the parent's list as it is destroyed.
        std::vector<HWND> kids = again->children;
        for (HWND k : kids)
            if (Window* c = Find(k); c && !c->destroying) DestroyTree(*c);
    }
    SendMessage(h, WM_NCDESTROY, 0, 0);
    Window* self = Find(h);
    if (!self) return;
    if (nc::CurrentHooks().windowDestroyed) nc::CurrentHooks().windowDestroyed(h);
    // Runs while the handle still resolves through Find; the record leaves live further down.
    TimersForget(h);
    QueueForget(h);
    InputForget(h);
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
    // The record is moved out before the erase; erasing first would free it while callers still
    // hold references.
    t.graveyard.push_back(std::move(it->second));
    t.live.erase(it);
}

}  // namespace

}  // namespace plat::user

using namespace plat::user;
using plat::nc::CurrentHooks;

// Builds the record, enters it in the table, makes the native window, sends the creation messages
// and shows the result. The record must be in live before a message is sent, or the procedure
// could not use its own handle. Returns 0 for an unknown class, a child without a parent, a
// refused creation, or a window destroyed by its own procedure.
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
    // Starts out hidden whatever the caller asked; ShowWindow at the end acts on WS_VISIBLE from
    // the original style.
    w.style = style & ~WS_VISIBLE;
    w.enabled = (style & WS_DISABLED) == 0;
    w.instance = instance ? instance : cls->wc.hInstance;
    w.text = title ? title : "";
    // A negative cbWndExtra counts as 0. The size set here is the limit GetWindowWord and
    // GetWindowLong check against.
    w.extra.assign(static_cast<size_t>(std::max<int16_t>(cls->wc.cbWndExtra, 0)), 0);
    if (child) {
        w.parent = parent;
        // For a child the menu argument carries its id, which GetDlgItem looks for.
        w.id = menu;
    } else {
        // An unknown parent leaves a top-level window without an owner, whereas for a child it has
        // already failed the call.
        w.owner = parentRec ? parent : 0;
        w.menu = menu;
    }
    // CW_USEDEFAULT: top-level windows get a 640 x 440 client area at a staggered place.
    Table& t = T();
    if (x == CW_USEDEFAULT) {
        if (child) {
            x = y = 0;
        } else {
            // Steps down and right by 24 and repeats after eight windows: slots 0, 1, 7 and 8 give
            // 32, 56, 200 and 32. The caller's y is replaced too.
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
            // The menu band is added to the outer height so that the client area keeps its 440.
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
    t.live.emplace(h, std::move(rec));
    t.order.push_back(h);
    // parentRec survives the emplace above because a rehash moves the owning pointers and not the
    // records.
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

    // WM_NCCREATE refuses with 0 and WM_CREATE with -1. After the first refusal the second message
    // is not sent.
    if (SendMessage(h, WM_NCCREATE, 0, 0) == 0 || SendMessage(h, WM_CREATE, 0, 0) == -1) {
        if (Window* again = Find(h)) DestroyTree(*again);
        CollectGarbage();
        return 0;
    }
    // Either message may have led the procedure to destroy the window while answering with
    // success.
    if (!Find(h)) return 0;
    if (!child) TellMinimumSize(h);
    if (style & WS_VISIBLE) {
        int cmd = SW_SHOW;
        if (style & WS_MAXIMIZE) cmd = SW_SHOWMAXIMIZED;
        // Tested last, so WS_MINIMIZE wins when both bits are set.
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
        // The handles are gathered first, since destroying a window edits the vector being walked.
        std::vector<HWND> owned;
        for (HWND h : AllWindows())
            if (Window* o = Find(h); o && o->owner == wnd && IsTopLevel(*o)) owned.push_back(h);
        for (HWND h : owned) DestroyWindow(h);
        // The procedures of the owned windows ran meanwhile and may have destroyed this one.
        w = Find(wnd);
        if (!w || w->destroying) return FALSE;
    }
    const HWND owner = w->owner;
    // Owner and active state are read here because they decide, after the destruction, whether the
    // owner is activated.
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

// Returns whether the window was visible before. WM_SHOWWINDOW is sent only when visibility
// changes, and WM_SIZE only when the size state changes or none was sent yet.
BOOL ShowWindow(HWND wnd, int command) {
    Window* w = Find(wnd);
    if (!w || w->destroying) return FALSE;
    const BOOL wasVisible = w->visible;
    if (command == SW_HIDE) {
        if (!w->visible) return wasVisible;
        // Sent before the flag changes, so the procedure still finds the window visible.
        SendMessage(wnd, WM_SHOWWINDOW, FALSE, 0);
        if (!(w = Find(wnd))) return wasVisible;
        FocusForget(*w);
        w->visible = false;
        if (IsTopLevel(*w)) Display().show(w->nativeId, SW_HIDE);
        MarkPresent(*w);
        if (Window* p = Find(w->parent)) MarkPresent(*p);
        return wasVisible;
    }
    if (!w->visible) {
        SendMessage(wnd, WM_SHOWWINDOW, TRUE, 0);
        if (!(w = Find(wnd))) return wasVisible;
        w->visible = true;
        Invalidate(*w, nullptr, true);
        MarkPresent(*w);
    }
    WPARAM state = w->sizeState;
    switch (command) {
        case SW_SHOWMINIMIZED: case SW_MINIMIZE: case SW_SHOWMINNOACTIVE: state = SIZE_MINIMIZED; break;
        case SW_SHOWMAXIMIZED: state = SIZE_MAXIMIZED; break;
        case SW_SHOWNORMAL: case SW_RESTORE: state = SIZE_RESTORED; break;
        // SW_SHOW, SW_SHOWNA and SW_SHOWNOACTIVATE end here and keep the present size state.
        default: break;
    }
    // Child windows are not minimized or maximized, whatever the command.
    if (!IsTopLevel(*w)) state = SIZE_RESTORED;
    const bool stateChanged = state != w->sizeState;
    w->sizeState = state;
    if (IsTopLevel(*w)) Display().show(w->nativeId, command);
    if (stateChanged || !w->sizeSent) {
        // Remembered because SendSize sets sizeSent; the first size is followed by a first
        // WM_MOVE.
        const bool first = !w->sizeSent;
        SendSize(*w);
        if (first)
            if (Window* again = Find(wnd)) SendMove(*again);
        if (!(w = Find(wnd))) return wasVisible;
        if (stateChanged) Invalidate(*w, nullptr, true);
    }
    // These commands show the window without making it active; a disabled window is not activated
    // either.
    const bool activates = command != SW_SHOWNA && command != SW_SHOWNOACTIVATE &&
                           command != SW_SHOWMINNOACTIVE && command != SW_MINIMIZE;
    if (IsTopLevel(*w) && activates && w->enabled && GetActiveWindow() != wnd) Activate(*w);
    return wasVisible;
}

void MoveWindow(HWND wnd, int x, int y, int width, int height, BOOL /*repaint*/) {
    Window* w = Find(wnd);
    if (!w || w->destroying) return;
    x = plat::Coord16(x);
    y = plat::Coord16(y);
    width = std::max(plat::Coord16(width), 0);
    height = std::max(plat::Coord16(height), 0);
    const bool moved = x != w->rect.left || y != w->rect.top;
    const bool resized = width != Width(*w) || height != Height(*w);
    if (moved) {
        // The far edges are set while left and top are still old, since Width and Height read
        // them. A window 100 wide moved from 10 to 50 gets right = 150, then left = 50.
        w->rect.right = static_cast<int16_t>(x + Width(*w));
        w->rect.bottom = static_cast<int16_t>(y + Height(*w));
        w->rect.left = static_cast<int16_t>(x);
        w->rect.top = static_cast<int16_t>(y);
        MarkPresent(*w);
        if (Window* p = Find(w->parent)) MarkPresent(*p);
    }
    // A top-level window's native window goes where it is moved.
    if (moved && IsTopLevel(*w) && w->nativeId && Display().setPosition) Display().setPosition(w->nativeId, x, y);
    if (resized) {
        if (IsTopLevel(*w)) Display().setSize(w->nativeId, width, height);
        ApplySize(*w, width, height);
    } else if (!w->sizeSent) {
        // An unchanged size still sends WM_SIZE if the window has not had one yet.
        SendSize(*w);
    }
    if (moved)
        if (Window* again = Find(wnd)) SendMove(*again);
}

void UpdateWindow(HWND wnd) {
    Window* w = Find(wnd);
    // Sends WM_PAINT directly, and only if something is invalid and the window and its ancestors
    // are showing.
    if (w && w->invalid && IsShowing(*w)) SendMessage(wnd, WM_PAINT, 0, 0);
}

// Handles not in this process's table are asked of the remote part.
BOOL IsWindow(HWND wnd) { return Find(wnd) ? TRUE : plat::remote::IsWindow(wnd); }

// Requires each ancestor to be visible as well. Unlike IsShowing it does not look at the minimized
// state.
BOOL IsWindowVisible(HWND wnd) {
    Window* w = Find(wnd);
    if (!w) return FALSE;
    for (Window* p = w; p; p = Find(p->parent))
        if (!p->visible) return FALSE;
    return TRUE;
}

// Returns whether the window was disabled before, not whether the call succeeded; an unknown
// handle also gives FALSE.
BOOL EnableWindow(HWND wnd, BOOL enable) {
    Window* w = Find(wnd);
    if (!w) return FALSE;
    const BOOL wasDisabled = !w->enabled;
    const bool now = enable != 0;
    if (w->enabled == now) return wasDisabled;
    w->enabled = now;
    // Keeps the style bit in step with the flag, since GetWindowLong reports style.
    if (now) w->style &= ~WS_DISABLED; else w->style |= WS_DISABLED;
    if (!now) {
        // A disabled window must not keep focus or capture, and neither may its descendants. Both
        // are released before WM_ENABLE is sent.
        if (IsWithin(GetFocus(), wnd)) SetFocus(0);
        if (IsWithin(GetCapture(), wnd)) ReleaseCapture();
        InputForget(wnd);
    }
    SendMessage(wnd, WM_ENABLE, now ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND wnd) {
    Window* w = Find(wnd);
    return w && w->enabled ? TRUE : FALSE;
}

void GetClientRect(HWND wnd, RECT* rect) {
    if (!rect) return;
    *rect = RECT{};
    if (Window* w = Find(wnd)) {
        // The surface has the client size, so width and height come from it and the origin stays
        // at 0, 0.
        rect->right = static_cast<int16_t>(w->surface.width);
        rect->bottom = static_cast<int16_t>(w->surface.height);
    } else {
        plat::remote::GetClientRect(wnd, rect);
    }
}

void GetWindowRect(HWND wnd, RECT* rect) {
    if (!rect) return;
    *rect = RECT{};
    Window* w = Find(wnd);
    if (!w) return;
    int x = w->rect.left, y = w->rect.top;
    // A top-level window is where its native window is, wherever the user has moved it.
    if (IsTopLevel(*w) && w->nativeId && Display().getPosition) {
        int nx = 0, ny = 0;
        if (Display().getPosition(w->nativeId, &nx, &ny)) {
            x = plat::Coord16(nx);
            y = plat::Coord16(ny);
        }
    }
    for (Window* p = Find(w->parent); p; p = Find(p->parent)) {
        const Layout l = ComputeLayout(*p);
        x += p->rect.left + l.client.left;
        y += p->rect.top + l.client.top;
    }
    rect->left = static_cast<int16_t>(x);
    rect->top = static_cast<int16_t>(y);
    // The native query gives a position only; the size comes from the stored rectangle.
    rect->right = static_cast<int16_t>(x + Width(*w));
    rect->bottom = static_cast<int16_t>(y + Height(*w));
}

void ClientToScreen(HWND wnd, POINT* point) {
    Window* w = Find(wnd);
    if (!w || !point) return;
    RECT r;
    GetWindowRect(wnd, &r);
    const Layout l = ComputeLayout(*w);
    point->x = static_cast<int16_t>(point->x + r.left + l.client.left);
    point->y = static_cast<int16_t>(point->y + r.top + l.client.top);
}

// Maps the client origin to the screen and subtracts it: with the origin at (100, 50), screen
// point (130, 60) becomes (30, 10).
void ScreenToClient(HWND wnd, POINT* point) {
    Window* w = Find(wnd);
    if (!w || !point) return;
    POINT origin{0, 0};
    ClientToScreen(wnd, &origin);
    point->x = static_cast<int16_t>(point->x - origin.x);
    point->y = static_cast<int16_t>(point->y - origin.y);
}

HWND GetParent(HWND wnd) {
    Window* w = Find(wnd);
    if (!w) return 0;
    // Top-level windows report their owner, which is 0 if there is none.
    return IsTopLevel(*w) ? w->owner : w->parent;
}

// Searches direct children in creation order and returns the first match, so a duplicate id hides
// the later window. The id is cut to 16 bits before comparing.
HWND GetDlgItem(HWND dialog, int id) {
    Window* w = Find(dialog);
    if (!w) return 0;
    for (HWND c : w->children)
        if (Window* k = Find(c); k && k->id == static_cast<WORD>(id)) return c;
    return 0;
}

WORD GetWindowWord(HWND wnd, int index) {
    Window* w = Find(wnd);
    if (!w) return 0;
    switch (index) {
        case GWW_HINSTANCE: return w->instance;
        case GWW_HWNDPARENT: return GetParent(wnd);
        case GWW_ID: return w->id;
        default: break;
    }
    // Index 0 and up are byte offsets into the class's extra bytes; the named words are negative
    // and cannot collide with them.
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
        case GWL_STYLE: return static_cast<LONG>(w->style | (w->visible ? WS_VISIBLE : 0));
        default: break;
    }
    if (index >= 0 && static_cast<size_t>(index) + 4 <= w->extra.size()) {
        LONG v;
        // Copied bytewise because the offset need not be aligned for a LONG.
        std::memcpy(&v, w->extra.data() + index, 4);
        return v;
    }
    return 0;
}

// Returns the previous value. A result of 0 may mean a failure or an old value that was 0.
LONG SetWindowLong(HWND wnd, int index, LONG value) {
    Window* w = Find(wnd);
    if (!w) return 0;
    if (index == GWL_WNDPROC) {
        WNDPROC proc = TokenToProc(value);
        if (!proc) return 0;  // not a procedure token: the window keeps its procedure
        const LONG old = ProcToToken(w->proc);
        w->proc = proc;
        return old;
    }
    if (index == GWL_STYLE) {
        const LONG old = GetWindowLong(wnd, GWL_STYLE);
        const DWORD layoutBits = WS_VSCROLL | WS_BORDER;
        const DWORD before = w->style;
        // WS_VISIBLE is dropped, as showing is left to ShowWindow, and a child keeps WS_CHILD even
        // if the new value lacks it.
        w->style = (static_cast<DWORD>(value) & ~WS_VISIBLE) | (before & WS_CHILD);
        // Border and scroll bar take room from the client area, so a change in either repeats the
        // layout at the same outer size and sends WM_SIZE.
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
    return SetWindowLong(wnd, index, ProcToToken(ResolveProc(proc)));
}

LONG SetWindowLong(HWND wnd, int index, FARPROC proc) {
    return SetWindowLong(wnd, index, reinterpret_cast<WNDPROC>(proc));
}

LRESULT CallWindowProc(WNDPROC proc, HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return CallProc(proc, wnd, msg, wParam, lParam);
}

LRESULT CallWindowProc(LONG proc, HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // An unknown token resolves to null, for which CallProc returns 0 without calling anything.
    return CallProc(TokenToProc(proc), wnd, msg, wParam, lParam);
}

void SetWindowText(HWND wnd, LPCSTR text) {
    if (!Find(wnd)) return;
    // Null text is sent as an empty string. The pointer travels as a token, so the receiver has to
    // use ParamToPointer.
    SendMessage(wnd, WM_SETTEXT, 0, plat::PointerToParam(text ? text : ""));
}

int GetWindowText(HWND wnd, LPSTR out, int size) {
    if (!out || size <= 0) return 0;
    out[0] = 0;
    if (!Find(wnd)) return 0;
    // The size sent is capped at 0xFFFF: a buffer of 70000 is announced as 65535. The result is
    // whatever the procedure answers.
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
// Slots are reused in turn, so a token is meant for the length of a message and must not be
// stored. The pointer is not owned.
ParamSlot sParamSlots[256];
uint32_t sParamCounter = 0;
}  // namespace

LPARAM PointerToParam(const void* pointer) {
    if (!pointer) return 0;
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
    // After 256 further tokens the slot holds another one, the comparison fails and the old token
    // gives null.
    return slot.token == param ? const_cast<void*>(slot.pointer) : nullptr;
}

namespace nc {

HMENU WindowMenu(HWND wnd) {
    user::Window* w = user::Find(wnd);
    return w ? w->menu : 0;
}

void SetWindowMenu(HWND wnd, HMENU menu) {
    user::Window* w = user::Find(wnd);
    if (!w || !user::IsTopLevel(*w) || w->menu == menu) return;
    // True when a menu appears or disappears. Swapping one menu for another leaves the layout as
    // it is and needs only a repaint.
    const bool bandChanges = (w->menu == 0) != (menu == 0);
    w->menu = menu;
    w->ncDirty = true;
    user::MarkPresent(*w);
    if (bandChanges) {
        // The band comes out of the client area; the outer size stays.
        const int width = user::Width(*w), height = user::Height(*w);
        user::ApplySize(*w, width, height);
    }
}

HWND TopLevelOf(HWND wnd) {
    user::Window* top = user::TopLevel(user::Find(wnd));
    return top ? top->handle : 0;
}

POINT ClientToImage(HWND wnd, POINT point) {
    user::Window* w = user::Find(wnd);
    // An unknown window leaves the point unchanged, which a caller cannot tell from an origin of
    // 0, 0.
    if (!w) return point;
    const POINT o = user::ClientOriginInImage(*w);
    return POINT{static_cast<int16_t>(point.x + o.x), static_cast<int16_t>(point.y + o.y)};
}

// The result tells whether the part has any extent, except that the client area gives true even
// when empty. The rectangle is also written for a known part that gives false.
bool PartRect(HWND wnd, Part part, RECT* rect) {
    user::Window* w = user::Find(wnd);
    if (!w || !rect) return false;
    const user::Layout l = user::ComputeLayout(*w);
    switch (part) {
        case PART_CLIENT: *rect = l.client; return true;
        case PART_MENUBAR: *rect = l.menuBar; return l.menuBar.bottom > l.menuBar.top;
        case PART_VSCROLL: *rect = l.scrollBar; return l.scrollBar.right > l.scrollBar.left;
        case PART_BORDER:
            *rect = RECT{0, 0, static_cast<int16_t>(user::Width(*w)), static_cast<int16_t>(user::Height(*w))};
            return l.border > 0;
        default: return false;
    }
}

void InvalidateNonClient(HWND wnd) {
    if (user::Window* w = user::Find(wnd)) {
        w->ncDirty = true;
        user::MarkPresent(*w);
    }
}

}  // namespace nc
}  // namespace plat
