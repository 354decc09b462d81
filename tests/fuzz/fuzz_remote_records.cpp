// Feeds the window server's record executor with records as a peer could send them, on
// windows of this process: a main window (which reads any block lent to it), an edit control
// and a pane with a scroll bar, numbered 0x0100, 0x0101 and 0x0102.
//
// The input is a sequence of records, each: length u16, flags u8, then `length` bytes. Flag 1
// sends a memory file with the record (flag 2: sealed as a lent block is; the next byte, times
// 4096, is its size). All records of one input come on one connection, which then closes.
//
// Built against a platform library compiled by clang with -fsanitize=fuzzer-no-link,address,
// undefined (in build-fuzz/):
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I. tests/fuzz/fuzz_remote_records.cpp \
//     build-fuzz/libplatform.a $(pkg-config --libs sdl2 freetype2 fontconfig) -lz -lpthread
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/headless.h"
#include "platform/remote/server.h"
#include "platform/remote/wire.h"
#include "platform/win16.h"

namespace {

HWND sMain = 0, sEdit = 0, sPane = 0;

LRESULT CALLBACK MainProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CLOSE:
            return 0;  // the windows stay for the next input
        case WM_COMMAND: {
            const HGLOBAL block = LOWORD(static_cast<DWORD>(lParam));
            if (const auto* bytes = static_cast<const volatile uint8_t*>(GlobalLock(block))) {
                uint32_t sum = 0;
                for (DWORD i = 0; i < GlobalSize(block); i += 512) sum += bytes[i];
                GlobalUnlock(block);
                return static_cast<LRESULT>(sum);
            }
            return 0;
        }
        default:
            return DefWindowProc(wnd, msg, wParam, lParam);
    }
}

void MakeWindows() {
    if (sMain && IsWindow(sMain) && IsWindow(sEdit) && IsWindow(sPane)) return;
    if (sMain) DestroyWindow(sMain);
    sMain = CreateWindow("FuzzMain", "main", WS_OVERLAPPEDWINDOW, 0, 0, 320, 200, 0, 0, 0, nullptr);
    sEdit = CreateWindow("EDIT", "edit line", WS_CHILD | WS_VISIBLE, 0, 0, 300, 20, sMain, 0, 0, nullptr);
    sPane = CreateWindow("FuzzMain", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 20, 300, 150, sMain, 0, 0, nullptr);
    ShowWindow(sMain, SW_SHOW);
}

int MemoryFile(bool sealed, size_t size) {
    const int fd = memfd_create("fuzz-block", MFD_CLOEXEC | (sealed ? MFD_ALLOW_SEALING : 0));
    if (fd < 0) return -1;
    if (ftruncate(fd, static_cast<off_t>(size)) != 0 ||
        (sealed && fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL) != 0)) {
        close(fd);
        return -1;
    }
    return fd;
}

void Drain(int fd) {
    char buffer[4096];
    while (recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("VORK_DISPLAY", "headless", 1);
    // No session registry: the windows are numbered from 0x0100 on, the same in every run.
    setenv("XDG_RUNTIME_DIR", "/dev/null", 1);
    WNDCLASS wc{};
    wc.lpfnWndProc = MainProc;
    wc.lpszClassName = "FuzzMain";
    RegisterClass(&wc);
    MakeWindows();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MakeWindows();
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) return 0;
    static uint32_t connection = 0;
    ++connection;
    size_t at = 0;
    while (size - at >= 3) {
        uint16_t length;
        std::memcpy(&length, data + at, 2);
        const uint8_t flags = data[at + 2];
        at += 3;
        if (length > size - at) length = static_cast<uint16_t>(size - at);
        plat::remote::Incoming in;
        in.connection = connection;
        in.socket = ends[0];
        in.bytes.assign(data + at, data + at + length);
        at += length;
        if (flags & 1) {
            const size_t pages = at < size ? data[at++] : 1;
            in.fd = MemoryFile(flags & 2, pages * 4096);
        }
        // A record paused past its slice is resumed until it is done, as the server does.
        while (!plat::remote::Execute(in, plat::remote::NowMs() + 1)) {
        }
        Drain(ends[1]);
    }
    plat::remote::Incoming end;
    end.connection = connection;
    end.socket = ends[0];
    end.closed = true;
    plat::remote::Execute(end, 0);  // closes ends[0]
    close(ends[1]);
    headless::Pump();
    return 0;
}

// The font library keeps what it parsed of its configuration for the process's life.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
