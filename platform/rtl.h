// The run-time library: the pieces a hosted console command relies on beyond the C library.
//
// The command prints with the C library's printf/fputs on stdout and stderr. When a front end
// installs an I/O hook, stdout and stderr are replaced by streams whose low-level writes go to
// the hook: stdout line-buffered, stderr unbuffered, text mode (a CR before every LF), every
// request handed over whole and in order. Without a hook they are the process's own streams.
//
// A command ends through rtl::exit, never the C library's exit, so a host can turn the end of
// a run into a return.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace rtl {

// ---- Exit -------------------------------------------------------------------------------
using ExitFunction = void (*)();
constexpr int MAX_EXIT_FUNCTIONS = 32;

// The table of registered exit functions; a host copies it before a run and restores it after.
struct ExitTable {
    ExitFunction functions[MAX_EXIT_FUNCTIONS];
    int top;  // number of registered functions
};

// Registers `fn` to run at rtl::exit (last registered runs first). 0 on success, -1 when full.
int atexit(ExitFunction fn);
// Runs the registered exit functions from the top down (each leaves the table before it runs),
// flushes stdout and stderr, then calls the exit hook when one is set (it must not return; a
// host throws from it), otherwise ends the process with `status`.
[[noreturn]] void exit(int status);
ExitTable& exitTable();
using ExitHook = void (*)(int status);
void setExitHook(ExitHook hook);
ExitHook exitHook();

// ---- Console program start-up ----------------------------------------------------------------
// Called by a console program's main before any output: standard output to a file or pipe is
// fully buffered in CONSOLE_OUTPUT_BUFFER bytes; on a terminal it stays line-buffered.
// Standard error is buffered too when it is neither a terminal nor the file standard output
// goes to (nothing then depends on when its bytes arrive relative to the report's).
constexpr std::size_t CONSOLE_OUTPUT_BUFFER = 64 * 1024;
void setupConsoleStreams();
// True when setupConsoleStreams gave standard error a buffer.
bool errorStreamBuffered();
// True when setupConsoleStreams found both streams to be one pipe or one open file that is not
// a terminal: text for standard error may then go through standard output's buffer and
// arrive as the same bytes in the same order.
bool errorJoinsOutput();

// ---- Files ------------------------------------------------------------------------------
// fopen that takes DOS-style paths ("C:\dir\file", backslashes) as well as host paths and
// refuses directories (null, errno EISDIR). Streams are opened close-on-exec.
std::FILE* fopen(const char* path, const char* mode);

// The character set of the file names a program gives fopen and the DOS services (and gets
// back from a search or as a current directory). A window program's names are ANSI text
// (Windows-1252, what its edit line holds): that is the default. Such a name reaches the file
// system as UTF-8; a name there that is not UTF-8 is read as Latin-1 and found again byte for
// byte. A console program's names come from the host as its file system spells them.
// The same values as the DOS services' own setting, which these set and read.
enum NameCodePage { NAMES_HOST = 0, NAMES_OEM = 437, NAMES_ANSI = 1252, NAMES_UTF8 = 65001 };
void setNameCodePage(NameCodePage codePage);
NameCodePage nameCodePage();
// The absolute host path of the regular file that fopen(name) opens now, written into `path`
// (`size` bytes, zero-terminated), so that it can be opened again later from any folder. 0
// when `name` names no regular file (a pipe, a device, nothing) or the path does not fit;
// otherwise the path's length.
std::size_t regularFilePath(const char* name, char* path, std::size_t size);

