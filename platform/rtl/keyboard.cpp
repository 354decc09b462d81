// The console key test and key read. A key source (the front end's window, a test) takes
// precedence; otherwise keys come from the controlling terminal, which is switched to
// non-canonical mode without echo only while a caller waits for a key, and restored when the
// key has been read, at process end, and before a signal ends or stops the process.
// Without a controlling terminal in the foreground the key test reports a key at once, so a
// run in a script or in the background never waits.
#include "platform/rtl.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace rtl {
namespace {

const KeySource* sKeySource = nullptr;
void (*sWaitHook)() = nullptr;

int sTty = -2;  // -2 not opened yet, -1 none
struct termios sSavedMode;
volatile sig_atomic_t sWaitMode = 0;  // terminal switched to the waiting mode

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
struct sigaction sPrevious[kSignalCount];

// Bytes of a key that follow its first one arrive together; this long is waited for each.
constexpr int kSequenceGapMs = 40;
// The key test waits this long for a key before it reports none, so a polling caller does
// not spin.
constexpr int kPollMs = 10;

int Terminal() {
    if (sTty == -2) {
        sTty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (sTty < 0) sTty = -1;
    }
    if (sTty < 0) return -1;
    // A process outside the terminal's foreground group would be stopped by reading it.
    if (tcgetpgrp(sTty) != getpgrp()) return -1;
    return sTty;
}

void InstallHandlers();

// Puts the saved mode back. A process that is no longer in the foreground leaves the terminal
// to the job that now owns it (setting it from the background would stop this process).
void RestoreMode() {
    if (tcgetpgrp(sTty) == getpgrp()) tcsetattr(sTty, TCSANOW, &sSavedMode);
}

void RestoreHandlers() {
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &sPrevious[i], nullptr);
}

void LeaveWaitMode() {
    if (!sWaitMode) return;
    RestoreMode();
    sWaitMode = 0;
    RestoreHandlers();
}

void ApplyWaitMode() {
    struct termios mode = sSavedMode;
    mode.c_lflag &= ~(ICANON | ECHO);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    tcsetattr(sTty, TCSANOW, &mode);
}

// Restores the terminal, then lets the signal take its former course: termination signals
// end the process with the terminal as it was; a stop request stops it, and when it goes on
// the waiting mode is taken up again.
void OnSignal(int sig) {
    const int savedErrno = errno;
    if (sWaitMode) {
        RestoreMode();
        sWaitMode = 0;
    }
    RestoreHandlers();
    if (sig == SIGTSTP) {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTSTP);
        raise(SIGTSTP);
        sigprocmask(SIG_UNBLOCK, &set, nullptr);  // stops here until continued
        if (tcgetattr(sTty, &sSavedMode) == 0 && tcgetpgrp(sTty) == getpgrp()) {
            InstallHandlers();
            ApplyWaitMode();
            sWaitMode = 1;
        }
    } else {
        raise(sig);  // delivered with the former disposition once this handler returns
    }
    errno = savedErrno;
}

void InstallHandlers() {
    struct sigaction sa{};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &sa, &sPrevious[i]);
}

void RestoreAtExit() { LeaveWaitMode(); }

bool EnterWaitMode(int fd) {
    if (sWaitMode) return true;
    static bool exitRegistered = false;
    if (!exitRegistered) {
        std::atexit(RestoreAtExit);
        exitRegistered = true;
    }
    if (tcgetattr(fd, &sSavedMode) != 0) return false;
    InstallHandlers();
    sWaitMode = 1;
    ApplyWaitMode();
    return true;
}

// Waits up to `ms` for input on the terminal; true when a byte (or a hang-up) is there.
bool Ready(int fd, int ms) {
    struct pollfd p{fd, POLLIN, 0};
    int n;
    do {
        n = poll(&p, 1, ms);
    } while (n < 0 && errno == EINTR);
    return n > 0;
}

int ReadByte(int fd) {
    unsigned char c;
    ssize_t n;
    do {
        n = ::read(fd, &c, 1);
    } while (n < 0 && errno == EINTR);
    return n == 1 ? c : -1;
}

// Reads the bytes that belong to the key whose first byte was `first`: the rest of an escape
// sequence (arrows, function keys, Alt+key) or of a UTF-8 character.
void DrainKey(int fd, int first) {
    if (first == 0x1B) {
        if (!Ready(fd, kSequenceGapMs)) return;  // Esc alone
        const int second = ReadByte(fd);
        if (second == '[') {
            // Control sequence: parameter and intermediate bytes up to a final byte.
            for (int i = 0; i < 32 && Ready(fd, kSequenceGapMs); ++i) {
                const int c = ReadByte(fd);
                if (c < 0 || (c >= 0x40 && c <= 0x7E)) return;
            }
        } else if (second == 'O') {
            if (Ready(fd, kSequenceGapMs)) ReadByte(fd);
        }
        return;
    }
    int more = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
    while (more-- > 0 && Ready(fd, kSequenceGapMs)) ReadByte(fd);
}

}  // namespace

void setKeySource(const KeySource* source) { sKeySource = source; }
const KeySource* keySource() { return sKeySource; }

void setWaitHook(void (*hook)()) { sWaitHook = hook; }

bool keyWaits() { return sKeySource ? sKeySource->kbhit != nullptr : Terminal() >= 0; }

// A key wait is a stop point before it looks for a key and again after: a stop that came while
// it waited ends the run there.
int kbhit() {
    stopPoint(SERVE_WAITING);
    if (sWaitHook) sWaitHook();
    if (sKeySource) {
        const int hit = sKeySource->kbhit ? sKeySource->kbhit() : 1;
        stopPoint(SERVE_WAITING);
        return hit;
    }
    const int fd = Terminal();
    if (fd < 0) {
        LeaveWaitMode();
        return 1;
    }
    if (!EnterWaitMode(fd)) return 1;
    return Ready(fd, kPollMs) ? 1 : 0;
}

void waitForKey() {
    if (sKeySource) {
        if (sKeySource->kbhit && sKeySource->wait) sKeySource->wait();
        return;
    }
    const int fd = Terminal();
    if (fd < 0 || !EnterWaitMode(fd)) return;
    // One wait with no time limit; a signal ends it too (poll is never restarted), so the
    // caller's kbhit sees a stop at once.
    struct pollfd p{fd, POLLIN, 0};
    poll(&p, 1, -1);
}

int getch() {
    stopPoint(SERVE_WAITING);
    if (sWaitHook) sWaitHook();
    if (sKeySource) {
        const int key = sKeySource->getch ? sKeySource->getch() : '\r';
        stopPoint(SERVE_WAITING);
        serveNow(SERVE_RESUMED);
        return key;
    }
    const int fd = Terminal();
    if (fd < 0 || !EnterWaitMode(fd)) {
        LeaveWaitMode();
        return '\r';
    }
    const int first = ReadByte(fd);
    if (first >= 0) DrainKey(fd, first);
    LeaveWaitMode();
    return first >= 0 ? first : '\r';
}

}  // namespace rtl
