// The child side: started again from this test program with VORK_HANDOFF_CHILD set.
//   frontend  runs the front end's WinMain with VORK_HANDOFF_LINE as the start-up line and the
//             command named by VORK_HANDOFF_COMMAND (a stand-in, or the real comparison);
//   owner     owns a main window and a pane, reports their handles and waits to be killed.
// What a child has to tell goes to its report pipe (descriptor 3) as "key value" lines, past
// the console layer that takes over standard output and error.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "compare/tessarin.h"
#include "frontend/host/runner.h"
#include "frontend/host/startup.h"
#include "frontend/host/state.h"
#include "frontend/window/window.h"
#include "tests/frontend_handoff/handoff_fixture.h"

namespace handofftest {

namespace {

constexpr int kReportFd = 3;

void Report(const std::string& key, const std::string& value) {
    const std::string line = key + " " + value + "\n";
    if (write(kReportFd, line.data(), line.size()) < 0) std::abort();
}

void ReportRun(int argc, char** argv) {
    std::string args;
    for (int i = 1; i < argc; ++i) args += std::string(i > 1 ? "," : "") + argv[i];
    Report("ran", std::to_string(argc));
    Report("args", args);
}

// Stand-ins for the hosted command.
int FinishedAndUnfinished(int argc, char** argv) {
    ReportRun(argc, argv);
    std::printf("AB\n");
    std::printf("C");
    return 3;  // the command's own status is not the front end's
}

// Bytes that only the OEM character set draws as block graphics.
int OemGraphics(int argc, char** argv) {
    ReportRun(argc, argv);
    std::printf("\xB0\xDB\n");
    return 0;
}

// UTF-8 text: wide characters and a box-drawing line.
int Utf8Text(int argc, char** argv) {
    ReportRun(argc, argv);
    std::printf("\xE6\x97\xA5\xE6\x9C\xAC \xE2\x94\x80\xE2\x94\x80\n");
    return 0;
}

int Silent(int argc, char** argv) {
    ReportRun(argc, argv);
    return 0;
}

// The parent's windows go away while the command runs.
int SendsTheParentAway(int argc, char** argv) {
    ReportRun(argc, argv);
    std::printf("lost\n");
    SendMessage(hostRun().hwndParentMain, WM_GO_AWAY, 0, 0);
    return 0;
}

// Leaves no memory for the next allocation, which is the hand-off block's.
int StarvesTheBlock(int argc, char** argv) {
    ReportRun(argc, argv);
    std::printf("AB\n");
    std::fflush(stdout);
    plat::kernel::FailAllocationAfter(1);
    return 0;
}

CommandMain CommandNamed(const char* name) {
    if (!std::strcmp(name, "ab-c")) return FinishedAndUnfinished;
    if (!std::strcmp(name, "none")) return Silent;
    if (!std::strcmp(name, "oem")) return OemGraphics;
    if (!std::strcmp(name, "utf8")) return Utf8Text;
    if (!std::strcmp(name, "go-away")) return SendsTheParentAway;
    if (!std::strcmp(name, "starve")) return StarvesTheBlock;
    return tessarin::main;
}

// Global blocks of this process that are still shared (GMEM_DDESHARE).
int SharedBlocksLeft() {
    int count = 0;
    for (unsigned h = 1; h <= 0xFFFF; ++h)
        if (GlobalFlags(static_cast<HGLOBAL>(h)) & GMEM_DDESHARE) ++count;
    return count;
}

int FrontEnd() {
    const char* command = std::getenv("VORK_HANDOFF_COMMAND");
    exitCapture().sCommandMain = CommandNamed(command ? command : "");
    std::string line = std::getenv("VORK_HANDOFF_LINE") ? std::getenv("VORK_HANDOFF_LINE") : "";
    // As the vork program starts: the first look at the queue opens the display.
    MSG msg;
    PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE);
    InstallConsoleWindow();
    const int status = WinMain(1, 0, line.data(), SW_SHOWNORMAL);
    Report("shared", std::to_string(SharedBlocksLeft()));
    Report("status", std::to_string(status));
    rtl::exit(status);
}

LRESULT CALLBACK OwnerProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(wnd, msg, wParam, lParam);
}

int Owner() {
    WNDCLASS wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = "HandOffOwnerClass";
    RegisterClass(&wc);
    const HWND main = CreateWindow("HandOffOwnerClass", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, 0, 0, 0, nullptr);
    const HWND pane = CreateWindow("HandOffOwnerClass", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 200, 100, main,
                                   102, 0, nullptr);
    Report("main", std::to_string(main));
    Report("pane", std::to_string(pane));
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
    return 0;
}

}  // namespace

int RunChildRole() {
    const char* role = std::getenv("VORK_HANDOFF_CHILD");
    if (!role) return -1;
    if (!std::strcmp(role, "frontend")) return FrontEnd();
    if (!std::strcmp(role, "owner")) return Owner();
    return 126;
}

}  // namespace handofftest
