/*
 * Starts copies of the test program as peer processes, follows them through a pipe, and gives each
 * test the windows those peers call. StartPeer passes role and arguments in the environment; the
 * waiting functions then collect the output in the Peer and reap the process, after which its pid
 * is -1. The Pump functions run this process's message loop while they wait, which a peer calling
 * into these windows depends on; WaitUnservedForValue leaves it idle. What the windows receive
 * goes through MainProc into a log shared by all tests and reset by SetUp.
 */
#include "tests/platform_remote/remote_fixture.h"

#include "tests/fixtures/child_report.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace remotetest {

namespace {

// A fresh session folder per test process, set before any window exists.
struct SessionSetUp {
    // Stays empty in a peer, which tells the destructor to leave the parent's folder alone.
    std::string folder;
    SessionSetUp() {
        if (std::getenv("VORK_REMOTE_PEER")) return;  // peers use their parent's
        char path[] = "/tmp/vork-remote-XXXXXX";
        if (!mkdtemp(path)) std::abort();
        folder = path;
        // Peers inherit this variable through fork and exec, and so meet this process in the same
        // folder.
        setenv("XDG_RUNTIME_DIR", path, 1);
    }
    ~SessionSetUp() {
        if (folder.empty()) return;
        // The overload with an error code does not throw on a file system error, which would end
        // the program if it left a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};
SessionSetUp sSession;

void ReadOutput(Peer& peer) {
    // New output is appended and the whole text is parsed again, so a line that arrived in two
    // pieces is seen complete the next time.
    childreport::ReadAvailable(peer.out, &peer.text);
    childreport::ParseValues(peer.text, &peer.values);
}

// True once no process is left to wait for, also when it was reaped earlier or never started. An
// end by a signal gives status -1.
bool Reap(Peer& peer) {
    if (peer.pid <= 0) return true;
    int status;
    if (waitpid(peer.pid, &status, WNOHANG) != peer.pid) return false;
    peer.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    peer.pid = -1;
    // Picks up what the peer printed between the last read and its end.
    ReadOutput(peer);
    return true;
}

}  // namespace

const std::string& SessionFolder() { return sSession.folder; }

long MsSince(std::chrono::steady_clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start).count());
}

Peer StartPeer(const std::string& role, const std::vector<std::string>& args) {
    Peer peer;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return peer;
    std::string joined;
    // The peer reads the arguments back as numbers split at spaces: {"65", "9"} travels as "65 9
    // ".
    for (const std::string& a : args) joined += a + " ";
    const pid_t pid = fork();
    if (pid == 0) {
        // The copy made by dup2 does not carry O_CLOEXEC, so standard output survives the exec
        // while both pipe descriptors close.
        dup2(pipeFds[1], 1);
        setenv("VORK_REMOTE_PEER", role.c_str(), 1);
        setenv("VORK_REMOTE_ARGS", joined.c_str(), 1);
        execl("/proc/self/exe", "remote-peer", static_cast<char*>(nullptr));
        // _exit skips the static destructors. With exit, a child whose exec failed would delete
        // the session folder the parent is still using.
        _exit(127);
    }
    // While this end stayed open here, the pipe would never report its end after the peer is gone.
    close(pipeFds[1]);
    fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    peer.pid = pid;
    peer.out = pipeFds[0];
    return peer;
}

// Gives an empty string when the time runs out or the peer ends without printing the key. A value
// printed just before the end still counts, because Reap reads once more.
std::string PumpUntilValue(Peer& peer, const std::string& key, int timeoutMs) {
    headless::PumpUntil([&] {
        ReadOutput(peer);
        return peer.values.count(key) || Reap(peer);
    }, timeoutMs);
    const auto it = peer.values.find(key);
    return it != peer.values.end() ? it->second : "";
}

// Like PumpUntilValue, but it only sleeps between reads, so calls the peer makes to this process's
// windows are not answered from here.
std::string WaitUnservedForValue(Peer& peer, const std::string& key, int timeoutMs) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        ReadOutput(peer);
        if (peer.values.count(key) || Reap(peer) || MsSince(start) >= timeoutMs) break;
        usleep(1000);
    }
    const auto it = peer.values.find(key);
    return it != peer.values.end() ? it->second : "";
}

int PumpUntilExit(Peer& peer, int timeoutMs) {
    if (headless::PumpUntil([&] {
            // Reading in each round keeps the pipe from filling up, which would block the peer in
            // its output and keep it from ending.
            ReadOutput(peer);
            return Reap(peer);
        }, timeoutMs))
        return peer.status;
    Kill(peer);
    return -1;
}

void Kill(Peer& peer) {
    if (peer.pid > 0) {
        kill(peer.pid, SIGKILL);
        // Waits without WNOHANG, so the process is really gone on return and leaves no zombie.
        // Clearing the pid makes a second Kill do nothing.
        waitpid(peer.pid, nullptr, 0);
        peer.pid = -1;
        ReadOutput(peer);
    }
}

std::string SceneAnswers::Format() const {
    std::ostringstream s;
    s << dcOk << " " << height << " " << aveWidth << " " << extent << " " << extentHeight << " " << bkColor << " "
      << previousText << " " << clientRight << " " << clientBottom << " " << scrollMin << " " << scrollMax << " "
      << previousPos << " " << isWindow;
    return s.str();
}

