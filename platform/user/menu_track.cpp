// Menu mode: the menu bar drawn in a top-level window's non-client area, popups shown in
// native windows of their own on the screen (or, where the display has none, drawn over the
// window's composed image), and the mouse and keyboard input that opens, walks and chooses
// from them. Menu mode is a state of the ordinary message loop, not a loop of its own: while it
// is on, the overlay and key hooks take the pointer and the keys. Choosing an item posts
// WM_COMMAND (id, 0) to the window that owns the bar once the menu has closed.
#include <algorithm>
#include <cctype>

#include "platform/internal/bridge.h"
#include "platform/user/button_bevel.h"
#include "platform/user/menu_internal.h"
#include "platform/user/nonclient.h"
#include "platform/user/user_internal.h"
#include "platform/win16/constants.h"
#include "platform/win16/gdi.h"
#include "platform/win16/user.h"

namespace plat::menu {
namespace {

constexpr int BAR_PAD = 7;        // each side of a bar item's label
constexpr int BAR_START = 2;      // left of the first bar item
constexpr int CHECK_COLUMN = 16;  // left of a popup label: room for the check mark
constexpr int POPUP_RIGHT = 16;   // right of the longest popup label
constexpr int SEPARATOR_HEIGHT = 7;
constexpr int SHADOW_WIDTH = 2;   // right of and below a popup

// COLORREF keeps red in its low byte while the surface pixel keeps it in bits 16 to 23, so the
// channels are taken apart and repacked: pixel 0xC08040 becomes RGB(0xC0, 0x80, 0x40), which is
// 0x004080C0.
COLORREF ToColorRef(uint32_t pixel) {
    return RGB(static_cast<BYTE>(pixel >> 16), static_cast<BYTE>(pixel >> 8), static_cast<BYTE>(pixel));
}

// Text measuring and drawing in SYSTEM_FONT on any surface.
struct Pen {
    Surface* surface;
    HDC dc;
    // The surface is borrowed and must outlive the pen. If no DC can be made, dc stays null and
    // the methods degrade: Width gives 0, Ascent its fallback, and Draw does nothing.
    explicit Pen(Surface* s) : surface(s), dc(CreateSurfaceDC(s)) {
        if (dc) SelectObject(dc, GetStockObject(SYSTEM_FONT));
    }
    ~Pen() {
        if (dc) DestroyDC(dc);
    }
    // A copy would hold the same DC and destroy it a second time, so copying is ruled out.
    Pen(const Pen&) = delete;
    Pen& operator=(const Pen&) = delete;
    int Width(const std::string& text) const {
        if (!dc || text.empty()) return 0;
        // GetTextExtent packs both sizes into one value, width in the low word and height in the
        // high word.
        return LOWORD(GetTextExtent(dc, text.data(), static_cast<int>(text.size())));
    }
    int Ascent() const {
        TEXTMETRIC tm{};
        return dc && GetTextMetrics(dc, &tm) ? tm.tmAscent : 12;
    }
    // The label at (x, y) with its mnemonic underlined.
    void Draw(int x, int y, const Label& l, uint32_t fg, uint32_t bg) const {
        if (!dc || l.text.empty()) return;
        SetTextColor(dc, ToColorRef(fg));
        SetBkColor(dc, ToColorRef(bg));
        TextOut(dc, x, y, l.text.data(), static_cast<int>(l.text.size()));
        if (l.mnemonic >= 0) {
            // The underline starts after the text before the mnemonic: for "Exit" with mnemonic 1
            // it begins Width("E") to the right of x and is as wide as "x". A negative mnemonic
            // means no underline.
            const int from = Width(l.text.substr(0, static_cast<size_t>(l.mnemonic)));
            const int w = Width(l.text.substr(static_cast<size_t>(l.mnemonic), 1));
            ctl::FillBox(*surface, x + from, y + Ascent() + 1, w, 1, fg);
        }
    }
};

// A one-pixel surface that exists only so a Pen can measure text during layout, when nothing is
// being drawn. Its size has no effect on the measurements.
Surface& Scratch() {
    static Surface s;
    if (s.width == 0) s.resize(1, 1);
    return s;
}

int ItemHeight() { return nc::MenuBarHeight(); }

// ---- State -----------------------------------------------------------------------------------

struct Mode {
    HWND owner = 0;
    int bar = -1;         // the highlighted bar item
    bool open = false;    // its popup is showing
    int sel = -1;         // the highlighted popup item
    bool pressed = false; // the left button went down while in menu mode and is still held
};
// The whole of menu mode; owner 0 means it is off. Enter sets the owner, Select changes the
// highlighted title and opens its popup, the mouse and key handlers move sel, and Leave resets
// everything. Popup geometry is not stored: drawing and hit testing both work it out from this
// state through PopupRect, so they agree. Functions that send a message to the owner can come back
// with this state changed, because the window procedure may end menu mode, so callers check it
// again afterwards.
Mode sMode;
bool sAltArmed = false;  // Alt went down with nothing else since: its release enters menu mode

// Looked up by handle on each use and never kept, since the program may change or destroy its menu
// between two messages. Null when the owner has no menu.
Menu* BarMenu() { return Find(nc::WindowMenu(sMode.owner)); }

// Accepts any index, -1 included, and answers null for those outside the bar. The pointer leads
// into the item vector, so it must not be held across a SendMessage that could let the program
// alter the menu.
Item* BarItem(int index) {
    Menu* bar = BarMenu();
    if (!bar || index < 0 || index >= static_cast<int>(bar->items.size())) return nullptr;
    return &bar->items[static_cast<size_t>(index)];
}

Menu* OpenPopup() {
    if (!sMode.open) return nullptr;
    const Item* it = BarItem(sMode.bar);
    // For an item that opens a popup, id holds the popup's menu handle rather than a command
    // number.
    return it && it->popup() ? Find(static_cast<HMENU>(it->id)) : nullptr;
}

// Marks the bar for redrawing and the window for presenting; composing the window then calls
// DrawOverlay, which brings the popup up to date as well. Any change of sMode that should be seen
// has to end here or in Leave.
void Refresh() {
    if (sMode.owner) nc::InvalidateNonClient(sMode.owner);
}

// ---- Layout ----------------------------------------------------------------------------------

// Bar item `index` in the window's coordinates (the bar part's origin added).
RECT BarItemRect(HWND wnd, int index) {
    RECT part{};
    RECT r{};
    const Menu* bar = Find(nc::WindowMenu(wnd));
    if (!bar || !nc::PartRect(wnd, nc::PART_MENUBAR, &part)) return r;
    Pen pen(&Scratch());
    int x = part.left + BAR_START;
    for (int i = 0; i < static_cast<int>(bar->items.size()); ++i) {
        const Item& it = bar->items[static_cast<size_t>(i)];
        const int w = it.separator() ? BAR_PAD : pen.Width(ParseLabel(it.text).text) + 2 * BAR_PAD;
        if (i == index) {
            r.left = static_cast<int16_t>(x);
            r.right = static_cast<int16_t>(x + w);
            r.top = part.top;
            // Leaves out the last row of the band, where DrawBar puts the dividing line, so a
            // highlight does not paint over it.
            r.bottom = static_cast<int16_t>(part.bottom - 1);
            return r;
        }
        x += w;
    }
    return r;
}

int BarItemAt(HWND wnd, int x, int y) {
    const Menu* bar = Find(nc::WindowMenu(wnd));
    if (!bar) return -1;
    for (int i = 0; i < static_cast<int>(bar->items.size()); ++i) {
        if (bar->items[static_cast<size_t>(i)].separator()) continue;
        const RECT r = BarItemRect(wnd, i);
        // The + 1 takes the dividing line back in for the mouse, so there is no dead row between a
        // title and the popup that starts directly below it.
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom + 1) return i;
    }
    return -1;
}

int RowHeight(const Item& it) { return it.separator() ? SEPARATOR_HEIGHT : ItemHeight(); }

// The open popup's outer rectangle in the owner's composed image.
RECT PopupRect(const Menu& popup) {
    Pen pen(&Scratch());
    // The height starts at 2 for the frame's top and bottom rows.
    int labels = 0, rights = 0, height = 2;
    for (const Item& it : popup.items) {
        const Label l = ParseLabel(it.text);
        labels = std::max(labels, pen.Width(l.text));
        if (!l.right.empty()) rights = std::max(rights, pen.Width(l.right));
        height += RowHeight(it);
    }
    // Labels up to 60 wide with no right-hand text give 2 + 16 + 60 + 16 = 94. If the widest
    // right-hand text is 40, a further 40 + 14 is added, making 148.
    const int width = 2 + CHECK_COLUMN + labels + (rights ? rights + BAR_PAD * 2 : 0) + POPUP_RIGHT;
    const RECT anchor = BarItemRect(sMode.owner, sMode.bar);
    if (NativePopups()) {
        // A window of its own on the screen, with room for its shadow.
        RECT r = PlaceOnScreen(sMode.owner, anchor, width + SHADOW_WIDTH, height + SHADOW_WIDTH);
        // The shadow was included only so that placement keeps it on the screen. It is taken off
        // again because hit testing and DrawPopup expect the bare popup.
        r.right = static_cast<int16_t>(r.right - SHADOW_WIDTH);
        r.bottom = static_cast<int16_t>(r.bottom - SHADOW_WIDTH);
        return r;
    }
    int x = anchor.left;
    const user::Window* w = user::Find(sMode.owner);
    const int imageWidth = w ? user::Width(*w) : width;
    // Shifts the popup left to fit in the image: a title at 250, width 94 and image width 320 give
    // x = 226. A popup wider than the image starts at 0 and is cut off on the right.
    if (x + width > imageWidth) x = std::max(0, imageWidth - width);
    RECT r;
    r.left = static_cast<int16_t>(x);
    r.top = static_cast<int16_t>(anchor.bottom + 1);
    r.right = static_cast<int16_t>(x + width);
    r.bottom = static_cast<int16_t>(anchor.bottom + 1 + height);
    return r;
}

// Returns the row under the point, separators included, so callers must filter those out. The
// frame and anything outside give -1; InPopup tells these two apart.
int PopupItemAt(const Menu& popup, int x, int y) {
    const RECT r = PopupRect(popup);
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) return -1;
    int top = r.top + 1;
    for (int i = 0; i < static_cast<int>(popup.items.size()); ++i) {
        const int h = RowHeight(popup.items[static_cast<size_t>(i)]);
        if (y >= top && y < top + h) return i;
        top += h;
    }
    return -1;
}

