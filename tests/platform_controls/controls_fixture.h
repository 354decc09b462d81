// Shared fixture of the control, menu and dialog tests: a host window class that records the
// WM_COMMAND and WM_VSCROLL messages it gets and lets a test answer chosen messages.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless.h"
#include "platform/win16.h"

namespace ctltest {

struct Logged {
    HWND wnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A shown, active top-level host window of the recording class.
    HWND Host(int width = 320, int height = 200, DWORD style = WS_OVERLAPPEDWINDOW, HMENU menu = 0);
    HWND Child(HWND parent, const char* cls, const char* text, DWORD style, int x, int y, int width, int height,
               int id = 1);
    // The logged messages of one kind, in order.
    std::vector<Logged> Of(UINT msg) const;
    std::vector<HWND> created_;
};

// The edit control tests: one edit control with the focus on a host window.
class EditControlTest : public ControlsTest {
protected:
    HWND Edit(const char* text = "", DWORD style = WS_BORDER | ES_AUTOHSCROLL, int width = 200) {
        host_ = Host();
        const HWND e = Child(host_, "edit", text, style, 10, 10, width, 24, 101);
        SetFocus(e);
        headless::Pump();
        return e;
    }
    static std::string Text(HWND e) {
        char buffer[512];
        GetWindowText(e, buffer, sizeof buffer);
        return buffer;
    }
    static std::pair<int, int> Sel(HWND e) {
        const DWORD s = static_cast<DWORD>(SendMessage(e, EM_GETSEL, 0, 0));
        return {LOWORD(s), HIWORD(s)};
    }
    HWND host_ = 0;
};

// Every WM_COMMAND and WM_VSCROLL the hosts got.
std::vector<Logged>& Log();
// Called by the host procedure for every message first; returns true to answer it.
extern std::function<bool(HWND, UINT, WPARAM, LPARAM)> gHook;

// Pixels are 0x00RRGGBB; "dark" is anything drawn in ink rather than a light background.
bool IsDark(uint32_t pixel);
void Sleep(int ms);

}  // namespace ctltest
