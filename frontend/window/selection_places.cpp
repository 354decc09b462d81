// The selection's points as places in the store while long lines are wrapped, and their
// document values for the view shown.
#include "frontend/window/selection_places.h"

#include <algorithm>
#include <tuple>

#include "console/console.h"
#include "frontend/host/linestore.h"
#include "frontend/window/pane.h"
#include "frontend/window/utf8_text.h"

namespace {

// What the points' values were worked out for: the view's first row, the rows it shows, and
// the layout (the width in cells, the cell size, the font whose cells UTF-8 text takes).
struct Anchor {
    bool set = false;
    RowPos view;
    uint32_t visible = 0;
    uint32_t width = 0;
    WORD lineHeight = 0;
    WORD charWidth = 0;
    HFONT font = 0;
};
Anchor sAnchor;

// A point this many rows or more beyond the pane is only known to lie above or below it.
constexpr int64_t kFarRows = int64_t{1} << 24;
// The y given the mouse's points when the rows the view moved are not known: it matches none.
constexpr int32_t kUnplaced = INT32_MIN / 2;

bool Marked() { return selection().markLastX != -1; }

Anchor Live() {
    Anchor a;
    a.set = true;
    a.view = RowPos{pane().topLine, pane().topRow};
    a.lineHeight = sStdoutWindow.lineHeight;
    a.charWidth = sStdoutWindow.charWidth;
    a.visible = a.lineHeight ? sStdoutWindow.bottomLimit / a.lineHeight : 0;
    a.width = WrapWidth();
    a.font = sStdoutWindow.font;
    return a;
}

bool SameLayout(const Anchor& a, const Anchor& b) {
    return a.set && b.set && a.width == b.width && a.lineHeight == b.lineHeight && a.charWidth == b.charWidth &&
           a.font == b.font;
}

bool SameView(const Anchor& a, const Anchor& b) {
    return a.view.line == b.view.line && a.view.row == b.view.row && a.visible == b.visible;
}

// The place of the point at cell `column` of row `row` of `line`.
StoredPlace PlaceInRow(uint32_t line, uint32_t row, uint64_t column, uint32_t below) {
    std::size_t length = 0, rowStart = 0;
    const char* text = RowText(line, row, &length, &rowStart);
    uint64_t cell = 0, lastCell = 0;
    std::size_t at = 0, last = 0;
    while (at < length) {
        uint64_t cells = 0;
        const std::size_t bytes = PaneCharacter(text, length, at, cell, &cells);
        if (cell + cells > column) break;
        last = at;
        lastCell = cell;
        cell += cells;
        at += bytes;
    }
    StoredPlace place;
    place.line = line;
    place.below = below;
    if (at < length) {
        place.byte = rowStart + at;
        place.inside = static_cast<uint32_t>(column - cell);
    } else if (length == 0) {
        place.byte = rowStart;
        place.inside = static_cast<uint32_t>(std::min<uint64_t>(column, UINT32_MAX));
    } else {
        // Past the row's text: counted from its last character.
        place.byte = rowStart + last;
        place.inside = static_cast<uint32_t>(std::min<uint64_t>(column - lastCell, UINT32_MAX));
    }
    return place;
}

// The place of document position (x, y), y in rows from `view`.
StoredPlace FromDocument(int16_t x, int32_t y, RowPos view, const Anchor& layout) {
    if (sOutput.count == 0 || layout.lineHeight == 0 || layout.charWidth == 0) return StoredPlace{};
    const int64_t h = layout.lineHeight;
    const int64_t rows = y >= 0 ? y / h : -((-static_cast<int64_t>(y) + h - 1) / h);
    RowPos at = view;
    const int64_t moved = MoveRows(&at, rows);
    const uint32_t below = rows > 0 && moved < rows ? static_cast<uint32_t>(std::min<int64_t>(rows - moved, UINT32_MAX)) : 0;
    return PlaceInRow(at.line, at.row, static_cast<WORD>(x) / layout.charWidth, below);
}

// The document position of a place for the view and the layout of `a`.
void ToDocument(const StoredPlace& place, const Anchor& a, int16_t* x, int32_t* y) {
    const LaidPlace laid = LayPlace(place);
    *x = static_cast<int16_t>(std::min<uint64_t>(laid.column * a.charWidth, 0x7FFF));
    const uint64_t near = static_cast<uint64_t>(a.visible) + 2;
    int64_t rows = 0;
    if (place.line > a.view.line && place.line - a.view.line > near)
        rows = kFarRows + std::min<int64_t>(place.line - a.view.line, int64_t{1} << 20);
    else if (place.line < a.view.line && a.view.line - place.line > near)
        rows = -kFarRows - std::min<int64_t>(a.view.line - place.line, int64_t{1} << 20);
    else
        rows = std::clamp<int64_t>(RowsBetween(a.view, laid.at, UINT32_MAX) + laid.below, -kFarRows, kFarRows);
    *y = static_cast<int32_t>(rows * a.lineHeight);
}

void PlaceMarks() {
    Selection& s = selection();
    ToDocument(s.firstPlace, sAnchor, &s.markFirstX, &s.markFirstY);
    ToDocument(s.lastPlace, sAnchor, &s.markLastX, &s.markLastY);
    s.placedFirstX = s.markFirstX;
    s.placedFirstY = s.markFirstY;
    s.placedLastX = s.markLastX;
    s.placedLastY = s.markLastY;
}

// The place of stored byte `byte` of `line`: its character's, or past the line's last one at
// the line's end.
StoredPlace PlaceOfByte(uint32_t line, std::size_t byte) {
    std::size_t length = 0;
    WrappedLineText(line, &length);
    if (byte < length || length == 0) return StoredPlace{line, std::min(byte, length), 0, 0};
    std::size_t rowStart = 0;
    const uint32_t row = RowOfByte(line, length - 1, &rowStart);
    std::size_t rowLength = 0;
    const char* text = RowText(line, row, &rowLength, &rowStart);
    return PlaceInRow(line, row, PaneColumns(text, rowLength), 0);
}

}  // namespace

