// The output pane: the two text windows attached to it, the redraw of the visible stored lines,
// and scrolling through sOutput with the pane's scroll bar. A one-line scroll moves the picture
// and draws the one new line; pages, thumb moves, paints and relayouts draw every line. While the
// thumb is dragged the text follows it.
#include "frontend/window/pane.h"
#include "frontend/window/utf8_text.h"

#include <algorithm>
#include <cstdio>

#include "console/console.h"
#include "frontend/window/charset.h"
#include "frontend/host/linestore.h"
#include "frontend/window/selection.h"
#include "frontend/window/selection_places.h"
#include "frontend/host/state.h"
#include "frontend/host/assert.h"
#include "frontend/window/console_window.h"
#include "frontend/window/wrap_rows.h"


namespace {

bool Wrapped() { return WrapLongLines() != FALSE; }

// Whether the view can move at all: more lines, or with wrapping more rows, than fit.
bool Scrollable() { return pane().maxTopLine != 0 || (Wrapped() && pane().maxTopRow != 0); }

// With long lines wrapped the thumb goes by stored lines, the rows of a line counting as parts
// of it: row r of a line of n rows stands r/n of the way to the next line. So the thumb moves
// through the rows of a long line as well (a store of one line is all rows).
long double LinePlace(uint32_t line, uint32_t row) {
    return static_cast<long double>(line) + static_cast<long double>(row) / LineRows(line);
}

void PlaceThumb() {
    uint32_t thumb = 0;
    const uint32_t span = static_cast<uint32_t>(pane().scrollSpan);
    if (Wrapped()) {
        const long double last = sOutput.count == 0 ? 0 : LinePlace(pane().maxTopLine, pane().maxTopRow);
        const bool atEnd = pane().topLine == pane().maxTopLine && pane().topRow == pane().maxTopRow;
        if (last > 0)
            thumb = atEnd ? span : static_cast<uint32_t>(LinePlace(pane().topLine, pane().topRow) * span / last);
        SetScrollPos(pane().paneWnd, SB_VERT, static_cast<int>(std::min(thumb, span)), TRUE);
        return;
    }
    // 64-bit product: with line counts past 65535 the 32-bit product could wrap.
    if (pane().maxTopLine != 0)
        thumb = static_cast<uint32_t>(static_cast<uint64_t>(pane().topLine) * span / pane().maxTopLine);
    SetScrollPos(pane().paneWnd, SB_VERT, static_cast<int>(thumb), TRUE);
}

// With long lines wrapped: the view's top for a thumb `part` (0 to 1) of the way down.
RowPos WrappedPlaceAt(long double part) {
    if (sOutput.count == 0) return RowPos{};
    const long double place = std::clamp<long double>(part, 0, 1) * LinePlace(pane().maxTopLine, pane().maxTopRow);
    RowPos at;
    at.line = std::min(static_cast<uint32_t>(place), pane().maxTopLine);
    const uint32_t rows = LineRows(at.line);
    at.row = std::min(static_cast<uint32_t>((place - at.line) * rows), rows - 1);
    return at;
}

}  // namespace

void SetTopLine(uint32_t position) {
    if (!Wrapped()) {
        if (pane().maxTopLine != 0) pane().topLine = position;
        PlaceThumb();
        return;
    }
    if (Scrollable()) {
        pane().topLine = std::min(position, pane().maxTopLine);
        pane().topRow = pane().topLine == pane().maxTopLine ? pane().maxTopRow : 0;
    } else {
        pane().topLine = 0;
        pane().topRow = 0;
    }
    PlaceThumb();
}

void SetTopRow(uint32_t line, uint32_t row) {
    if (!Scrollable()) {
        line = 0;
        row = 0;
    } else if (line > pane().maxTopLine || (line == pane().maxTopLine && row > pane().maxTopRow)) {
        line = pane().maxTopLine;
        row = pane().maxTopRow;
    }
    pane().topLine = line;
    pane().topRow = row;
    PlaceThumb();
}



