// FatalAppExit: the message goes to standard error and, when a display is there, into a
// task-modal message box; then the process ends at once with status 1, running no exit
// functions and flushing no streams.
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "platform/win16/constants.h"
#include "platform/win16/kernel.h"
#include "platform/win16/user.h"

namespace {

void WriteAll(int fd, const char* text, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, text, length);
        if (n <= 0) return;
        text += n;
        length -= static_cast<size_t>(n);
    }
}

// A message box needs a display; without one, opening it would end the process another way.
bool HaveDisplay() {
    const char* backend = std::getenv("VORK_DISPLAY");
    if (backend && std::strcmp(backend, "headless") == 0) return true;
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

}  // namespace

void FatalAppExit(UINT, LPCSTR message) {
    const char* text = message ? message : "";
    WriteAll(2, text, std::strlen(text));
    WriteAll(2, "\n", 1);
    if (HaveDisplay()) MessageBox(0, text, "Fatal Error", MB_ICONHAND | MB_TASKMODAL | MB_OK);
    _exit(1);
}
