// A parent for the front end's headless hand-off: a window with an output pane like the front
// end's, a command line and a list of the lines that came back. Enter starts `vork` with the
// hand-off option that names this window's pane and main window, followed by the typed line;
// the child draws its output into the pane while it runs and then sends all its lines back in
// one block (WM_COMMAND 12346), which the list shows.
//
// Usage: handoff_parent [--vork PATH] [--run] [command line...]
//   --vork PATH  the front end to start (default: vork in the folder above this program's,
//                as in the build tree, else vork on PATH)
//   --run        start the given command line at once
// What the child hands back is also written to standard output ("received <count>", then
// "line <text>" for each line) and its end as "status <exit status>".
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/host/startup.h"
#include "frontend/host/state.h"
#include "platform/win16.h"

namespace {

// ID_EDIT, ID_PANE and NOTIFY_HANDOFF_OUTPUT are the front end's.
constexpr WORD ID_RUN = 200;
constexpr UINT CHECK_TIMER = 1;

HWND sMain, sPane, sEdit, sLabel, sStatus, sList;
LONG sEditProc;
std::string sVork;
pid_t sChild = -1;
std::vector<std::string> sReceived;  // the lines of the last hand-off block, as sent
bool sHandedOff = false;

// The hand-off option for a child front end, as the front end makes it: version 300, this
// window's pane and main window, and "S" (no Redirect to Clipboard).
std::string FormatHandOffOption() {
    hostRun().sPaneWnd = sPane;
    hostRun().sMainWnd = sMain;
    toggles().sRedirectToClipboard = 0;
    return formatHandOffOption();
}

void SetStatus(const std::string& text) { SetWindowText(sStatus, text.c_str()); }

// Copies the lines out of the block the child lends for the duration of the message: zero-
// terminated lines one after another, ended by an empty one (or the block's end).
void TakeHandOff(HGLOBAL block) {
    sReceived.clear();
    sHandedOff = true;
    const auto* bytes = static_cast<const char*>(GlobalLock(block));
    if (bytes) {
        const DWORD size = GlobalSize(block);
        DWORD at = 0;
        while (at < size && bytes[at] != '\0') {
            const DWORD start = at;
            while (at < size && bytes[at] != '\0') ++at;
            sReceived.emplace_back(bytes + start, at - start);
            ++at;
        }
        GlobalUnlock(block);
    }
    InvalidateRect(sList, nullptr, TRUE);
    // The same on standard output, for scripts.
    std::printf("received %zu\n", sReceived.size());
    for (const std::string& line : sReceived) std::printf("line %s%s", line.c_str(), line.empty() || line.back() != '\n' ? "\n" : "");
    std::fflush(stdout);
}

void ClearPane() {
    const HDC dc = GetDC(sPane);
    RECT r;
    GetClientRect(sPane, &r);
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(sPane, dc);
    ValidateRgn(sPane, 0);
}

void Run() {
    if (sChild > 0) {
        SetStatus("A command is still running.");
        return;
    }
    char line[512] = {};
    GetWindowText(sEdit, line, sizeof line);
    const std::string option = FormatHandOffOption();
    ClearPane();
    sReceived.clear();
    sHandedOff = false;
    InvalidateRect(sList, nullptr, TRUE);
    // The front end joins its arguments with blanks: the option, then the line as typed.
    const pid_t pid = fork();
    if (pid == 0) {
        // Out of the terminal's foreground: a prompt of the child's command ("-- more --")
        // then takes a key at once instead of waiting for one typed into this terminal,
        // which nothing on the screen would point to.
        setpgid(0, 0);
        execlp(sVork.c_str(), sVork.c_str(), option.c_str(), line, static_cast<char*>(nullptr));
        std::fprintf(stderr, "handoff_parent: cannot start %s: %s\n", sVork.c_str(), std::strerror(errno));
        _exit(127);
    }
    if (pid < 0) {
        SetStatus(std::string("Cannot start the front end: ") + std::strerror(errno));
        return;
    }
    sChild = pid;
    SetStatus("Running: " + sVork + " \"" + option + "\" " + line);
}

void CheckChild() {
    int status;
    if (sChild <= 0 || waitpid(sChild, &status, WNOHANG) != sChild) return;
    sChild = -1;
    char text[160];
    if (WIFEXITED(status))
        std::snprintf(text, sizeof text, "The front end ended with status %d%s.", WEXITSTATUS(status),
                      sHandedOff ? "" : "; it handed back no lines");
    else
        std::snprintf(text, sizeof text, "The front end was ended by signal %d.", WTERMSIG(status));
    SetStatus(text);
    std::printf("status %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    std::fflush(stdout);
}

void PaintList(HWND wnd) {
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(wnd, &ps);
    SelectObject(dc, GetStockObject(OEM_FIXED_FONT));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    RECT r;
    GetClientRect(wnd, &r);
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    char heading[80];
    std::snprintf(heading, sizeof heading, "Lines received in the hand-off block: %zu", sReceived.size());
    TextOut(dc, 4, 2, heading, static_cast<int>(std::strlen(heading)));
    // The last lines that fit; a line without its final line feed is marked.
    const int rows = tm.tmHeight > 0 ? (r.bottom - 4) / tm.tmHeight - 1 : 0;
    const size_t first = sReceived.size() > static_cast<size_t>(rows > 0 ? rows : 0) ? sReceived.size() - rows : 0;
    int y = 2 + tm.tmHeight;
    for (size_t i = first; i < sReceived.size(); ++i, y += tm.tmHeight) {
        std::string text = sReceived[i];
        if (!text.empty() && text.back() == '\n') text.pop_back();
        else text += "  (unfinished)";
        if (!text.empty() && text.back() == '\r') text.pop_back();
        TextOut(dc, 4, y, text.c_str(), static_cast<int>(text.size()));
    }
    EndPaint(wnd, &ps);
}

LRESULT CALLBACK ListProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        PaintList(wnd);
        return 0;
    }
    return DefWindowProc(wnd, msg, wParam, lParam);
}

