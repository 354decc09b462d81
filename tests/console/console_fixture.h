// Shared pieces of the console tests: a plain test window, the two text window records reset
// around every test, a recorder for the pieces handed to the output hooks, and pixel helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/headless.h"
#include "platform/win16.h"

namespace consoletest {

constexpr uint32_t kWhite = 0xFFFFFF;

struct Piece {
    int record;  // 1 stdout hook, 2 stderr hook
    std::string text;
    long offset;  // of the piece's address from the start of the buffer last written
    WORD length;
    WORD kind;
    bool operator==(const Piece&) const = default;
};

inline std::vector<Piece> gPieces;
inline const char* gBase = nullptr;  // buffer of the request under test

inline int16_t Record(int record, LPCSTR text, WORD length, WORD kind) {
    gPieces.push_back({record, std::string(text, length), gBase ? text - gBase : -1, length, kind});
    return 1;
}
inline int16_t StdoutHook(LPCSTR text, WORD length, WORD kind) { return Record(1, text, length, kind); }
inline int16_t StderrHook(LPCSTR text, WORD length, WORD kind) { return Record(2, text, length, kind); }

inline LRESULT TestWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(wnd, msg, wParam, lParam);
}

inline void RegisterTestClass() {
    static bool registered = false;
    if (registered) return;
    WNDCLASS wc{};
    wc.lpfnWndProc = TestWndProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "ConsoleTestClass";
    registered = RegisterClass(&wc) != 0;
}

// A visible top-level window without frame whose client area is width x height.
inline HWND MakeWindow(int width, int height) {
    RegisterTestClass();
    HWND wnd = CreateWindow("ConsoleTestClass", "console test", WS_POPUP | WS_VISIBLE, 0, 0, width,
                            height, 0, 0, 0, nullptr);
    headless::Pump();
    return wnd;
}

inline void ResetRecord(TextWindow* tw) {
    if (tw->bkBrush) DeleteObject(tw->bkBrush);
    std::memset(tw, 0, sizeof *tw);
}

// Any pixel other than white inside [x0, x1) x [y0, y1).
inline bool HasInk(HWND wnd, int x0, int y0, int x1, int y1) {
    const plat::Surface* s = headless::ClientSurface(wnd);
    for (int y = y0; y < y1 && y < s->height; ++y)
        for (int x = x0; x < x1 && x < s->width; ++x)
            if (s->at(x, y) != kWhite) return true;
    return false;
}

// The pixels of [x0, x0 + w) x [y0, y0 + h), row by row.
inline std::vector<uint32_t> Block(HWND wnd, int x0, int y0, int w, int h) {
    const plat::Surface* s = headless::ClientSurface(wnd);
    std::vector<uint32_t> out;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) out.push_back(s->at(x, y));
    return out;
}

inline void Write(TextWindow* tw, const std::string& bytes) {
    gBase = bytes.data();
    TextWindowWrite(tw, bytes.data(), static_cast<WORD>(bytes.size()));
}

// Every test starts with both records never attached, no recorded pieces and one test window.
class ConsoleTest : public ::testing::Test {
protected:
    HWND wnd = 0;
    void SetUp() override {
        ResetRecord(&sStdoutWindow);
        ResetRecord(&sStderrWindow);
        gPieces.clear();
        gBase = nullptr;
        wnd = MakeWindow(598, 374);
        ASSERT_NE(wnd, 0);
    }
    void TearDown() override {
        ResetRecord(&sStdoutWindow);
        ResetRecord(&sStderrWindow);
        if (wnd) DestroyWindow(wnd);
        headless::Pump();
    }
};

}  // namespace consoletest