// ---- Mapped windows of regular files ---------------------------------------------------------
// A regular file can be read through windows of its pages mapped read-only with sequential
// advice. Each window is released when done with, so memory stays flat on a file of any size.
struct FileWindow {
    const unsigned char* data = nullptr;  // the first byte asked for
    std::size_t length = 0;               // bytes readable from `data`
    void* base = nullptr;                 // the mapping itself, from a page boundary
    std::size_t mapped = 0;
};
// The size of the file open in `stream` when it is a regular file whose pages can be mapped;
// -1 for a pipe, a device, an empty file or one whose system does not map it (a file of
// /proc or /sys: its size is not its content).
std::int64_t mappableSize(std::FILE* stream);
// Maps `length` bytes from `offset` of the file in `stream`; false when the system refuses.
bool mapWindow(std::FILE* stream, std::uint64_t offset, std::size_t length, FileWindow* window);
// Releases a window (one that was never mapped too) and empties it.
void unmapWindow(FileWindow* window);
// Gives back the memory of the mapped pages that hold [data, data + length): the file keeps
// them, and a later read maps them again. For the part of a large window that is done with.
void releaseMappedPages(const unsigned char* data, std::size_t length);
// A stretch of a mapped window.
struct MappedStretch {
    const unsigned char* data;
    std::size_t length;
};
// Gives back the pages of several stretches at once. Where the system can, that is one call,
// which interrupts the other processors running the program once for all of them, not once
// for each stretch.
void releaseMappedPages(const MappedStretch* stretches, std::size_t count);
// The size the file in `stream` has now; -1 when it cannot be told.
std::int64_t currentSize(std::FILE* stream);
// Cuts the regular file open in `stream` to `length` bytes (what the stream still buffers is
// not written). False when it is no regular file or the system refuses.
bool truncateFile(std::FILE* stream, std::uint64_t length);
// What mapping in a stretch of a window at once showed of its file's cached pages.
struct PageProbe {
    bool small = false;     // they came in small pieces: reading the file copies them faster
    bool fromDisk = false;  // most were not in memory: the file is read from its disk
};
// Maps in a few large pages spread over [data, data + length), a mapped window of the file in
// `stream`, a call each; those that are known not to be cached are not read.
PageProbe probeMappedPages(std::FILE* stream, const unsigned char* data, std::size_t length);
// A stretch of a file that holds data: [begin, end).
struct DataRegion {
    std::uint64_t begin = 0, end = 0;
};
// The first stretch of data of the file in `stream` that ends after `from`, cut to start no
// earlier than `from`; an empty one (begin == end) when only a hole follows up to the file's
// end. The rest of a hole reads as zeros. Where the system cannot tell holes, everything is
// data: [from, the file's end).
DataRegion nextDataRegion(std::FILE* stream, std::uint64_t from);
// False when the file's blocks on its disk take its whole length, so that it has no holes.
bool mayHaveHoles(std::FILE* stream);
// Reads up to `length` bytes from `offset` of the file in `stream` without moving the stream;
// fewer only at the end of the file or on a read error. Any thread may read at once.
std::size_t readFileAt(std::FILE* stream, std::uint64_t offset, unsigned char* data, std::size_t length);
// Asks the system to start reading [offset, offset + length) of the file into memory now.
void readAheadFile(std::FILE* stream, std::uint64_t offset, std::size_t length);
// For a mapped window whose file comes from its disk: its pages are to be read, cached and
// mapped in large pieces where the system can (fewer pieces to read, cache and map).
void preferLargePages(const unsigned char* data, std::size_t length);
// Reads the pages that hold [data, data + length) of a mapped window into memory and maps
// them now, in one call instead of a fault for every few pages; pages the file no longer
// has are left alone. False when the system cannot (an older one): readAheadFile instead.
bool populateMappedPages(const unsigned char* data, std::size_t length);

// Runs fn(arg) on the calling thread and returns true. When fn reads a page of a mapped window
// that its file no longer has (the file shrank while mapped), the bus error ends fn at once,
// *faultAddress is the address it read and the result is false. Every thread has its own jump
// target, so any number of threads may run guarded at once. Since fn is left as by longjmp,
// it must hold no object with a destructor at any read of mapped memory. A bus error outside a
// guarded call takes the course it would have taken without this.
bool runGuarded(void (*fn)(void*), void* arg, const void** faultAddress);

