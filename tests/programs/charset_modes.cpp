// Shows the same bytes, 0x01 to 0xFF, in the three display modes of the output pane: ANSI,
// OEM and Courier (ANSI set), one band each. With --png PATH it draws on the headless display,
// writes the window to PATH and ends; otherwise it opens a window until it is closed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/vork.h"
#include "platform/headless.h"
#include "platform/win16.h"

namespace {

constexpr int kWidth = 640, kBandHeight = 200;

struct Band {
    WORD mode;
    const char* label;
    HWND wnd;
};
// The handles stay 0 until main creates the band windows; BandProc finds its entry by comparing
// them.
Band sBands[3] = {{108, "ANSI Character Set (108)", 0},
                  {109, "OEM Character Set (109)", 0},
                  {110, "Courier, ANSI Set (110)", 0}};

// The bytes in rows of 32; TAB, LF and CR move the cursor, so they show as blanks.
std::string Table() {
    // Eight rows of 32 cover 256 values. Each row starts with the hex value of its first byte, so
    // row 3 starts with 60 (3 * 32 = 96), and takes 4 + 32 + 2 = 38 characters, 304 for the table.
    // Byte 0 becomes a blank too.
    std::string text;
    for (int row = 0; row < 8; ++row) {
        char head[8];
        std::snprintf(head, sizeof head, "%02X  ", row * 32);
        text += head;
        for (int b = row * 32; b < row * 32 + 32; ++b)
            text += (b == 0 || b == '\t' || b == '\n' || b == '\r') ? ' ' : static_cast<char>(b);
        text += "\r\n";
    }
    return text;
}

// All bands share the two global text windows, so each paint first releases them from the band
// drawn before and attaches them to this one. The mode is set before the text is written, because
// the same bytes must show in this band's character set.
void DrawBand(const Band& band) {
    TextWindowRelease(&sStdoutWindow);
    TextWindowRelease(&sStderrWindow);
    TextWindowAttach(&sStdoutWindow, band.wnd);
    TextWindowAttach(&sStderrWindow, band.wnd);
    SetCharacterSetMode(band.mode);
    TextWindowClear(&sStdoutWindow);
    const std::string text = std::string(band.label) + "\r\n\r\n" + Table();
    TextWindowWrite(&sStdoutWindow, text.data(), static_cast<WORD>(text.size()));
}

LRESULT BandProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint run even if no band matches, since they mark the area as
        // painted; otherwise WM_PAINT would keep coming.
        BeginPaint(wnd, &ps);
        for (const Band& band : sBands)
            if (band.wnd == wnd) DrawBand(band);
        EndPaint(wnd, &ps);
        return 0;
    }
    return DefWindowProc(wnd, msg, wParam, lParam);
}

LRESULT MainProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(wnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    const char* png = nullptr;
    if (argc == 3 && std::strcmp(argv[1], "--png") == 0) {
        png = argv[2];
        // Set ahead of the first window call, so that the choice of display can see it.
        setenv("VORK_DISPLAY", "headless", 1);
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: charset_modes [--png PATH]\n");
        return 2;
    }

    WNDCLASS wc{};
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpfnWndProc = MainProc;
    wc.lpszClassName = "CharsetModesClass";
    RegisterClass(&wc);
    wc.lpfnWndProc = BandProc;
    wc.lpszClassName = "CharsetBandClass";
    RegisterClass(&wc);

    // The size given is that of the whole window: 3 * 200 = 600 pixels of bands, with 40 more for
    // what surrounds the client area.
    HWND main = CreateWindow("CharsetModesClass", "Display character sets", WS_OVERLAPPEDWINDOW, 40, 40,
                             kWidth + 16, 3 * kBandHeight + 40, 0, 0, 0, nullptr);
    if (!main) {
        std::fprintf(stderr, "charset_modes: cannot create the window\n");
        return 1;
    }
    RECT client;
    GetClientRect(main, &client);
    // The handles are stored before the main window is shown, so the first paint of a band finds
    // its entry.
    for (int i = 0; i < 3; ++i)
        sBands[i].wnd = CreateWindow("CharsetBandClass", "", WS_CHILD | WS_VISIBLE, 0, i * kBandHeight,
                                     client.right, kBandHeight, main, 0, 0, nullptr);
    ShowWindow(main, SW_SHOWNORMAL);
    UpdateWindow(main);

    if (png) {
        headless::Pump();
        // The result is kept until after the cleanup, then decides the exit code. Pumping
        // beforehand lets pending paints reach the image.
        const bool ok = headless::WritePng(main, png);
        TextWindowRelease(&sStdoutWindow);
        TextWindowRelease(&sStderrWindow);
        FreeCharacterSetFonts();
        DestroyWindow(main);
        if (!ok) std::fprintf(stderr, "charset_modes: cannot write %s\n", png);
        return ok ? 0 : 1;
    }
    MSG msg;
    // Ends when GetMessage returns 0 for the quit message that MainProc posts on WM_DESTROY.
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    TextWindowRelease(&sStdoutWindow);
    TextWindowRelease(&sStderrWindow);
    FreeCharacterSetFonts();
    return 0;
}