namespace {

// A row drawn again prints at most this much of its text.
constexpr std::size_t kShownRowBytes = 64 * 1024;

// The line height, the usable height U and the visible line count V of the pane's text window.
WORD LineHeight() { return sStdoutWindow.lineHeight; }
WORD UsableHeight() { return sStdoutWindow.bottomLimit; }
uint32_t VisibleLines() { return LineHeight() ? UsableHeight() / LineHeight() : 0; }

bool SelectionMarked() { return selection().markLastX != -1; }

// The view shows the last page, as it was last placed: its top at (or past) the last page's
// top as that was worked out before any change of size or lines since.
bool ViewAtEnd() {
    if (pane().topLine != pane().maxTopLine) return pane().topLine > pane().maxTopLine;
    return !Wrapped() || pane().topRow >= pane().maxTopRow;
}

// The pane's last row shows the last stored line (or the lines all fit), with the metrics the
// text window has now.
bool LastLineInView() {
    if (Wrapped()) {
        RowPos p{pane().topLine, pane().topRow};
        return MoveRows(&p, VisibleLines()) < VisibleLines();
    }
    return static_cast<uint64_t>(pane().topLine) + VisibleLines() >= sOutput.count;
}

// The view's first row.
RowPos ViewTop() { return RowPos{pane().topLine, pane().topRow}; }

// With long lines wrapped, the rows are laid out at the pane's width now: when that differs
// from the width the view's row was counted at, the line at the top stays at the top, from its
// first row. (The first width a view is counted at changes nothing.)
void NoteWrapWidth() {
    if (!Wrapped() || pane().wrapWidth == WrapWidth()) return;
    if (pane().wrapWidth != 0) pane().topRow = 0;
    pane().wrapWidth = WrapWidth();
}

// With long lines wrapped: prints row `at` of its line, and the line feed that ends the pane's
// row (none after the last row of a last line that has no line feed). Of a row (one of many
// zero-width characters) no more than the pane can draw is printed.
void PrintRow(RowPos at) {
    std::size_t length = 0, begin = 0, lineLength = 0;
    const char* row = RowText(at.line, at.row, &length, &begin);
    WrappedLineText(at.line, &lineLength);
    const bool lastRow = begin + length >= lineLength;
    std::fflush(stdout);
    ++sOutput.busy;
    std::fwrite(row, 1, std::min<std::size_t>(length, kShownRowBytes), stdout);
    const std::size_t stored = sOutput.LineLength(at.line);
    if (!lastRow || (stored > 0 && sOutput.lines[at.line][stored - 1] == '\n')) std::fputc('\n', stdout);
    std::fflush(stdout);
    --sOutput.busy;
}

// With long lines wrapped: the V rows from the view's top (from the last page's top when fewer
// rows than that follow it).
void PrintVisibleRows() {
    const uint32_t v = VisibleLines();
    if (v == 0 || sOutput.count == 0) return;
    RowPos at = ViewTop();
    {
        RowPos probe = at;
        if (MoveRows(&probe, v - 1) < v - 1) at = LastPageTop(v);
    }
    for (uint32_t n = 0; n < v; ++n) {
        PrintRow(at);
        if (n + 1 < v && MoveRows(&at, 1) == 0) break;
    }
}

// Of a stored line the pane draws what fits across it, never more than the first 64 KiB (a cell
// takes at least one byte, a UTF-8 character at most four, and the pane is at most 32767
// pixels wide): a line of gigabytes is drawn again as fast as a short one.
constexpr uint64_t kShownLineBytes = 64 * 1024;

// Output still waiting in standard output's buffer goes out first, where it was headed; the
// stored lines are then printed with capture held off. The flush before the capture is lowered
// again puts out a last line without a line feed, which the stream would otherwise hold back.
void PrintStored(uint32_t from, uint32_t too, bool oneLine) {
    std::fflush(stdout);
    ++sOutput.busy;
    if (oneLine)
        sOutput.PrintLine(from, kShownLineBytes);
    else
        sOutput.PrintRange(from, too, kShownLineBytes);
    std::fflush(stdout);
    --sOutput.busy;
}

// Prints the V lines from the top line down (moved back when they run past the last line).
void PrintVisibleLines() {
    if (Wrapped()) {
        PrintVisibleRows();
        return;
    }
    const uint32_t v = VisibleLines();
    if (v == 0) return;
    PrintStored(pane().topLine, pane().topLine + v - 1, false);
}

void PageRedraw() {
    BlankPane();
    PrintVisibleLines();
    RedrawSelection();
}

// The marked block's highlight comes off before the pixels move.
void HideSelection() {
    if (!SelectionMarked()) return;
    EraseSelection();
    ForgetShownRects();
}

void FillAndValidate(const RECT& band) {
    const HDC dc = GetDC(hostRun().sPaneWnd);
    FillRect(dc, &band, sStdoutWindow.bkBrush);
    ReleaseDC(hostRun().sPaneWnd, dc);
    ValidateRgn(hostRun().sPaneWnd, 0);
}

// thumb -> top line: ((thumb - minimum) x largest) / span, widened so that a store of many
// millions of lines cannot overflow the product.
uint32_t TopLineForThumb(int thumb) {
    if (pane().scrollSpan <= 0) return 0;
    const int64_t top = (static_cast<int64_t>(thumb) - pane().scrollMin) * static_cast<int64_t>(pane().maxTopLine) /
                        pane().scrollSpan;
    return top < 0 ? 0 : static_cast<uint32_t>(top);
}

// The top line for the thumb as it is being dragged: at the pointer's resolution where the bar
// tells it, so that a long store moves by a few lines a row instead of a hundredth of it;
// the ends of the track are the first and the last page.
uint32_t TopLineForTrack(int thumb) {
    int offset = 0, room = 0;
    if (!GetScrollThumbTrack(hostRun().sPaneWnd, SB_VERT, &offset, &room) || room <= 0) return TopLineForThumb(thumb);
    const uint64_t largest = pane().maxTopLine;
    return static_cast<uint32_t>((static_cast<uint64_t>(offset) * largest + static_cast<uint64_t>(room) / 2) /
                                 static_cast<uint64_t>(room));
}

// With long lines wrapped: the view for a thumb released at `thumb`, or dragged to where the
// bar tells (at the pointer's resolution).
RowPos WrappedThumbPlace(int thumb, bool track) {
    int offset = 0, room = 0;
    if (track && GetScrollThumbTrack(hostRun().sPaneWnd, SB_VERT, &offset, &room) && room > 0)
        return WrappedPlaceAt(static_cast<long double>(offset) / room);
    if (pane().scrollSpan <= 0) return RowPos{};
    return WrappedPlaceAt(static_cast<long double>(static_cast<int64_t>(thumb) - pane().scrollMin) / pane().scrollSpan);
}

// Moves the view to `top` and draws the page, when that changes the view.
void ShowPageAt(uint32_t top) {
    const uint32_t before = pane().topLine, beforeRow = pane().topRow;
    SetTopLine(top);
    if (pane().topLine != before || pane().topRow != beforeRow) PageRedraw();
}

// With long lines wrapped: the view a page (V rows) up or down, no farther than the ends.
void WrappedPage(bool down) {
    const uint32_t v = VisibleLines();
    RowPos at = ViewTop();
    if (MoveRows(&at, down ? static_cast<int64_t>(v) : -static_cast<int64_t>(v)) == 0) return;
    const uint32_t line = pane().topLine, row = pane().topRow;
    SetTopRow(at.line, at.row);
    if (pane().topLine != line || pane().topRow != row) PageRedraw();
}

void OnVScroll(WPARAM code, LPARAM lParam) {
    const uint32_t v = VisibleLines();
    const uint32_t count = sOutput.count;
    const uint32_t top = pane().topLine;
    if (Wrapped() && (code == SB_PAGEUP || code == SB_PAGEDOWN)) {
        WrappedPage(code == SB_PAGEDOWN);
        return;
    }
    switch (code) {
        case SB_LINEUP:
            ScrollPaneLineUp(FALSE);
            break;
        case SB_LINEDOWN:
            ScrollPaneLineDown(FALSE);
            break;
        case SB_PAGEUP:
            if (top == 0) break;
            SetTopLine(top > v ? top - v : 0);
            PageRedraw();
            break;
        case SB_PAGEDOWN:
            if (static_cast<uint64_t>(top) + v >= count) break;
            SetTopLine(static_cast<uint64_t>(top) + 2ull * v < count ? top + v : count - v);
            PageRedraw();
            break;
        case SB_THUMBPOSITION: {
            const int thumb = LOWORD(static_cast<DWORD>(lParam));
            SetScrollPos(hostRun().sPaneWnd, SB_VERT, thumb, TRUE);
            const uint32_t row = pane().topRow;
            if (Wrapped()) {
                const RowPos at = WrappedThumbPlace(thumb, false);
                SetTopRow(at.line, at.row);
            } else {
                SetTopLine(TopLineForThumb(thumb));
            }
            if (pane().topLine != top || pane().topRow != row) PageRedraw();
            break;
        }
        case SB_THUMBTRACK:
            // The text follows the dragged thumb; the release still decides where it ends.
            if (Wrapped()) {
                const uint32_t row = pane().topRow;
                const RowPos at = WrappedThumbPlace(LOWORD(static_cast<DWORD>(lParam)), true);
                SetTopRow(at.line, at.row);
                if (pane().topLine != top || pane().topRow != row) PageRedraw();
            } else {
                ShowPageAt(TopLineForTrack(LOWORD(static_cast<DWORD>(lParam))));
            }
            break;
        default:
            break;
    }
}

}  // namespace

