// Edit > Find from the window: the find line, the current position, and the match shown as
// the selection.
#include <cstring>

#include "console/console.h"
#include "frontend/window/find.h"
#include "frontend/window/utf8_text.h"
#include "frontend/host/linestore.h"
#include "frontend/window/pane.h"
#include "frontend/window/prompt_line.h"
#include "frontend/window/selection.h"
#include "frontend/host/state.h"
#include "frontend/window/console_window.h"
#include "frontend/window/charset.h"
#include "frontend/window/selection_places.h"
#include "frontend/window/wrap_rows.h"

namespace {

constexpr const char* FIND_LABEL = "Find:";
constexpr const char* NOT_FOUND_LABEL = "Not found:";

// The text last looked for, as typed (ANSI), kept while the line is closed or asks for a name.
char sFindText[512] = "";

// The last match, while it still names text of the store.
bool sHaveMatch = false;
FindMatch sMatch{};

uint32_t VisibleLines() {
    const WORD lineHeight = sStdoutWindow.lineHeight;
    return lineHeight ? sStdoutWindow.bottomLimit / lineHeight : 0;
}

// With long lines wrapped: whether row `row` of `line` is among the pane's rows.
bool RowInView(uint32_t line, uint32_t row) {
    const uint32_t v = VisibleLines();
    if (line < pane().topLine || static_cast<uint64_t>(line) > static_cast<uint64_t>(pane().topLine) + v) return false;
    const int64_t rows = RowsBetween(RowPos{pane().topLine, pane().topRow}, RowPos{line, row});
    return rows >= 0 && rows < v;
}

bool InView(uint32_t line) {
    if (WrapLongLines()) return RowInView(line, 0);
    return line >= pane().topLine && static_cast<uint64_t>(line) < static_cast<uint64_t>(pane().topLine) + VisibleLines();
}

// The last match counts while it lies in view and the store still has it; otherwise the search
// starts from the view.
bool MatchStillShown() {
    if (!sHaveMatch || sMatch.line >= sOutput.count || sMatch.start + sMatch.length > sOutput.LineLength(sMatch.line))
        return false;
    if (WrapLongLines()) {
        std::size_t rowStart = 0;
        return RowInView(sMatch.line, RowOfByte(sMatch.line, sMatch.start, &rowStart));
    }
    return InView(sMatch.line);
}

// The column just behind byte `index` of a line, as the text window draws it (a TAB runs to
// the next tab stop, a wide character takes two cells).
uint64_t ColumnAfter(const char* text, std::size_t index) { return PaneColumns(text, index); }

int16_t PixelX(uint64_t column) {
    const uint64_t x = column * sStdoutWindow.charWidth;
    return static_cast<int16_t>(x > 0x7FFF ? 0x7FFF : x);
}

// Where the selection's points go for a match (the system's modes; with long lines wrapped the
// match is marked as its stored bytes).
struct MatchMarks {
    int16_t firstX, lastX;
    int32_t firstY, lastY;
};

MatchMarks MarksFor(const FindMatch& m) {
    const char* text = sOutput.lines[m.line];
    const int32_t lineHeight = sStdoutWindow.lineHeight;
    const int32_t y = static_cast<int32_t>(static_cast<int64_t>(m.line) * lineHeight);
    return {PixelX(ColumnAfter(text, m.start)), PixelX(ColumnAfter(text, m.start + m.length)), y, y};
}

// With long lines wrapped: the row holding the match in view, a third down the pane when the
// view has to move.
void ShowMatchRow(const FindMatch& m) {
    UpdateMaxTopLine();
    std::size_t rowStart = 0;
    const uint32_t row = RowOfByte(m.line, m.start, &rowStart);
    if (!RowInView(m.line, row)) {
        RowPos top{m.line, row};
        MoveRows(&top, -static_cast<int64_t>(VisibleLines() / 3));
        SetTopRow(top.line, top.row);
    }
}

// Scrolls the match into view (a third down the pane when it has to move) and marks it as a
// one-line selection; Copy is enabled.
void ShowMatch(const FindMatch& m) {
    UpdateMaxTopLine();
    if (WrapLongLines()) {
        ShowMatchRow(m);
    } else if (!InView(m.line)) {
        const uint32_t v = VisibleLines();
        uint32_t top = m.line > v / 3 ? m.line - v / 3 : 0;
        if (top > pane().maxTopLine) top = pane().maxTopLine;
        SetTopLine(top);
    }
    if (selection().markLastX != -1) {
        EraseSelection();
        ForgetShownRects();
    }
    EmptySelectionRects();
    selection().markBlockMode = toggles().blockMode;
    if (WrapLongLines()) {
        // Kept as the match's stored bytes, exact however far the view goes from it.
        MarkStoredBytes(m.line, m.start, m.start + m.length);
    } else {
        const MatchMarks marks = MarksFor(m);
        selection().markFirstX = marks.firstX;
        selection().markFirstY = marks.firstY;
        selection().markLastX = marks.lastX;
        selection().markLastY = marks.lastY;
    }
    RepaintPane();
    RedrawSelection();
    const bool extent = SelectionHasExtent();
    EnableMenuItem(consoleWindow().sEditMenu, IDM_COPY, extent ? MF_ENABLED : MF_GRAYED | MF_DISABLED);
    OfferSelectionAsPrimary();
}

// Whether the marked text is the last match, as ShowMatch marked it (not a selection made since).
bool MatchMarked() {
    if (!sHaveMatch || selection().markLastX == -1 || sMatch.line >= sOutput.count ||
        sMatch.start + sMatch.length > sOutput.LineLength(sMatch.line))
        return false;
    if (WrapLongLines()) return StoredBytesMarked(sMatch.line, sMatch.start, sMatch.start + sMatch.length);
    const MatchMarks marks = MarksFor(sMatch);
    return selection().markFirstY == marks.firstY && selection().markLastY == marks.lastY &&
           selection().markFirstX == marks.firstX && selection().markLastX == marks.lastX;
}

}  // namespace

