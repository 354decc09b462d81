// The selection in the output pane. Its two points are kept in document pixels (32-bit, so long
// outputs keep their order), its highlight is up to three inverted rectangles of which only the
// changed ones are touched, and Edit > Copy puts the marked text on the clipboard: the
// characters of the cells the highlight covers, as the pane draws them.
#include "frontend/window/selection.h"

#include <algorithm>
#include <cstring>

#include "console/console.h"
#include "frontend/host/linestore.h"
#include "frontend/window/pane.h"
#include "frontend/window/utf8_text.h"
#include "frontend/window/selection_places.h"
#include "frontend/window/wrap_rows.h"
#include "frontend/host/state.h"
#include "frontend/host/assert.h"
#include "frontend/window/console_window.h"
#include "frontend/window/charset.h"



namespace {

constexpr int FIRST = 0, MIDDLE = 1, LAST = 2;

int32_t LineHeight() { return sStdoutWindow.lineHeight; }
int32_t CharWidth() { return sStdoutWindow.charWidth; }

// The document y of the pane's first row.
int32_t ViewTop() { return DocumentTop(); }

// A document y in pane coordinates. Rows far outside the pane are pinned just beyond its edges,
// where they still compare as they should and draw nothing.
int16_t PaneY(int32_t documentY, int32_t viewTop) {
    const int64_t y = static_cast<int64_t>(documentY) - viewTop;
    const int64_t limit = static_cast<int64_t>(consoleWindow().sPaneHeight) + LineHeight() + 1;
    return static_cast<int16_t>(std::clamp<int64_t>(y, -1, limit));
}

RECT MakeRect(int left, int32_t top, int right, int32_t bottom, int32_t viewTop) {
    RECT r;
    r.left = static_cast<int16_t>(left);
    r.right = static_cast<int16_t>(right);
    r.top = PaneY(top, viewTop);
    r.bottom = PaneY(bottom, viewTop);
    return r;
}

// The right edge of the main window's client area: beyond the pane, clipped there.
int RightEdge() {
    RECT client;
    GetClientRect(hostRun().sMainWnd, &client);
    return client.right;
}

void ComputeNewRects() {
    const int32_t lineHeight = LineHeight();
    const int32_t viewTop = ViewTop();
    const int16_t ax = selection().markFirstX;
    const int32_t ay = selection().markFirstY;
    const int16_t px = selection().mouseX;
    const int32_t py = selection().mouseY;
    for (RECT& r : selection().newRects) SetRectEmpty(&r);

    if (selection().markBlockMode) {
        const int left = std::min(ax, px), right = std::max(ax, px);
        // Both points' lines are covered, whichever lies above: what Copy takes.
        const int32_t top = std::min(ay, py), bottom = std::max(ay, py);
        selection().newRects[MIDDLE] = MakeRect(left, top, right, bottom + lineHeight, viewTop);
        return;
    }

    if (ay == py) {
        selection().newRects[MIDDLE] = MakeRect(std::min(ax, px), ay, std::max(ax, px), ay + lineHeight, viewTop);
    } else {
        const bool anchorFirst = ay < py;
        const int x1 = anchorFirst ? ax : px, x2 = anchorFirst ? px : ax;
        const int32_t y1 = anchorFirst ? ay : py, y2 = anchorFirst ? py : ay;
        const int right = RightEdge();
        selection().newRects[FIRST] = MakeRect(x1, y1, right, y1 + lineHeight, viewTop);
        selection().newRects[LAST] = MakeRect(0, y2, x2, y2 + lineHeight, viewTop);
        selection().newRects[MIDDLE] = MakeRect(0, y1 + lineHeight, right, y2, viewTop);
    }
    for (int i = 0; i < 3; ++i) selection().rectChanged[i] = !EqualRect(&selection().newRects[i], &selection().shownRects[i]);
}

// The indices a selection of the current drawing mode uses.
int FirstIndex() { return selection().markBlockMode ? MIDDLE : FIRST; }
int EndIndex() { return selection().markBlockMode ? MIDDLE : LAST; }

void InvertShownRects(HDC dc) {
    for (int i = FirstIndex(); i <= EndIndex(); ++i)
        if (selection().rectChanged[i]) InvertRect(dc, &selection().shownRects[i]);
}

void SetAllChanged() {
    for (BOOL& changed : selection().rectChanged) changed = TRUE;
}

// The text of a stored line without its line feed (it may hold zero bytes).
const char* LineText(uint32_t index, std::size_t* length) {
    const char* text = sOutput.lines[index];
    std::size_t n = sOutput.LineLength(index);
    if (n > 0 && text[n - 1] == '\n') --n;
    *length = n;
    return text;
}

// The pieces of a copy, each followed by CR LF: `Measure` adds up their sizes, `Write` fills.
struct Pieces {
    char* out = nullptr;  // null while measuring
    uint64_t size = 0;

