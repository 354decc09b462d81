// Start-up of the console program's standard streams.
#include "platform/rtl.h"

#include <sys/stat.h>
#include <unistd.h>

namespace rtl {
namespace {

bool sErrorStreamBuffered = false;

bool SameFile(int a, int b) {
    struct stat sa, sb;
    if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return true;  // unknown: keep the order
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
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
}

bool errorStreamBuffered() { return sErrorStreamBuffered; }

}  // namespace rtl
