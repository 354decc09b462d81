// The main window's remembered size and position (win.ini [vork]).
#include "frontend/window/window_geometry.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* SECTION = "vork";
// The smallest client area the layout works with (the main window's minimum).
constexpr int LAYOUT_FLOOR = 200;
// The most screens looked at, and the most of the program's other windows.
constexpr int MAX_SCREENS = 16;
constexpr int MAX_OTHERS = 64;
// The cascade's step where no window manager tells the height of its title bars (no frames).
constexpr int DEFAULT_TITLE_BAR = 24;
// A title bar told lower than this is none (a display without a window manager may tell a
// frame it never draws while a window is still being placed): the default step is taken.
constexpr int LOWEST_TITLE_BAR = 16;

WPARAM sSizeType = SIZE_RESTORED;
// Whether the window was cascaded away from the kept place, and the corner it was given then.
bool sCascaded = false;
POINT sCascadedAt{0, 0};

// A whole number from win.ini within [low, high]; false for anything else (blanks around it
// are allowed, nothing after it).
bool ReadNumber(const char* key, long low, long high, int* out) {
    char text[32];
    GetProfileString(SECTION, key, "", text, sizeof text);
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) return false;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(p, &end, 10);
    if (end == p || errno != 0) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end || value < low || value > high) return false;
    *out = static_cast<int>(value);
    return true;
}

