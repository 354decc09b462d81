// Starts a program on the X display and measures its window as a user feels it: the time from
// exec to the MapNotify of its first top-level window, the resident memory once it has settled,
// and the CPU time and wake-ups (context switches) of all its threads while it sits idle.
//
//   usage: bench_window_measure [--settle MS] [--idle MS] [--focus in|out] -- program [args...]
// --focus in gives the window the X input focus once it is mapped, --focus out takes the
// focus away to the root window (with no window manager the focus otherwise follows the
// pointer).
// Prints one line: startup_s=... rss_kib=... idle_cpu_ms=... wakeups=...
// Status 0 when the window appeared and the program was still running at the end; 1 when the
// window did not appear within 10 s or the program ended early; 2 for a usage error.
#include <X11/Xlib.h>
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct ProcessTimes {
    double cpuMs = 0;
    long switches = 0;
};

// CPU time (ns precision, from schedstat) and context switches summed over the threads.
ProcessTimes Times(pid_t pid) {
    ProcessTimes t;
    const std::string base = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(base.c_str());
    if (!dir) return t;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream sched(base + "/" + e->d_name + "/schedstat");
        unsigned long long ns = 0;
        if (sched >> ns) t.cpuMs += static_cast<double>(ns) / 1e6;
        std::ifstream status(base + "/" + e->d_name + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                t.switches += std::atol(line.substr(line.find(':') + 1).c_str());
        }
    }
    closedir(dir);
    return t;
}

long RssKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.substr(6).c_str());
    return -1;
}

bool Running(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

int Usage() {
    std::fprintf(stderr, "usage: bench_window_measure [--settle MS] [--idle MS] [--focus in|out] -- program [args...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int settleMs = 1000, idleMs = 10000;
    const char* focus = nullptr;
    int i = 1;
    for (; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            ++i;
            break;
        }
        if (std::strcmp(argv[i], "--settle") == 0 && i + 1 < argc) settleMs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--idle") == 0 && i + 1 < argc) idleMs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--focus") == 0 && i + 1 < argc) focus = argv[++i];
        else return Usage();
    }
    if (i >= argc) return Usage();
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bench_window_measure: cannot open the display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) {
        close(ConnectionNumber(display));
        execvp(argv[i], argv + i);
        std::perror(argv[i]);
        _exit(127);
    }
    Window mapped = 0;
    double startup = -1;
    while (!mapped) {
        while (!mapped && XPending(display)) {
            XEvent ev;
            XNextEvent(display, &ev);
            if (ev.type == MapNotify && ev.xmap.event == root) {
                mapped = ev.xmap.window;
                startup = std::chrono::duration<double>(Clock::now() - start).count();
            }
        }
        if (mapped) break;
        if (Clock::now() - start > std::chrono::seconds(10) || !Running(pid)) break;
        pollfd p{ConnectionNumber(display), POLLIN, 0};
        poll(&p, 1, 50);
    }
    int status = 0;
    if (!mapped) {
        std::fprintf(stderr, "bench_window_measure: no window within 10 s\n");
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return 1;
    }
    if (focus) {
        // The window may need a moment to take the focus: its map is only just done.
        XSync(display, False);
        usleep(100000);
        XSetInputFocus(display, std::strcmp(focus, "in") == 0 ? mapped : root, RevertToParent, CurrentTime);
        XSync(display, False);
    }
    usleep(static_cast<useconds_t>(settleMs) * 1000);
    const long rss = RssKib(pid);
    const ProcessTimes before = Times(pid);
    usleep(static_cast<useconds_t>(idleMs) * 1000);
    const ProcessTimes after = Times(pid);
    const bool alive = Running(pid);
    std::printf("startup_s=%.4f rss_kib=%ld idle_cpu_ms=%.3f wakeups=%ld\n", startup, rss, after.cpuMs - before.cpuMs,
                after.switches - before.switches);
    if (alive) {
        kill(pid, SIGTERM);
        for (int k = 0; k < 100 && waitpid(pid, &status, WNOHANG) == 0; ++k) usleep(10000);
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    } else {
        std::fprintf(stderr, "bench_window_measure: the program ended before the measurement did\n");
    }
    XCloseDisplay(display);
    return alive ? 0 : 1;
}
