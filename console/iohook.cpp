// The console I/O hook: the run-time library hands every low-level read and write to it.
// Writes to standard output and standard error are drawn into the text windows; everything
// else goes to the file system unchanged.
#include "console/console.h"

namespace {

bool HasWindow(const TextWindow* tw) { return tw->hwnd != 0 && tw->hwnd != TEXTWINDOW_DETACHED; }

// Text windows take at most 65535 bytes a request; a larger request is drawn in pieces.
void Write(TextWindow* tw, const char* buffer, unsigned count) {
    while (count) {
        const WORD piece = count > 0xFFFF ? 0xFFFF : static_cast<WORD>(count);
        TextWindowWrite(tw, buffer, piece);
        buffer += piece;
        count -= piece;
    }
}

// Output with no window to draw into goes to the process's own standard output, so that
// nothing is lost. Partial writes are continued until all is out or the descriptor fails.
int WriteToProcessStdout(const char* buffer, unsigned count) {
    unsigned done = 0;
    while (done < count) {
        const int n = rtl::dosCall(rtl::DOS_WRITE, 1, const_cast<char*>(buffer + done), count - done);
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<unsigned>(n);
    }
    return static_cast<int>(done);
}

void ShareCursor(const TextWindow* from, TextWindow* to) {
    if (HasWindow(to) && to->hwnd == from->hwnd) {
        to->x = from->x;
        to->y = from->y;
        to->lastWasCR = from->lastWasCR;
    }
}

}  // namespace

int ConsoleIoHook(int function, int handle, void* buffer, unsigned count) {
    if (function != rtl::DOS_WRITE || (handle != 1 && handle != 2))
        return rtl::dosCall(function, handle, buffer, count);
    if (count == 0) return 0;
    const char* text = static_cast<const char*>(buffer);

    // The records of one window keep one cursor. Taking it over before the write matters for
    // a hook that reports on one stream while the other is being written.
    if (handle == 2 && HasWindow(&sStderrWindow)) {
        ShareCursor(&sStdoutWindow, &sStderrWindow);
        Write(&sStderrWindow, text, count);
        ShareCursor(&sStderrWindow, &sStdoutWindow);
        return static_cast<int>(count);
    }
    if (HasWindow(&sStdoutWindow)) {
        ShareCursor(&sStderrWindow, &sStdoutWindow);
        Write(&sStdoutWindow, text, count);
        ShareCursor(&sStdoutWindow, &sStderrWindow);
        return static_cast<int>(count);
    }

    // Neither record usable: draw into the active window for this one request, without the
    // hook. Records that were never attached, or no active window, mean there is no window.
    const HWND active = sStdoutWindow.hwnd == TEXTWINDOW_DETACHED ? GetActiveWindow() : 0;
    if (!active) return WriteToProcessStdout(text, count);
    TextWindowAttach(&sStdoutWindow, active);
    Write(&sStdoutWindow, text, count);
    TextWindowRelease(&sStdoutWindow);
    return static_cast<int>(count);
}