long OverlapArea(const RECT& a, const RECT& b) {
    const long w = std::min<long>(a.right, b.right) - std::max<long>(a.left, b.left);
    const long h = std::min<long>(a.bottom, b.bottom) - std::max<long>(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// How far the centre of `r` lies outside `screen` (0 inside), squared.
long DistanceSquared(const RECT& r, const RECT& screen) {
    const long cx = (static_cast<long>(r.left) + r.right) / 2, cy = (static_cast<long>(r.top) + r.bottom) / 2;
    const long dx = cx < screen.left ? screen.left - cx : cx > screen.right ? cx - screen.right : 0;
    const long dy = cy < screen.top ? screen.top - cy : cy > screen.bottom ? cy - screen.bottom : 0;
    return dx * dx + dy * dy;
}

// Places a span of `length` within [low, high): shifted in when it sticks out, at `low` when
// it is longer than the range.
int FitSpan(int start, int length, int low, int high) {
    if (start + length > high) start = high - length;
    return std::max(start, low);
}

}  // namespace

SavedGeometry ReadSavedGeometry() {
    SavedGeometry g;
    g.valid = ReadNumber("Width", 1, 32767, &g.width) && ReadNumber("Height", 1, 32767, &g.height) &&
              ReadNumber("X", -32768, 32767, &g.x) && ReadNumber("Y", -32768, 32767, &g.y);
    if (!g.valid) g = SavedGeometry{};
    return g;
}

namespace {

// The screen a window belongs to: the one it overlaps most, else the nearest.
int ScreenOf(const RECT& r, const RECT* screens, int count) {
    int best = 0;
    long bestOverlap = -1, bestDistance = 0;
    for (int i = 0; i < count; ++i) {
        const long overlap = OverlapArea(r, screens[i]);
        const long distance = DistanceSquared(r, screens[i]);
        if (overlap > bestOverlap || (overlap == 0 && bestOverlap == 0 && distance < bestDistance)) {
            best = i;
            bestOverlap = overlap;
            bestDistance = distance;
        }
    }
    return best;
}

RECT Moved(const RECT& r, int x, int y) {
    RECT moved;
    moved.left = static_cast<int16_t>(std::clamp(x, -32768, 32767));
    moved.top = static_cast<int16_t>(std::clamp(y, -32768, 32767));
    moved.right = static_cast<int16_t>(std::clamp(moved.left + (r.right - r.left), -32768, 32767));
    moved.bottom = static_cast<int16_t>(std::clamp(moved.top + (r.bottom - r.top), -32768, 32767));
    return moved;
}

bool Taken(const RECT& r, const RECT* others, int count, int step) {
    const int near = std::max(step / 2, 1);
    for (int i = 0; i < count; ++i)
        if (std::abs(others[i].left - r.left) <= near && std::abs(others[i].top - r.top) <= near) return true;
    return false;
}

}  // namespace

RECT FitOnScreens(const RECT& wanted, const RECT* screens, int count, int minWidth, int minHeight) {
    if (!screens || count <= 0) return wanted;
    const RECT& s = screens[ScreenOf(wanted, screens, count)];
    const int width = std::max(std::min(wanted.right - wanted.left, s.right - s.left), minWidth);
    const int height = std::max(std::min(wanted.bottom - wanted.top, s.bottom - s.top), minHeight);
    const int x = FitSpan(wanted.left, width, s.left, s.right);
    const int y = FitSpan(wanted.top, height, s.top, s.bottom);
    RECT r;
    r.left = static_cast<int16_t>(x);
    r.top = static_cast<int16_t>(y);
    r.right = static_cast<int16_t>(std::min(x + width, 32767));
    r.bottom = static_cast<int16_t>(std::min(y + height, 32767));
    return r;
}

RECT CascadePlace(const RECT& wanted, const RECT* others, int otherCount, int step, const RECT* screens,
                  int screenCount, int minWidth, int minHeight) {
    if (!others || otherCount <= 0 || step <= 0) return wanted;
    RECT r = wanted;
    // Each step passes at least one window, so this many steps try every place there is to try.
    for (int tries = 0; tries < otherCount && Taken(r, others, otherCount, step); ++tries) {
        RECT next = Moved(r, r.left + step, r.top + step);
        if (screens && screenCount > 0) {
            // The frame ends a step (its title bar) below the rectangle, which counts from the
            // frame's corner. The frame is kept on the screen here, as the display would keep
            // it there: a window the display moved in would count as moved by the user.
            RECT framed = next;
            framed.bottom = static_cast<int16_t>(std::min(next.bottom + step, 32767));
            const RECT& s = screens[ScreenOf(framed, screens, screenCount)];
            if (framed.right > s.right) framed = Moved(framed, s.left, framed.top);
            if (framed.bottom > s.bottom) framed = Moved(framed, framed.left, s.top);
            framed = FitOnScreens(framed, screens, screenCount, minWidth, minHeight + step);
            next = FitOnScreens(Moved(next, framed.left, framed.top), screens, screenCount, minWidth, minHeight);
        }
        r = next;
    }
    return r;
}

void RestoreMainWindowGeometry(HWND mainWnd, const char* className) {
    sSizeType = SIZE_RESTORED;
    sCascaded = false;
    const SavedGeometry saved = ReadSavedGeometry();
    if (!saved.valid) return;
    RECT outer, client;
    GetWindowRect(mainWnd, &outer);
    GetClientRect(mainWnd, &client);
    // The smallest window whose client area holds the layout's floor, as WM_GETMINMAXINFO says.
    const int minWidth = LAYOUT_FLOOR + (outer.right - outer.left) - (client.right - client.left);
    const int minHeight = LAYOUT_FLOOR + (outer.bottom - outer.top) - (client.bottom - client.top);
    RECT wanted;
    wanted.left = static_cast<int16_t>(saved.x);
    wanted.top = static_cast<int16_t>(saved.y);
    wanted.right = static_cast<int16_t>(std::min(saved.x + std::max(saved.width, minWidth), 32767));
    wanted.bottom = static_cast<int16_t>(std::min(saved.y + std::max(saved.height, minHeight), 32767));
    RECT screens[MAX_SCREENS];
    const int count = plat::ScreenAreas(screens, MAX_SCREENS);
    RECT r = FitOnScreens(wanted, screens, count, minWidth, minHeight);
    // The program's other windows, and the step of the window manager's title bars.
    plat::PeerWindow peers[MAX_OTHERS];
    const int peerCount = plat::PeerWindows(className, peers, MAX_OTHERS);
    if (peerCount > 0) {
        RECT others[MAX_OTHERS];
        int step = 0;
        for (int i = 0; i < peerCount; ++i) {
            others[i] = peers[i].rect;
            step = std::max(step, peers[i].titleBar);
        }
        const RECT placed =
            CascadePlace(r, others, peerCount, step >= LOWEST_TITLE_BAR ? step : DEFAULT_TITLE_BAR, screens, count, minWidth, minHeight);
        if (placed.left != r.left || placed.top != r.top) {
            sCascaded = true;
            sCascadedAt = POINT{placed.left, placed.top};
        }
        r = placed;
    }
    MoveWindow(mainWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void NoteMainWindowSizeType(WPARAM sizeType) { sSizeType = sizeType; }

void SaveMainWindowGeometry(HWND mainWnd) {
    if (sSizeType == SIZE_MINIMIZED || sSizeType == SIZE_MAXIMIZED) return;
    RECT r;
    GetWindowRect(mainWnd, &r);
    if (r.right <= r.left || r.bottom <= r.top) return;
    const int values[] = {r.right - r.left, r.bottom - r.top, r.left, r.top};
    const char* keys[] = {"Width", "Height", "X", "Y"};
    int count = 4;
    // A window cascaded from another and not moved since would, kept, start the next window
    // a step further each time: the kept place stays, and the size is kept only when changed.
    if (sCascaded && r.left == sCascadedAt.x && r.top == sCascadedAt.y) {
        const SavedGeometry saved = ReadSavedGeometry();
        if (saved.valid && saved.width == values[0] && saved.height == values[1]) return;
        count = saved.valid ? 2 : 4;
    }
    for (int i = 0; i < count; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", values[i]);
        if (!WriteProfileString(SECTION, keys[i], text)) return;  // nothing else is lost
    }
}