bool InPopup(const Menu& popup, int x, int y) {
    const RECT r = PopupRect(popup);
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// ---- Actions ---------------------------------------------------------------------------------

void Leave() {
    // The owner is copied first because the reset clears it, and it is still needed to have the
    // bar redrawn without its highlight.
    const HWND owner = sMode.owner;
    sMode = Mode{};
    HidePopupWindow();
    if (owner) nc::InvalidateNonClient(owner);
}

// Takes the id by value, so it survives Leave and whatever happens to the item afterwards. The
// owner is read before Leave clears it, and the post is skipped if that window is gone.
void Choose(UINT id) {
    const HWND owner = sMode.owner;
    Leave();
    if (user::Find(owner)) PostMessage(owner, WM_COMMAND, static_cast<WPARAM>(id), 0);
}

// Tries at most n items from `from` in direction step, wrapping at either end. Only separators are
// passed over, so a grayed item can be highlighted though not chosen. An empty menu, or one of
// separators alone, gives -1. `from` must be a valid index unless the menu is empty.
int FirstSelectable(const Menu& m, int from, int step) {
    const int n = static_cast<int>(m.items.size());
    for (int k = 0, i = from; k < n; ++k, i = (i + step + n) % n)
        if (!m.items[static_cast<size_t>(i)].separator()) return i;
    return -1;
}

void Enter(HWND owner) {
    // Entering again for the same window does nothing, so WM_INITMENU goes out once per stay in
    // menu mode.
    if (sMode.owner == owner) return;
    if (sMode.owner) Leave();
    sMode.owner = owner;
    // Sent with the owner already set, so a procedure that ends menu mode in its handler is
    // noticed. Callers compare sMode.owner afterwards before going on.
    SendMessage(owner, WM_INITMENU, nc::WindowMenu(owner), 0);
}

// Highlights bar item `index` and opens its popup when `drop` (grayed titles open nothing).
void Select(int index, bool drop, bool selectFirst) {
    sMode.bar = index;
    // The old popup is closed in the state before the message below goes out, so OpenPopup gives
    // null while the program prepares the new one.
    sMode.open = false;
    sMode.sel = -1;
    const Item* it = BarItem(index);
    if (drop && it && it->popup() && it->choosable()) {
        const HMENU popup = static_cast<HMENU>(it->id);
        const HWND owner = sMode.owner;
        // Gives the program its chance to gray, check or rebuild items before they are measured
        // and shown. `it` is not used after this call, as the item it points to may be gone.
        SendMessage(owner, WM_INITMENUPOPUP, popup, MAKELONG(static_cast<WORD>(index), 0));
        if (sMode.owner != owner || !BarItem(index)) return;  // the procedure ended menu mode
        sMode.open = true;
        if (selectFirst)
            if (Menu* m = OpenPopup()) sMode.sel = FirstSelectable(*m, 0, 1);
    }
    Refresh();
}

// A bar item was picked by mnemonic or Enter: open its popup or run its command.
void Activate(int index) {
    const Item* it = BarItem(index);
    if (!it) return;
    if (it->popup()) {
        Select(index, true, true);
    } else if (it->choosable()) {
        Choose(it->id);
    } else {
        // A grayed command is highlighted and menu mode stays on.
        Select(index, false, false);
    }
}

int BarCount() {
    const Menu* bar = BarMenu();
    return bar ? static_cast<int>(bar->items.size()) : 0;
}

// `letter` is compared as an upper-case letter or digit, the form virtual keys already have. Zero
// matches nothing.
int BarByMnemonic(int letter) {
    const Menu* bar = BarMenu();
    if (!bar || letter == 0) return -1;
    for (int i = 0; i < static_cast<int>(bar->items.size()); ++i)
        if (!bar->items[static_cast<size_t>(i)].separator() && MnemonicOf(bar->items[static_cast<size_t>(i)].text) == letter)
            return i;
    return -1;
}

void StepBar(int step) {
    const int n = BarCount();
    if (n == 0) return;
    const Menu* bar = BarMenu();
    int i = sMode.bar;
    for (int k = 0; k < n; ++k) {
        // Adding n keeps the remainder from going negative: with 4 items, left from 0 is (0 - 1 +
        // 4) % 4 = 3. The loop is bounded by n, so a bar made of separators cannot hang it.
        i = ((i < 0 ? 0 : i) + step + n) % n;
        if (!bar->items[static_cast<size_t>(i)].separator()) break;
    }
    // Passing the current open state on means that walking along the bar with a popup down opens
    // the next one, while walking with none open only moves the highlight.
    Select(i, sMode.open, true);
}

// Starts keyboard menu mode on a top-level window: the first bar item highlighted.
bool EnterByKeyboard(HWND top) {
    const Menu* bar = Find(nc::WindowMenu(top));
    if (!bar || bar->items.empty()) return false;
    Enter(top);
    // WM_INITMENU was sent inside Enter, and the window procedure may have ended menu mode there.
    if (sMode.owner != top) return false;
    Select(0, false, false);
    return true;
}

void PopupKey(Menu& popup, WPARAM vk) {
    switch (vk) {
        case VK_UP:
        case VK_DOWN: {
            const int n = static_cast<int>(popup.items.size());
            if (n == 0) return;
            const int step = vk == VK_DOWN ? 1 : -1;
            // With nothing highlighted, Down starts at the top and Up at the bottom. Otherwise the
            // step wraps: in a popup of 5, Down from 4 gives (4 + 1 + 5) % 5 = 0.
            const int from = sMode.sel < 0 ? (step > 0 ? 0 : n - 1) : (sMode.sel + step + n) % n;
            sMode.sel = FirstSelectable(popup, from, step);
            Refresh();
            return;
        }
        case VK_RETURN: {
            if (sMode.sel < 0 || sMode.sel >= static_cast<int>(popup.items.size())) return;
            const Item& it = popup.items[static_cast<size_t>(sMode.sel)];
            // Enter on a grayed item, or on one that would open a further popup, leaves the menu
            // as it is.
            if (it.choosable() && !it.popup()) Choose(it.id);
            return;
        }
        default:
            break;
    }
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
        for (int i = 0; i < static_cast<int>(popup.items.size()); ++i) {
            const Item& it = popup.items[static_cast<size_t>(i)];
            // The first item with the mnemonic wins. It is highlighted even when grayed, and the
            // beep is kept for letters that no item has.
            if (it.separator() || MnemonicOf(it.text) != static_cast<int>(vk)) continue;
            sMode.sel = i;
            Refresh();
            if (it.choosable() && !it.popup()) Choose(it.id);
            return;
        }
        MessageBeep(0);
    }
}

