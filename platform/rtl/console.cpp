// Start-up of the console program's standard streams.
#include "platform/rtl.h"

#include <linux/kcmp.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace rtl {
namespace {

bool sErrorStreamBuffered = false;
bool sErrorJoinsOutput = false;

bool SameFile(int a, int b) {
    struct stat sa, sb;
    if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return true;  // unknown: keep the order
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// One sequence of bytes behind both descriptors: a single pipe, or a single open file (one
// offset, as `>f 2>&1` gives). A file opened twice has two offsets, and is not.
bool OneSequence(int a, int b) {
    struct stat sa, sb;
    if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
    if (sa.st_dev != sb.st_dev || sa.st_ino != sb.st_ino) return false;
    if (S_ISFIFO(sa.st_mode)) return true;
    const pid_t self = getpid();
    return syscall(SYS_kcmp, self, self, KCMP_FILE, a, b) == 0;
}

}  // namespace

void setupConsoleStreams() {
    // A terminal keeps its line buffering; a file or pipe gets a buffer large enough that a
    // long report costs few writes.
    static char buffer[CONSOLE_OUTPUT_BUFFER];
    if (!isatty(STDOUT_FILENO)) std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    // Standard error unbuffered costs a write for every pause's prompt. Where no one can see
    // the order of its bytes against the report's, it is buffered as well.
    static char errors[4096];
    if (!isatty(STDERR_FILENO) && !SameFile(STDOUT_FILENO, STDERR_FILENO)) {
        std::setvbuf(stderr, errors, _IOFBF, sizeof errors);
        sErrorStreamBuffered = true;
    }
    sErrorJoinsOutput = !isatty(STDOUT_FILENO) && OneSequence(STDOUT_FILENO, STDERR_FILENO);
}

bool errorStreamBuffered() { return sErrorStreamBuffered; }

bool errorJoinsOutput() { return sErrorJoinsOutput; }

}  // namespace rtl