void SetUpPane(BOOL repaint) {
    // A relayout keeps the end of the output in view when it was: when fewer lines fit now,
    // the top line moves down to the new largest one. (When more fit, the repaint shows the
    // last lines from the top line as it is.)
    const bool followEnd = repaint && VisibleLines() > 0 && LastLineInView();
    // The selection's points are taken as places in the layout they were marked in.
    SettleSelectionPlaces();
    TextWindowAttach(&sStdoutWindow, hostRun().sPaneWnd);
    TextWindowAttach(&sStderrWindow, hostRun().sPaneWnd);
    TextWindowSetHook(&sStdoutWindow, CaptureOutput);
    TextWindowSetHook(&sStderrWindow, CaptureOutput);
    TextWindowSetLinesHook(&sStdoutWindow, CaptureLines);
    TextWindowSetLinesHook(&sStderrWindow, CaptureLines);
    // A command's output is drawn in rows as it comes when long lines are wrapped (a hand-off
    // child draws into the parent's pane as the system has it).
    const BOOL rows = hostRun().VORKFrontEndVersion == 0 && Wrapped();
    TextWindowSetWrap(&sStdoutWindow, rows);
    TextWindowSetWrap(&sStderrWindow, rows);

    int minimum = 0, maximum = 0;
    GetScrollRange(hostRun().sPaneWnd, SB_VERT, &minimum, &maximum);
    pane().paneWnd = hostRun().sPaneWnd;
    pane().scrollMin = minimum;
    pane().scrollSpan = maximum - minimum;

    if (hostRun().VORKFrontEndVersion != 0 || toggles().sCharSetMode == 0) {
        if (hostRun().VORKFrontEndVersion == 0) toggles().sCharSetMode = CHARSET_MODE_INITIAL;
        HFONT font = static_cast<HFONT>(GetStockObject(OEM_FIXED_FONT));
        // A hand-off child draws UTF-8 when the parent's pane shows it (its fixed OEM font
        // otherwise, as the system has it).
        if (hostRun().VORKFrontEndVersion != 0 && HandOffParentShowsUtf8()) font = HandOffUtf8Font();
        TextWindowSetFont(&sStdoutWindow, font);
        TextWindowSetFont(&sStderrWindow, font);
    } else {
        SetCharacterSetMode(toggles().sCharSetMode);
    }

    NoteWrapWidth();
    if (followEnd) {
        UpdateMaxTopLine();
        if (pane().topLine < pane().maxTopLine || (Wrapped() && pane().topLine == pane().maxTopLine))
            SetTopLine(pane().maxTopLine);
    }
    if (repaint) RepaintPane();
    UpdatePaneUsableSize();
}

