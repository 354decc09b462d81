// The selection while long lines are wrapped: its two points are kept as places in the store (a
// stored line, a character of it, the cells into or past it), and the document values the
// highlight, the mouse and Copy use are worked out from them for the view shown: x in cells of
// the row, y in rows from the pane's first row. So the marked text stays the same stored text
// whatever the view, the pane's width, the text size or the display mode does, and a point far
// from the view costs nothing to place (it is only known to lie above or below the pane).
#pragma once

#include <cstddef>
#include <cstdint>

#include "frontend/window/selection.h"
#include "frontend/window/wrap_rows.h"

// The document y of the pane's first row: topLine x lineHeight, or with long lines wrapped 0
// (the points' values are worked out anew first when the view or the layout has changed).
int32_t DocumentTop();
// With long lines wrapped: the line and the row of a document y (rows from the pane's first
// row); false when the y lies past the last row or above the first (the nearest row is given).
bool DocumentRow(int32_t documentY, uint32_t* line, uint32_t* row);

// With long lines wrapped: takes the points marked since they were last looked at as places,
// while the layout they were marked in still holds (before the text size, the width or the
// display mode changes).
void SettleSelectionPlaces();
// With long lines wrapped: the points' values worked out anew for the view and the layout shown
// now, when those changed since.
void SyncSelectionPlaces();

// A place as laid out now: its row, the cells before it in the row (with the cells into its
// character), and the character there (its bytes and cells; 0 past the row's text).
struct LaidPlace {
    RowPos at;
    uint64_t column = 0;
    uint32_t below = 0;
    std::size_t byte = 0;
    std::size_t charBytes = 0;
    uint64_t charCells = 0;
};
LaidPlace LayPlace(const StoredPlace& place);
// Whether `a` lies before `b` in reading order.
bool PlaceBefore(const LaidPlace& a, const LaidPlace& b);

// With long lines wrapped: the two points as places, settled; false when nothing is marked.
bool SelectionPlaces(StoredPlace* first, StoredPlace* last);
// Marks bytes [from, to) of stored line `line` (a match found) as places.
void MarkStoredBytes(uint32_t line, std::size_t from, std::size_t to);
// Whether the selection is the one MarkStoredBytes made of those bytes (not moved since).
bool StoredBytesMarked(uint32_t line, std::size_t from, std::size_t to);
// Whether the selection has an extent: its two points differ.
bool SelectionHasExtent();
// The store's first line went: the places and the view's line they are counted from move up.
void SelectionFrontLineDropped();
