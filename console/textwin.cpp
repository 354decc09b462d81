// Text console windows: a window with a text cursor, a font and an output hook. The writer
// handles CR, LF and TAB, draws every other byte as a glyph in runs, and scrolls the window up
// one line when the cursor has passed the last whole line.
#include "console/console.h"

#include <algorithm>

TextWindow sStdoutWindow;
TextWindow sStderrWindow;

namespace {

WORD sTabWidth = 8;  // columns between tab stops

bool Attached(const TextWindow* tw) { return tw->hwnd != 0 && tw->hwnd != TEXTWINDOW_DETACHED; }

// Cell size and scroll distance from the font selected into tw->hdc; bottomLimit and the top of
// bottomBand from bottomBand.bottom.
void ReadMetrics(TextWindow* tw) {
    TEXTMETRIC tm{};
    if (GetTextMetrics(tw->hdc, &tm)) {
        tw->charWidth = static_cast<WORD>(tm.tmAveCharWidth);
        tw->lineHeight = static_cast<WORD>(tm.tmHeight);
    }
    tw->scrollPoint.x = 0;
    tw->scrollPoint.y = static_cast<int16_t>(tw->lineHeight);

    const WORD bottom = static_cast<WORD>(tw->bottomBand.bottom);
    // A font without height (one that could not be created) leaves the bottom unrounded
    // rather than dividing by zero.
    tw->bottomLimit = tw->lineHeight ? static_cast<WORD>(bottom - bottom % tw->lineHeight) : bottom;
    tw->bottomBand.top = static_cast<int16_t>(tw->bottomLimit - tw->lineHeight);

    LPtoDP(tw->hdc, &tw->scrollPoint, 1);
    tw->scrollPoint.y = static_cast<int16_t>(-tw->scrollPoint.y);
}

// A hook that writes to the console itself comes back into TextWindowWrite, which takes and
// releases a context of its own; the outer write then goes on with its context.
void CallHook(TextWindow* tw, LPCSTR text, WORD length, WORD kind) {
    const HDC dc = tw->hdc;
    tw->hook(text, length, kind);
    tw->hdc = dc;
}

// Draws the text of a run from the cursor towards the right edge and moves x by its width.
// A long run is drawn in parts that reach just past the edge, so that no measured width
// outgrows 16 bits; what lies beyond the edge is not drawn, and x stays at TEXTWINDOW_MAX_X.
void DrawRunText(TextWindow* tw, LPCSTR text, WORD length) {
    const int right = tw->clientRect.right;
    const int cell = tw->charWidth ? tw->charWidth : 1;
    const int most = 16384 / cell > 0 ? 16384 / cell : 1;
    int x = tw->x;
    while (length && x < right) {
        const int fits = std::min((right - x) / cell + 1, most);
        const WORD n = static_cast<WORD>(std::min<int>(length, fits));
        TextOut(tw->hdc, static_cast<int16_t>(x), static_cast<int16_t>(tw->y), text, n);
        x += LOWORD(GetTextExtent(tw->hdc, text, n));
        text += n;
        length = static_cast<WORD>(length - n);
    }
    tw->x = static_cast<int16_t>(length || x > TEXTWINDOW_MAX_X ? TEXTWINDOW_MAX_X : x);
}

// Draws one run at the cursor, scrolling first when the cursor is below the last whole line,
// and hands the run to the hook.
void DrawRun(TextWindow* tw, LPCSTR text, WORD length, WORD kind) {
    if (tw->y >= tw->bottomLimit) {
        ScrollWindow(tw->hwnd, 0, tw->scrollPoint.y, nullptr, nullptr);
        FillRect(tw->hdc, &tw->bottomBand, tw->bkBrush);
        ValidateRgn(tw->hwnd, 0);
        tw->y = static_cast<WORD>(tw->y - tw->lineHeight);
    }
    if (length) DrawRunText(tw, text, length);
    if (tw->hook) CallHook(tw, text, length, kind);
}

void NextTabStop(TextWindow* tw) {
    if (!tw->charWidth) return;
    const WORD column = static_cast<WORD>(static_cast<WORD>(tw->x) / tw->charWidth);
    const int x = tw->x + (sTabWidth - column % sTabWidth) * tw->charWidth;
    tw->x = static_cast<int16_t>(x > TEXTWINDOW_MAX_X ? TEXTWINDOW_MAX_X : x);
}

}  // namespace