// ---- Reads on a thread of their own ------------------------------------------------------------
// A file that is not mapped (a pipe, a device, a file of /proc) may make a read wait on another
// process. Such reads can run on a thread of their own, which another thread wakes when they
// are no longer wanted: the waiting read then returns at once.
struct ReadWaker;
// Null when the system gives no more.
ReadWaker* newReadWaker();
// Wakes every read waiting on `waker`, now and later; any thread may call it.
void wakeReads(ReadWaker* waker);
void freeReadWaker(ReadWaker* waker);
enum : long { READ_END = 0, READ_FAILED = -1, READ_WOKEN = -2, READ_NOTHING_YET = -3 };
// Reads at least one byte and at most `length` from the descriptor of `stream` (its buffer is
// not used: nothing may have been read through it). It waits up to `waitMs` milliseconds (-1:
// for as long as it takes) for some to come, the end of the file or an error, and returns at
// once when `waker` is woken; READ_NOTHING_YET when the time ran out. The count read, or one
// of the values above.
long readWhenReady(std::FILE* stream, void* data, std::size_t length, int waitMs, ReadWaker* waker);
// Moves the descriptor that readWhenReady reads to `offset` from the beginning of the file, or
// to its end with `toEnd`; false when it cannot seek (a pipe). The stream's own position is
// left alone.
bool seekReads(std::FILE* stream, std::uint64_t offset, bool toEnd);
// For a pipe read in large blocks: asks for a buffer of up to `bytes` (within what the system
// allows a user), so that its writer and its reader take turns less often. Nothing else
// changes for the writer; other files are left alone.
void widenPipe(std::FILE* stream, std::size_t bytes);

// ---- Processors --------------------------------------------------------------------------
// The processors this process may run on (its affinity mask), at least 1.
int processorCount();

// ---- Low-level I/O hook -------------------------------------------------------------------
constexpr int DOS_READ = 0x3F;
constexpr int DOS_WRITE = 0x40;
// A low-level request: DOS function, handle, buffer, byte count. Returns the bytes moved or -1.
using IoHook = int (*)(int function, int handle, void* buffer, unsigned count);
// Installs (or, with null, removes) the hook and switches stdout/stderr accordingly.
void setIoHook(IoHook hook);
IoHook ioHook();
// Performs a request on the host file descriptor itself (one read or write, which may move
// fewer bytes than asked); on failure stores the DOS error code in dosError() and returns -1.
// A zero count moves nothing and returns 0.
int dosCall(int function, int handle, void* buffer, unsigned count);
int& dosError();

// ---- Console keyboard ---------------------------------------------------------------------
// Nonzero when a keystroke is waiting. On the terminal it waits briefly for one, so a caller
// may poll it in a loop; the terminal stays in non-canonical mode without echo from then until
// getch has read the key. With no controlling terminal, or when the process is not in the
// terminal's foreground group, it reports a key at once.
int kbhit();
// Reads one keystroke without echo (a multi-byte key such as an arrow counts as one) and
// returns its first byte; '\r' when there is no terminal to read.
int getch();
// Waits, costing no time and no wake-ups, until kbhit may find a key: one is typed, the run is
// asked to stop, or (in the window) something else wants an answer. A caller that waits for a
// key loops `while (!kbhit()) waitForKey();`. Returns at once where kbhit never waits.
void waitForKey();
// A key source replaces the terminal (the front end's window, or a test). `wait`, when set,
// is waitForKey's; without it waitForKey returns at once and the caller polls kbhit.
struct KeySource {
    int (*kbhit)();
    int (*getch)();
    void (*wait)() = nullptr;
};
void setKeySource(const KeySource* source);  // null restores the terminal
const KeySource* keySource();
// Called whenever kbhit or getch may wait: the platform sends what it holds back for batching.
void setWaitHook(void (*hook)());
// True when kbhit may wait for a real key: a key source that tests for keys is set, or the
// process has its controlling terminal in the foreground.
bool keyWaits();

