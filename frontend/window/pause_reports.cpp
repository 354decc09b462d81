// Display > Pause Long Reports. Unchecked, the comparison's pager does nothing, so a long
// report runs to its end in the pane; checked again, it counts from 0.
#include "frontend/window/pause_reports.h"

#include "compare/tessarin.h"
#include "frontend/window/console_window.h"

namespace {

constexpr const char* SECTION = "vork";
constexpr const char* KEY = "PauseLongReports";

void Apply(bool on) {
    tessarin::setPauseLongReports(on);
    CheckMenuItem(consoleWindow().sDisplayMenu, IDM_PAUSEREPORTS, (on ? MF_CHECKED : MF_UNCHECKED) | MF_BYCOMMAND);
}

// The kept choice: on unless win.ini says 0.
bool Kept() {
    char text[8];
    GetProfileString(SECTION, KEY, "1", text, sizeof text);
    return !(text[0] == '0' && text[1] == '\0');
}

}  // namespace

void RestorePauseLongReports() { Apply(Kept()); }

LRESULT PauseReportsCommand() {
    Apply(!tessarin::pauseLongReports());
    return 0;
}

void SavePauseLongReports() {
    // Written only when it changes what is kept: a file whose user never unchecked it stays as it was.
    if (Kept() != tessarin::pauseLongReports())
        WriteProfileString(SECTION, KEY, tessarin::pauseLongReports() ? "1" : "0");
}