void BarKey(WPARAM vk) {
    switch (vk) {
        case VK_LEFT: StepBar(-1); return;
        case VK_RIGHT: StepBar(1); return;
        case VK_DOWN:
        case VK_UP: {
            const Item* it = BarItem(sMode.bar);
            if (it && it->popup()) Select(sMode.bar, true, true);
            // Up opens the popup like Down, then moves the highlight from the first item to the
            // last. OpenPopup gives null if the title was grayed or the program ended menu mode,
            // and then nothing more is done.
            if (vk == VK_UP)
                if (Menu* m = OpenPopup()) {
                    sMode.sel = FirstSelectable(*m, static_cast<int>(m->items.size()) - 1, -1);
                    Refresh();
                }
            return;
        }
        case VK_RETURN: Activate(sMode.bar); return;
        default: break;
    }
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
        const int i = BarByMnemonic(static_cast<int>(vk));
        if (i >= 0) Activate(i);
        else MessageBeep(0);
    }
}

// ---- Drawing ---------------------------------------------------------------------------------

void DrawCheck(Surface& s, int x, int cy, uint32_t pixel) {
    // A tick: a short stroke down to the right, then a long one up to the right.
    for (int i = 0; i < 3; ++i) ctl::FillBox(s, x + i, cy + i - 1, 1, 2, pixel);
    // The long stroke starts on row cy + 1, where the short one ended, and climbs to cy - 3. The
    // tick is 8 pixels wide in all, well within CHECK_COLUMN.
    for (int i = 0; i < 5; ++i) ctl::FillBox(s, x + 3 + i, cy + 1 - i, 1, 2, pixel);
}