    void Add(const char* text, std::size_t length) {
        if (PaneShowsUtf8()) {
            // UTF-8 as stored; a byte that is not UTF-8 as the character the pane shows for it.
            const uint64_t n = CopyShownUtf8(text, length, out);
            if (out) {
                out += n;
                *out++ = '\r';
                *out++ = '\n';
            }
            size += n + 2;
            return;
        }
        if (out) {
            out = LineStore::CopyAsText(text, length, out);
            *out++ = '\r';
            *out++ = '\n';
        }
        size += length + 2;
    }
    // The characters of a line that have a cell in the columns [from, to), as far as the line
    // reaches: a TAB (or a wide character) is taken when any of its cells is.
    void AddColumns(uint32_t line, uint32_t from, uint64_t to) {
        std::size_t length = 0;
        const char* text = LineText(line, &length);
        AddTextColumns(text, length, from, to);
    }
    void AddTextColumns(const char* text, std::size_t length, uint32_t from, uint64_t to) {
        if (from >= to) {
            Add(text, 0);
            return;
        }
        uint64_t column = 0;
        std::size_t first = 0;
        while (first < length) {
            uint64_t cells = 0;
            const std::size_t bytes = PaneCharacter(text, length, first, column, &cells);
            // Zero-width characters before the range stay out of it.
            if (column + cells > from) break;
            column += cells;
            first += bytes;
        }
        std::size_t last = first;
        while (last < length && column < to) {
            uint64_t cells = 0;
            last += PaneCharacter(text, length, last, column, &cells);
            column += cells;
        }
        Add(text + first, last - first);
    }
};

// With long lines wrapped: a stream selection takes the stored text from the first point to the
// last (a line ends only where it is stored); a block takes the columns of each row shown. The
// points are the selection's places, so the text is the one marked whatever the view does.
bool WalkWrappedCopy(Pieces& pieces) {
    StoredPlace anchor, end;
    if (!SelectionPlaces(&anchor, &end)) return false;
    const LaidPlace a = LayPlace(anchor), b = LayPlace(end);
    const bool anchorFirst = PlaceBefore(a, b);
    const LaidPlace& first = anchorFirst ? a : b;
    const LaidPlace& last = anchorFirst ? b : a;
    if (first.below > 0) return false;  // both points lie past the last row
    const bool oneRow = first.at.line == last.at.line && first.at.row == last.at.row && first.below == last.below;

    if (!oneRow && !selection().markBlockMode) {
        // From the character with a cell at or past the first point; up to the last character
        // that starts before the last point (the rest of the store's last line past its rows).
        const uint64_t firstInto = anchorFirst ? anchor.inside : end.inside;
        const uint64_t lastInto = anchorFirst ? end.inside : anchor.inside;
        const std::size_t start = first.charBytes && firstInto >= first.charCells ? first.byte + first.charBytes : first.byte;
        std::size_t length = 0;
        LineText(last.at.line, &length);
        const std::size_t stop = last.below > 0 ? length : lastInto > 0 ? last.byte + last.charBytes : last.byte;
        std::size_t at = start;
        for (uint32_t line = first.at.line; line <= last.at.line; ++line) {
            const char* text = LineText(line, &length);
            const std::size_t to = line == last.at.line ? std::min(stop, length) : length;
            pieces.Add(text + std::min(at, to), to - std::min(at, to));
            at = 0;
        }
        return true;
    }

    const uint64_t leftCol = std::min(a.column, b.column), rightCol = std::max(a.column, b.column);
    const int64_t rows = RowsBetween(first.at, last.at, UINT32_MAX);
    RowPos at = first.at;
    for (int64_t n = 0; n <= rows; ++n) {
        std::size_t length = 0;
        const char* text = RowText(at.line, at.row, &length);
        pieces.AddTextColumns(text, length, static_cast<uint32_t>(std::min<uint64_t>(leftCol, UINT32_MAX)), rightCol);
        if (n < rows && MoveRows(&at, 1) == 0) break;
    }
    return true;
}

// Walks the marked text; false when there is nothing to copy.
bool WalkCopy(Pieces& pieces) {
    if (WrapLongLines()) return LineHeight() > 0 && CharWidth() > 0 && WalkWrappedCopy(pieces);
    const uint32_t lineHeight = static_cast<uint32_t>(LineHeight());
    const uint32_t charWidth = static_cast<uint32_t>(CharWidth());
    if (lineHeight == 0 || charWidth == 0) return false;
    const int64_t anchorLine = static_cast<uint32_t>(selection().markFirstY) / lineHeight;
    const int64_t endLine = static_cast<uint32_t>(selection().markLastY) / lineHeight;
    const uint32_t anchorCol = static_cast<WORD>(selection().markFirstX) / charWidth;
    const uint32_t endCol = static_cast<WORD>(selection().markLastX) / charWidth;
    const int64_t count = sOutput.count;

    // The mode the selection was made in: Block Mode's, or a block made with Alt or Ctrl held.
    if (anchorLine != endLine && !selection().markBlockMode) {
        const bool anchorFirst = anchorLine < endLine;
        const int64_t firstLine = anchorFirst ? anchorLine : endLine;
        int64_t lastLine = anchorFirst ? endLine : anchorLine;
        const uint32_t firstCol = anchorFirst ? anchorCol : endCol;
        uint64_t lastCol = anchorFirst ? endCol : anchorCol;
        if (lastLine >= count) {
            lastLine = count - 1;
            lastCol = UINT64_MAX;  // taken whole
        }
        if (lastLine < 0 || firstLine > lastLine) return false;
        pieces.AddColumns(static_cast<uint32_t>(firstLine), firstCol, UINT64_MAX);
        if (lastLine == firstLine) return true;
        for (int64_t line = firstLine + 1; line < lastLine; ++line) pieces.AddColumns(static_cast<uint32_t>(line), 0, UINT64_MAX);
        pieces.AddColumns(static_cast<uint32_t>(lastLine), 0, lastCol);
        return true;
    }

    const int64_t topLine = std::min(anchorLine, endLine);
    int64_t bottomLine = std::max(anchorLine, endLine);
    const uint32_t leftCol = std::min(anchorCol, endCol), rightCol = std::max(anchorCol, endCol);
    if (bottomLine >= count) bottomLine = count - 1;
    if (bottomLine < 0 || bottomLine < topLine) return false;
    // A line that ends inside the columns gives the characters it has; none beyond its end.
    for (int64_t line = topLine; line <= bottomLine; ++line) pieces.AddColumns(static_cast<uint32_t>(line), leftCol, rightCol);
    return true;
}

// A global block of the text Copy gives for the marked cells; 0 when there is none or no
// memory for it.
HGLOBAL MakeCopyBlock() {
    Pieces measure;
    if (!WalkCopy(measure)) return 0;
    const uint64_t bytes = measure.size + 1;
    if (bytes > UINT32_MAX) return 0;
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(bytes));
    if (!block) return 0;
    // A block that will not lock goes over empty (it is zero-filled).
    if (char* text = static_cast<char*>(GlobalLock(block))) {
        Pieces fill;
        fill.out = text;
        WalkCopy(fill);
        GlobalUnlock(block);
    }
    return block;
}

