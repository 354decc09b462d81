// This process's server: the listening socket in the session folder, the thread that accepts
// callers and reads their records, and the queue of records the main thread executes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::remote {

// What one connection may hold: records received and not yet executed (reading from it
// pauses at either limit; a record costs kRecordCost bytes on top of its own), replies not
// yet taken (past either limit the caller is dropped), and how many callers are served.
constexpr size_t kMaxQueuedRecords = 1024;
constexpr size_t kMaxQueuedBytes = 4u << 20;
constexpr size_t kRecordCost = 64;
constexpr size_t kMaxQueuedReplies = 256;
constexpr size_t kMaxQueuedReplyBytes = 2u << 20;
constexpr size_t kMaxConnections = 64;
// How many of them one process may hold (its share; a process of the platform needs one).
constexpr size_t kMaxConnectionsPerProcess = 8;
// How long the main thread executes records at a stretch before it looks at its own input
// again; a record whose drawing takes longer is paused between operations and resumed at its
// connection's next turn.
constexpr int kServeSliceMs = 4;

// Opens the socket and starts the reading thread (once); false when it cannot.
bool StartServer();
// The socket's file name in the session folder.
const std::string& ServerSocketName();

// A record from a caller, or the end of a caller's connection (`closed`).
struct Incoming {
    uint32_t connection = 0;
    int socket = -1;
    std::vector<uint8_t> bytes;
    int fd = -1;  // a descriptor that came with the record
    bool closed = false;
    size_t resumeAt = 0;  // a paused record: where its next drawing operation starts (0: none yet)
};
// Takes the oldest queued record of the next connection in turn, so that callers are served
// alternately whatever one of them sends; false when there is none.
bool TakeIncoming(Incoming* out);
// Puts a paused record back as its connection's next one, to be resumed at its next turn.
void PutBack(Incoming in);
// Readable while records are queued (for waits that must serve them); -1 without a server.
int IncomingNotifyFd();
// Sends a reply without ever waiting: what the caller's socket cannot take now is queued and
// sent by the server thread as the caller reads; a caller whose queue is over its limit
// (kMaxQueuedReplies records or kMaxQueuedReplyBytes) is dropped.
void SendReply(int socket, const std::vector<uint8_t>& record);
// Ends a caller's connection (a malformed record, a reply it does not take).
void DropConnection(int socket);
// Whether the connection was ended so: what it sent and is still queued is not executed.
bool Dropped(int socket);
// Closes a connection's socket once its end has been taken from the queue.
void CloseConnection(int socket);

// Executes one record in the main thread (execute.cpp); false when it was paused at
// `deadline` (steady ms) with its drawing part done, to be resumed (in.resumeAt says where).
bool Execute(Incoming& in, int64_t deadline);

}  // namespace plat::remote
