// The standard vertical scroll bar of WS_VSCROLL: range and position, drawing, and the mouse
// gestures that become WM_VSCROLL. The bar only reports what the user does; the window's
// procedure moves the thumb with SetScrollPos.
#include <algorithm>
#include <unordered_map>

#include "platform/remote/remote.h"
#include "platform/user/button_bevel.h"
#include "platform/user/nonclient.h"
#include "platform/user/scrollbar_internal.h"
#include "platform/user/user_internal.h"
#include "platform/win16/constants.h"
#include "platform/win16/user.h"

namespace plat::scrollbar {
namespace {

// A held arrow or track repeats after a pause, then steadily.
constexpr UINT FIRST_REPEAT_MS = 400;
constexpr UINT REPEAT_MS = 50;

std::unordered_map<HWND, State>& States() {
    static std::unordered_map<HWND, State> states;
    return states;
}

int Clamp(const State& s, int position) {
    const int low = std::min(s.minimum, s.maximum);
    const int high = std::max(s.minimum, s.maximum);
    return std::clamp(position, low, high);
}

void Redraw(HWND wnd) {
    const user::Window* w = user::Find(wnd);
    if (w && (w->style & WS_VSCROLL)) nc::InvalidateNonClient(wnd);
}

// Where the pieces of a bar `height` pixels tall lie, in the bar's own coordinates.
struct Geometry {
    int arrow;       // height of each arrow button
    int trackTop;    // first row below the up arrow
    int trackBottom; // first row of the down arrow
    int thumbSize;   // 0: no thumb (no room, or an empty range)
    int thumbTop;
};

Geometry Measure(int height, const State& s, int position) {
    Geometry g{};
    g.arrow = std::min(nc::SCROLLBAR_WIDTH, height / 2);
    g.trackTop = g.arrow;
    g.trackBottom = height - g.arrow;
    const int track = g.trackBottom - g.trackTop;
    const int span = s.maximum - s.minimum;
    if (span > 0 && track >= nc::SCROLLBAR_WIDTH / 2) {
        g.thumbSize = std::min(nc::SCROLLBAR_WIDTH, track);
        const long room = track - g.thumbSize;
        g.thumbTop = g.trackTop + static_cast<int>(room * (Clamp(s, position) - s.minimum) / span);
    }
    return g;
}

int BarHeight(HWND wnd) {
    RECT r;
    return nc::PartRect(wnd, nc::PART_VSCROLL, &r) ? r.bottom - r.top : 0;
}

// The one gesture in progress (there is one pointer).
enum Piece { NONE, UP_ARROW, DOWN_ARROW, PAGE_UP, PAGE_DOWN, THUMB };
struct Gesture {
    HWND wnd = 0;
    Piece piece = NONE;
    UINT timer = 0;
    int x = 0, y = 0;      // the pointer, in bar coordinates
    int grab = 0;          // THUMB: pointer row minus thumb top at the press
    int dragPosition = 0;  // THUMB: the position the thumb is dragged to
    int dragTop = 0;       // THUMB: the dragged thumb's top row, following the pointer
    bool dragMoved = false;
};
Gesture sGesture;

Piece PieceAt(HWND wnd, int x, int y) {
    const int height = BarHeight(wnd);
    if (x < 0 || x >= nc::SCROLLBAR_WIDTH || y < 0 || y >= height) return NONE;
    const State s = Get(wnd);
    const Geometry g = Measure(height, s, s.position);
    if (y < g.trackTop) return UP_ARROW;
    if (y >= g.trackBottom) return DOWN_ARROW;
    if (g.thumbSize == 0) return NONE;
    if (y < g.thumbTop) return PAGE_UP;
    if (y >= g.thumbTop + g.thumbSize) return PAGE_DOWN;
    return THUMB;
}

void Send(HWND wnd, WPARAM code, int position = 0) {
    SendMessage(wnd, WM_VSCROLL, code, MAKELONG(static_cast<WORD>(position), 0));
}

WPARAM CodeOf(Piece p) {
    switch (p) {
        case UP_ARROW: return SB_LINEUP;
        case DOWN_ARROW: return SB_LINEDOWN;
        case PAGE_UP: return SB_PAGEUP;
        default: return SB_PAGEDOWN;
    }
}

// Whether a held arrow or track piece still acts: the pointer is over it (a track piece ends
// once the thumb has reached the pointer).
bool StillOver() {
    return user::Find(sGesture.wnd) && PieceAt(sGesture.wnd, sGesture.x, sGesture.y) == sGesture.piece;
}

void StopTimer() {
    if (sGesture.timer) KillTimer(0, sGesture.timer);
    sGesture.timer = 0;
}

void EndGesture(bool notify) {
    const HWND wnd = sGesture.wnd;
    const Piece piece = sGesture.piece;
    const int position = sGesture.dragPosition;
    StopTimer();
    sGesture = Gesture{};
    if (!user::Find(wnd)) return;
    Redraw(wnd);
    if (!notify) return;
    if (piece == THUMB) Send(wnd, SB_THUMBPOSITION, position);
    if (user::Find(wnd)) Send(wnd, SB_ENDSCROLL);
}

void CALLBACK Repeat(HWND, UINT, UINT, DWORD) {
    if (!user::Find(sGesture.wnd) || GetKeyState(VK_LBUTTON) >= 0) {
        // The release went elsewhere (the window was disabled or destroyed meanwhile).
        EndGesture(user::Find(sGesture.wnd) != nullptr);
        return;
    }
    if (sGesture.timer) KillTimer(0, sGesture.timer);
    sGesture.timer = SetTimer(0, 0, REPEAT_MS, Repeat);
    if (StillOver()) Send(sGesture.wnd, CodeOf(sGesture.piece));
}

// The dragged thumb's top row for a pointer row: within the track.
int ClampThumbTop(HWND wnd, int thumbTop) {
    const State s = Get(wnd);
    const Geometry g = Measure(BarHeight(wnd), s, s.position);
    const int room = g.trackBottom - g.trackTop - g.thumbSize;
    return g.trackTop + std::clamp(thumbTop - g.trackTop, 0, std::max(0, room));
}

int PositionForThumbTop(HWND wnd, int thumbTop) {
    const State s = Get(wnd);
    const Geometry g = Measure(BarHeight(wnd), s, s.position);
    const int room = g.trackBottom - g.trackTop - g.thumbSize;
    if (room <= 0) return s.minimum;
    const long offset = std::clamp(thumbTop - g.trackTop, 0, room);
    const long span = s.maximum - s.minimum;
    return s.minimum + static_cast<int>((offset * span + room / 2) / room);
}

}  // namespace

State Get(HWND wnd) {
    auto it = States().find(wnd);
    return it == States().end() ? State{} : it->second;
}

void Forget(HWND wnd) {
    if (sGesture.wnd == wnd) {
        StopTimer();
        sGesture = Gesture{};
    }
    States().erase(wnd);
}

void Draw(HWND wnd, Surface& surface) {
    const State s = Get(wnd);
    const bool dragging = sGesture.wnd == wnd && sGesture.piece == THUMB;
    Geometry g = Measure(surface.height, s, dragging ? sGesture.dragPosition : s.position);
    // A dragged thumb follows the pointer row by row, not the range's coarser steps.
    if (dragging && g.thumbSize > 0 && sGesture.dragMoved) g.thumbTop = sGesture.dragTop;
    const int w = surface.width;
    ctl::FillBox(surface, 0, 0, w, surface.height, ctl::TRACK);
    ctl::FillBox(surface, 0, 0, 1, surface.height, ctl::FRAME);
    const bool held = sGesture.wnd == wnd && StillOver();
    if (g.arrow > 0) {
        const bool upDown = held && sGesture.piece == UP_ARROW;
        const bool downDown = held && sGesture.piece == DOWN_ARROW;
        ctl::RaisedBox(surface, 0, 0, w, g.arrow, upDown);
        ctl::RaisedBox(surface, 0, g.trackBottom, w, g.arrow, downDown);
        const int glyph = std::max(1, std::min(4, g.arrow / 4));
        const int shift = upDown ? 1 : 0, shiftDown = downDown ? 1 : 0;
        ctl::ArrowGlyph(surface, w / 2 + shift, g.arrow / 2 + shift, glyph, true, ctl::FRAME);
        ctl::ArrowGlyph(surface, w / 2 + shiftDown, g.trackBottom + g.arrow / 2 + shiftDown, glyph, false, ctl::FRAME);
    }
    if (held && (sGesture.piece == PAGE_UP || sGesture.piece == PAGE_DOWN)) {
        const int top = sGesture.piece == PAGE_UP ? g.trackTop : g.thumbTop + g.thumbSize;
        const int bottom = sGesture.piece == PAGE_UP ? g.thumbTop : g.trackBottom;
        ctl::FillBox(surface, 1, top, w - 1, bottom - top, ctl::SHADOW);
    }
    if (g.thumbSize > 0) ctl::RaisedBox(surface, 0, g.thumbTop, w, g.thumbSize, false);
}

void Mouse(HWND wnd, UINT message, int x, int y, WPARAM keys) {
    if (message == WM_LBUTTONDOWN) {
        if (sGesture.wnd) EndGesture(true);  // a press we never saw released
        const Piece piece = PieceAt(wnd, x, y);
        if (piece == NONE) return;
        sGesture.wnd = wnd;
        sGesture.piece = piece;
        sGesture.x = x;
        sGesture.y = y;
        if (piece == THUMB) {
            const State s = Get(wnd);
            const Geometry g = Measure(BarHeight(wnd), s, s.position);
            sGesture.grab = y - g.thumbTop;
            sGesture.dragPosition = s.position;
            sGesture.dragTop = g.thumbTop;
            Redraw(wnd);
            return;
        }
        Redraw(wnd);
        sGesture.timer = SetTimer(0, 0, FIRST_REPEAT_MS, Repeat);
        Send(wnd, CodeOf(piece));
        return;
    }
    if (sGesture.wnd != wnd) return;
    sGesture.x = x;
    sGesture.y = y;
    if (message == WM_MOUSEMOVE) {
        if (sGesture.piece == THUMB && (keys & MK_LBUTTON)) {
            // Every row the thumb moves is reported, so that a window can follow the drag
            // more finely than the range's steps (GetScrollThumbTrack).
            const int top = ClampThumbTop(wnd, y - sGesture.grab);
            if (top != sGesture.dragTop || !sGesture.dragMoved) {
                const bool changed = top != sGesture.dragTop;
                sGesture.dragTop = top;
                sGesture.dragPosition = PositionForThumbTop(wnd, top);
                sGesture.dragMoved = true;
                if (changed) {
                    Redraw(wnd);
                    Send(wnd, SB_THUMBTRACK, sGesture.dragPosition);
                }
            }
        } else {
            Redraw(wnd);  // a held arrow shows pressed only while the pointer is on it
        }
        return;
    }
    if (message == WM_LBUTTONUP) EndGesture(true);
}

}  // namespace plat::scrollbar

