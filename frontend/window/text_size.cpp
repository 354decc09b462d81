// The pane's text size at run time.
#include "frontend/window/text_size.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "frontend/host/linestore.h"
#include "frontend/host/state.h"
#include "frontend/window/pane.h"
#include "frontend/window/pane_text_height.h"
#include "frontend/window/selection.h"
#include "frontend/window/wrap_rows.h"

namespace {

// The bounds: the Terminus faces' strikes, and Courier's range.
constexpr int TERMINUS_SMALLEST = 12, TERMINUS_LARGEST = 32;
constexpr int COURIER_SMALLEST = 8, COURIER_LARGEST = 64;

constexpr WPARAM VK_OEM_PLUS = 0xBB, VK_OEM_MINUS = 0xBD, VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_NUMPAD0 = 0x60;

// The size key's character is still to come.
bool sSwallowChar = false;


bool Courier() { return toggles().sCharSetMode == IDM_COURIER; }

// The cell height a pane font asked for `height` comes out at (the Terminus faces take their
// nearest strike).
int RealizedHeight(int height) {
    LOGFONT lf{};
    GetObject(sStdoutWindow.font, sizeof lf, &lf);
    LOGFONT stock{};
    GetObject(GetStockObject(SYSTEM_FIXED_FONT), sizeof stock, &stock);
    lf.lfHeight = static_cast<int16_t>(height);
    lf.lfWidth = static_cast<int16_t>(stock.lfHeight ? stock.lfWidth * height / stock.lfHeight : 0);
    const HFONT font = CreateFontIndirect(&lf);
    const HDC dc = GetDC(hostRun().sPaneWnd);
    const HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(hostRun().sPaneWnd, dc);
    DeleteObject(font);
    return tm.tmHeight;
}

// The next size up or down from the cell height shown now; 0 when there is none.
int NextHeight(bool larger) {
    const int now = sStdoutWindow.lineHeight;
    if (Courier()) {
        const int step = static_cast<int>(std::lround(larger ? now * 1.1 : now / 1.1));
        const int next = std::clamp(larger ? std::max(now + 1, step) : std::min(now - 1, step), COURIER_SMALLEST,
                                    COURIER_LARGEST);
        return next != now ? next : 0;
    }
    // Terminus: the nearest size the face has beyond the one shown.
    if (larger) {
        for (int h = now + 1; h <= TERMINUS_LARGEST; ++h)
            if (RealizedHeight(h) > now) return h;
    } else {
        for (int h = now - 1; h >= TERMINUS_SMALLEST; --h)
            if (RealizedHeight(h) < now) return RealizedHeight(h);
    }
    return 0;
}

// Keeps a document position in cells while the cell size changes.
int32_t Rescale(int32_t value, int from, int to) {
    if (from <= 0 || value < 0) return value;
    return static_cast<int32_t>(static_cast<int64_t>(value / from) * to);
}

void Apply(int height) {
    ChooseTextHeight(height);
    const int oldWidth = sStdoutWindow.charWidth, oldHeight = sStdoutWindow.lineHeight;
    const uint32_t top = pane().topLine;
    // The fonts anew at the new size, the rows and columns recomputed, the pane redrawn from
    // the same first line (a relayout would follow the end of the output). While a command is
    // still writing (it waits for a key) a view of the end follows it, as a relayout's does.
    SetUpPane(TRUE);
    if (pane().topLine != top && sOutput.busy != 0) {
        UpdateMaxTopLine();
        SetTopLine(std::min(top, pane().maxTopLine));
        RepaintPane();
    }
    const int newWidth = sStdoutWindow.charWidth, newHeight = sStdoutWindow.lineHeight;
    Selection& s = selection();
    // With long lines wrapped the points are places in the store, laid out anew by themselves.
    if (s.markLastX != -1 && WrapLongLines()) {
        RedrawSelection();
    } else if (s.markLastX != -1) {
        s.markFirstX = static_cast<int16_t>(std::min<int32_t>(Rescale(s.markFirstX, oldWidth, newWidth), 0x7FFF));
        s.markLastX = static_cast<int16_t>(std::min<int32_t>(Rescale(s.markLastX, oldWidth, newWidth), 0x7FFF));
        s.markFirstY = Rescale(s.markFirstY, oldHeight, newHeight);
        s.markLastY = Rescale(s.markLastY, oldHeight, newHeight);
        RedrawSelection();
    }
}

}  // namespace


LRESULT TextSizeCommand(WORD id) {
    if (!hostRun().sPaneWnd || toggles().sCharSetMode == 0) return 0;
    if (id == IDM_TEXTNORMAL) {
        if (ChosenTextHeight() != 0) Apply(0);
        return 0;
    }
    const int next = NextHeight(id == IDM_TEXTLARGER);
    if (next) Apply(next);
    else MessageBeep(0);  // no size beyond this one
    return 0;
}

WORD TextSizeKeyItem(unsigned virtualKey, int modifiers) {
    if ((modifiers & 6) != 2) return 0;  // Ctrl, without Alt
    if (virtualKey == VK_OEM_PLUS || virtualKey == VK_ADD) return IDM_TEXTLARGER;
    if (virtualKey == VK_OEM_MINUS || virtualKey == VK_SUBTRACT) return IDM_TEXTSMALLER;
    if (virtualKey == '0' || virtualKey == VK_NUMPAD0) return IDM_TEXTNORMAL;
    return 0;
}

BOOL TextSizeKey(UINT message, WPARAM wParam) {
    if (message == WM_CHAR) {
        if (!sSwallowChar) return FALSE;
        sSwallowChar = false;
        return wParam == '+' || wParam == '=' || wParam == '-' || wParam == '0' ? TRUE : FALSE;
    }
    if (message != WM_KEYDOWN) return FALSE;
    sSwallowChar = false;
    const int modifiers = (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) | (GetKeyState(VK_MENU) < 0 ? 4 : 0);
    const WORD id = TextSizeKeyItem(static_cast<unsigned>(wParam), modifiers);
    if (!id) return FALSE;
    sSwallowChar = true;
    TextSizeCommand(id);
    return TRUE;
}

