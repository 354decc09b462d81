// Undo and redo of the edit line's changes.
#include "frontend/window/edit_undo.h"

#include <string>
#include <vector>

namespace {

struct EditShot {
    std::string text;
    DWORD selection = 0;  // EM_GETSEL's answer
};

// The most changes kept each way; the oldest go first.
constexpr std::size_t kSteps = 200;

std::vector<EditShot> sUndo, sRedo;
EditShot sBefore;
int sDepth = 0;           // messages being watched (one inside another counts once)
bool sTypingNow = false;  // ... and it types a character
bool sTyping = false;     // the last change was typing, which the next typed character joins
bool sApplying = false;   // an undo or redo sets the text itself

EditShot Take(HWND edit) {
    EditShot shot;
    const int length = GetWindowTextLength(edit);
    shot.text.assign(static_cast<std::size_t>(length) + 1, '\0');
    GetWindowText(edit, shot.text.data(), length + 1);
    shot.text.resize(static_cast<std::size_t>(length));
    shot.selection = static_cast<DWORD>(SendMessage(edit, EM_GETSEL, 0, 0));
    return shot;
}

void Push(std::vector<EditShot>& steps, EditShot shot) {
    if (steps.size() >= kSteps) steps.erase(steps.begin());
    steps.push_back(std::move(shot));
}

void Apply(HWND edit, const EditShot& shot) {
    sApplying = true;
    SetWindowText(edit, shot.text.c_str());
    SendMessage(edit, EM_SETSEL, 0, static_cast<LPARAM>(shot.selection));
    sApplying = false;
    sTyping = false;
}

BOOL Step(HWND edit, std::vector<EditShot>& from, std::vector<EditShot>& to) {
    if (from.empty()) {
        MessageBeep(0);
        return FALSE;
    }
    Push(to, Take(edit));
    const EditShot shot = std::move(from.back());
    from.pop_back();
    Apply(edit, shot);
    return TRUE;
}

}  // namespace

void NoteEditBefore(HWND edit, UINT message, WPARAM wParam) {
    if (sApplying || sDepth++ > 0) return;
    // A move of the caret or a click ends a run of typing.
    if (message == WM_LBUTTONDOWN || (message == WM_KEYDOWN && (wParam == VK_LEFT || wParam == VK_RIGHT ||
                                                              wParam == VK_HOME || wParam == VK_END)))
        sTyping = false;
    sBefore = Take(edit);
    sTypingNow = (message == WM_CHAR && wParam >= 0x20 && wParam != 0x7F) || message == WM_UNICHAR;
}

void NoteEditAfter(HWND edit) {
    if (sApplying || sDepth == 0 || --sDepth > 0) return;
    if (GetWindowTextLength(edit) == static_cast<int>(sBefore.text.size()) && Take(edit).text == sBefore.text) return;
    if (!(sTypingNow && sTyping)) Push(sUndo, std::move(sBefore));
    sTyping = sTypingNow;
    sRedo.clear();
}

BOOL UndoEdit(HWND edit) { return Step(edit, sUndo, sRedo); }

BOOL RedoEdit(HWND edit) { return Step(edit, sRedo, sUndo); }

void ForgetEdits() {
    sUndo.clear();
    sRedo.clear();
    sTyping = false;
    sDepth = 0;
}
