// Start-up of the console program's standard streams.
#include "platform/rtl.h"

#include <unistd.h>

namespace rtl {

void setupConsoleStreams() {
    // A terminal keeps its line buffering; a file or pipe gets a buffer large enough that a
    // long report costs few writes.
    static char buffer[CONSOLE_OUTPUT_BUFFER];
    if (!isatty(STDOUT_FILENO)) std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

}  // namespace rtl
