// Console writes: bytes of any kind written to handles 1 and 2, which share one window as the
// pane's two text windows do, between clears, font changes, window sizes down to nothing and
// re-attaches. Every piece handed to the output hook lies inside the request being written,
// and the pieces give back the bytes written less their CRs; the line store they feed keeps
// whole lines without CRs.
//   input: operations, each a byte (its low 3 bits choose) and what it reads after it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "console/console.h"
#include "frontend/host/linestore.h"
#include "platform/headless.h"
#include "platform/win16.h"

namespace {

HWND sWindow = 0;
HFONT sFonts[6] = {};

// The request being written (one per record: a hook may write to the other).
const char* sBase[3] = {};
// Write sets the base pointer and this count before the call, and Piece checks against them while
// the call runs. A null base means no write is under way on that record, and the bounds check is
// then skipped.
unsigned sCount[3] = {};
std::string sRebuilt[3];

void Fail(const char* what) {
    fuzzharness::Fail(std::string("console write: ") + what);
}

// Runs once for each piece the console hands out. It checks the kind and the bounds, then rebuilds
// the written bytes: the piece's own text comes first, then the tab or line feed its kind stands
// for. A newline piece must carry no text, while a tab piece may.
int16_t Piece(int record, LPCSTR text, WORD length, WORD kind) {
    if (kind > PIECE_TAB) Fail("a piece of unknown kind");
    if (kind == PIECE_NEWLINE && length != 0) Fail("a line feed piece with a length");
    if (sBase[record] && (text < sBase[record] || text + length > sBase[record] + sCount[record]))
        Fail("a piece outside the request being written");
    sRebuilt[record].append(text, length);
    if (kind == PIECE_TAB) sRebuilt[record].push_back('\t');
    if (kind == PIECE_NEWLINE) sRebuilt[record].push_back('\n');
    // Passing the piece on feeds the line store, which is checked after the last operation, and
    // gives the caller the store's own result.
    return CaptureOutput(text, length, kind);
}
// A hook is not told which record it serves, so each record gets its own wrapper that supplies the
// number.
int16_t StdoutPiece(LPCSTR text, WORD length, WORD kind) { return Piece(1, text, length, kind); }
int16_t StderrPiece(LPCSTR text, WORD length, WORD kind) { return Piece(2, text, length, kind); }

LRESULT PlainProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProc(wnd, msg, wParam, lParam); }

void Attach() {
    TextWindowAttach(&sStdoutWindow, sWindow);
    TextWindowAttach(&sStderrWindow, sWindow);
    TextWindowSetHook(&sStdoutWindow, StdoutPiece);
    TextWindowSetHook(&sStderrWindow, StderrPiece);
}

// Pieces arrive from inside ConsoleIoHook, so the record's base, count and rebuilt text must be
// set before the call. The base is cleared at the end because the bytes belong to the caller and
// may be gone afterwards.
void Write(int handle, const std::string& bytes) {
    sBase[handle] = bytes.data();
    sCount[handle] = static_cast<unsigned>(bytes.size());
    sRebuilt[handle].clear();
    const int written = ConsoleIoHook(rtl::DOS_WRITE, handle, const_cast<char*>(bytes.data()), sCount[handle]);
    if (written != static_cast<int>(bytes.size())) Fail("a write did not report its full count");
    // Every CR is dropped, not just one before a line feed: "a\rb\r\n" must come back as "ab\n".
    std::string expected;
    for (char c : bytes)
        if (c != '\r') expected.push_back(c);
    if (sRebuilt[handle] != expected) Fail("the pieces do not give back the bytes written");
    sBase[handle] = nullptr;
}

HFONT Courier(int16_t height, BYTE charSet) {
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfCharSet = charSet;
    lf.lfPitchAndFamily = FIXED_PITCH;
    std::strcpy(lf.lfFaceName, "Courier");
    return CreateFontIndirect(&lf);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzharness::Init();
    WNDCLASS wc{};
    wc.lpfnWndProc = PlainProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "FuzzConsoleClass";
    RegisterClass(&wc);
    sWindow = CreateWindow("FuzzConsoleClass", "console", WS_POPUP | WS_VISIBLE, 0, 0, 320, 200, 0, 0, 0, nullptr);
    sFonts[0] = static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT));
    sFonts[1] = static_cast<HFONT>(GetStockObject(OEM_FIXED_FONT));
    sFonts[2] = static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT));
    sFonts[3] = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    // Two extreme heights: cells 1 unit high, and cells 90 high, of which only two fit whole in
    // the 200 pixel window.
    sFonts[4] = Courier(1, OEM_CHARSET);
    sFonts[5] = Courier(90, ANSI_CHARSET);
    headless::Pump();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::Bytes in{data, size};
    // The window outlives each input, so its size, the attachments and the line store are set back
    // here before the first operation.
    MoveWindow(sWindow, 0, 0, 320, 200, TRUE);
    Attach();
    TextWindowClear(&sStdoutWindow);
    sOutput.Clear();
    sOutput.busy = 0;
    sOutput.lineEnded = 0;

    for (int steps = 0; !in.empty() && steps < 64; ++steps) {
        const uint8_t op = in.u8();
        switch (op & 7) {
            case 0:
            case 1:
            case 2: {
                // Without the top bit of the operation the count is one byte, at most 255. With it
                // a second byte is read and the count can reach 65535.
                const std::size_t n = in.u8() | ((op & 0x80) ? in.u8() << 8 : 0);
                Write((op & 7) == 2 ? 2 : 1, in.text(n));
                break;
            }
            case 3:
                // Bit 3 picks the record: 0x03 clears standard output's, 0x0B standard error's.
                TextWindowClear(op & 8 ? &sStderrWindow : &sStdoutWindow);
                break;
            case 4: {
                const HFONT font = sFonts[in.u8() % 6];
                TextWindowSetFont(&sStdoutWindow, font);
                TextWindowSetFont(&sStderrWindow, font);
                break;
            }
            case 5: {
                // Sizes run from 0 by 0 up to 1020 by 765. Both records are attached again after
                // the move.
                const int w = in.u8() * 4, h = in.u8() * 3;
                MoveWindow(sWindow, 0, 0, w, h, TRUE);
                Attach();
                break;
            }
            case 6:
                TextWindowRelease(&sStdoutWindow);
                TextWindowRelease(&sStderrWindow);
                Attach();
                break;
            case 7:
                headless::Pump();
                break;
        }
    }
    // Only the last line may lack its line feed: "ab\ncd" is held as "ab\n" and "cd". The search
    // goes by length because a line may contain zero bytes.
    for (uint32_t i = 0; i < sOutput.count; ++i) {
        const std::size_t n = sOutput.LineLength(i);
        if (std::memchr(sOutput.lines[i], '\r', n)) Fail("a stored line holds a CR");
        if (i + 1 < sOutput.count && (n == 0 || sOutput.lines[i][n - 1] != '\n')) Fail("a stored line before the last is unfinished");
    }
    sOutput.busy = 1;
    sOutput.Clear();
    TextWindowRelease(&sStdoutWindow);
    TextWindowRelease(&sStderrWindow);
    headless::Pump();
    return 0;
}
