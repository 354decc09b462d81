// A raw peer: this test process speaking the window server's records on a socket of its own,
// as a hostile or careless process of the same user could, without the platform's client.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/remote/protocol.h"
#include "platform/remote/wire.h"
#include "platform/win16.h"

namespace remotetest {

// A connection to the server at `path`; -1 when it cannot be made.
int ConnectTo(const std::string& path);
// Sends one record without waiting (with `descriptor` when it is not -1).
bool Send(int fd, const std::vector<uint8_t>& record, int descriptor = -1);
// A call record with the drawing `ops` before it and one call, under sequence number `seq`.
std::vector<uint8_t> Call(const plat::remote::Writer& call, const plat::remote::Writer& ops = plat::remote::Writer(),
                          uint32_t seq = 1);
// A batch record of drawing operations.
std::vector<uint8_t> Batch(const plat::remote::Writer& ops);
// The call part of a SendMessage.
plat::remote::Writer Message(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam, uint32_t blockSize = 0);
// Whether the owner has ended the connection (everything it sent before is read away).
bool Ended(int fd);
// Pumps this process until the answer to a call comes (up to 3 s): its found and result fields.
bool ReadAnswer(int fd, int32_t* found, int32_t* result);

}  // namespace remotetest
