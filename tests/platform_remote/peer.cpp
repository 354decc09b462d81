// The peer side: when this program is started with VORK_REMOTE_PEER set, it runs that role
// before the tests' main and ends. Results are printed as "key value" lines.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/remote/remote.h"
#include "platform/rtl.h"
#include "tests/platform_remote/remote_fixture.h"

namespace remotetest {

namespace {

std::vector<long> Args() {
    std::vector<long> out;
    std::istringstream s(std::getenv("VORK_REMOTE_ARGS") ? std::getenv("VORK_REMOTE_ARGS") : "");
    long v;
    while (s >> v) out.push_back(v);
    return out;
}

void Print(const char* key, long value) {
    std::printf("%s %ld\n", key, value);
    std::fflush(stdout);
}

// Draws the scene into the other process's pane and prints what the calls answered.
int Draw(const std::vector<long>& a) {
    const SceneAnswers answers = DrawScene(static_cast<HWND>(a.at(0)));
    std::printf("scene %s\n", answers.Format().c_str());
    return 0;
}

// Sends WM_COMMAND 12346 with a DDESHARE block holding the bytes given as numbers.
int Send(const std::vector<long>& a) {
    const HWND target = static_cast<HWND>(a.at(0));
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, static_cast<DWORD>(a.size() - 1));
    if (!block) return 2;
    auto* bytes = static_cast<uint8_t*>(GlobalLock(block));
    for (size_t i = 1; i < a.size(); ++i) bytes[i - 1] = static_cast<uint8_t>(a[i]);
    GlobalUnlock(block);
    Print("block", block);
    Print("result", SendMessage(target, WM_COMMAND, NOTIFY_HANDOFF,
                                MAKELONG(block, static_cast<WORD>(NOTIFY_HANDOFF))));
    // What the receiver wrote into the block is seen here: the bytes are shared.
    bytes = static_cast<uint8_t*>(GlobalLock(block));
    Print("first", bytes[0]);
    GlobalUnlock(block);
    GlobalFree(block);
    return 0;
}

// Calls on a handle that must fail, each timed.
int Probe(const std::vector<long>& a) {
    const HWND target = static_cast<HWND>(a.at(0));
    const auto start = std::chrono::steady_clock::now();
    Print("iswindow", IsWindow(target));
    Print("send", SendMessage(target, WM_FORBIDDEN, 1, 2));
    Print("getdc", GetDC(target));
    RECT r{1, 1, 1, 1};
    GetClientRect(target, &r);
    Print("client", r.right + r.bottom);
    Print("ms", MsSince(start));
    return 0;
}

LRESULT CALLBACK ServeProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_DOUBLE: return static_cast<LRESULT>(wParam) * 2;
        case WM_CALL_BACK: return SendMessage(static_cast<HWND>(wParam), WM_ANSWER, 0, 0) + 10;
        case WM_SLEEP: usleep(static_cast<useconds_t>(wParam) * 1000); return 1;
        case WM_CLOSE: PostQuitMessage(0); return 0;
        default: return DefWindowProc(wnd, msg, wParam, lParam);
    }
}

// Owns windows of its own and serves them until it is told to close (or killed). With an
// argument n, it then allows itself only n descriptors more than it has open.
int Serve(const std::vector<long>& a) {
    WNDCLASS wc{};
    wc.lpfnWndProc = ServeProc;
    wc.lpszClassName = "PeerClass";
    RegisterClass(&wc);
    const HWND wnd = CreateWindow("PeerClass", "peer", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, 0, 0, 0, nullptr);
    const HWND doomed = CreateWindow("PeerClass", "gone", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, 0, 0, 0, nullptr);
    DestroyWindow(doomed);
    Print("destroyed", doomed);
    if (!a.empty()) {
        long open = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++open;
        const rlimit limit{static_cast<rlim_t>(open + a[0]), static_cast<rlim_t>(open + a[0])};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 3;
    }
    std::printf("socket %s\n", plat::remote::SocketPathForTesting().c_str());
    Print("window", wnd);
    MSG m;
    while (GetMessage(&m, 0, 0, 0)) DispatchMessage(&m);
    return 0;
}

// Fills the other process's pane with the stock black brush through a released context, then
// does what the mode says without any other call on that window: 0 looks for messages,
// 1 tests for a key (from a key source, not the terminal), 2 ends the process. Modes 0 and 1
// then sleep, so only the look or the key test can have sent the drawing.
int Held(const std::vector<long>& a) {
    const HWND pane = static_cast<HWND>(a.at(0));
    RECT all{0, 0, 4000, 4000};
    const HDC dc = GetDC(pane);
    if (!dc) return 2;
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(pane, dc);
    if (a.at(1) == 2) return 0;
    if (a.at(1) == 0) {
        MSG m;
        PeekMessage(&m, 0, 0, 0, PM_NOREMOVE);
    } else {
        static const rtl::KeySource keys{[] { return 1; }, [] { return static_cast<int>('\r'); }};
        rtl::setKeySource(&keys);
        rtl::kbhit();
    }
    Print("looked", 1);
    sleep(30);
    return 0;
}

