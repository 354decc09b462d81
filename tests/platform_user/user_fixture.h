// Shared fixture of the window tests: a recording window class whose procedure logs every
// message and lets a test hook chosen messages.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/win16.h"

namespace usertest {

struct Logged {
    HWND wnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Every message the recording procedure saw, in order.
std::vector<Logged>& Log();
// Per-message handlers: return true with *result set to answer the message instead of the
// default procedure.
using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;
std::map<UINT, Handler>& Handlers();

LRESULT CALLBACK RecordingProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The recording class "RecClass" (white background) and "RecDblClass" (CS_DBLCLKS, light grey).
void RegisterRecordingClasses();

// The logged message numbers for one window, skipping those in `ignore`.
std::vector<UINT> MessagesFor(HWND wnd, const std::vector<UINT>& ignore = {});
std::string Name(UINT msg);

class UserTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    HWND TopLevel(int width = 300, int height = 200, DWORD style = WS_OVERLAPPEDWINDOW, HMENU menu = 0);
    HWND Child(HWND parent, int x, int y, int width, int height, DWORD style = WS_CHILD | WS_VISIBLE, int id = 1,
               const char* cls = "RecClass");
    std::vector<HWND> created_;
};

}  // namespace usertest
