// The About box's dialog template "AboutBox": the program's name and version, one line on what
// it is, and an OK button.
#include "frontend/window/menus.h"

namespace {

constexpr int16_t ABOUT_WIDTH = 400;
constexpr int16_t ABOUT_HEIGHT = 132;

const DialogControl kAboutControls[] = {
    {"static", "VORK", WS_VISIBLE | SS_CENTER, 10, 12, 380, 18, -1},
    {"static", "Version 3.0B", WS_VISIBLE | SS_CENTER, 10, 34, 380, 18, -1},
    {"static", "Runs the Tessarin file comparison in a window.", WS_VISIBLE | SS_CENTER, 10, 60, 380, 18, -1},
    {"button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 160, 94, 80, 26, IDOK},
};

const DialogTemplate kAboutBox = {
    "About VORK",
    ABOUT_WIDTH,
    ABOUT_HEIGHT,
    kAboutControls,
    static_cast<int16_t>(sizeof kAboutControls / sizeof kAboutControls[0]),
};

}  // namespace

void RegisterAboutBox() { RegisterDialogTemplate("AboutBox", kAboutBox); }
