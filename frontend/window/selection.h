// The selection in the output pane: its state in document pixels, the inverted highlight and
// the Edit menu's Copy command.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win16.h"

// A point of the selection as a place in the store: a stored line, the byte where the character
// under the point starts (the row's last character when the point lies past the row's text, the
// row's start in an empty row), the cells from that character's first cell to the point, and
// the rows it lies below the store's last row.
struct StoredPlace {
    uint32_t line = 0;
    std::size_t byte = 0;
    uint32_t inside = 0;
    uint32_t below = 0;
    bool operator==(const StoredPlace&) const = default;
};

// The selection's state, reached through selection().
struct Selection {
    // Document positions: x = column x charWidth, y = line x lineHeight (32-bit, so outputs past
    // 32767 pixels keep their order). markLastX == -1: nothing is marked.
    int16_t markFirstX = 0;
    int32_t markFirstY = 0;
    int16_t markLastX = -1;
    int32_t markLastY = -1;
    // The mouse event being handled (after clamping and snapping, in document pixels) and the
    // one before it; written by the mouse handler.
    WORD mouseButtons = 0;
    int16_t mouseX = 0;
    int32_t mouseY = 0;
    WORD prevButtons = 0;
    int16_t prevX = 0;
    int32_t prevY = 0;
    // Whether the selection being shown was marked as a block.
    WORD markBlockMode = 0;
    // The highlight: up to three inverted rectangles (first line, middle, last line), those
    // shown and those wanted, and which of them changed.
    RECT shownRects[3] = {};
    RECT newRects[3] = {};
    BOOL rectChanged[3] = {};
    // With long lines wrapped the points' y values count rows from the pane's first row; the
    // points themselves are kept as places (see selection_places.h), with the values they were
    // last worked out as.
    StoredPlace firstPlace, lastPlace;
    int16_t placedFirstX = 0, placedLastX = -1;
    int32_t placedFirstY = 0, placedLastY = -1;
};
Selection& selection();
// Edit > Block Mode, and the mode the current selection is drawn in.

// Highlight rectangles in pane coordinates: 0 first line, 1 middle or block, 2 last line.

// Makes the pointer (mouseX, mouseY) the end point and inverts only the rectangles that
// changed; with eraseFirst the shown ones are inverted back first.
void UpdateSelection(BOOL eraseFirst);
// Inverts the shown rectangles back (they keep their values).
void EraseSelection();
// Forgets what is shown without drawing.
void ForgetShownRects();
// Draws a marked selection anew over freshly drawn text; nothing when none is marked.
void RedrawSelection();
// Forgets a marked selection without drawing (its pixels are gone with the pane's text) and
// grays Copy: the output it was made on is gone.
void ForgetSelection();
// Starts a selection state with nothing shown: the six rectangles empty.
void EmptySelectionRects();

// WM_COMMAND IDM_BLOCKMODE and IDM_COPY.
LRESULT CopyCommand();
// Offers the text Copy would give as the host's primary selection, when something is marked
// (the X11 convention: marking selects; the clipboard is not touched).
void OfferSelectionAsPrimary();