// The popup at `r` of `image`.
void DrawPopup(Surface& image, const Menu& popup, const RECT& r) {
    const int width = r.right - r.left;
    ctl::FillBox(image, r.left, r.top, width, r.bottom - r.top, ctl::LIGHT);
    ctl::FrameBox(image, r.left, r.top, width, r.bottom - r.top, ctl::FRAME);
    // A shadow to the right and below, where it fits.
    ctl::FillBox(image, r.right, r.top + SHADOW_WIDTH, SHADOW_WIDTH, r.bottom - r.top, ctl::SHADOW);
    ctl::FillBox(image, r.left + SHADOW_WIDTH, r.bottom, width, SHADOW_WIDTH, ctl::SHADOW);
    Pen pen(&image);
    // Works out to 2 whatever the item height is, the same inset DrawBar uses.
    const int textTop = (ItemHeight() - (ItemHeight() - 4)) / 2;
    int top = r.top + 1;
    for (int i = 0; i < static_cast<int>(popup.items.size()); ++i) {
        const Item& it = popup.items[static_cast<size_t>(i)];
        const int h = RowHeight(it);
        if (it.separator()) {
            ctl::FillBox(image, r.left + 1, top + h / 2, width - 2, 1, ctl::FRAME);
            top += h;
            continue;
        }
        const bool hot = i == sMode.sel;
        const uint32_t bg = hot ? ctl::SELECTED_BACK : ctl::LIGHT;
        // Grayed is tested before highlighted, so a grayed item keeps its gray text on the
        // selection background.
        const uint32_t fg = !it.choosable() ? ctl::GRAYED : hot ? ctl::SELECTED_TEXT : ctl::FRAME;
        ctl::FillBox(image, r.left + 1, top, width - 2, h, bg);
        if (it.flags & MF_CHECKED) DrawCheck(image, r.left + 5, top + h / 2, fg);
        const Label l = ParseLabel(it.text);
        pen.Draw(r.left + 1 + CHECK_COLUMN, top + textTop, l, fg, bg);
        if (!l.right.empty()) {
            Label right;
            right.text = l.right;
            // Right-aligned: the right-hand text ends POPUP_RIGHT short of the popup's edge,
            // whatever its length.
            pen.Draw(r.right - POPUP_RIGHT - pen.Width(l.right), top + textTop, right, fg, bg);
        }
        if (it.popup()) ctl::ArrowGlyph(image, r.right - 8, top + h / 2, 1, true, fg);
        top += h;
    }
}

}  // namespace