void TextWindowAttach(TextWindow* tw, HWND wnd) {
    // A record attached again without a release in between would otherwise leak its brush.
    if (Attached(tw) && tw->bkBrush) DeleteObject(tw->bkBrush);
    tw->bkBrush = 0;

    tw->font = static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT));
    tw->hwnd = wnd;
    tw->hdc = GetDC(wnd);
    SelectObject(tw->hdc, tw->font);

    if (wnd == tw->savedHwnd) {
        tw->savedHwnd = TEXTWINDOW_DETACHED;
    } else {
        const DWORD position = GetCurrentPosition(tw->hdc);
        tw->x = static_cast<int16_t>(LOWORD(position));
        tw->y = HIWORD(position);
        tw->lastWasCR = 0;
    }

    GetClientRect(wnd, &tw->clientRect);
    tw->bottomBand = tw->clientRect;
    ReadMetrics(tw);

    tw->bkBrush = CreateSolidBrush(GetBkColor(tw->hdc));
    tw->hook = nullptr;
    ReleaseDC(wnd, tw->hdc);
    tw->hdc = 0;
}

void TextWindowSetFont(TextWindow* tw, HFONT font) {
    tw->font = font;
    tw->hdc = GetDC(tw->hwnd);
    SelectObject(tw->hdc, font);
    ReadMetrics(tw);
    ReleaseDC(tw->hwnd, tw->hdc);
    tw->hdc = 0;
}

void TextWindowClear(TextWindow* tw) {
    tw->hdc = GetDC(tw->hwnd);
    tw->x = 0;
    tw->y = 0;
    tw->lastWasCR = 0;
    FillRect(tw->hdc, &tw->clientRect, tw->bkBrush);
    ValidateRgn(tw->hwnd, 0);
    ReleaseDC(tw->hwnd, tw->hdc);
    tw->hdc = 0;
}

void TextWindowRelease(TextWindow* tw) {
    // The brush is forgotten once deleted, so a second release cannot delete a handle that
    // has since been given to another object; a record that is not attached keeps the window
    // it was released from.
    if (tw->bkBrush) DeleteObject(tw->bkBrush);
    tw->bkBrush = 0;
    if (Attached(tw)) tw->savedHwnd = tw->hwnd;
    tw->hwnd = TEXTWINDOW_DETACHED;
    tw->hook = nullptr;
}

void TextWindowSetHook(TextWindow* tw, OutputHook hook) { tw->hook = hook; }

OutputHook TextWindowGetHook(const TextWindow* tw) { return tw->hook; }

HWND TextWindowGetWindow(const TextWindow* tw) { return tw->hwnd; }

void TextWindowWrite(TextWindow* tw, LPCSTR buffer, WORD count) {
    if (count == 0) return;
    const HWND wnd = tw->hwnd;
    const HDC dc = GetDC(wnd);
    tw->hdc = dc;
    SelectObject(dc, tw->font);

    LPCSTR run = buffer;
    bool afterCR = tw->lastWasCR != 0;
    for (WORD i = 0; i < count; ++i) {
        const char c = buffer[i];
        if (c != '\r' && c != '\t' && c != '\n') {
            afterCR = false;
            continue;
        }
        LPCSTR here = buffer + i;
        const WORD length = static_cast<WORD>(here - run);
        if (c == '\r') {
            DrawRun(tw, run, length, PIECE_TEXT);
            tw->x = 0;
        } else if (c == '\t') {
            DrawRun(tw, run, length, PIECE_TAB);
            NextTabStop(tw);
        } else {
            // An LF without a CR in front of it (in this request or at the end of the last
            // one) ends the pending run and returns to the left edge, as CR LF would.
            if (!afterCR) {
                DrawRun(tw, run, length, PIECE_TEXT);
                tw->x = 0;
            }
            tw->y = static_cast<WORD>(tw->y + tw->lineHeight);
            if (tw->hook) CallHook(tw, here + 1, 0, PIECE_NEWLINE);
        }
        afterCR = c == '\r';
        run = here + 1;
    }
    tw->lastWasCR = afterCR ? 1 : 0;
    const WORD rest = static_cast<WORD>(buffer + count - run);
    if (rest) DrawRun(tw, run, rest, PIECE_TEXT);

    ReleaseDC(wnd, dc);
    tw->hdc = 0;
}
