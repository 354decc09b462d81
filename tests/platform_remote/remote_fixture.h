// Two real processes: this test program, whose windows other processes draw into and send
// to, and peers started from the same program (see peer.cpp) that act on them.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/win16.h"

namespace remotetest {

// Messages the peers and the test exchange.
constexpr UINT WM_DOUBLE = WM_USER + 1;      // answers wParam * 2
constexpr UINT WM_CALL_BACK = WM_USER + 2;   // sends WM_ANSWER to window wParam, answers its result + 10
constexpr UINT WM_ANSWER = WM_USER + 3;      // answered by the test's own window
constexpr UINT WM_SLEEP = WM_USER + 4;       // the owner's procedure sleeps wParam ms
constexpr UINT WM_FORBIDDEN = WM_USER + 9;   // sent by peers that must be refused
constexpr WPARAM NOTIFY_HANDOFF = 12346;

// How long a test waits for an event whose lateness is not what it checks (a peer started and
// answering, a record served, a peer ended): long, since on a busy machine a process may be
// held up for seconds (its processor taken, its pages reclaimed and read in again at exec).
// A test that passes never waits for it; one that fails says so after it.
constexpr int kEventMs = 60000;

// A peer process: its standard output is read line by line as "key value".
struct Peer {
    pid_t pid = -1;
    int out = -1;
    std::string text;
    int status = -1;  // exit status once it has ended
    std::map<std::string, std::string> values;
};

// Starts this program again as the peer `role` with `args`.
Peer StartPeer(const std::string& role, const std::vector<std::string>& args = {});
// Pumps this process's messages (serving other processes) until the peer has printed `key`
// or has ended; the value printed, or "" when it never came within `timeoutMs`.
std::string PumpUntilValue(Peer& peer, const std::string& key, int timeoutMs = kEventMs);
// Reads the peer's output without pumping (this process serves nothing meanwhile) until it
// has printed `key` or has ended; the value printed, or "" when it never came.
std::string WaitUnservedForValue(Peer& peer, const std::string& key, int timeoutMs);
// Pumps until the peer ends; its exit status (-1 when it had to be killed).
int PumpUntilExit(Peer& peer, int timeoutMs = kEventMs);
void Kill(Peer& peer);

// The scene both a peer (through the other process's pane) and the test (on a window of its
// own) draw, and what the calls on the way answered.
struct SceneAnswers {
    int dcOk = 0;
    int height = 0, aveWidth = 0, extent = 0, extentHeight = 0;
    unsigned bkColor = 0, previousText = 0;
    int clientRight = 0, clientBottom = 0;
    int scrollMin = 0, scrollMax = 0, previousPos = -1;
    int isWindow = 0;
    std::string Format() const;
};
SceneAnswers DrawScene(HWND pane);

// The test's windows: a main window that records what it is sent, with a pane like the front
// end's (a child with a vertical scroll bar), and a second pane for drawing references.
struct Received {
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::vector<uint8_t> block;  // the bytes of the block named in lParam's low word
    UINT blockFlags = 0;
};

class RemoteTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    HWND main_ = 0, pane_ = 0, reference_ = 0;
    static std::vector<Received>& Log();
    // What the main window answers to a message (default: 0).
    static std::function<LRESULT(UINT, WPARAM, LPARAM)>& Answer();
    static LRESULT CALLBACK MainProc(HWND, UINT, WPARAM, LPARAM);
};

// The session folder this test process and its peers share.
const std::string& SessionFolder();

// Milliseconds since `start`.
long MsSince(std::chrono::steady_clock::time_point start);

}  // namespace remotetest
