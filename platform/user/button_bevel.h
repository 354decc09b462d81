// Private to the controls and menus: the flat colours and raised or pressed boxes that push
// buttons, scroll bars and menus are drawn with, written straight into a surface.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/internal/surface.h"

namespace plat::ctl {

constexpr uint32_t FACE = 0xC0C0C0;
constexpr uint32_t SHADOW = 0x808080;
constexpr uint32_t LIGHT = 0xFFFFFF;
constexpr uint32_t FRAME = 0x000000;
constexpr uint32_t TRACK = 0xE0E0E0;
constexpr uint32_t GRAYED = 0x808080;
constexpr uint32_t SELECTED_BACK = 0x000080;  // highlighted menu items and edit selections
constexpr uint32_t SELECTED_TEXT = 0xFFFFFF;

// Fills the part of (x, y, w, h) that lies on the surface.
inline void FillBox(Surface& s, int x, int y, int w, int h, uint32_t pixel) {
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = std::min(x + w, s.width), bottom = std::min(y + h, s.height);
    // A box wholly off the surface (a menu bar item beyond a narrow window's edge) draws nothing.
    if (left >= right) return;
    for (int row = top; row < bottom; ++row) std::fill(s.row(row) + left, s.row(row) + right, pixel);
}

inline void FrameBox(Surface& s, int x, int y, int w, int h, uint32_t pixel) {
    FillBox(s, x, y, w, 1, pixel);
    FillBox(s, x, y + h - 1, w, 1, pixel);
    FillBox(s, x, y, 1, h, pixel);
    FillBox(s, x + w - 1, y, 1, h, pixel);
}

// A button face with a black frame: lit top-left and shaded bottom-right edges, or a flat
// shaded edge while pressed.
inline void RaisedBox(Surface& s, int x, int y, int w, int h, bool pressed) {
    FillBox(s, x, y, w, h, FACE);
    FrameBox(s, x, y, w, h, FRAME);
    if (w < 4 || h < 4) return;
    if (pressed) {
        FillBox(s, x + 1, y + 1, w - 2, 1, SHADOW);
        FillBox(s, x + 1, y + 1, 1, h - 2, SHADOW);
        return;
    }
    FillBox(s, x + 1, y + 1, w - 3, 1, LIGHT);
    FillBox(s, x + 1, y + 1, 1, h - 3, LIGHT);
    FillBox(s, x + 1, y + h - 2, w - 2, 1, SHADOW);
    FillBox(s, x + w - 2, y + 1, 1, h - 2, SHADOW);
}

// A solid triangle pointing up or down, `size` rows tall, centred on (cx, cy).
inline void ArrowGlyph(Surface& s, int cx, int cy, int size, bool up, uint32_t pixel) {
    const int top = cy - size / 2;
    for (int i = 0; i < size; ++i) {
        const int half = up ? i : size - 1 - i;
        FillBox(s, cx - half, top + i, 2 * half + 1, 1, pixel);
    }
}

}  // namespace plat::ctl