void UpdatePaneUsableSize() {
    const WORD lineHeight = LineHeight();
    const WORD charWidth = sStdoutWindow.charWidth;
    const WORD height = static_cast<WORD>(consoleWindow().sPaneHeight);
    const WORD width = static_cast<WORD>(consoleWindow().sPaneWidth);
    consoleWindow().sPaneUsableHeight = lineHeight ? static_cast<WORD>(height - height % lineHeight) : height;
    consoleWindow().sPaneUsableWidth = charWidth ? static_cast<WORD>(width - width % charWidth) : width;
}

namespace {

PaneStandIn sStandIn;

bool StandInShown() { return sStandIn.shown && sStandIn.shown(); }

}  // namespace

void SetPaneStandIn(const PaneStandIn& standIn) { sStandIn = standIn; }

void PaintWindow(HWND wnd) {
    PAINTSTRUCT paint;
    BeginPaint(wnd, &paint);
    RepaintPane();
    if (!StandInShown()) RedrawSelection();
    EndPaint(wnd, &paint);
}

void RepaintPane() {
    // The byte view, while it is shown, in place of the output.
    if (StandInShown()) {
        sStandIn.paint();
        return;
    }
    NoteWrapWidth();
    if (sOutput.count == 0) return;
    // While a command is still writing (it waits for a key) the view follows the end of its
    // output, so that the cursor ends where the command's next text goes; a view the user
    // scrolled or found away from the end stays where it is.
    const bool followEnd = sOutput.busy == 0 && ViewAtEnd();
    BlankPane();
    if (Wrapped()) {
        if (pane().topLine >= sOutput.count) pane().topLine = sOutput.count - 1;
        pane().topRow = std::min(pane().topRow, LineRows(pane().topLine) - 1);
    }
    UpdateMaxTopLine();
    if (followEnd) SetTopLine(pane().maxTopLine);
    PrintVisibleLines();
    if (Wrapped())
        SetTopRow(pane().topLine, pane().topRow);
    else
        SetTopLine(pane().topLine);
}