bool Tracking() { return sMode.owner != 0; }

bool TakesKeyWhileCommandReads(HWND topLevel, unsigned virtualKey, int modifiers) {
    if (sMode.owner) return true;
    const Menu* bar = Find(nc::WindowMenu(topLevel));
    // A key pressed with AltGr is left to the command, since AltGr is used to type characters.
    if (!bar || bar->items.empty() || user::IsAltGr(modifiers)) return false;
    if (virtualKey == VK_MENU || virtualKey == VK_F10) return true;
    if (!(modifiers & 4)) return false;
    const bool letter = (virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9');
    if (!letter) return false;
    for (const Item& it : bar->items)
        if (!it.separator() && MnemonicOf(it.text) == static_cast<int>(virtualKey)) return true;
    return false;
}

void KeyElsewhere() { sAltArmed = false; }

bool BarItemBounds(HWND wnd, int index, RECT* rect) {
    *rect = BarItemRect(wnd, index);
    // BarItemRect leaves the rectangle empty for a bad index or a missing bar, so an empty width
    // means there is no such item.
    return rect->right > rect->left;
}

bool PopupItemBounds(int index, RECT* rect) {
    const Menu* popup = OpenPopup();
    if (!popup || index < 0 || index >= static_cast<int>(popup->items.size())) return false;
    const RECT r = PopupRect(*popup);
    int top = r.top + 1;
    // Adds the rows above the item: for index 2 after an ordinary item and a separator, top is
    // r.top + 1 + ItemHeight() + 7.
    for (int i = 0; i < index; ++i) top += RowHeight(popup->items[static_cast<size_t>(i)]);
    rect->left = static_cast<int16_t>(r.left + 1);
    rect->right = static_cast<int16_t>(r.right - 1);
    rect->top = static_cast<int16_t>(top);
    rect->bottom = static_cast<int16_t>(top + RowHeight(popup->items[static_cast<size_t>(index)]));
    return true;
}

void EndMenuMode(HWND wnd) {
    if (sMode.owner == wnd) Leave();
}

void MenuGone(HMENU menu) {
    if (!sMode.owner) return;
    const HMENU bar = nc::WindowMenu(sMode.owner);
    // Losing the bar ends menu mode, whether it is the menu named here or its handle has stopped
    // resolving.
    if (bar == menu || !Find(bar)) {
        Leave();
        return;
    }
    if (sMode.open) {
        const Item* it = BarItem(sMode.bar);
        // The open popup is checked by looking its handle up rather than by comparing with `menu`,
        // so its loss shows only once the handle no longer resolves.
        if (!it || !Find(static_cast<HMENU>(it->id))) Leave();
    }
}

void DrawBar(HWND wnd, Surface& surface) {
    const Menu* bar = Find(nc::WindowMenu(wnd));
    if (!bar) return;  // a handle that names no menu keeps the plain band
    ctl::FillBox(surface, 0, 0, surface.width, surface.height, ctl::LIGHT);
    ctl::FillBox(surface, 0, surface.height - 1, surface.width, 1, ctl::FRAME);
    RECT part{};
    nc::PartRect(wnd, nc::PART_MENUBAR, &part);
    Pen pen(&surface);
    const int textTop = 2;
    for (int i = 0; i < static_cast<int>(bar->items.size()); ++i) {
        const Item& it = bar->items[static_cast<size_t>(i)];
        if (it.separator()) continue;
        RECT r = BarItemRect(wnd, i);
        // BarItemRect answers in window coordinates, but this surface holds only the bar, so the
        // band's origin is subtracted.
        OffsetRect(&r, -part.left, -part.top);
        const bool hot = sMode.owner == wnd && sMode.bar == i;
        const uint32_t bg = hot ? ctl::SELECTED_BACK : ctl::LIGHT;
        const uint32_t fg = !it.choosable() ? ctl::GRAYED : hot ? ctl::SELECTED_TEXT : ctl::FRAME;
        ctl::FillBox(surface, r.left, r.top, r.right - r.left, r.bottom - r.top, bg);
        pen.Draw(r.left + BAR_PAD, r.top + textTop, ParseLabel(it.text), fg, bg);
    }
}

void DrawOverlay(HWND topLevel, Surface& image) {
    if (sMode.owner != topLevel) return;
    const Menu* popup = OpenPopup();
    // Reached each time the owner is composed with no popup open, which is how closing a popup by
    // Escape or by moving to a plain title takes its native window down.
    if (!popup) {
        HidePopupWindow();
        return;
    }
    const RECT r = PopupRect(*popup);
    if (NativePopups()) {
        // The popup's own window: the popup and its shadow, and in the two corners the shadow
        // leaves free what the owner shows there (its face colour beyond the owner).
        static Surface own;
        const int width = r.right - r.left, height = r.bottom - r.top;
        // Sized for the popup plus its shadow: a popup of 94 by 60 needs 96 by 62. The shadow
        // starts 2 pixels in, which leaves the 2 by 2 squares at (94, 0) and (0, 60) uncovered;
        // the loop below fills them from the owner's image.
        own.resize(width + SHADOW_WIDTH, height + SHADOW_WIDTH, ctl::FACE);
        const POINT corners[2] = {{static_cast<int16_t>(width), 0}, {0, static_cast<int16_t>(height)}};
        for (const POINT& c : corners)
            for (int y = c.y; y < c.y + SHADOW_WIDTH; ++y)
                for (int x = c.x; x < c.x + SHADOW_WIDTH; ++x) {
                    const int ix = r.left + x, iy = r.top + y;
                    if (ix >= 0 && iy >= 0 && ix < image.width && iy < image.height) own.row(y)[x] = image.at(ix, iy);
                }
        // Drawn at the origin because this surface is the popup's own window; only `place` carries
        // the real position.
        DrawPopup(own, *popup, RECT{0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height)});
        const RECT place{r.left, r.top, static_cast<int16_t>(r.right + SHADOW_WIDTH),
                         static_cast<int16_t>(r.bottom + SHADOW_WIDTH)};
        // If the native window cannot be shown, control falls through and the popup is drawn over
        // the owner's image instead.
        if (ShowPopupWindow(topLevel, place, own)) return;
    }
    // Without windows of their own, popups are drawn over the owner's image.
    DrawPopup(image, *popup, PopupRect(*popup));
}