LaidPlace LayPlace(const StoredPlace& place) {
    LaidPlace laid;
    laid.at.line = place.line;
    laid.below = place.below;
    if (place.line >= sOutput.count) return laid;
    std::size_t rowStart = 0, length = 0;
    laid.at.row = RowOfByte(place.line, place.byte, &rowStart);
    const char* text = RowText(place.line, laid.at.row, &length, &rowStart);
    const std::size_t offset = std::min(place.byte - std::min(place.byte, rowStart), length);
    uint64_t cell = 0;
    for (std::size_t at = 0; at < offset;) {
        uint64_t cells = 0;
        at += PaneCharacter(text, length, at, cell, &cells);
        cell += cells;
    }
    laid.byte = rowStart + offset;
    if (offset < length) laid.charBytes = PaneCharacter(text, length, offset, cell, &laid.charCells);
    laid.column = cell + place.inside;
    return laid;
}

bool PlaceBefore(const LaidPlace& a, const LaidPlace& b) {
    return std::tie(a.at.line, a.at.row, a.below, a.column) < std::tie(b.at.line, b.at.row, b.below, b.column);
}

void SettleSelectionPlaces() {
    if (!WrapLongLines() || !Marked() || !SameLayout(sAnchor, Live())) return;
    Selection& s = selection();
    const auto take = [&s](int16_t x, int32_t y) {
        // Values worked out from a place are that place (a point far off stands for it alone).
        if (x == s.placedFirstX && y == s.placedFirstY) return s.firstPlace;
        if (x == s.placedLastX && y == s.placedLastY) return s.lastPlace;
        return FromDocument(x, y, sAnchor.view, sAnchor);
    };
    const StoredPlace first = take(s.markFirstX, s.markFirstY);
    const StoredPlace last = take(s.markLastX, s.markLastY);
    s.firstPlace = first;
    s.lastPlace = last;
    s.placedFirstX = s.markFirstX;
    s.placedFirstY = s.markFirstY;
    s.placedLastX = s.markLastX;
    s.placedLastY = s.markLastY;
}