LRESULT FindCommand() {
    OpenPromptLine(PROMPT_FIND, FIND_LABEL, sFindText, [] { FindNext(TRUE); });
    return 0;
}

BOOL FindNext(BOOL down) {
    if (PromptLineKind() == PROMPT_FIND) GetPromptText(sFindText, sizeof sFindText);
    const char* typed = sFindText;
    const int length = static_cast<int>(std::strlen(typed));
    if (length <= 0) {
        // Nothing to look for yet: F3 from the command line opens the find line.
        if (PromptLineKind() != PROMPT_FIND) FindCommand();
        return FALSE;
    }
    // The text is typed in the ANSI set (in UTF-8 in the UTF-8 mode); the store holds what
    // the pane shows in its set.
    char text[512];
    std::memcpy(text, typed, static_cast<std::size_t>(length) + 1);
    if (PaneClipboardFormat() == CF_OEMTEXT) AnsiToOemBuff(typed, text, static_cast<UINT>(length));
    const std::size_t n = static_cast<std::size_t>(length);

    uint32_t line = 0;
    std::size_t from = 0;
    if (MatchStillShown()) {
        line = sMatch.line;
        from = down ? sMatch.start + 1 : sMatch.start;
    } else if (down) {
        line = pane().topLine;
        from = 0;
    } else {
        const uint32_t v = VisibleLines();
        uint64_t last = static_cast<uint64_t>(pane().topLine) + (v ? v - 1 : 0);
        if (WrapLongLines()) {
            RowPos bottom{pane().topLine, pane().topRow};
            MoveRows(&bottom, v ? v - 1 : 0);
            last = bottom.line;
        }
        line = sOutput.count == 0 ? 0 : static_cast<uint32_t>(last < sOutput.count ? last : sOutput.count - 1);
        from = SIZE_MAX;
    }

    FindMatch match{};
    if (!FindInStore(text, n, FindHeedsCase(text, n), line, from, down, &match)) {
        // The earlier match is no answer to this text: its mark goes.
        if (MatchMarked()) {
            EraseSelection();
            ForgetSelection();
        }
        sHaveMatch = false;
        SetPromptLabel(NOT_FOUND_LABEL);
        MessageBeep(0);
        return FALSE;
    }
    sHaveMatch = true;
    sMatch = match;
    SetPromptLabel(FIND_LABEL);
    ShowMatch(match);
    return TRUE;
}

