// The line that asks for a text in place of the command line. Its two windows are made the
// first time it opens and live as long as the main window.
#include "frontend/window/prompt_line.h"

#include "frontend/window/utf8_text.h"
#include "frontend/host/state.h"
#include "frontend/host/assert.h"
#include "frontend/window/console_window.h"

namespace {

constexpr DWORD LABEL_STYLE = WS_CHILD | WS_BORDER | SS_CENTER;
constexpr DWORD EDIT_STYLE = WS_CHILD | WS_BORDER | ES_AUTOHSCROLL;

HWND sPromptLabel = 0;
HWND sPromptEdit = 0;
// The edit control's own procedure, replaced by PROMPTPROC, which hands on whatever it does not
// take.
LONG sOrigPromptProc = 0;
PromptKind sKind = PROMPT_NONE;
PromptAnswer sAnswer = nullptr;
PromptKeys sKeys = nullptr;
PromptMessage sOnMessage = nullptr;

// A handle kept from an earlier main window may name another window by now.
bool Ours(HWND wnd, WORD id) {
    // IsWindow goes first because the handle may be dead; the parent and the id then rule out a
    // reused handle.
    return wnd && IsWindow(wnd) && GetParent(wnd) == hostRun().sMainWnd && GetWindowWord(wnd, GWW_ID) == id;
}

// The window's rectangle in the main window's client coordinates.
RECT PlaceOf(HWND wnd) {
    RECT r;
    GetWindowRect(wnd, &r);
    // GetWindowRect answers in screen coordinates, but a child window is placed in its parent's
    // client coordinates, so both corners are converted.
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(hostRun().sMainWnd, &a);
    ScreenToClient(hostRun().sMainWnd, &b);
    return RECT{a.x, a.y, b.x, b.y};
}

void MoveOver(HWND wnd, HWND over) {
    const RECT r = PlaceOf(over);
    MoveWindow(wnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

bool MakeWindows() {
    if (Ours(sPromptLabel, ID_FINDLABEL) && Ours(sPromptEdit, ID_FINDEDIT)) return true;
    // New windows start hidden, so a kind left over from the earlier ones must not count as an
    // open line.
    sKind = PROMPT_NONE;
    const RECT l = PlaceOf(consoleWindow().sLabelWnd), e = PlaceOf(consoleWindow().sEditWnd);
    sPromptLabel = CreateWindow("static", nullptr, LABEL_STYLE, l.left, l.top, l.right - l.left, l.bottom - l.top,
                                hostRun().sMainWnd, static_cast<HMENU>(ID_FINDLABEL), consoleWindow().sInstance, nullptr);
    sPromptEdit = CreateWindow("edit", nullptr, EDIT_STYLE, e.left, e.top, e.right - e.left, e.bottom - e.top,
                               hostRun().sMainWnd, static_cast<HMENU>(ID_FINDEDIT), consoleWindow().sInstance, nullptr);
    // Both windows or neither: one without the other is destroyed, and the next opening tries
    // again from the start.
    if (!sPromptLabel || !sPromptEdit) {
        if (sPromptLabel) DestroyWindow(sPromptLabel);
        if (sPromptEdit) DestroyWindow(sPromptEdit);
        sPromptLabel = sPromptEdit = 0;
        return false;
    }
    // The old procedure is saved before the switch, since PROMPTPROC forwards to it from its first
    // message on.
    sOrigPromptProc = GetWindowLong(sPromptEdit, GWL_WNDPROC);
    SetWindowLong(sPromptEdit, GWL_WNDPROC, PROMPTPROC);
    return true;
}

}  // namespace

void SetPromptKeys(PromptKeys keys) { sKeys = keys; }

void OpenPromptLine(PromptKind kind, LPCSTR label, LPCSTR text, PromptAnswer answer, PromptMessage onMessage) {
    if (!hostRun().sMainWnd || !MakeWindows()) {
        MessageBeep(0);
        return;
    }
    // Set before LayoutPromptLine, which does nothing while the kind is PROMPT_NONE. Opening over
    // an already open line simply replaces its kind and its handlers.
    sKind = kind;
    sAnswer = answer;
    sOnMessage = onMessage;
    // The line holds text in the set of the pane's mode, as the command line does.
    SendMessage(sPromptEdit, WM_SETFONT, EditFontForMode(), 0);
    SetWindowText(sPromptLabel, label);
    if (text) SetWindowText(sPromptEdit, text);
    LayoutPromptLine();
    ShowWindow(consoleWindow().sLabelWnd, SW_HIDE);
    ShowWindow(consoleWindow().sEditWnd, SW_HIDE);
    ShowWindow(sPromptLabel, SW_SHOW);
    ShowWindow(sPromptEdit, SW_SHOW);
    SetFocus(sPromptEdit);
    // The low word is the start and the high word the end: 0 to 0xFFFF takes in the whole text, so
    // typing replaces it.
    SendMessage(sPromptEdit, EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
}

void ClosePromptLine() {
    if (sKind == PROMPT_NONE) return;
    // Cleared before the windows change, so code that runs during these calls and asks
    // CommandFocusWindow already gets the command line.
    sKind = PROMPT_NONE;
    if (Ours(sPromptLabel, ID_FINDLABEL)) ShowWindow(sPromptLabel, SW_HIDE);
    if (Ours(sPromptEdit, ID_FINDEDIT)) ShowWindow(sPromptEdit, SW_HIDE);
    ShowWindow(consoleWindow().sLabelWnd, SW_SHOW);
    ShowWindow(consoleWindow().sEditWnd, SW_SHOW);
    SetFocus(consoleWindow().sEditWnd);
}

PromptKind PromptLineKind() {
    // The kind can outlive its windows when the main window goes away; it is corrected here, so
    // callers that ask through this function never act on a dead edit control.
    if (sKind != PROMPT_NONE && !Ours(sPromptEdit, ID_FINDEDIT)) sKind = PROMPT_NONE;
    return sKind;
}

void SetPromptLabel(LPCSTR label) {
    if (PromptLineKind() != PROMPT_NONE) SetWindowText(sPromptLabel, label);
}

int GetPromptText(LPSTR out, int size) {
    if (size <= 0) return 0;
    // Terminated first, so the caller has a valid string even when the edit control is gone.
    out[0] = '\0';
    if (!Ours(sPromptEdit, ID_FINDEDIT)) return 0;
    return GetWindowText(sPromptEdit, out, size);
}

HWND CommandFocusWindow() { return PromptLineKind() != PROMPT_NONE ? sPromptEdit : consoleWindow().sEditWnd; }

void LayoutPromptLine() {
    if (PromptLineKind() == PROMPT_NONE) return;
    MoveOver(sPromptLabel, consoleWindow().sLabelWnd);
    MoveOver(sPromptEdit, consoleWindow().sEditWnd);
}

void SetPromptText(LPCSTR text, WORD selStart, WORD selEnd) {
    if (!Ours(sPromptEdit, ID_FINDEDIT)) return;
    SetWindowText(sPromptEdit, text);
    // Sent after the text is replaced, as setting the text resets the selection. With selStart 3
    // and selEnd 7 the four bytes at offsets 3 to 6 are selected.
    SendMessage(sPromptEdit, EM_SETSEL, 0, MAKELONG(selStart, selEnd));
}

LRESULT PROMPTPROC(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    assert(hostRun().VORKFrontEndVersion == 0);
    // The window's keys come before everything else, Escape and Enter included; a key taken here
    // reaches neither the opener nor the edit control.
    if ((message == WM_KEYDOWN || message == WM_CHAR) && sKeys && sKeys(message, wParam)) return 0;
    // Escape is kept from the opener both as a key press and as character 27. Enter is kept back
    // only as a character, so its key press is still offered to sOnMessage.
    const bool escapeOrEnter = (message == WM_KEYDOWN && wParam == VK_ESCAPE) ||
                               (message == WM_CHAR && (wParam == '\r' || wParam == 27));
    if ((message == WM_KEYDOWN || message == WM_CHAR) && !escapeOrEnter && sOnMessage && sOnMessage(message, wParam))
        return 0;
    if (message == WM_KEYDOWN) {
        if (wParam == VK_ESCAPE) {
            ClosePromptLine();
            return 0;
        }
    }
    if (message == WM_CHAR) {
        if (wParam == '\r') {
            // The line stays open unless the answer closes it, so an opener can leave it up for
            // another try, as a failed save does.
            if (sAnswer) sAnswer();
            return 0;
        }
        // Escape was acted on at its key press; its character and the tab's stop here, so the edit
        // control never handles them.
        if (wParam == 27 || wParam == '\t') return 0;
    }
    return CallWindowProc(sOrigPromptProc, wnd, message, wParam, lParam);
}