LRESULT CALLBACK EditProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CHAR && (wParam == 13 || wParam == 9)) {
        PostMessage(sMain, WM_COMMAND, ID_RUN, 0);
        return 0;
    }
    return CallWindowProc(sEditProc, wnd, msg, wParam, lParam);
}

void Layout(int width, int height) {
    const int margin = 8, lineH = 24, listH = 170;
    const int paneH = height - 3 * margin - 2 * lineH - listH - margin;
    MoveWindow(sPane, margin, margin, width - 2 * margin, paneH > 40 ? paneH : 40, TRUE);
    const int y = margin + (paneH > 40 ? paneH : 40) + margin;
    MoveWindow(sLabel, margin, y, 120, lineH, TRUE);
    MoveWindow(sEdit, margin + 124, y, width - 2 * margin - 124, lineH, TRUE);
    MoveWindow(sStatus, margin, y + lineH + margin / 2, width - 2 * margin, lineH, TRUE);
    MoveWindow(sList, margin, y + 2 * lineH + margin, width - 2 * margin, listH, TRUE);
}

LRESULT CALLBACK MainProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_SIZE:
            if (sList) Layout(LOWORD(static_cast<DWORD>(lParam)), HIWORD(static_cast<DWORD>(lParam)));
            return 0;
        case WM_SETFOCUS:
            SetFocus(sEdit);
            return 0;
        case WM_TIMER:
            CheckChild();
            return 0;
        case WM_COMMAND:
            if (wParam == NOTIFY_HANDOFF_OUTPUT && HIWORD(static_cast<DWORD>(lParam)) == NOTIFY_HANDOFF_OUTPUT) {
                TakeHandOff(LOWORD(static_cast<DWORD>(lParam)));
                return 0;
            }
            if (wParam == ID_RUN) Run();
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProc(wnd, msg, wParam, lParam);
    }
}

std::string DefaultVork() {
    char self[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::string dir(self, static_cast<size_t>(n));
        dir = dir.substr(0, dir.rfind('/'));
        const std::string candidate = dir.substr(0, dir.rfind('/')) + "/vork";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "vork";
}

}  // namespace

int main(int argc, char** argv) {
    std::string line = "tessarin a.bin b.bin";
    std::string typed;
    bool runNow = false;
    sVork = DefaultVork();
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--vork") && i + 1 < argc) {
            sVork = argv[++i];
        } else if (!std::strcmp(argv[i], "--run")) {
            runNow = true;
        } else if (!std::strcmp(argv[i], "--help")) {
            std::printf("usage: handoff_parent [--vork PATH] [--run] [command line...]\n");
            return 0;
        } else {
            if (!typed.empty()) typed += ' ';
            typed += argv[i];
        }
    }
    if (!typed.empty()) line = typed;

    WNDCLASS wc{};
    wc.lpfnWndProc = MainProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.lpszClassName = "HandoffParentClass";
    RegisterClass(&wc);
    // The child draws straight into the pane. With no background brush the default
    // procedure's paint validates and draws nothing, so what the child drew stays.
    wc.lpfnWndProc = DefWindowProc;
    wc.hbrBackground = 0;
    wc.lpszClassName = "HandoffPaneClass";
    RegisterClass(&wc);
    wc.lpfnWndProc = ListProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "HandoffListClass";
    RegisterClass(&wc);

    sMain = CreateWindow("HandoffParentClass", "Hand-off parent", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                         760, 600, 0, 0, 0, nullptr);
    if (!sMain) {
        std::fprintf(stderr, "handoff_parent: cannot create the window\n");
        return 1;
    }
    sPane = CreateWindow("HandoffPaneClass", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL, 0, 0, 10, 10, sMain,
                         ID_PANE, 0, nullptr);
    sLabel = CreateWindow("static", "Command line:", WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 0, 10, 10, sMain, 103, 0,
                          nullptr);
    sEdit = CreateWindow("edit", line.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 0, 0, 10, 10, sMain,
                         ID_EDIT, 0, nullptr);
    sStatus = CreateWindow("static", "Type a command line and press Enter to hand it to a child front end.",
                           WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 0, 10, 10, sMain, 104, 0, nullptr);
    sList = CreateWindow("HandoffListClass", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 10, 10, sMain, 105, 0,
                         nullptr);
    if (!sPane || !sEdit || !sList) return 1;
    sEditProc = SetWindowLong(sEdit, GWL_WNDPROC, EditProc);
    RECT client;
    GetClientRect(sMain, &client);
    Layout(client.right, client.bottom);
    ShowWindow(sMain, SW_SHOWNORMAL);
    SetFocus(sEdit);
    SetTimer(sMain, CHECK_TIMER, 100, nullptr);
    if (runNow) PostMessage(sMain, WM_COMMAND, ID_RUN, 0);

    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    if (sChild > 0) {
        kill(sChild, SIGTERM);
        waitpid(sChild, nullptr, 0);
    }
    return static_cast<int>(msg.wParam);
}
