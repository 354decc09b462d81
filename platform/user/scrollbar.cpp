// The standard vertical scroll bar of WS_VSCROLL: range and position.
#include <algorithm>
#include <unordered_map>

#include "platform/user/nonclient.h"
#include "platform/user/scrollbar_internal.h"
#include "platform/user/user_internal.h"
#include "platform/win16/constants.h"
#include "platform/win16/user.h"

namespace plat::scrollbar {
namespace {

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

}  // namespace

State Get(HWND wnd) {
    auto it = States().find(wnd);
    return it == States().end() ? State{} : it->second;
}

void Forget(HWND wnd) { States().erase(wnd); }

}  // namespace plat::scrollbar

using plat::scrollbar::State;

int SetScrollPos(HWND wnd, int bar, int position, BOOL redraw) {
    if (bar != SB_VERT || !plat::user::Find(wnd)) return 0;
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
    if (bar != SB_VERT || !plat::user::Find(wnd)) return;
    State& s = plat::scrollbar::States()[wnd];
    s.minimum = minimum;
    s.maximum = maximum;
    s.position = plat::scrollbar::Clamp(s, s.position);
    if (redraw) plat::scrollbar::Redraw(wnd);
}

void GetScrollRange(HWND wnd, int bar, int* minimum, int* maximum) {
    State s;
    if (bar == SB_VERT && plat::user::Find(wnd)) s = plat::scrollbar::Get(wnd);
    else s.minimum = s.maximum = 0;
    if (minimum) *minimum = s.minimum;
    if (maximum) *maximum = s.maximum;
}