bool OverlayMouse(HWND topLevel, UINT message, int x, int y, WPARAM /*keys*/) {
    // False lets the event go on to the window as usual. During menu mode the owner's mouse events
    // are all swallowed, so the program sees none of them.
    if (!sMode.owner) return false;
    const bool down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
    if (topLevel != sMode.owner) {
        // A press in another window ends menu mode and does nothing else.
        if (down) Leave();
        return down;
    }
    Menu* popup = OpenPopup();
    const int barIndex = BarItemAt(sMode.owner, x, y);
    const bool inPopup = popup && InPopup(*popup, x, y);
    const int popupIndex = inPopup ? PopupItemAt(*popup, x, y) : -1;
    switch (message) {
        case WM_MOUSEMOVE:
            // Moving over the titles switches between them only while the button is held or a
            // popup is open. After a lone Alt, with neither, the pointer leaves the keyboard's
            // highlight alone.
            if (barIndex >= 0 && barIndex != sMode.bar && (sMode.pressed || sMode.open)) {
                Select(barIndex, true, false);
            } else if (popup) {
                const int sel = popupIndex >= 0 && !popup->items[static_cast<size_t>(popupIndex)].separator() ? popupIndex : -1;
                // With no button held, a pointer that has left the popup keeps the last highlight,
                // so the keyboard can go on from it. During a drag, leaving the popup clears it.
                if (sel != sMode.sel && (inPopup || sMode.pressed)) {
                    sMode.sel = sel;
                    Refresh();
                }
            }
            return true;
        case WM_LBUTTONDOWN:
            if (barIndex >= 0) {
                // The first press opens the title and its release leaves the popup up with pressed
                // cleared, so a second press on the same title finds it open and closes it.
                if (barIndex == sMode.bar && sMode.open && !sMode.pressed) {
                    Leave();  // a click on the open title closes it
                    return true;
                }
                sMode.pressed = true;
                // A title without a popup is only highlighted here; its command runs on the
                // release below.
                Select(barIndex, true, false);
            } else if (inPopup) {
                sMode.pressed = true;
                if (popupIndex >= 0 && !popup->items[static_cast<size_t>(popupIndex)].separator()) sMode.sel = popupIndex;
                Refresh();
            } else {
                Leave();
            }
            return true;
        case WM_LBUTTONUP: {
            // Read before it is cleared, because the last branch has to know whether this release
            // ends a drag.
            const bool wasPressed = sMode.pressed;
            sMode.pressed = false;
            if (inPopup) {
                if (popupIndex >= 0) {
                    const Item& it = popup->items[static_cast<size_t>(popupIndex)];
                    // Releasing on a separator, a grayed item or the frame keeps the popup open.
                    if (it.choosable() && !it.popup()) Choose(it.id);
                }
            } else if (barIndex >= 0) {
                const Item* it = BarItem(barIndex);
                // The release counts only on the title still highlighted. For a title with a popup
                // nothing happens, which is what keeps the popup open after a plain click.
                if (it && !it->popup() && barIndex == sMode.bar) {
                    if (it->choosable()) Choose(it->id);
                    else Leave();
                }
            } else if (wasPressed) {
                Leave();  // dragged off everything and let go
            }
            return true;
        }
        default:
            // Right and middle presses end menu mode when they fall outside the bar and the popup,
            // and are otherwise swallowed.
            if (down && barIndex < 0 && !inPopup) Leave();
            return true;
    }
}

