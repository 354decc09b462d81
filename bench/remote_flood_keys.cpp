// The window's keys while other processes flood it: from a key's arrival to the paint of what
// it typed, idle and under a flood of eight processes (four drawing through the platform as a
// command's output does, four sending the largest records the server takes, each a pane fill
// thousands of times over), on the headless display. A ninth process asks the window, through
// the server, to take a key now and then: the key arrives in the middle of the serving, as a
// real one does. Usage: bench_remote_flood_keys [keys]. Goal: every key within 0.1 s.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/goal.h"
#include "platform/headless.h"
#include "platform/remote/protocol.h"
#include "platform/remote/remote.h"
#include "platform/remote/wire.h"
#include "platform/win16.h"

namespace {

constexpr UINT WM_TAKE_KEY = WM_USER + 1;  // asked by the ticking process: a key arrives now
constexpr UINT WM_DREW = WM_USER + 2;      // the drawing processes' calls, counted
constexpr double kGoalSeconds = 0.1;

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// ---- The other processes ----------------------------------------------------------------------

// Draws into the pane as fast as it can, as a command's output would, asking the window a
// question now and then; until killed.
int DrawFlood(HWND pane, HWND main) {
    char line[64];
    for (long round = 0;; ++round) {
        const HDC dc = GetDC(pane);
        if (!dc) return 1;
        for (int i = 0; i < 100; ++i) {
            RECT all{0, 0, 640, 400};
            FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(i % 2 ? GRAY_BRUSH : WHITE_BRUSH)));
            const int n = std::snprintf(line, sizeof line, "%08lX  flood line %d", round, i);
            TextOut(dc, 0, (i % 25) * 16, line, n);
        }
        ReleaseDC(pane, dc);
        if (round % 10 == 0) SendMessage(main, WM_DREW, 0, 0);
    }
}

// Sends records of the largest size, each filling the pane over and over; until killed.
int RawFlood(const char* socketPath, HWND pane) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(socketPath) >= sizeof address.sun_path) return 1;
    std::memcpy(address.sun_path, socketPath, std::strlen(socketPath) + 1);
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 1;
    const int size = 1 << 20;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    plat::remote::Writer w;
    plat::remote::BeginRecord(w, plat::remote::REC_BATCH, 0);
    for (uint32_t i = 0; w.size() + 16 < plat::remote::kMaxRecord; ++i) {
        w.put<uint8_t>(plat::remote::OP_FILL);
        w.put(pane);
        w.put(RECT{0, 0, 640, 400});
        w.put<uint32_t>(i * 2654435761u & 0xFFFFFF);
    }
    for (;;)
        if (send(fd, w.bytes().data(), w.size(), MSG_NOSIGNAL) < 0) return 0;
}

// Asks the window to take a key, `count` times, 50 ms apart.
int Tick(HWND keys, int count) {
    for (int i = 0; i < count; ++i) {
        if (!SendMessage(keys, WM_TAKE_KEY, static_cast<WPARAM>(i), 0)) return 1;
        usleep(50000);
    }
    return 0;
}

// ---- The window -------------------------------------------------------------------------------

struct Keys {
    std::deque<Clock::time_point> arrived;  // keys not yet typed, oldest first
    std::vector<Clock::time_point> typed;   // keys typed and not yet painted
    int wrongCharacters = 0;
    long drew = 0;
    std::vector<double> latencies;
} sKeys;

pid_t sTicker = -1;
int sTickerStatus = 0;
Clock::time_point sTickerEnd;

LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_TAKE_KEY:
            headless::KeyPress('A', headless::MOD_NONE, 'a');
            sKeys.arrived.push_back(Clock::now());
            return 1;
        case WM_CHAR:
            if (wParam != 'a' || sKeys.arrived.empty()) {
                ++sKeys.wrongCharacters;
                return 0;
            }
            sKeys.typed.push_back(sKeys.arrived.front());
            sKeys.arrived.pop_front();
            InvalidateRect(wnd, nullptr, FALSE);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            const HDC dc = BeginPaint(wnd, &ps);
            TextOut(dc, 0, 0, "a", 1);
            EndPaint(wnd, &ps);
            for (const Clock::time_point t : sKeys.typed) sKeys.latencies.push_back(Since(t));
            sKeys.typed.clear();
            return 0;
        }
        case WM_DREW:
            ++sKeys.drew;
            return 1;
        case WM_TIMER: {
            // The ticker has ended and every key it asked for is painted.
            int status;
            if (sTicker > 0 && waitpid(sTicker, &status, WNOHANG) == sTicker) {
                sTicker = -1;
                sTickerStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
            }
            if (sTicker < 0 && ((sKeys.arrived.empty() && sKeys.typed.empty()) || Since(sTickerEnd) > 30))
                PostQuitMessage(sTickerStatus);
            if (sTicker > 0) sTickerEnd = Clock::now();
            return 0;
        }
        default:
            return DefWindowProc(wnd, msg, wParam, lParam);
    }
}

