// Mouse selection: the emulated mouse driver's events become the selection's points. A press
// starts a selection or picks up one of its ends, a drag moves the end from cell to cell, and a
// drag above or below the pane scrolls it a line at a time, paced by the run-time clock and kept
// going by a 100 ms timer while the pointer stays outside.
#include "frontend/window/mouse_select.h"

#include <algorithm>

#include "console/console.h"
#include "frontend/host/linestore.h"
#include "frontend/window/pane.h"
#include "frontend/window/selection_places.h"
#include "frontend/window/wrap_rows.h"
#include "frontend/window/selection.h"
#include "frontend/window/utf8_text.h"
#include "frontend/host/state.h"
#include "frontend/host/assert.h"
#include "frontend/window/console_window.h"

MouseDrag& mouseDrag() {
    static MouseDrag state;
    return state;
}


// rtl::clock counts from the program's start without regard to the time of day, so a reading
// after midnight is already a day later than one before it.
int32_t RunTimeClock() { return static_cast<int32_t>(rtl::clock()); }

namespace {

// Hundredths of a second between two steps in one direction.
constexpr int32_t STEP_INTERVAL = 10;
constexpr UINT SCROLL_TIMER_PERIOD = 100;

bool SelectionExists() { return selection().markLastX != -1; }

// Double and triple clicks: the time and cell of the last press and how many clicks it ended.
DWORD sLastPressTime = 0;
int16_t sLastPressX = -1;
int32_t sLastPressY = -1;
int sClicks = 0;
// The clicks of the press still held: 2 or 3 select a word or a line at the release, unless the
// pointer left the pressed cell meanwhile (then it was a drag, as it always was).
int sPendingClicks = 0;

// Bytes that end a word for a double click: blanks, TABs, zero bytes, quotes and brackets.
bool WordByte(char c) {
    switch (c) {
        case ' ': case '\t': case '\0': case '\n': case '"': case '\'': case '(': case ')': case '[': case ']':
        case '{': case '}': case '<': case '>': case ',': case ';': case '|':
            return false;
        default:
            return true;
    }
}


int16_t ClampX(uint64_t cells, int32_t charWidth) {
    const uint64_t x = cells * static_cast<uint64_t>(charWidth);
    return static_cast<int16_t>(std::min<uint64_t>(x, 0x7FFF));
}

// Marks cells [fromCell, toCell) of document line `line` as a one-line selection.
void MarkRows(int32_t firstY, uint64_t fromCell, int32_t lastY, uint64_t toCell, int32_t charWidth) {
    if (SelectionExists()) EraseSelection();
    EmptySelectionRects();
    selection().markBlockMode = toggles().blockMode;
    selection().markFirstX = ClampX(fromCell, charWidth);
    selection().markFirstY = firstY;
    selection().markLastX = -1;
    selection().markLastY = -1;
    selection().mouseX = ClampX(toCell, charWidth);
    selection().mouseY = lastY;
    UpdateSelection(FALSE);
}

void MarkCells(uint32_t line, uint64_t fromCell, uint64_t toCell, int32_t charWidth, int32_t lineHeight) {
    const int32_t y = static_cast<int32_t>(static_cast<int64_t>(line) * lineHeight);
    MarkRows(y, fromCell, y, toCell, charWidth);
}

// The word under the pointer's column in `length` bytes of `text`: its bytes [*first, *end);
// false when the column holds no word character (a blank, or past the text's end).
bool WordAtPointer(const char* text, std::size_t length, int32_t charWidth, std::size_t* first, std::size_t* end) {
    const uint64_t column = static_cast<uint64_t>(selection().mouseX) / static_cast<uint64_t>(charWidth);
    uint64_t cell = 0;
    std::size_t hit = 0;
    while (hit < length) {
        uint64_t cells = 0;
        const std::size_t bytes = PaneCharacter(text, length, hit, cell, &cells);
        if (cell + cells > column) break;
        cell += cells;
        hit += bytes;
    }
    if (hit >= length || !WordByte(text[hit])) return false;
    *first = hit;
    *end = hit + 1;
    while (*first > 0 && WordByte(text[*first - 1])) --*first;
    while (*end < length && WordByte(text[*end])) ++*end;
    return true;
}

// With long lines wrapped: a double click takes the word in the row under the pointer, a triple
// click every row of its stored line.
bool SelectWrappedByClicks(int clicks, int32_t charWidth, int32_t lineHeight) {
    DocumentTop();  // the press's y placed for the view shown
    uint32_t line = 0, row = 0;
    if (!DocumentRow(selection().mouseY, &line, &row)) return false;
    const int32_t rowY = selection().mouseY - selection().mouseY % lineHeight;
    if (clicks == 3) {
        const uint32_t rows = LineRows(line);
        std::size_t length = 0;
        const char* last = RowText(line, rows - 1, &length);
        const uint64_t cells = PaneColumns(last, length);
        if (rows == 1 && cells == 0) return false;
        MarkRows(rowY - static_cast<int32_t>(row) * lineHeight, 0,
                 rowY + static_cast<int32_t>(rows - 1 - row) * lineHeight, cells, charWidth);
        return true;
    }
    std::size_t length = 0;
    const char* text = RowText(line, row, &length);
    std::size_t first = 0, end = 0;
    if (!WordAtPointer(text, length, charWidth, &first, &end)) return false;
    MarkRows(rowY, PaneColumns(text, first), rowY, PaneColumns(text, end), charWidth);
    return true;
}

// A double click (the word under the pointer) or a triple click (its whole line). False when
// the pointer is on no stored text (past the line's end, or on a blank for a double click):
// the press then counts as a plain one.
bool SelectByClicks(int clicks, int32_t charWidth, int32_t lineHeight) {
    if (charWidth <= 0 || lineHeight <= 0 || selection().mouseY < 0) return false;
    if (WrapLongLines()) return SelectWrappedByClicks(clicks, charWidth, lineHeight);
    const uint32_t line = static_cast<uint32_t>(selection().mouseY / lineHeight);
    if (line >= sOutput.count) return false;
    const char* text = sOutput.lines[line];
    std::size_t length = sOutput.LineLength(line);
    if (length > 0 && text[length - 1] == '\n') --length;
    if (clicks == 3) {
        const uint64_t cells = PaneColumns(text, length);
        if (cells == 0) return false;
        MarkCells(line, 0, cells, charWidth, lineHeight);
        return true;
    }
    std::size_t first = 0, last = 0;
    if (!WordAtPointer(text, length, charWidth, &first, &last)) return false;
    // A word holds no TAB, so its cells are those of the line's text before and through it.
    const uint64_t startCell = PaneColumns(text, first);
    MarkCells(line, startCell, PaneColumns(text, last), charWidth, lineHeight);
    return true;
}

// Counts the clicks of this press: the next one of a series when it comes soon on the same cell
// of the pane. A press outside the pane (in the command line) is a plain one and ends a series.
int CountClick(bool inPane) {
    if (!inPane) {
        sClicks = 0;
        return 1;
    }
    const DWORD now = GetMessageTime();
    const bool again = sClicks > 0 && selection().mouseX == sLastPressX && selection().mouseY == sLastPressY &&
                       now - sLastPressTime <= MULTI_CLICK_TIME;
    sClicks = again ? sClicks % 3 + 1 : 1;
    sLastPressTime = now;
    sLastPressX = selection().mouseX;
    sLastPressY = selection().mouseY;
    return sClicks;
}

// A right click in the pane copies the selection when it has an extent.
void RightClick(int16_t x, int16_t y) {
    const bool inPane = x >= 0 && y >= 0 && x < consoleWindow().sPaneWidth && y < consoleWindow().sPaneHeight;
    if (!inPane || !SelectionHasExtent()) return;
    CopyCommand();
}

// Lines to scroll for a pointer `distance` pixels beyond the pane's edge (1 and up): one near
// the edge, one more for each line farther out, at most a page.
uint32_t LinesPerStep(int32_t distance, int32_t lineHeight) {
    if (lineHeight <= 0 || distance <= 0) return 1;
    const uint32_t page = std::max<uint32_t>(1, consoleWindow().sPaneUsableHeight / static_cast<uint32_t>(lineHeight));
    const uint32_t lines = 1 + static_cast<uint32_t>((distance - 1) / lineHeight);
    return std::min(lines, page);
}

void UpdateCopyItem() {
    const bool extent = SelectionHasExtent();
    EnableMenuItem(consoleWindow().sEditMenu, IDM_COPY, extent ? MF_ENABLED : MF_GRAYED | MF_DISABLED);
}

void StartNewSelection() {
    EmptySelectionRects();
    // Alt or Ctrl held at the press makes a block selection whatever Block Mode says (Ctrl for
    // the desktops whose window manager takes Alt+drag to move the window).
    const bool blockKey = GetKeyState(VK_MENU) < 0 || GetKeyState(VK_CONTROL) < 0;
    selection().markBlockMode = toggles().blockMode || blockKey ? 1 : 0;
    selection().prevY = -1;  // forces the update below
    selection().markLastX = -1;
    selection().markLastY = -1;
    selection().markFirstX = selection().mouseX;
    selection().markFirstY = selection().mouseY;
}

// A press with a selection present: on the anchor the two points change places, on the end
// point the end is picked up again, anywhere else a new selection starts.
void TakePress() {
    if (!SelectionExists()) {
        StartNewSelection();
        return;
    }
    if (selection().mouseX == selection().markFirstX && selection().mouseY == selection().markFirstY) {
        const int16_t x = selection().markFirstX;
        const int32_t y = selection().markFirstY;
        selection().markFirstX = selection().markLastX;
        selection().markFirstY = selection().markLastY;
        selection().markLastX = x;
        selection().markLastY = y;
        return;
    }
    if (selection().mouseX == selection().markLastX && selection().mouseY == selection().markLastY) return;
    EraseSelection();
    StartNewSelection();
}

}  // namespace