void BarMouse(HWND wnd, UINT message, int x, int y, WPARAM keys) {
    RECT part{};
    if (!nc::PartRect(wnd, nc::PART_MENUBAR, &part)) return;
    // The hook receives coordinates within the bar band; hit testing and OverlayMouse work in
    // those of the whole window.
    const int ix = x + part.left, iy = y + part.top;
    if (!sMode.owner) {
        // Only a left press on a title starts menu mode. That same press is then handed to
        // OverlayMouse, which opens the title.
        if (message != WM_LBUTTONDOWN) return;
        const int index = BarItemAt(wnd, ix, iy);
        if (index < 0) return;
        Enter(wnd);
        if (sMode.owner != wnd) return;
    }
    OverlayMouse(wnd, message, ix, iy, keys);
}

void MenuKey(HWND topLevel, UINT message, WPARAM wParam, LPARAM lParam) {
    // Bit 30 of lParam is set when the key was already down, which marks an auto-repeat.
    const bool repeat = (lParam & (1L << 30)) != 0;
    switch (message) {
        case WM_SYSKEYDOWN:
            if (wParam == VK_MENU) {
                // Repeats must not arm again: if another key was pressed while Alt is held, a
                // later repeat of Alt would otherwise make its release open the menu.
                if (!repeat) sAltArmed = true;
            } else {
                sAltArmed = false;
                if (wParam == VK_F10 && !repeat) EnterByKeyboard(topLevel);
            }
            return;
        case WM_SYSKEYUP:
            if (wParam == VK_MENU && sAltArmed) {
                sAltArmed = false;
                EnterByKeyboard(topLevel);
            }
            return;
        case WM_SYSCHAR: {
            // The character may arrive in lower case, while mnemonics are compared in upper case.
            const int letter = std::toupper(static_cast<int>(wParam & 0xFF));
            if (letter == ' ' || !Find(nc::WindowMenu(topLevel))) return;
            // Entered before the mnemonic is looked up, so the search sees any change the program
            // makes to its bar during WM_INITMENU. If nothing matches, menu mode is left again.
            Enter(topLevel);
            if (sMode.owner != topLevel) return;
            const int index = BarByMnemonic(letter);
            if (index < 0) {
                Leave();
                MessageBeep(0);
                return;
            }
            Activate(index);
            return;
        }
        default:
            return;
    }
}

