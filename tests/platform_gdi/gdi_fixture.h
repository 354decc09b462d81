// Shared pieces of the GDI tests: surfaces built in place (each with a DC on it) and pixel
// helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/internal/bridge.h"
#include "platform/win16.h"

namespace gditest {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kRed = 0xFF0000;

// A surface of width x height filled with `fill`, with an identity row table.
inline void Build(plat::Surface& s, int width, int height, uint32_t fill) {
    s.width = width;
    s.height = height;
    s.pixels.assign(static_cast<size_t>(width) * height, fill);
    s.rows.resize(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) s.rows[static_cast<size_t>(y)] = s.pixels.data() + static_cast<size_t>(y) * width;
}

// Each pixel holds its own coordinates (StampOf), so where it came from can be read back.
inline uint32_t StampOf(int x, int y) { return static_cast<uint32_t>((y << 12) | x); }
inline void Stamp(plat::Surface& s) {
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) s.row(y)[x] = StampOf(x, y);
}

// A surface with a device context on it, destroyed with the canvas.
struct Canvas {
    plat::Surface surface;
    HDC dc = 0;
    Canvas(int width, int height, uint32_t fill = kWhite) {
        Build(surface, width, height, fill);
        dc = plat::CreateSurfaceDC(&surface);
    }
    ~Canvas() { plat::DestroyDC(dc); }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    uint32_t at(int x, int y) const { return surface.at(x, y); }
    // Pixels in [left, right) x [top, bottom) that differ from `pixel`.
    int CountNot(int left, int top, int right, int bottom, uint32_t pixel) const {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) n += surface.at(x, y) != pixel;
        return n;
    }
    // Every pixel, row by row as the row table shows them.
    std::vector<uint32_t> Image() const {
        std::vector<uint32_t> out;
        for (int y = 0; y < surface.height; ++y)
            out.insert(out.end(), surface.row(y), surface.row(y) + surface.width);
        return out;
    }
};

inline TEXTMETRIC Metrics(HDC dc) {
    TEXTMETRIC tm{};
    EXPECT_TRUE(GetTextMetrics(dc, &tm));
    return tm;
}

inline LOGFONT FontOf(HGDIOBJ font) {
    LOGFONT lf{};
    EXPECT_EQ(GetObject(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
    return lf;
}

// SYSTEM_FIXED_FONT's description with another face and character set, as the display modes
// build their fonts.
inline HFONT CreateLike(int stockFont, const char* face, BYTE charSet) {
    LOGFONT lf = FontOf(GetStockObject(stockFont));
    if (face) {
        std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
        std::strncpy(lf.lfFaceName, face, sizeof lf.lfFaceName - 1);
    }
    lf.lfCharSet = charSet;
    return CreateFontIndirect(&lf);
}

}  // namespace gditest

namespace gditest {

inline LRESULT CALLBACK TestWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(wnd, msg, wParam, lParam);
}

// A visible frameless top-level window whose client area is width x height, painted and
// valid.
inline HWND MakeWindow(int width, int height) {
    static bool registered = false;
    if (!registered) {
        WNDCLASS wc{};
        wc.lpfnWndProc = TestWndProc;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "GdiTestClass";
        registered = RegisterClass(&wc) != 0;
    }
    HWND wnd = CreateWindow("GdiTestClass", "gdi test", WS_POPUP | WS_VISIBLE, 0, 0, width, height, 0, 0, 0,
                            nullptr);
    headless::Pump();
    return wnd;
}

}  // namespace gditest