void ForgetClicks() {
    sClicks = 0;
    sPendingClicks = 0;
}

BOOL ScrollStepDue(int32_t* thisLastStep, int32_t* otherLastStep) {
    *otherLastStep = 0;
    const int32_t now = mouseDrag().sStepClock();
    // Compared as a difference, so that the reading may wrap; 0 stands for no step yet.
    const int32_t since = static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(*thisLastStep));
    if (*thisLastStep != 0 && since < STEP_INTERVAL) return FALSE;
    *thisLastStep = now;
    return TRUE;
}

void StartScrollTimer(WPARAM command) {
    if (mouseDrag().scrollTimerIdle) {
        const UINT id = SetTimer(0, 0, SCROLL_TIMER_PERIOD, ScrollTimerProc);
        // A timer that could not be had is asked for again at the next step.
        if (id) {
            mouseDrag().scrollTimerId = id;
            mouseDrag().scrollTimerIdle = 0;
        }
        mouseDrag().dragBusy = 0;
    }
    mouseDrag().scrollCommand = command;
}

void StopScrollTimer() {
    if (mouseDrag().scrollTimerIdle) return;
    KillTimer(0, mouseDrag().scrollTimerId);
    mouseDrag().scrollTimerIdle = 1;
}

void ScrollTimerProc(HWND, UINT, UINT, DWORD) {
    assertAtLine(hostRun().VORKFrontEndVersion == 0, 2030);
    if (mouseDrag().dragBusy) return;
    const HWND wnd = MouseLastWindow();
    PostMessage(wnd, WM_COMMAND, mouseDrag().scrollCommand, MAKELONG(wnd, static_cast<WORD>(mouseDrag().scrollCommand)));
}

