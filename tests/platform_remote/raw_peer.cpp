// The raw peer's records and socket (raw_peer.h).
#include "tests/platform_remote/raw_peer.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/headless.h"
#include "tests/platform_remote/remote_fixture.h"

namespace remotetest {

using plat::remote::IoResult;
using plat::remote::Writer;

// Builds records byte by byte and exchanges them with a window server over a plain socket.
// ConnectTo gives the descriptor that Send, Ended and ReadAnswer work on; Message makes the call
// part that Call wraps into a whole record. The socket keeps record boundaries and never blocks,
// so waiting is left to ReadAnswer, which pumps.
int ConnectTo(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An equal length is refused too, because the terminating zero copied below needs a byte of
    // its own.
    if (path.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool Send(int fd, const std::vector<uint8_t>& record, int descriptor) {
    return plat::remote::SendRecord(fd, record.data(), record.size(), descriptor, 0) == IoResult::OK;
}

std::vector<uint8_t> Call(const Writer& call, const Writer& ops, uint32_t seq) {
    Writer w;
    plat::remote::BeginRecord(w, plat::remote::REC_CALL, seq);
    // The length of the drawing goes first, so a reader can tell where the operations stop and the
    // call begins.
    w.put<uint32_t>(static_cast<uint32_t>(ops.size()));
    w.putBytes(ops.bytes().data(), ops.size());
    w.putBytes(call.bytes().data(), call.size());
    return w.bytes();
}

std::vector<uint8_t> Batch(const Writer& ops) {
    Writer w;
    plat::remote::BeginRecord(w, plat::remote::REC_BATCH, 0);
    w.putBytes(ops.bytes().data(), ops.size());
    return w.bytes();
}

Writer Message(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam, uint32_t blockSize) {
    Writer w;
    w.put<uint8_t>(plat::remote::CALL_SENDMESSAGE);
    w.put(wnd);
    w.put(msg);
    w.put(wParam);
    w.put(lParam);
    w.put(blockSize);
    return w;
}

bool Ended(int fd) {
    char buffer[1024];
    for (;;) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0) return true;
        // Having nothing to read means the connection is still open; another error counts as
        // ended.
        if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK;
    }
}

bool ReadAnswer(int fd, int32_t* found, int32_t* result) {
    std::vector<uint8_t> reply;
    int descriptor;
    // Pumping lets this process serve the very call it waits on. Anything shorter than 13 bytes
    // cannot hold both fields, at offsets 5 and 9.
    if (!headless::PumpUntil([&] {
            return plat::remote::ReceiveRecord(fd, &reply, &descriptor) != IoResult::TIMED_OUT;
        }, kEventMs) || reply.size() < 13)
        return false;
    std::memcpy(found, reply.data() + 5, 4);
    std::memcpy(result, reply.data() + 9, 4);
    return true;
}

}  // namespace remotetest
