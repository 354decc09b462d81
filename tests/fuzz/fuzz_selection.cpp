// The selection in the output pane, driven as a user drives it: over a store of lines made
// from the input (any bytes: TABs, zero bytes, high bytes, lines far wider than the pane),
// presses, drags and releases of any button anywhere in and around the pane (the scroll bar
// and far outside included), the auto-scroll steps a drag outside the pane makes, wheel
// notches, the edit line's paging and copy keys, Block Mode, Copy when the menu offers it,
// the display modes and window sizes.
// What Copy puts on the clipboard is one NUL-terminated text inside its block, of whole lines
// ending in CR LF, no more of them than the store holds.
//   input: u16 text length, the text, a repeat count, then operations (a byte each, its low
//   3 bits choose, and what it reads after it).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "harness/harness.h"
#include "frontend/host/runner.h"
#include "frontend/vork.h"
#include "frontend/window/mouse_select.h"
#include "frontend/window/console_window.h"
#include "frontend/host/state.h"
#include "platform/headless.h"
#include "platform/win16.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;

int32_t sFakeClock = 0;
// Every step of the auto-scroll is due: the clock moves on a tenth of a second a reading.
int32_t SteppingClock() { return sFakeClock += 11; }

void Fail(const char* what) {
    fuzzharness::Fail(std::string("selection: ") + what);
}

void CheckClipboard(UINT format) {
    if (!OpenClipboard(hostRun().sMainWnd)) Fail("the clipboard could not be opened");
    if (const HANDLE h = GetClipboardData(format)) {
        const DWORD size = GlobalSize(h);
        const char* p = static_cast<const char*>(GlobalLock(h));
        if (!p || size == 0) Fail("the copy is an empty block");
        const void* nul = std::memchr(p, 0, size);
        if (!nul) Fail("the copy has no NUL inside its block");
        const std::size_t n = static_cast<const char*>(nul) - p;
        uint32_t pieces = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (p[i] != '\n') continue;
            if (i == 0 || p[i - 1] != '\r') Fail("a line feed of the copy has no CR before it");
            ++pieces;
        }
        if (n > 0 && (n < 2 || p[n - 1] != '\n')) Fail("the copy does not end with CR LF");
        if (pieces > sOutput.count) Fail("the copy has more lines than the store");
        GlobalUnlock(h);
    }
    CloseClipboard();
}

// What an earlier copy left is not the next copy's.
void EmptyTheClipboard() {
    if (!OpenClipboard(hostRun().sMainWnd)) return;
    EmptyClipboard();
    CloseClipboard();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzharness::OpenMainWindow();
    mouseDrag().sStepClock = SteppingClock;
    // A small window: every present composes and every size change fills the whole surface.
    headless::Resize(hostRun().sMainWnd, kWidth, kHeight);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::Bytes in{data, size};
    const std::string text = in.text(in.u16() % 2048);
    const int repeat = in.u8() % 32;
    std::string lines;
    for (int i = 0; i <= repeat; ++i) lines += text;
    fuzzharness::SetStandInLines(lines);
    char fill[] = "fill";
    RunCommandLine(fill);
    headless::Pump();

    int lastX = 0, lastY = 0, held = -1;
    for (int steps = 0; !in.empty() && steps < 128; ++steps) {
        const uint8_t op = in.u8();
        RECT r;
        GetClientRect(hostRun().sPaneWnd, &r);
        // Anywhere from well left of the pane to past its scroll bar, and from the top of the
        // main window's client area to well below the pane. The menu bar is left out: its About
        // box is modal, and nothing would close it here. The menu's commands come as the menu
        // sends them (below).
        const int x = static_cast<int>(in.u8()) * (r.right + 80) / 255 - 40;
        const int y = static_cast<int>(in.u8()) * (r.bottom + 60 + consoleWindow().sPaneY) / 255 - consoleWindow().sPaneY;
        switch (op & 7) {
            case 0:
                if (held >= 0) headless::MouseUp(hostRun().sPaneWnd, lastX, lastY, held);
                held = (op >> 3) % 3 == 2 ? 1 : 0;
                headless::MouseDown(hostRun().sPaneWnd, x, y, held);
                break;
            case 1:
            case 2:
                headless::MouseMove(hostRun().sPaneWnd, x, y);
                break;
            case 3:
                if (held >= 0) headless::MouseUp(hostRun().sPaneWnd, x, y, held);
                held = -1;
                break;
            case 4:
                // What the auto-scroll timer posts while a drag is outside the pane.
                if (held >= 0) PostMessage(hostRun().sMainWnd, WM_COMMAND, (op & 8) ? ID_SCROLLUP : ID_SCROLLDOWN, 0);
                break;
            case 5:
                if (op & 8) {
                    // The edit line's keys that page the pane and copy its selection.
                    const struct {
                        unsigned vk;
                        int mods;
                    } keys[] = {{VK_PRIOR, headless::MOD_NONE},  {VK_NEXT, headless::MOD_NONE},
                                {VK_PRIOR, headless::MOD_SHIFT}, {VK_NEXT, headless::MOD_SHIFT},
                                {VK_UP, headless::MOD_SHIFT},    {VK_DOWN, headless::MOD_SHIFT},
                                {VK_HOME, headless::MOD_CTRL},   {VK_END, headless::MOD_CTRL},
                                {'C', headless::MOD_CTRL},       {'C', headless::MOD_CTRL | headless::MOD_SHIFT}};
                    const auto& key = keys[(op >> 4) % 10];
                    SetFocus(consoleWindow().sEditWnd);
                    if (key.vk == 'C') EmptyTheClipboard();
                    headless::KeyPress(key.vk, key.mods);
                    headless::Pump();
                    if (key.vk == 'C') {
                        CheckClipboard(CF_OEMTEXT);
                        CheckClipboard(CF_TEXT);
                    }
                } else {
                    headless::Wheel(hostRun().sPaneWnd, x, y, static_cast<int8_t>(in.u8()) % 8);
                }
                break;
            case 6: {
                const WORD commands[] = {IDM_BLOCKMODE, IDM_COPY, IDM_ANSI, IDM_OEM, IDM_COURIER};
                const WORD command = commands[(op >> 3) % 5];
                if (GetMenuState(command == IDM_COPY || command == IDM_BLOCKMODE ? consoleWindow().sEditMenu : consoleWindow().sDisplayMenu, command,
                                 MF_BYCOMMAND) & MF_GRAYED)
                    break;
                if (command == IDM_COPY) EmptyTheClipboard();
                SendMessage(hostRun().sMainWnd, WM_COMMAND, command, 0);
                if (command == IDM_COPY) {
                    CheckClipboard(CF_OEMTEXT);
                    CheckClipboard(CF_TEXT);
                }
                break;
            }
            case 7:
                headless::Resize(hostRun().sMainWnd, 40 + in.u8() * 2, 30 + in.u8() * 2);
                break;
        }
        if ((op & 7) < 4) {
            lastX = x;
            lastY = y;
        }
        headless::Pump();
    }
    if (held >= 0) headless::MouseUp(hostRun().sPaneWnd, lastX, lastY, held);
    StopScrollTimer();
    headless::Pump();
    headless::Resize(hostRun().sMainWnd, kWidth, kHeight);
    if (toggles().blockMode) SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_BLOCKMODE, 0);
    SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_OEM, 0);
    headless::ClearMessageBoxes();
    headless::Pump();
    return 0;
}