int16_t SelectionMouseHandler(WORD events, WORD buttons, int16_t x, int16_t y) {
    assertAtLine(hostRun().VORKFrontEndVersion == 0, 1732);
    selection().prevButtons = selection().mouseButtons;
    selection().prevX = selection().mouseX;
    selection().prevY = selection().mouseY;
    selection().mouseButtons = buttons;
    selection().mouseX = x;
    selection().mouseY = y;

    if (!(selection().mouseButtons & MK_LBUTTON)) {
        StopScrollTimer();
        // The release of a double or triple click that stayed on its cell.
        if ((selection().prevButtons & MK_LBUTTON) && sPendingClicks > 1) {
            selection().mouseX = sLastPressX;
            selection().mouseY = sLastPressY;
            SelectByClicks(sPendingClicks, sStdoutWindow.charWidth, sStdoutWindow.lineHeight);
        }
        // The left button's release ends a marking: what it marked becomes the primary selection.
        if (selection().prevButtons & MK_LBUTTON) OfferSelectionAsPrimary();
        sPendingClicks = 0;
        if (events & MOUSE_RIGHT_PRESSED) RightClick(x, y);
        UpdateCopyItem();
        return 0;
    }

    mouseDrag().dragBusy = 1;
    BOOL eraseFirst = TRUE;
    const bool inPane = x >= 0 && y >= 0 && static_cast<WORD>(x) < consoleWindow().sPaneUsableWidth &&
                        static_cast<WORD>(y) < consoleWindow().sPaneUsableHeight;
    // A press outside the pane (a click into the command line) scrolls one line; a drag held
    // out there goes faster the farther out the pointer is.
    const bool dragging = (selection().prevButtons & MK_LBUTTON) != 0;
    const auto StepLines = [dragging](int32_t distance, int32_t height) {
        return dragging ? LinesPerStep(distance, height) : 1u;
    };

    if (selection().mouseX < 0)
        selection().mouseX = 0;
    else if (static_cast<WORD>(selection().mouseX) >= consoleWindow().sPaneUsableWidth)
        selection().mouseX = static_cast<int16_t>(consoleWindow().sPaneWidth - 1);

    const int32_t lineHeight = sStdoutWindow.lineHeight;
    const int32_t charWidth = sStdoutWindow.charWidth;
    if (y < 0) {
        StartScrollTimer(ID_SCROLLUP);
        if (!ScrollStepDue(&mouseDrag().lastUpStep, &mouseDrag().lastDownStep)) {
            mouseDrag().dragBusy = 0;
            return 0;
        }
        for (uint32_t n = StepLines(-static_cast<int32_t>(y), lineHeight); n > 0 && ScrollPaneLineUp(TRUE); --n)
            eraseFirst = FALSE;
        selection().mouseY = 0;
    } else if (static_cast<WORD>(y) >= consoleWindow().sPaneUsableHeight) {
        StartScrollTimer(ID_SCROLLDOWN);
        if (!ScrollStepDue(&mouseDrag().lastDownStep, &mouseDrag().lastUpStep)) {
            mouseDrag().dragBusy = 0;
            return 0;
        }
        const int32_t beyond = static_cast<int32_t>(y) - static_cast<int32_t>(consoleWindow().sPaneUsableHeight) + 1;
        for (uint32_t n = StepLines(beyond, lineHeight); n > 0 && ScrollPaneLineDown(TRUE); --n) eraseFirst = FALSE;
        selection().mouseY = static_cast<int32_t>(consoleWindow().sPaneUsableHeight) - lineHeight;
    }

    // The cell under the pointer, as a document position.
    if (charWidth) selection().mouseX = static_cast<int16_t>(selection().mouseX - selection().mouseX % charWidth);
    // (The pointer's pane y is read before the view's top: with long lines wrapped that places
    // the selection's values for the view the scroll above may have moved.)
    const int32_t pointerY = selection().mouseY;
    const int32_t documentTop = DocumentTop();
    if (lineHeight) selection().mouseY = pointerY - pointerY % lineHeight + documentTop;
    // In UTF-8 text a wide character is marked whole or not at all: the point goes to the
    // nearer edge of the character under it.
    if (charWidth && lineHeight && PaneShowsUtf8() && selection().mouseY >= 0) {
        uint32_t line = static_cast<uint32_t>(selection().mouseY / lineHeight), row = 0;
        if (WrapLongLines() && !DocumentRow(selection().mouseY, &line, &row)) line = sOutput.count;
        if (line < sOutput.count) {
            std::size_t length = sOutput.LineLength(line);
            const char* text = sOutput.lines[line];
            if (length > 0 && text[length - 1] == '\n') --length;
            if (WrapLongLines()) text = RowText(line, row, &length);
            const uint64_t column = static_cast<uint64_t>(selection().mouseX) / static_cast<uint64_t>(charWidth);
            const uint64_t snapped = SnapToCharacter(text, length, column);
            selection().mouseX = ClampX(snapped, charWidth);
        }
    }

    // A drag to another cell ends a series of clicks: the press was a plain one.
    if (dragging && (selection().mouseX != sLastPressX || selection().mouseY != sLastPressY)) sClicks = sPendingClicks = 0;
    if (!dragging) {
        sPendingClicks = CountClick(inPane);
        TakePress();
    }

    if (selection().mouseX != selection().prevX || selection().mouseY != selection().prevY) UpdateSelection(eraseFirst);
    mouseDrag().dragBusy = 0;
    return 0;
}
