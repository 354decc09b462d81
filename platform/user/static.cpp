// The "static" class: a line of text (wrapped at spaces when it does not fit), left-aligned
// with SS_LEFT, centred with SS_CENTER or right-aligned with SS_RIGHT, black on white in
// SYSTEM_FONT. A border comes from WS_BORDER in the non-client area. WM_SETTEXT repaints.
#include <string>
#include <vector>

#include "platform/internal/bridge.h"
#include "platform/user/dialog_internal.h"
#include "platform/win16/constants.h"
#include "platform/win16/gdi.h"
#include "platform/win16/user.h"

namespace plat::ctl {
namespace {

int TextWidth(HDC dc, const std::string& s) {
    return s.empty() ? 0 : LOWORD(GetTextExtent(dc, s.data(), static_cast<int>(s.size())));
}

// Breaks text into lines no wider than `width` at spaces (a word wider than the line stands
// alone) and at line feeds.
std::vector<std::string> Wrap(HDC dc, const std::string& text, int width) {
    std::vector<std::string> lines;
    std::string line;
    size_t i = 0;
    while (i <= text.size()) {
        if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
            lines.push_back(line);
            line.clear();
            if (i < text.size() && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            ++i;
            continue;
        }
        size_t end = text.find_first_of(" \r\n", i);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(i, end - i);
        const std::string candidate = line.empty() ? word : line + " " + word;
        if (!line.empty() && TextWidth(dc, candidate) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = candidate;
        }
        i = end;
        if (i < text.size() && text[i] == ' ') ++i;
    }
    return lines;
}

void Paint(HWND wnd, HDC dc) {
    RECT r;
    GetClientRect(wnd, &r);
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    const int lineHeight = tm.tmHeight > 0 ? tm.tmHeight : 16;
    char buffer[1024];
    GetWindowText(wnd, buffer, sizeof buffer);
    const DWORD align = static_cast<DWORD>(GetWindowLong(wnd, GWL_STYLE)) & 0x3;
    int y = 0;
    for (const std::string& line : Wrap(dc, buffer, r.right)) {
        if (y >= r.bottom) break;
        const int w = TextWidth(dc, line);
        int x = 0;
        if (align == SS_CENTER) x = (r.right - w) / 2;
        else if (align == SS_RIGHT) x = r.right - w;
        if (!line.empty()) TextOut(dc, x < 0 ? 0 : x, y, line.data(), static_cast<int>(line.size()));
        y += lineHeight;
    }
}

LRESULT CALLBACK StaticProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            const HDC dc = BeginPaint(wnd, &ps);
            Paint(wnd, dc);
            EndPaint(wnd, &ps);
            return 0;
        }
        case WM_SETTEXT: {
            const LRESULT result = DefWindowProc(wnd, msg, wParam, lParam);
            InvalidateRect(wnd, nullptr, TRUE);
            return result;
        }
        case WM_ERASEBKGND:
            return 1;  // WM_PAINT fills the whole client area
        default:
            return DefWindowProc(wnd, msg, wParam, lParam);
    }
}

}  // namespace

void RegisterStaticClass() {
    WNDCLASS wc{};
    wc.lpfnWndProc = StaticProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.lpszClassName = "static";
    RegisterClass(&wc);
}

}  // namespace plat::ctl
