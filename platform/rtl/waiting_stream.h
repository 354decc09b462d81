// Files that can keep their reader or writer waiting for another process (a FIFO, a device, a
// socket, a file of /proc): opened without waiting, read and written in short waits.
#pragma once

#include <cstdio>
#include <string>

namespace rtl::detail {

// Opens the host file `host` as fopen(host, mode) would, close-on-exec. An open that would wait
// for another process (a FIFO's other end) waits in short steps, as reads and writes of such a
// file do: meanwhile the host is served, and a stopped run ends the wait (null or a failed
// read or write, errno EINTR), so that the command's next stop point ends the run. Without a
// host to serve and a run to stop (the console program) they simply wait. Directories are
// refused (EISDIR).
std::FILE* OpenHostFile(const std::string& host, const char* mode);

// The descriptor that `stream` reads and writes: its own for a plain stream, the one under
// a stream of OpenHostFile's that can wait; -1 when it has none.
int DescriptorOf(std::FILE* stream);

// True when a wait on this thread can be ended by a stop: the program's first thread while a
// host serves or a run may be stopped.
bool StopsReachWaits();

}  // namespace rtl::detail