// ---- Stopping a run ------------------------------------------------------------------------
// A run is stopped by a key (Ctrl+C, Ctrl+Break), by closing the window, or by SIGINT, SIGTERM
// or SIGHUP. The request is only noted where it comes from; the run ends where the command next
// calls the run-time library from its own code (a write, a key wait, a read of its file: the
// library's kbhit, getch and stackCheck), as rtl::exit(status) would end it, never inside a C
// library call.
enum StopCause { STOP_NONE = 0, STOP_KEY, STOP_CLOSE, STOP_SIGNAL };
constexpr int STOP_STATUS = 130;  // as a command ended by an interrupt ends
// Notes a request; safe in a signal handler. The first request stands until cleared, but a
// signal replaces a key's or a close's request.
void requestStop(StopCause cause, int status);
int stopStatus();  // the pending request's status, 0 when there is none
StopCause stopCause();
void clearStop();
// A host marks the time a run may be stopped (nested marks count); the platform looks for the
// stop keys only then, so that the same keys do their usual work otherwise.
void setStoppable(bool on);
bool stoppable();
// What the host does at the stop points while a run goes on: serve its windows (paint, size,
// scrolling) and look for the stop keys. Called at most every 16 ms while the command works
// (SERVE_RUNNING) or waits in kbhit/getch (SERVE_WAITING), and each time getch has taken a
// key and the command goes on (SERVE_RESUMED, which must cost next to nothing); only on the
// program's first thread, never while it is already running.
enum ServeReason { SERVE_RUNNING, SERVE_WAITING, SERVE_RESUMED };
using ServeHook = void (*)(ServeReason reason);
void setServeHook(ServeHook hook);
// Serves at once; false when no hook is set or it is running already.
bool serveNow(ServeReason reason);
// The next stop point serves, however soon after the last serve it comes: for host code that
// has something to show but may not serve where it is (inside the capture of output).
void serveSoon();
// Serves when due; true when a stop is pending for a stoppable run. Host code that cannot end
// through an exit (the front end's own commands) returns when this is true.
bool pollStop(ServeReason reason = SERVE_RUNNING);
// Serves when due; with a stop pending for a stoppable run whose exit a host captures (an exit
// hook is set), ends it as rtl::exit(stopStatus()) would. Only on the program's first thread.
void stopPoint(ServeReason reason = SERVE_RUNNING);
// Catches SIGINT, SIGTERM and SIGHUP: each requests a stop with status 128 + signal and calls
// `wake` from a thread of its own (so a window waiting for events looks at the request). A
// second signal of the same kind ends the process at once. SIGPIPE is ignored, so that a write
// to a pipe with no reader fails (EPIPE) instead of ending the program, and SIGQUIT takes its
// default action (the end with a core) even where the program started with it ignored. False
// when they cannot be caught.
bool catchStopSignals(void (*wake)());

// ---- Clock and stack ----------------------------------------------------------------------
// Hundredths of a second since the process started.
long clock();
constexpr std::size_t DEFAULT_STACK_RESERVE = 16 * 1024;
// Checks the remaining stack of the calling thread; when it runs short, calls the fatal-error
// hook with "Stack Overflow". It is also a stop point (above): the command calls it from its own
// code at each read, write and wait. The console program's hook writes the message to stderr and
// ends with status 1.
void stackCheck();
using FatalErrorHook = void (*)(const char* message);
void setFatalErrorHook(FatalErrorHook hook);  // null restores the console program's hook
FatalErrorHook fatalErrorHook();
// The check fails when less than `bytes` of stack remain; tests raise it to provoke the report.
void setStackReserve(std::size_t bytes);
std::size_t stackReserve();
// Bytes of stack left below the caller's frame.
std::size_t stackRemaining();

}  // namespace rtl