void ClearPane() {
    if (sStandIn.runStarts) sStandIn.runStarts();
    BlankPane();
    ForgetSelection();
}

void BlankPane() {
    TextWindowClear(&sStdoutWindow);
    const HWND errWnd = sStderrWindow.hwnd;
    if (errWnd != 0 && errWnd != TEXTWINDOW_DETACHED && errWnd != sStdoutWindow.hwnd) {
        TextWindowClear(&sStderrWindow);
    } else if (errWnd == sStdoutWindow.hwnd) {
        // Both records draw into the pane with one cursor: standard error starts at the top
        // too, or a command that writes there first would begin where the last output ended.
        TextWindowShareCursor(&sStdoutWindow, &sStderrWindow);
    }
    ForgetShownRects();
}


void UpdateMaxTopLine() {
    const uint32_t v = VisibleLines();
    if (Wrapped()) {
        NoteWrapWidth();
        const RowPos last = v ? LastPageTop(v) : RowPos{};
        pane().maxTopLine = last.line;
        pane().maxTopRow = last.row;
        return;
    }
    pane().maxTopLine = v < sOutput.count ? sOutput.count - v : 0;
}

BOOL ScrollPaneLineDown(BOOL keepHidden) {
    const uint32_t v = VisibleLines();
    const uint32_t top = pane().topLine;
    RowPos below = ViewTop();
    if (Wrapped() ? MoveRows(&below, v) < v : static_cast<uint64_t>(top) + v >= sOutput.count) return FALSE;
    HideSelection();

    const int16_t lineHeight = static_cast<int16_t>(LineHeight());
    const int16_t usable = static_cast<int16_t>(UsableHeight());
    ScrollWindow(hostRun().sPaneWnd, 0, -lineHeight, nullptr, nullptr);
    RECT client;
    GetClientRect(hostRun().sPaneWnd, &client);
    RECT strip = client;
    strip.top = static_cast<int16_t>(usable - lineHeight);
    FillAndValidate(strip);

    sStdoutWindow.x = 0;
    sStdoutWindow.y = static_cast<WORD>(usable - lineHeight);
    if (Wrapped()) {
        RowPos next = ViewTop();
        MoveRows(&next, 1);
        pane().topLine = next.line;
        pane().topRow = next.row;
        PlaceThumb();
        PrintRow(below);
    } else {
        SetTopLine(top + 1);
        PrintStored(top + v, top + v, true);
    }

    if (SelectionMarked() && !keepHidden) RedrawSelection();
    return TRUE;
}