// Uses nothing but the window handle, so the same scene can be drawn by the owner of the window or
// by another process and the answers compared. The order matters: several answers are the state an
// earlier call left.
SceneAnswers DrawScene(HWND pane) {
    SceneAnswers a;
    const HDC dc = GetDC(pane);
    a.dcOk = dc != 0;
    SelectObject(dc, GetStockObject(OEM_FIXED_FONT));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    a.height = tm.tmHeight;
    a.aveWidth = tm.tmAveCharWidth;
    const DWORD extent = GetTextExtent(dc, "Hello", 5);
    // The extent packs the width into the low word and the height into the high word.
    a.extent = LOWORD(extent);
    a.extentHeight = HIWORD(extent);
    // SetTextColor returns the colour it replaces, here that of a context just obtained.
    a.previousText = SetTextColor(dc, RGB(255, 255, 0));
    SetBkColor(dc, RGB(0, 0, 128));
    a.bkColor = GetBkColor(dc);
    // The length is counted by hand: six characters of "Hello " and two single bytes outside plain
    // text make 8.
    TextOut(dc, 2, 0, "Hello \x01\xB0", 8);
    TextOut(dc, 2, tm.tmHeight, "world", 5);
    RECT box{0, 60, 80, 90};
    FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    // The band runs from y 50 to 100 and the box from 60 to 90, so it inverts grey as well as the
    // background above and below.
    RECT band{20, 50, 40, 100};
    InvertRect(dc, &band);
    // One line up, as the console does when output passes the bottom.
    ScrollWindow(pane, 0, -tm.tmHeight, nullptr, nullptr);
    // Region 0 validates the whole client area, so the strip the scroll uncovered brings no
    // WM_PAINT.
    ValidateRgn(pane, 0);
    SelectObject(dc, GetStockObject(SYSTEM_FIXED_FONT));
    SetBkColor(dc, RGB(255, 255, 255));
    SetTextColor(dc, RGB(200, 0, 0));
    TextOut(dc, 0, 100, "after the scroll", 16);
    ReleaseDC(pane, dc);
    RECT client{};
    GetClientRect(pane, &client);
    a.clientRight = client.right;
    a.clientBottom = client.bottom;
    SetScrollRange(pane, SB_VERT, 0, 40, FALSE);
    GetScrollRange(pane, SB_VERT, &a.scrollMin, &a.scrollMax);
    SetScrollPos(pane, SB_VERT, 7, FALSE);
    // Returns the position set just before, 7, which lies within the range 0 to 40 set above.
    a.previousPos = SetScrollPos(pane, SB_VERT, 9, TRUE);
    InvalidateRect(pane, nullptr, FALSE);
    ValidateRgn(pane, 0);
    a.isWindow = IsWindow(pane);
    return a;
}

// MainProc is static and has no test object, so the log and the answer live in function statics,
// built at first use.
std::vector<Received>& RemoteTest::Log() {
    static std::vector<Received> log;
    return log;
}

std::function<LRESULT(UINT, WPARAM, LPARAM)>& RemoteTest::Answer() {
    static std::function<LRESULT(UINT, WPARAM, LPARAM)> answer;
    return answer;
}

LRESULT CALLBACK RemoteTest::MainProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg >= WM_USER || msg == WM_COMMAND) {
        Received r{msg, wParam, lParam, {}, 0};
        // The sender packs the block's handle into the low word of lParam. If it cannot be locked,
        // the message is still logged, with no bytes.
        const HGLOBAL block = LOWORD(static_cast<DWORD>(lParam));
        if (msg == WM_COMMAND && block) {
            if (const auto* bytes = static_cast<const uint8_t*>(GlobalLock(block))) {
                // Copied, because the sender may free the block once its SendMessage returns.
                r.block.assign(bytes, bytes + GlobalSize(block));
                r.blockFlags = GlobalFlags(block);
                GlobalUnlock(block);
            }
        }
        // Logged before the answer is made, so an Answer function already finds its own message in
        // the log.
        Log().push_back(r);
        return Answer() ? Answer()(msg, wParam, lParam) : 0;
    }
    return DefWindowProc(wnd, msg, wParam, lParam);
}

void RemoteTest::SetUp() {
    // SetUp runs before each test, but the window class is registered once for the process.
    static bool registered = false;
    if (!registered) {
        registered = true;
        WNDCLASS wc{};
        wc.lpfnWndProc = MainProc;
        wc.lpszClassName = "RemoteTestClass";
        ASSERT_NE(RegisterClass(&wc), 0);
    }
    // Both outlive a test, so they are reset before the new windows send their first messages.
    Log().clear();
    Answer() = nullptr;
    main_ = CreateWindow("RemoteTestClass", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, 0, 0, 0, nullptr);
    ASSERT_NE(main_, 0);
    pane_ = CreateWindow("RemoteTestClass", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 400, 200, main_, 102, 0, nullptr);
    // Same size and style as pane_ and placed 20 pixels below it, so a scene drawn here can be
    // compared with one drawn there.
    reference_ = CreateWindow("RemoteTestClass", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 220, 400, 200, main_, 103, 0,
                              nullptr);
    ASSERT_NE(pane_, 0);
    ASSERT_NE(reference_, 0);
    headless::Pump();
}

void RemoteTest::TearDown() {
    // Cleared before the windows go: an answer may refer to locals of the test body, which has
    // already returned. Destroying main_ takes its two child windows with it.
    RemoteTest::Answer() = nullptr;
    if (main_) DestroyWindow(main_);
    headless::Pump();
}

}  // namespace remotetest
