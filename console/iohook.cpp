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

// The record being written, while its write lasts (a hook may start a write of the other).
const TextWindow* sWriting = nullptr;

void WriteSharingCursor(TextWindow* tw, TextWindow* other, const char* text, unsigned count) {
    if (sWriting == other) TextWindowShareCursor(other, tw);
    const TextWindow* outer = sWriting;
    sWriting = tw;
    Write(tw, text, count);
    sWriting = outer;
    TextWindowShareCursor(tw, other);
}

}  // namespace

int ConsoleIoHook(int function, int handle, void* buffer, unsigned count) {
    if (function != rtl::DOS_WRITE || (handle != 1 && handle != 2))
        return rtl::dosCall(function, handle, buffer, count);
    if (count == 0) return 0;
    const char* text = static_cast<const char*>(buffer);

    // The records of one window keep one cursor: after a write the other record takes it
    // over. A write that starts while the other record is still writing (its hook reports on
    // this stream) first takes over the other's cursor, which has moved since.
    if (handle == 2 && HasWindow(&sStderrWindow)) {
        WriteSharingCursor(&sStderrWindow, &sStdoutWindow, text, count);
        return static_cast<int>(count);
    }
    if (HasWindow(&sStdoutWindow)) {
        WriteSharingCursor(&sStdoutWindow, &sStderrWindow, text, count);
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