using plat::scrollbar::State;

int SetScrollPos(HWND wnd, int bar, int position, BOOL redraw) {
    if (!plat::user::Find(wnd)) return plat::remote::SetScrollPos(wnd, bar, position, redraw);
    if (bar != SB_VERT) return 0;
    State& s = plat::scrollbar::States()[wnd];
    const int previous = s.position;
    s.position = plat::scrollbar::Clamp(s, position);
    if (redraw && s.position != previous) plat::scrollbar::Redraw(wnd);
    return previous;
}

int GetScrollPos(HWND wnd, int bar) {
    if (bar != SB_VERT || !plat::user::Find(wnd)) return 0;
    return plat::scrollbar::Get(wnd).position;
}

void SetScrollRange(HWND wnd, int bar, int minimum, int maximum, BOOL redraw) {
    if (!plat::user::Find(wnd)) return plat::remote::SetScrollRange(wnd, bar, minimum, maximum, redraw);
    if (bar != SB_VERT) return;
    State& s = plat::scrollbar::States()[wnd];
    s.minimum = minimum;
    s.maximum = maximum;
    s.position = plat::scrollbar::Clamp(s, s.position);
    if (redraw) plat::scrollbar::Redraw(wnd);
}

BOOL GetScrollThumbTrack(HWND wnd, int bar, int* offset, int* room) {
    using plat::scrollbar::sGesture;
    if (bar != SB_VERT || !plat::user::Find(wnd) || sGesture.wnd != wnd || sGesture.piece != plat::scrollbar::THUMB)
        return FALSE;
    const State s = plat::scrollbar::Get(wnd);
    const plat::scrollbar::Geometry g = plat::scrollbar::Measure(plat::scrollbar::BarHeight(wnd), s, s.position);
    const int travel = g.trackBottom - g.trackTop - g.thumbSize;
    if (g.thumbSize == 0 || travel <= 0) return FALSE;
    if (offset) *offset = std::clamp(sGesture.dragTop - g.trackTop, 0, travel);
    if (room) *room = travel;
    return TRUE;
}

void GetScrollRange(HWND wnd, int bar, int* minimum, int* maximum) {
    State s;
    if (!plat::user::Find(wnd) && plat::remote::GetScrollRange(wnd, bar, minimum, maximum)) return;
    if (bar == SB_VERT && plat::user::Find(wnd)) s = plat::scrollbar::Get(wnd);
    else s.minimum = s.maximum = 0;
    if (minimum) *minimum = s.minimum;
    if (maximum) *maximum = s.maximum;
}