BOOL ScrollPaneLineUp(BOOL keepHidden) {
    const uint32_t top = pane().topLine;
    if (top == 0 && (!Wrapped() || pane().topRow == 0)) return FALSE;
    HideSelection();

    const int16_t lineHeight = static_cast<int16_t>(LineHeight());
    RECT client;
    GetClientRect(hostRun().sPaneWnd, &client);
    // Only the whole rows move down; the partial row below them stays as it is.
    RECT clip = client;
    clip.bottom = static_cast<int16_t>(UsableHeight());
    ScrollWindow(hostRun().sPaneWnd, 0, lineHeight, nullptr, &clip);
    RECT band = client;
    band.bottom = lineHeight;
    FillAndValidate(band);

    sStdoutWindow.x = 0;
    sStdoutWindow.y = 0;
    if (Wrapped()) {
        RowPos above = ViewTop();
        MoveRows(&above, -1);
        pane().topLine = above.line;
        pane().topRow = above.row;
        PlaceThumb();
        PrintRow(above);
    } else {
        SetTopLine(top - 1);
        PrintStored(top - 1, top - 1, true);
    }

    if (SelectionMarked() && !keepHidden) RedrawSelection();
    return TRUE;
}

void ScrollPaneToFirstPage() {
    if (Wrapped()) {
        UpdateMaxTopLine();
        if (!Scrollable()) return;
        const uint32_t line = pane().topLine, row = pane().topRow;
        SetTopRow(0, 0);
        if (line != 0 || row != 0) PageRedraw();
        return;
    }
    if (VisibleLines() >= sOutput.count) return;
    ShowPageAt(0);
}

void ScrollPaneToLastPage() {
    if (!Wrapped() && VisibleLines() >= sOutput.count) return;
    UpdateMaxTopLine();
    ShowPageAt(pane().maxTopLine);
}

LRESULT INSETWNDPROC(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    assertAtLine(hostRun().VORKFrontEndVersion == 0, 2429);
    if (StandInShown()) {
        // No selection is marked on the byte view; its rows scroll.
        if (message == WM_VSCROLL) {
            sStandIn.scroll(wParam, lParam);
            return 0;
        }
        if (message == WM_PAINT) {
            PaintWindow(wnd);
            return 0;
        }
        return DefWindowProc(wnd, message, wParam, lParam);
    }
    // A middle click in the pane puts the primary selection at the command line's caret
    // (while no command runs: the line is the command's then).
    if (message == WM_MBUTTONDOWN && sOutput.busy != 0 && consoleWindow().sEditWnd)
        SendMessage(consoleWindow().sEditWnd, EM_PASTEPRIMARY, 0, 0);
    if (ConsolePreFilter(wnd, message, wParam, lParam, 0, 0)) return 0;
    switch (message) {
        case WM_VSCROLL:
            if (Wrapped() ? !Scrollable() : VisibleLines() >= sOutput.count) return DefWindowProc(wnd, message, wParam, lParam);
            if (wParam >= SB_TOP && wParam <= SB_ENDSCROLL) return DefWindowProc(wnd, message, wParam, lParam);
            OnVScroll(wParam, lParam);
            return 0;
        case WM_PAINT:
            PaintWindow(wnd);
            return 0;
        default:
            return DefWindowProc(wnd, message, wParam, lParam);
    }
}