void SyncSelectionPlaces() {
    if (!WrapLongLines()) {
        sAnchor.set = false;
        return;
    }
    const Anchor live = Live();
    if (SameLayout(sAnchor, live) && SameView(sAnchor, live)) return;
    const bool sameLayout = SameLayout(sAnchor, live);
    if (sameLayout) SettleSelectionPlaces();
    // The rows the view moved, when the two views lie near each other in the same layout.
    bool known = false;
    int64_t moved = 0;
    if (sameLayout && sOutput.count > 0) {
        const uint32_t a = sAnchor.view.line, b = live.view.line;
        if ((a > b ? a - b : b - a) <= static_cast<uint64_t>(live.visible) + 2) {
            moved = RowsBetween(sAnchor.view, live.view, UINT32_MAX);
            known = true;
        }
    }
    sAnchor = live;
    if (Marked()) PlaceMarks();
    Selection& s = selection();
    if (known) {
        s.mouseY = static_cast<int32_t>(s.mouseY - moved * live.lineHeight);
        s.prevY = static_cast<int32_t>(s.prevY - moved * live.lineHeight);
    } else {
        s.mouseY = kUnplaced;
        s.prevY = kUnplaced;
    }
}

int32_t DocumentTop() {
    if (!WrapLongLines()) return static_cast<int32_t>(static_cast<int64_t>(sStdoutWindow.lineHeight) * pane().topLine);
    SyncSelectionPlaces();
    return 0;
}

bool DocumentRow(int32_t documentY, uint32_t* line, uint32_t* row) {
    SyncSelectionPlaces();
    const int32_t lineHeight = sStdoutWindow.lineHeight;
    RowPos at{pane().topLine, pane().topRow};
    bool in = false;
    if (lineHeight > 0 && sOutput.count > 0) {
        const int64_t rows =
            documentY >= 0 ? documentY / lineHeight : -((-static_cast<int64_t>(documentY) + lineHeight - 1) / lineHeight);
        const int64_t moved = MoveRows(&at, rows);
        in = moved == (rows < 0 ? -rows : rows);
    }
    *line = at.line;
    *row = at.row;
    return in;
}

bool SelectionPlaces(StoredPlace* first, StoredPlace* last) {
    if (!Marked() || sOutput.count == 0) return false;
    SyncSelectionPlaces();
    SettleSelectionPlaces();
    *first = selection().firstPlace;
    *last = selection().lastPlace;
    return true;
}

void MarkStoredBytes(uint32_t line, std::size_t from, std::size_t to) {
    SyncSelectionPlaces();
    Selection& s = selection();
    s.firstPlace = PlaceOfByte(line, from);
    s.lastPlace = PlaceOfByte(line, to);
    PlaceMarks();
}

bool StoredBytesMarked(uint32_t line, std::size_t from, std::size_t to) {
    StoredPlace first, last;
    return SelectionPlaces(&first, &last) && first == PlaceOfByte(line, from) && last == PlaceOfByte(line, to);
}

bool SelectionHasExtent() {
    const Selection& s = selection();
    if (!Marked()) return false;
    if (WrapLongLines()) {
        StoredPlace first, last;
        return SelectionPlaces(&first, &last) && !(first == last);
    }
    return s.markFirstX != s.markLastX || s.markFirstY != s.markLastY;
}

void SelectionFrontLineDropped() {
    Selection& s = selection();
    for (StoredPlace* place : {&s.firstPlace, &s.lastPlace}) {
        if (place->line > 0)
            --place->line;
        else
            *place = StoredPlace{};
    }
    if (sAnchor.view.line > 0)
        --sAnchor.view.line;
    else
        sAnchor.set = false;
}