bool KeyFilter(const MSG& msg) {
    if (msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN || msg.message == WM_MBUTTONDOWN) {
        sAltArmed = false;  // Alt was held for the click: its release is not a menu key
        return false;
    }
    const bool keyDown = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    if (!sMode.owner) {
        // Any other key pressed while Alt is armed makes it a combination, so releasing Alt must
        // not open the menu.
        if (keyDown && msg.wParam != VK_MENU) sAltArmed = false;
        return false;
    }
    // The owner may have been destroyed since the last message. Menu mode is dropped and the key
    // goes on to whoever it was meant for.
    if (!user::Find(sMode.owner)) {
        Leave();
        return false;
    }
    if (!keyDown) return true;  // key-ups and characters belong to menu mode too
    const bool repeat = (msg.lParam & (1L << 30)) != 0;
    const WPARAM vk = msg.wParam;
    if (vk == VK_MENU || vk == VK_F10) {
        // F10 enters menu mode on its key-down, so while it stays held its repeats arrive here;
        // without this test they would close the menu at once.
        if (!repeat) Leave();
        return true;
    }
    if (vk == VK_ESCAPE) {
        // Escape works in two steps: the first closes the popup and keeps the title highlighted,
        // the second leaves menu mode.
        if (sMode.open) Select(sMode.bar, false, false);
        else Leave();
        return true;
    }
    // Left and Right go to the bar even with a popup open, so they move on to the neighbouring
    // title's popup.
    if (Menu* popup = OpenPopup(); popup && vk != VK_LEFT && vk != VK_RIGHT) PopupKey(*popup, vk);
    else BarKey(vk);
    return true;
}

}  // namespace plat::menu
