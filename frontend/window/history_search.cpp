// Ctrl+R: the history searched backwards as the text is typed.
#include "frontend/window/history_search.h"

#include <algorithm>
#include <string>

#include "frontend/host/state.h"
#include "frontend/window/console_window.h"
#include "frontend/window/history.h"
#include "frontend/window/prompt_line.h"

namespace {

constexpr const char* HISTORY_LABEL = "History:";

std::string sTyped;  // the text looked for
int sMatch = -1;     // the line shown: an index into HistoryLines(), -1 for none

// The newest line at or before `from` that holds the typed text; beeps and keeps the line
// shown when there is none.
bool SearchFrom(int from) {
    const auto& lines = HistoryLines();
    for (int i = std::min(from, static_cast<int>(lines.size()) - 1); i >= 0; --i) {
        const std::size_t at = lines[static_cast<std::size_t>(i)].find(sTyped);
        if (at == std::string::npos) continue;
        sMatch = i;
        const std::size_t end = at + sTyped.size();
        SetPromptText(lines[static_cast<std::size_t>(i)].c_str(), static_cast<WORD>(std::min<std::size_t>(at, 0xFFFE)),
                      static_cast<WORD>(std::min<std::size_t>(end, 0xFFFE)));
        return true;
    }
    MessageBeep(0);
    return false;
}

int Newest() { return static_cast<int>(HistoryLines().size()) - 1; }

BOOL SearchMessage(UINT message, WPARAM wParam) {
    if (message != WM_CHAR) return FALSE;
    if (wParam == 18) {  // Ctrl+R again: the next older match
        if (sMatch > 0) SearchFrom(sMatch - 1);
        else MessageBeep(0);
        return TRUE;
    }
    if (wParam == 8) {  // Backspace: one typed character less, from the newest line again
        if (sTyped.empty()) return TRUE;
        sTyped.pop_back();
        sMatch = -1;
        if (sTyped.empty()) SetPromptText("", 0, 0);
        else SearchFrom(Newest());
        return TRUE;
    }
    if (wParam < 0x20 || wParam == 0x7F || wParam > 0xFF) return TRUE;  // nothing else edits the line
    sTyped += static_cast<char>(wParam);
    SearchFrom(sMatch >= 0 ? sMatch : Newest());
    return TRUE;
}

void RunMatch() {
    if (sMatch < 0) {
        MessageBeep(0);
        return;
    }
    const std::string line = HistoryLines()[static_cast<std::size_t>(sMatch)];
    ClosePromptLine();
    const HWND edit = consoleWindow().sEditWnd;
    SetWindowText(edit, line.c_str());
    SendMessage(edit, EM_SETSEL, 0, MAKELONG(0xFFFF, 0xFFFF));
    SendMessage(hostRun().sMainWnd, WM_COMMAND, ID_EDIT, MAKELONG(edit, NOTIFY_RUN_LINE));
}

}  // namespace

LRESULT HistorySearchCommand() {
    sTyped.clear();
    sMatch = -1;
    OpenPromptLine(PROMPT_HISTORY, HISTORY_LABEL, "", RunMatch, SearchMessage);
    return 0;
}
