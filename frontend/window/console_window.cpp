// The console window's state record.
#include "frontend/window/console_window.h"

ConsoleWindow& consoleWindow() {
    static ConsoleWindow state;
    return state;
}