// Moves the thumb of pane a[0] as a command's scrolling output does, and prints what the
// calls answered: the first is asked of the owner, the rest go with the drawing.
int Thumb(const std::vector<long>& a) {
    const HWND pane = static_cast<HWND>(a.at(0));
    SetScrollRange(pane, SB_VERT, 0, 50, FALSE);
    Print("asked", SetScrollPos(pane, SB_VERT, 10, FALSE));
    for (int i = 0; i < 100; ++i) SetScrollPos(pane, SB_VERT, i, FALSE);
    Print("clamped", SetScrollPos(pane, SB_VERT, 20, TRUE));  // 99 was kept as 50
    SetScrollRange(pane, SB_VERT, 0, 10, FALSE);              // pulls 20 into the range
    Print("pulled", SetScrollPos(pane, SB_VERT, 7, TRUE));
    return 0;
}

// Reads and sets the text of window a[0] (an edit control of the test's) by sending the
// messages, and tries messages whose pointers cannot cross.
int Text(const std::vector<long>& a) {
    const HWND target = static_cast<HWND>(a.at(0));
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    Print("length", SendMessage(target, WM_GETTEXT, sizeof buffer, plat::PointerToParam(buffer)));
    std::printf("text %s\n", buffer);
    std::memset(buffer, 'x', sizeof buffer);
    Print("short", SendMessage(target, WM_GETTEXT, 5, plat::PointerToParam(buffer)));
    std::printf("shorttext %s\n", buffer);
    Print("untouched", buffer[5] == 'x' && buffer[63] == 'x');
    Print("set", SendMessage(target, WM_SETTEXT, 0, plat::PointerToParam("cd")));
    Print("newlength", SendMessage(target, WM_GETTEXTLENGTH, 0, 0));
    int16_t info[10] = {};
    Print("minmax", SendMessage(target, WM_GETMINMAXINFO, 0, plat::PointerToParam(info)));
    Print("token", SendMessage(target, WM_FORBIDDEN, 0, plat::PointerToParam(buffer)));
    return 0;
}

// Ends at once with its window made, where no claim can be written (as on a full file
// system); what it says on standard error goes to its output.
int NoClaim(const std::vector<long>&) {
    dup2(1, 2);
    signal(SIGXFSZ, SIG_IGN);
    const rlimit none{0, 0};
    setrlimit(RLIMIT_FSIZE, &none);
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "PeerClass";
    RegisterClass(&wc);
    Print("window", CreateWindow("PeerClass", "peer", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, 0, 0, 0, nullptr));
    return 0;
}

// Asks the other processes for their shown windows of the test's class, as a new main window
// does, and prints what came back and how long it took. With a[0], its windows are on X
// display a[0] (the desktop ":a[0].0"); else on the desktop of no name, the test's own.
int PeerWindows(const std::vector<long>& a) {
    headless::SharePlaces(true);
    if (!a.empty()) headless::SetDesktopName(":" + std::to_string(a[0]) + ".0");
    plat::PeerWindow found[8];
    const auto start = std::chrono::steady_clock::now();
    const int n = plat::PeerWindows("remotetestclass", found, 8);
    Print("ms", MsSince(start));
    for (int i = 0; i < n; ++i)
        std::printf("window%d %d,%d,%d,%d bar %d\n", i, found[i].rect.left, found[i].rect.top, found[i].rect.right,
                    found[i].rect.bottom, found[i].titleBar);
    Print("count", n);
    return 0;
}

int RunPeer() {
    const char* role = std::getenv("VORK_REMOTE_PEER");
    const std::vector<long> args = Args();
    if (!std::strcmp(role, "draw")) return Draw(args);
    if (!std::strcmp(role, "send")) return Send(args);
    if (!std::strcmp(role, "probe")) return Probe(args);
    if (!std::strcmp(role, "serve")) return Serve(args);
    if (!std::strcmp(role, "held")) return Held(args);
    if (!std::strcmp(role, "thumb")) return Thumb(args);
    if (!std::strcmp(role, "text")) return Text(args);
    if (!std::strcmp(role, "noclaim")) return NoClaim(args);
    if (!std::strcmp(role, "peerwindows")) return PeerWindows(args);
    return 126;
}

struct PeerEntry {
    PeerEntry() {
        if (std::getenv("VORK_REMOTE_PEER")) std::exit(RunPeer());
    }
};
PeerEntry sPeerEntry;

}  // namespace

}  // namespace remotetest
