// The window's own keys beyond typing, as key-downs with their modifiers (1 Shift, 2 Ctrl,
// 4 Alt): find and save, and which keys stay the window's while a command runs and reads keys
// (at "-- more --"), when every other key goes to the command.
#pragma once

#include "platform/win16.h"

enum FindSaveAction : WORD {
    FIND_SAVE_NONE = 0,
    FIND_KEY,           // Ctrl+F: the find line
    FIND_NEXT_KEY,      // F3
    FIND_PREVIOUS_KEY,  // Shift+F3
    SAVE_KEY,           // Ctrl+S: the Save Output As line
    VIEW_BYTES_KEY,     // F4
};
FindSaveAction FindSaveKeyAction(unsigned virtualKey, int modifiers);

// While a command runs: every key while the find or save line is open (the text is typed
// there); else the pane's keys (Shift+PgUp / PgDn / Up / Down, Ctrl+Home / End), Ctrl+Shift+C,
// find and save (Ctrl+F, F3, Shift+F3, Ctrl+S), F4 and the text size (Ctrl+plus, Ctrl+equal,
// Ctrl+minus, Ctrl+0). The menu's keys (Alt, F10, Alt+letter, every key while a menu is open)
// and Alt+F4 are the platform's. Keys that only edit the command line are not the window's
// meanwhile: the line is not being edited.
bool IsWindowKeyWhileRunning(unsigned virtualKey, int modifiers);
