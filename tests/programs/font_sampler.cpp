// A window showing text in the stock fonts and the Courier face, with the OEM graphic bytes
// 0x01-0x1F and the box-drawing bytes 0xB0-0xDF, for looking at font rendering.
//
//   font_sampler                 opens the window; close it to end
//   font_sampler --png FILE      draws once, writes the window's image to FILE and ends
//                                (use with VORK_DISPLAY=headless)
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/headless.h"
#include "platform/win16.h"

namespace {

// Draws a fixed set of text rows in each of six fonts, so that their glyphs can be compared in one
// window. main creates the two Courier fonts before the window, because Paint reads these handles
// on every WM_PAINT. Paint stacks the rows by passing a running y through Line. The window then
// either lives in the message loop until it is destroyed, or is painted once and saved as an
// image.
HFONT sCourier;
HFONT sCourierOem;

// Starts from the stock fixed font's description, so height and weight carry over and just the
// face and character set differ. The caller owns the returned font.
HFONT MakeCourier(BYTE charSet) {
    LOGFONT lf{};
    GetObject(GetStockObject(SYSTEM_FIXED_FONT), sizeof lf, &lf);
    std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
    std::strcpy(lf.lfFaceName, "Courier");
    lf.lfCharSet = charSet;
    return CreateFontIndirect(&lf);
}

// Returns the y for the next row: this font's own height plus a 2-pixel gap, so a 16-pixel font at
// y 6 gives 24. The font stays selected in dc.
int Line(HDC dc, HGDIOBJ font, int y, const std::string& text) {
    SelectObject(dc, font);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    TextOut(dc, 8, y, text.data(), static_cast<int>(text.size()));
    return y + tm.tmHeight + 2;
}

std::string Bytes(int from, int to) {
    std::string s;
    // Both ends are included, so 0x01 to 0x1F gives 31 bytes. The int counter can pass 0xFF
    // without wrapping.
    for (int b = from; b <= to; ++b) s += static_cast<char>(b);
    return s;
}

void Paint(HWND wnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(wnd, &ps);
    const std::string sample = "The quick brown fox jumps over the lazy dog 0123456789";
    const std::string ansi = "ANSI: caf\xE9 na\xEFve \x80 \xA9 \xB1 \xBD \xD7 \xDF \xF1";
    const std::string graphics = Bytes(0x01, 0x1F);
    const std::string boxes = Bytes(0xB0, 0xDF);
    struct Row {
        const char* label;
        HGDIOBJ font;
        bool oem;
    } rows[] = {{"SYSTEM_FONT", GetStockObject(SYSTEM_FONT), false},
                {"SYSTEM_FIXED_FONT", GetStockObject(SYSTEM_FIXED_FONT), false},
                {"OEM_FIXED_FONT", GetStockObject(OEM_FIXED_FONT), true},
                {"ANSI_FIXED_FONT", GetStockObject(ANSI_FIXED_FONT), false},
                {"Courier", sCourier, false},
                {"Courier, OEM set", sCourierOem, true}};
    int y = 6;
    for (const Row& row : rows) {
        y = Line(dc, GetStockObject(SYSTEM_FONT), y, row.label);
        y = Line(dc, row.font, y, sample);
        // The same byte means a different glyph in each character set, so OEM rows get the graphic
        // bytes and the others the accented text.
        y = Line(dc, row.font, y, row.oem ? graphics : ansi);
        if (row.oem) y = Line(dc, row.font, y, boxes);
        y += 6;
    }
    // Highlighted text as menus show it, and an inverted block as a selection shows it.
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, RGB(0, 0, 128));
    y = Line(dc, GetStockObject(SYSTEM_FONT), y, " Highlighted: File  Edit  Display ");
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    int top = y;
    y = Line(dc, GetStockObject(OEM_FIXED_FONT), y, "Selected text is shown inverted.");
    // With 8-pixel cells this spans x 80 to 184, characters 9 to 21: "text is shown". Taking 2
    // from y leaves out the gap Line added.
    RECT sel{8 + 9 * 8, static_cast<int16_t>(top), 8 + 22 * 8, static_cast<int16_t>(y - 2)};
    InvertRect(dc, &sel);
    EndPaint(wnd, &ps);
}

LRESULT CALLBACK SamplerProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT: Paint(wnd); return 0;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: return DefWindowProc(wnd, msg, wParam, lParam);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Without a file name after --png this stays null and the window opens normally.
    const char* png = argc > 2 && std::strcmp(argv[1], "--png") == 0 ? argv[2] : nullptr;
    WNDCLASS wc{};
    wc.lpfnWndProc = SamplerProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.lpszClassName = "FontSamplerClass";
    if (!RegisterClass(&wc)) {
        std::fprintf(stderr, "font_sampler: cannot register the window class\n");
        return 1;
    }
    sCourier = MakeCourier(ANSI_CHARSET);
    sCourierOem = MakeCourier(OEM_CHARSET);
    HWND wnd = CreateWindow("FontSamplerClass", "Font sampler", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                            CW_USEDEFAULT, 640, 560, 0, 0, 0, nullptr);
    if (!wnd) {
        std::fprintf(stderr, "font_sampler: cannot create the window\n");
        return 1;
    }
    ShowWindow(wnd, SW_SHOWNORMAL);
    UpdateWindow(wnd);
    if (png) {
        headless::Pump();
        // The image is taken before DestroyWindow, while the window still exists.
        bool ok = headless::WritePng(wnd, png);
        if (!ok) std::fprintf(stderr, "font_sampler: cannot write %s\n", png);
        DestroyWindow(wnd);
        return ok ? 0 : 1;
    }
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // The loop has ended, so no further paint can use the fonts.
    DeleteObject(sCourier);
    DeleteObject(sCourierOem);
    return 0;
}
