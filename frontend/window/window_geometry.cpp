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
// The most screens looked at.
constexpr int MAX_SCREENS = 16;

WPARAM sSizeType = SIZE_RESTORED;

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

RECT FitOnScreens(const RECT& wanted, const RECT* screens, int count, int minWidth, int minHeight) {
    if (!screens || count <= 0) return wanted;
    int best = 0;
    long bestOverlap = -1, bestDistance = 0;
    for (int i = 0; i < count; ++i) {
        const long overlap = OverlapArea(wanted, screens[i]);
        const long distance = DistanceSquared(wanted, screens[i]);
        if (overlap > bestOverlap || (overlap == 0 && bestOverlap == 0 && distance < bestDistance)) {
            best = i;
            bestOverlap = overlap;
            bestDistance = distance;
        }
    }
    const RECT& s = screens[best];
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

void RestoreMainWindowGeometry(HWND mainWnd) {
    sSizeType = SIZE_RESTORED;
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
    const RECT r = FitOnScreens(wanted, screens, count, minWidth, minHeight);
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
    for (int i = 0; i < 4; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", values[i]);
        if (!WriteProfileString(SECTION, keys[i], text)) return;  // nothing else is lost
    }
}
