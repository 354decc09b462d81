// The edit line's own keys: they browse the history, clear the line, scroll the pane from the
// keyboard and copy, while the caret stays in the edit line. Keys the edit control knows as a
// text field (arrows with Shift for selection, Home, End, Ctrl+A, Ctrl+V, ...) pass through.
#include "frontend/window/edit_keys.h"

#include <string>

#include "frontend/window/history.h"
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
        default:
            return FALSE;
    }
}

BOOL Char(WPARAM ch) {
    switch (ch) {
        case 27:  // Escape's character: the key-down has cleared the line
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

BOOL EditLineKey(HWND edit, UINT message, WPARAM wParam) {
    if (RunInProgress()) return FALSE;
    if (message == WM_KEYDOWN) return KeyDown(edit, wParam);
    if (message == WM_CHAR) return Char(wParam);
    return FALSE;
}
