// The low-level I/O hook. While a hook is installed, stdout and stderr are streams of our own
// whose low-level writes go to the hook as DOS write requests on handles 1 and 2, in text
// mode (a CR before every LF). Removing the hook puts the process's own streams back.
//
// Only the thread that installed the hook writes to the pane, and only outside calls into the
// libraries under the platform: a library's message (from inside such a call, or from a thread
// of its own such as an audio or D-Bus thread) goes to the real descriptor 2 as it is.
#include "platform/rtl.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <unistd.h>

#include "platform/internal/descriptor2.h"
#include "platform/internal/library_call.h"

namespace rtl {
namespace {

std::atomic<IoHook> sIoHook{nullptr};
int sDosError = 0;

// Each installation of a hook is numbered; the installing thread remembers the number, so a
// thread is the hook's exactly when its number is the current one.
std::atomic<unsigned> sHookGeneration{0};
thread_local unsigned tHookGeneration = 0;
thread_local int tLibraryDepth = 0;
std::atomic<bool> sAbandoned{false};

std::FILE* sOwnStdout = nullptr;  // the process's streams while ours are in place
std::FILE* sOwnStderr = nullptr;
std::FILE* sHookStdout = nullptr;
std::FILE* sHookStderr = nullptr;

// The buffer of our standard output, and how much of it is being handed to the hook now (0
// when no request from it is). A hook that prints to standard output while it handles such
// a request makes the stream flush again from its buffer, which still starts with the
// request in hand: that part is skipped, so the hook gets the outer text once and then only
// what it printed itself. Standard error is unbuffered and never writes from a buffer.
char sStdoutBuffer[BUFSIZ];
size_t sStdoutInFlight = 0;

int HandleOf(void* cookie) { return static_cast<int>(reinterpret_cast<intptr_t>(cookie)); }

// Hands `size` bytes to the hook as one request, CR LF for LF (a library's message goes to
// descriptor 2 instead). Returns `size` when the hook took everything, -1 (stream error)
// otherwise.
ssize_t HookWriteAll(void* cookie, const char* data, size_t size) {
    if (size == 0) return 0;
    if (sAbandoned.load(std::memory_order_relaxed)) return static_cast<ssize_t>(size);
    if (tLibraryDepth > 0 || tHookGeneration != sHookGeneration.load(std::memory_order_acquire)) {
        writeToDescriptor2(data, size);  // a library's message; what cannot be written is dropped
        return static_cast<ssize_t>(size);
    }
    IoHook hook = sIoHook.load(std::memory_order_relaxed);
    if (!hook) {
        errno = EBADF;
        return -1;
    }
    const int handle = HandleOf(cookie);
    const bool fromBuffer = data == sStdoutBuffer;
    const size_t skip = fromBuffer && size >= sStdoutInFlight ? sStdoutInFlight : 0;
    struct Restore {
        size_t outer;
        ~Restore() { sStdoutInFlight = outer; }
    } restore{sStdoutInFlight};
    if (handle == 1) sStdoutInFlight = fromBuffer ? size : 0;
    // The translated text is built in a buffer kept between requests; stretches without a
    // line feed are copied whole.
    // A hook may print while it handles a request; such a nested request gets its own buffer.
    static std::string kept;
    static bool keptInUse = false;
    std::string local;
    const bool useKept = !keptInUse;
    std::string& text = useKept ? kept : local;
    keptInUse = true;
    struct Release {
        bool active;
        ~Release() {
            if (active) keptInUse = false;
        }
    } release{useKept};
    text.clear();
    text.reserve(size + size / 8 + 8);
    const char* p = data + skip;
    const char* end = data + size;
    while (p < end) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!lf) {
            text.append(p, static_cast<size_t>(end - p));
            break;
        }
        text.append(p, static_cast<size_t>(lf - p));
        text.append("\r\n", 2);
        p = lf + 1;
    }
    // A hook that takes part of a request gets the rest in further requests.
    size_t done = 0;
    while (done < text.size()) {
        size_t piece = text.size() - done;
        if (piece > 0x7FFFFFFF) piece = 0x7FFFFFFF;
        const int n = hook(DOS_WRITE, handle, text.data() + done, static_cast<unsigned>(piece));
        if (n <= 0) {
            errno = EIO;
            return -1;
        }
        done += static_cast<size_t>(n) < piece ? static_cast<size_t>(n) : piece;
    }
    return static_cast<ssize_t>(size);
}