void PutCopyOnClipboard() {
    if (const HGLOBAL block = MakeCopyBlock()) LineStore::SetClipboardText(block, PaneClipboardFormat());
}

}  // namespace

void EmptySelectionRects() {
    for (int i = 0; i < 3; ++i) {
        SetRectEmpty(&selection().shownRects[i]);
        SetRectEmpty(&selection().newRects[i]);
    }
}

void UpdateSelection(BOOL eraseFirst) {
    assertAtLine(hostRun().VORKFrontEndVersion == 0, 1523);
    SetAllChanged();
    const HDC dc = GetDC(hostRun().sPaneWnd);
    ComputeNewRects();
    if (eraseFirst) InvertShownRects(dc);
    selection().markLastX = selection().mouseX;
    selection().markLastY = selection().mouseY;
    for (int i = FirstIndex(); i <= EndIndex(); ++i) {
        if (!selection().rectChanged[i]) continue;
        InvertRect(dc, &selection().newRects[i]);
        selection().shownRects[i] = selection().newRects[i];
    }
    ReleaseDC(hostRun().sPaneWnd, dc);
    ValidateRgn(hostRun().sPaneWnd, 0);
}

void EraseSelection() {
    SetAllChanged();
    const HDC dc = GetDC(hostRun().sPaneWnd);
    InvertShownRects(dc);
    ReleaseDC(hostRun().sPaneWnd, dc);
    ValidateRgn(hostRun().sPaneWnd, 0);
}

void ForgetShownRects() {
    for (RECT& r : selection().shownRects) SetRectEmpty(&r);
}

void RedrawSelection() {
    if (selection().markLastX == -1) return;
    // With long lines wrapped the points are placed for the view shown first.
    SyncSelectionPlaces();
    ForgetShownRects();
    selection().mouseX = selection().markLastX;
    selection().mouseY = selection().markLastY;
    UpdateSelection(FALSE);
}


namespace {

void Forget() {
    selection().markLastX = -1;
    selection().markLastY = -1;
    selection().markFirstX = 0;
    selection().markFirstY = 0;
    EnableMenuItem(consoleWindow().sEditMenu, IDM_COPY, MF_DISABLED | MF_GRAYED);
}

}  // namespace

void ForgetSelection() {
    if (selection().markLastX == -1) return;
    ForgetShownRects();
    Forget();
}

void OfferSelectionAsPrimary() {
    if (!SelectionHasExtent()) return;
    // A mark too large to be offered is not copied out for nothing.
    Pieces measure;
    if (!WalkCopy(measure) || measure.size > plat::PrimarySelectionLimit()) return;
    if (const HGLOBAL block = MakeCopyBlock()) {
        plat::SetPrimarySelection(PaneClipboardFormat(), block);
        GlobalFree(block);
    }
}

LRESULT CopyCommand() {
    assertAtLine(selection().markLastX != -1, 2141);
    PutCopyOnClipboard();
    EraseSelection();
    Forget();
    return 0;
}
