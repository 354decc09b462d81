// The window's own keys beyond typing (window_keys.h).
#include "frontend/window/window_keys.h"

#include "frontend/window/byte_view.h"
#include "frontend/window/edit_keys.h"
#include "frontend/window/find.h"
#include "frontend/window/prompt_line.h"
#include "frontend/window/text_size.h"

// Maps a key-down and its modifier bits to at most one window action, and uses that same mapping
// to decide which keys the window keeps while a command runs.
FindSaveAction FindSaveKeyAction(unsigned virtualKey, int modifiers) {
    const bool shift = (modifiers & 1) != 0, ctrl = (modifiers & 2) != 0, alt = (modifiers & 4) != 0;
    // Alt rules out every action, so Alt+F4 cannot reach the plain F4 test below.
    if (alt) return FIND_SAVE_NONE;
    if (virtualKey == VK_F4 && !ctrl && !shift) return VIEW_BYTES_KEY;
    if (virtualKey == VK_F3 && !ctrl) return shift ? FIND_PREVIOUS_KEY : FIND_NEXT_KEY;
    if (ctrl && !shift && virtualKey == 'F') return FIND_KEY;
    if (ctrl && !shift && virtualKey == 'S') return SAVE_KEY;
    return FIND_SAVE_NONE;
}

bool IsWindowKeyWhileRunning(unsigned virtualKey, int modifiers) {
    // An open line takes every key, even one without an action, so this comes before the key
    // lists.
    if (PromptLineKind() != PROMPT_NONE) return true;
    return IsPaneKey(virtualKey, modifiers) || FindSaveKeyAction(virtualKey, modifiers) != FIND_SAVE_NONE ||
           TextSizeKeyItem(virtualKey, modifiers) != 0;
}