// The stream's write: no exception may leave it, since the C library's stream functions are
// between it and the writer. Running out of memory is a failed write.
ssize_t HookWrite(void* cookie, const char* data, size_t size) {
    try {
        return HookWriteAll(cookie, data, size);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return -1;
    }
}

ssize_t NoRead(void*, char*, size_t) {
    errno = EBADF;
    return -1;
}

std::FILE* OpenHookStream(int handle, int mode, char* buffer) {
    cookie_io_functions_t io{};
    io.read = NoRead;
    io.write = HookWrite;
    std::FILE* f = fopencookie(reinterpret_cast<void*>(static_cast<intptr_t>(handle)), "w", io);
    if (f) std::setvbuf(f, buffer, mode, mode == _IONBF ? 0 : BUFSIZ);
    return f;
}

int DosErrorOf(int err) {
    switch (err) {
        case ENOENT: return 2;             // file not found
        case EMFILE: case ENFILE: return 4;  // too many open files
        case EACCES: case EPERM: case EISDIR: case EROFS: return 5;  // access denied
        case EBADF: return 6;              // invalid handle
        case ENOMEM: return 8;             // insufficient memory
        case ENOSPC: return 0x27;          // disk full
        case EINVAL: return 0x57;          // invalid parameter
        default: return 0x1F;              // general failure
    }
}

}  // namespace

void setIoHook(IoHook hook) {
    if (hook && !sIoHook) {
        std::fflush(stdout);
        std::fflush(stderr);
        std::FILE* out = OpenHookStream(1, _IOLBF, sStdoutBuffer);
        std::FILE* err = OpenHookStream(2, _IONBF, nullptr);
        if (!out || !err) {
            // Without both streams the process keeps its own; output is not lost.
            if (out) std::fclose(out);
            if (err) std::fclose(err);
            return;
        }
        sIoHook = hook;
        tHookGeneration = sHookGeneration.fetch_add(1, std::memory_order_acq_rel) + 1;
        sOwnStdout = stdout;
        sOwnStderr = stderr;
        sHookStdout = out;
        sHookStderr = err;
        stdout = out;
        stderr = err;
    } else if (hook) {
        std::fflush(stdout);
        std::fflush(stderr);
        sIoHook = hook;
        tHookGeneration = sHookGeneration.fetch_add(1, std::memory_order_acq_rel) + 1;
    } else if (sIoHook) {
        // Whatever is still buffered belongs to the hook that is going.
        std::fflush(sHookStdout);
        std::fflush(sHookStderr);
        stdout = sOwnStdout;
        stderr = sOwnStderr;
        std::fclose(sHookStdout);
        std::fclose(sHookStderr);
        sHookStdout = sHookStderr = nullptr;
        sOwnStdout = sOwnStderr = nullptr;
        sIoHook = nullptr;
        sHookGeneration.fetch_add(1, std::memory_order_acq_rel);
    }
}

LibraryCall::LibraryCall() { ++tLibraryDepth; }

LibraryCall::~LibraryCall() { --tLibraryDepth; }

bool insideLibraryCall() { return tLibraryDepth > 0; }

void abandonIoHook() { sAbandoned.store(true); }

IoHook ioHook() { return sIoHook; }

int& dosError() { return sDosError; }

int dosCall(int function, int handle, void* buffer, unsigned count) {
    if (function != DOS_READ && function != DOS_WRITE) {
        sDosError = 1;  // invalid function
        return -1;
    }
    if (count == 0) return 0;
    if (count > 0x7FFFFFFF) count = 0x7FFFFFFF;
    ssize_t n;
    do {
        n = function == DOS_READ ? ::read(handle, buffer, count) : ::write(handle, buffer, count);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        sDosError = DosErrorOf(errno);
        return -1;
    }
    return static_cast<int>(n);
}

}  // namespace rtl