pid_t Start(const char* self, const char* role, const std::string& args) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("VORK_BENCH_ROLE", role, 1);
        setenv("VORK_BENCH_ARGS", args.c_str(), 1);
        execl("/proc/self/exe", self, static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Serves the window until the ticker has asked for `count` keys; its exit status.
int Measure(const char* self, HWND keys, int count) {
    sKeys.latencies.clear();
    sTickerEnd = Clock::now();
    sTicker = Start(self, "tick", std::to_string(keys) + " " + std::to_string(count));
    MSG m;
    int status = 1;
    while (GetMessage(&m, 0, 0, 0)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    status = static_cast<int>(m.wParam);
    return status;
}

struct Figures {
    double median, worst;
};

Figures Summary(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.back()};
}

}  // namespace

int main(int argc, char** argv) {
    setenv("VORK_DISPLAY", "headless", 1);
    if (const char* role = std::getenv("VORK_BENCH_ROLE")) {
        const char* args = std::getenv("VORK_BENCH_ARGS");
        char path[256] = {};
        long a = 0, b = 0;
        if (!std::strcmp(role, "raw") && std::sscanf(args, "%255s %ld", path, &a) == 2)
            return RawFlood(path, static_cast<HWND>(a));
        if (std::sscanf(args, "%ld %ld", &a, &b) != 2) return 2;
        if (!std::strcmp(role, "draw")) return DrawFlood(static_cast<HWND>(a), static_cast<HWND>(b));
        if (!std::strcmp(role, "tick")) return Tick(static_cast<HWND>(a), static_cast<int>(b));
        return 2;
    }
    const int count = argc > 1 ? std::max(5, std::atoi(argv[1])) : 40;
    char folder[] = "/tmp/vork-bench-flood-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    setenv("XDG_RUNTIME_DIR", folder, 1);

    WNDCLASS wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "BenchFloodClass";
    RegisterClass(&wc);
    const HWND main = CreateWindow("BenchFloodClass", "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 660, 460, 0, 0,
                                   0, nullptr);
    const HWND pane = CreateWindow("BenchFloodClass", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 640, 400, main,
                                   102, 0, nullptr);
    const HWND keys = CreateWindow("BenchFloodClass", "keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 700, 0, 100, 60, 0,
                                   0, 0, nullptr);
    const std::string socket = plat::remote::SocketPathForTesting();
    if (!main || !pane || !keys || socket.empty()) {
        std::fprintf(stderr, "cannot create the windows or serve them\n");
        return 1;
    }
    SetFocus(keys);
    SetTimer(main, 1, 20, nullptr);

    int failed = Measure(argv[0], keys, 10);
    const std::vector<double> idle = sKeys.latencies;

    std::vector<pid_t> flood;
    for (int i = 0; i < 4; ++i) {
        flood.push_back(Start(argv[0], "draw", std::to_string(pane) + " " + std::to_string(main)));
        flood.push_back(Start(argv[0], "raw", socket + " " + std::to_string(pane)));
    }
    failed |= Measure(argv[0], keys, count);
    const std::vector<double> flooded = sKeys.latencies;
    const uint32_t pixel = headless::ClientSurface(pane)->at(320, 200);
    for (pid_t pid : flood) kill(pid, SIGKILL);
    int ended = 0;
    for (pid_t pid : flood) {
        int status;
        // A flooding process that ended before it was killed failed.
        if (waitpid(pid, &status, 0) == pid && !(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) ++ended;
    }
    DestroyWindow(main);
    DestroyWindow(keys);
    std::filesystem::remove_all(folder);

    // The figures count only when every key came as it was typed and the flood did flood.
    if (failed || ended || sKeys.wrongCharacters || idle.size() != 10 || flooded.size() != static_cast<size_t>(count) ||
        sKeys.drew < 10 || pixel == 0xFFFFFF) {
        std::fprintf(stderr,
                     "the run went wrong: ticker status %d, %d flooding processes ended early, %d wrong characters, "
                     "%zu and %zu keys painted, %ld calls of the drawing processes, pane pixel %06X\n",
                     failed, ended, sKeys.wrongCharacters, idle.size(), flooded.size(), sKeys.drew, pixel);
        return 1;
    }
    const Figures quiet = Summary(idle), busy = Summary(flooded);
    std::printf("key to its paint, idle:               median %.4f s, worst %.4f s (%zu keys)\n", quiet.median,
                quiet.worst, idle.size());
    std::printf("key to its paint, 8 processes flood:  median %.4f s, worst %.4f s (%zu keys; %ld drawing calls served)\n",
                busy.median, busy.worst, flooded.size(), sKeys.drew);
    const bool met = busy.worst <= kGoalSeconds * bench::GoalScale();
    std::printf("goal: every key within %.3g s under the flood: %s\n", kGoalSeconds * bench::GoalScale(),
                met ? "met" : "MISSED");
    return met ? 0 : 1;
}
