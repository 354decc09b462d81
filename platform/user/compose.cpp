// Composition: a top-level window's image is its non-client parts and client surface with its
// visible children over it, each clipped to its parent's client area. Presentation hands the
// image to the display.
#include <algorithm>
#include <cstring>

#include "platform/internal/bridge.h"
#include "platform/user/user_internal.h"
#include "platform/win16/gdi.h"
#include "platform/win16/user.h"

namespace plat {
namespace nc {

// Builds one pixel image per top-level window and hands it to the display. MarkPresent only flags
// the top-level window; PresentAll later picks out the flagged ones, and PresentWindow clears the
// flag, composes and presents. ComposeWindow recurses from parent to child, narrowing the clip at
// each level, so children land over their parent and later siblings over earlier ones. The menu
// bar and scroll bar are surfaces kept in the window and drawn through the shared hooks, which may
// be null.
Hooks& CurrentHooks() {
    static Hooks hooks;
    return hooks;
}

int MenuBarHeight() {
    // Measured once and then kept; if the font can't be measured, the cell stays 16 and the height
    // is 20.
    static int height = 0;
    if (height == 0) {
        Surface scratch;
        scratch.resize(1, 1);
        int cell = 16;
        if (HDC dc = CreateSurfaceDC(&scratch)) {
            SelectObject(dc, GetStockObject(SYSTEM_FONT));
            TEXTMETRIC tm{};
            if (GetTextMetrics(dc, &tm) && tm.tmHeight > 0) cell = tm.tmHeight;
            DestroyDC(dc);
        }
        height = cell + 4;
    }
    return height;
}

}  // namespace nc

namespace user {

namespace {

constexpr uint32_t BAND_GREY = 0xC0C0C0;
constexpr uint32_t BORDER_BLACK = 0x000000;

struct Clip {
    int left, top, right, bottom;
    bool empty() const { return right <= left || bottom <= top; }
    // Rectangles that don't overlap give an inverted result, which empty() catches: 0..10 met with
    // 20..30 gives left 20, right 10.
    Clip meet(const Clip& o) const {
        return Clip{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
    }
};

void Fill(Surface& image, const Clip& c, uint32_t pixel) {
    if (c.empty()) return;
    for (int y = c.top; y < c.bottom; ++y) std::fill(image.row(y) + c.left, image.row(y) + c.right, pixel);
}

// Copies `src` placed at (x, y) into the image within `clip`.
void Blit(Surface& image, const Surface& src, int x, int y, const Clip& clip) {
    // There is no check against the image's own size, so `clip` must lie inside it; ComposeInto
    // starts the recursion with the image's bounds. With x = -5 and a clip starting at 0, copying
    // begins at source column 5.
    const Clip c = clip.meet(Clip{x, y, x + src.width, y + src.height});
    if (c.empty()) return;
    const size_t n = static_cast<size_t>(c.right - c.left);
    for (int row = c.top; row < c.bottom; ++row)
        std::memcpy(image.row(row) + c.left, src.row(row - y) + (c.left - x), n * sizeof(uint32_t));
}

void DrawPart(Window& w, Surface& part, const RECT& r, void (*hook)(HWND, Surface&)) {
    const int pw = r.right - r.left, ph = r.bottom - r.top;
    if (part.width != pw || part.height != ph || w.ncDirty) {
        part.resize(pw, ph, BAND_GREY);
        if (hook && pw > 0 && ph > 0) hook(w.handle, part);
    }
}

void ComposeWindow(Window& w, Surface& image, int ox, int oy, const Clip& clip) {
    const int width = Width(w), height = Height(w);
    const Clip outer = clip.meet(Clip{ox, oy, ox + width, oy + height});
    // A window clipped away entirely keeps ncDirty, so its parts are still redrawn once it shows.
    if (outer.empty()) return;
    const Layout l = ComputeLayout(w);
    if (l.border) {
        Fill(image, outer.meet(Clip{ox, oy, ox + width, oy + l.border}), BORDER_BLACK);
        Fill(image, outer.meet(Clip{ox, oy + height - l.border, ox + width, oy + height}), BORDER_BLACK);
        Fill(image, outer.meet(Clip{ox, oy, ox + l.border, oy + height}), BORDER_BLACK);
        Fill(image, outer.meet(Clip{ox + width - l.border, oy, ox + width, oy + height}), BORDER_BLACK);
    }
    const nc::Hooks& hooks = nc::CurrentHooks();
    if (l.menuBar.bottom > l.menuBar.top) {
        DrawPart(w, w.menuBar, l.menuBar, hooks.drawMenuBar);
        Blit(image, w.menuBar, ox + l.menuBar.left, oy + l.menuBar.top, outer);
    }
    if (l.scrollBar.right > l.scrollBar.left) {
        DrawPart(w, w.scrollBar, l.scrollBar, hooks.drawScrollBar);
        Blit(image, w.scrollBar, ox + l.scrollBar.left, oy + l.scrollBar.top, outer);
    }
    // Cleared only after both parts, since DrawPart tests the same flag for each.
    w.ncDirty = false;
    const int cx = ox + l.client.left, cy = oy + l.client.top;
    // The children get this clip too, so none can draw over the parent's border or bars.
    const Clip client = outer.meet(Clip{cx, cy, cx + w.surface.width, cy + w.surface.height});
    Blit(image, w.surface, cx, cy, client);
    for (HWND h : w.children) {
        Window* c = Find(h);
        if (!c || !c->visible || c->destroying) continue;
        ComposeWindow(*c, image, cx + c->rect.left, cy + c->rect.top, client);
    }
}

}  // namespace

void ComposeInto(Window& top, Surface& image) {
    const int width = Width(top), height = Height(top);
    if (image.width != width || image.height != height) image.resize(width, height, BAND_GREY);
    ComposeWindow(top, image, 0, 0, Clip{0, 0, width, height});
    // Runs last, so the overlay lies above all the children.
    if (auto overlay = nc::CurrentHooks().drawOverlay) overlay(top.handle, image);
}

void MarkPresent(Window& w) {
    if (Window* top = TopLevel(&w)) top->needsPresent = true;
}

void PresentWindow(Window& top) {
    // Cleared before composing, so a mark made while the hooks draw survives for the next pass. A
    // hidden window loses its request here and needs a new mark.
    top.needsPresent = false;
    if (!top.nativeId || !top.visible) return;
    ComposeInto(top, top.image);
    Display().present(top.nativeId, top.image);
}

void ReleaseIdleImages() {
    for (HWND h : AllWindows()) {
        Window* w = Find(h);
        // The emptied image no longer matches the window's size, so ComposeInto allocates it again
        // at the next presentation.
        if (w && IsTopLevel(*w) && !w->needsPresent && w->image.width > 0) w->image = Surface{};
    }
}

void PresentAll() {
    for (HWND h : AllWindows()) {
        Window* w = Find(h);
        if (w && IsTopLevel(*w) && w->needsPresent && !w->destroying) PresentWindow(*w);
    }
}

}  // namespace user
}  // namespace plat
