// The edit line's own keys: they browse the history, clear the line, scroll the pane from the
// keyboard and copy, while the caret stays in the edit line. Keys the edit control knows as a
// text field (arrows with Shift for selection, Home, End, Ctrl+A, Ctrl+V, ...) pass through.
#include "frontend/window/edit_keys.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "frontend/window/edit_undo.h"
#include "frontend/window/history.h"
#include "frontend/window/history_search.h"
#include "frontend/host/linestore.h"
#include "frontend/window/pane.h"
#include "frontend/window/selection.h"
#include "frontend/host/state.h"

namespace {

bool Held(int vk) { return GetKeyState(vk) < 0; }

// A selection with an extent in the pane: what Edit > Copy would copy.
bool PaneSelectionMarked() { return selection().markLastX != -1 && (selection().markFirstX != selection().markLastX || selection().markFirstY != selection().markLastY); }

void ShowLine(HWND edit, const std::string& text) {
    SetWindowText(edit, text.c_str());
    const WORD end = static_cast<WORD>(text.size() > 0xFFFE ? 0xFFFE : text.size());
    SendMessage(edit, EM_SETSEL, 0, MAKELONG(end, end));
}

std::string LineText(HWND edit) {
    const int length = GetWindowTextLength(edit);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    GetWindowText(edit, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// Removes bytes [from, to) of the line; the caret goes where they were.
void RemoveRange(HWND edit, std::size_t from, std::size_t to) {
    std::string text = LineText(edit);
    to = std::min(to, text.size());
    if (from >= to) return;
    text.erase(from, to - from);
    SetWindowText(edit, text.c_str());
    SendMessage(edit, EM_SETSEL, 0, MAKELONG(static_cast<WORD>(from), static_cast<WORD>(from)));
}

// The shell's line keys: Ctrl+U to the line's start, Ctrl+K to its end (a selection goes with
// either), Ctrl+W the word before the caret (back over blanks, then to the previous blank) or
// the selection.
void DeleteByShellKey(HWND edit, WPARAM ch) {
    const DWORD sel = static_cast<DWORD>(SendMessage(edit, EM_GETSEL, 0, 0));
    const std::size_t start = LOWORD(sel), end = HIWORD(sel);
    if (ch == 21) {
        RemoveRange(edit, 0, end);
    } else if (ch == 11) {
        RemoveRange(edit, start, SIZE_MAX);
    } else if (start != end) {
        RemoveRange(edit, start, end);
    } else {
        const std::string text = LineText(edit);
        std::size_t from = std::min(start, text.size());
        while (from > 0 && text[from - 1] == ' ') --from;
        while (from > 0 && text[from - 1] != ' ') --from;
        RemoveRange(edit, from, start);
    }
}

// Ctrl+L: the pane is cleared as `cls` clears it, the kept output of earlier runs included;
// the command line stays as it is.
void ClearPaneByKey() {
    ClearPane();
    sOutput.Clear();
    UpdateMaxTopLine();
    SetTopLine(0);
    RepaintPane();
}

void ScrollPane(WPARAM code) {
    SendMessage(hostRun().sPaneWnd, WM_VSCROLL, code, 0);
    SendMessage(hostRun().sPaneWnd, WM_VSCROLL, SB_ENDSCROLL, 0);
}

BOOL KeyDown(HWND edit, WPARAM vk) {
    const bool shift = Held(VK_SHIFT), ctrl = Held(VK_CONTROL);
    std::string text;
    switch (vk) {
        case VK_UP:
        case VK_DOWN:
            if (ctrl) return FALSE;
            if (shift) {
                ScrollPane(vk == VK_UP ? SB_LINEUP : SB_LINEDOWN);
                return TRUE;
            }
            if (vk == VK_UP) {
                const int length = GetWindowTextLength(edit);
                std::string current(static_cast<std::size_t>(length) + 1, '\0');
                GetWindowText(edit, current.data(), length + 1);
                current.resize(static_cast<std::size_t>(length));
                if (HistoryOlder(current, &text)) ShowLine(edit, text);
            } else if (HistoryNewer(&text)) {
                ShowLine(edit, text);
            }
            return TRUE;
        case VK_PRIOR:
        case VK_NEXT:
            if (ctrl) return FALSE;
            if (shift || GetWindowTextLength(edit) == 0) {
                ScrollPane(vk == VK_PRIOR ? SB_PAGEUP : SB_PAGEDOWN);
                return TRUE;
            }
            return FALSE;
        case VK_HOME:
        case VK_END:
            if (!ctrl || shift) return FALSE;
            if (vk == VK_HOME) ScrollPaneToFirstPage();
            else ScrollPaneToLastPage();
            return TRUE;
        case VK_ESCAPE:
            HistoryResetBrowse();
            SetWindowText(edit, "");
            return TRUE;
        case 'Z':
            if (!ctrl) return FALSE;
            if (shift) RedoEdit(edit);
            else UndoEdit(edit);
            return TRUE;
        default:
            return FALSE;
    }
}

BOOL Char(HWND edit, WPARAM ch) {
    switch (ch) {
        case 27:  // Escape's character: the key-down has cleared the line
        case 26:  // Ctrl+Z's: the key-down has undone or redone
            return TRUE;
        case 21:  // Ctrl+U
        case 11:  // Ctrl+K
        case 23:  // Ctrl+W
            DeleteByShellKey(edit, ch);
            return TRUE;
        case 12:  // Ctrl+L
            ClearPaneByKey();
            return TRUE;
        case 18:  // Ctrl+R
            HistorySearchCommand();
            return TRUE;
        case 3:  // Ctrl+C
            if (Held(VK_SHIFT)) {
                if (PaneSelectionMarked()) CopyCommand();
                return TRUE;
            }
            if (!PaneSelectionMarked()) return FALSE;
            CopyCommand();
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

bool RunInProgress() { return sOutput.busy == 0; }

bool IsPaneKey(unsigned virtualKey, int modifiers) {
    const bool shift = (modifiers & 1) != 0, ctrl = (modifiers & 2) != 0, alt = (modifiers & 4) != 0;
    if (alt) return false;
    switch (virtualKey) {
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
            return shift && !ctrl;
        case VK_HOME:
        case VK_END:
            return ctrl && !shift;
        case 'C':
            return ctrl && shift;
        default:
            return false;
    }
}

BOOL EditLineKey(HWND edit, UINT message, WPARAM wParam) {
    // While a command runs only the pane's keys act (it may be waiting at "-- more --").
    if (RunInProgress()) {
        if (message == WM_KEYDOWN && IsPaneKey(static_cast<unsigned>(wParam), (Held(VK_SHIFT) ? 1 : 0) | (Held(VK_CONTROL) ? 2 : 0)))
            return KeyDown(edit, wParam);
        if (message == WM_CHAR && wParam == 3 && Held(VK_SHIFT)) return Char(edit, wParam);
        return FALSE;
    }
    if (message == WM_KEYDOWN) return KeyDown(edit, wParam);
    if (message == WM_CHAR) return Char(edit, wParam);
    return FALSE;
}
