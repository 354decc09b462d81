// The hand-off between two real processes on the headless display: this test program is the
// parent front end, owning a main window and a pane; children started from the same program
// run the front end's WinMain with the hand-off option that names those windows.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/win16.h"

namespace handofftest {

constexpr WORD NOTIFY_HANDOFF_OUTPUT = 12346;
// Sent by a child's command to the parent's main window: the parent destroys its windows.
constexpr UINT WM_GO_AWAY = WM_USER + 5;

// ---- The child side (child.cpp) --------------------------------------------------------------
// When this program is started as a child (VORK_HANDOFF_CHILD names the role), runs that role
// and returns its exit status; returns -1 in the test program itself.
int RunChildRole();

// ---- The parent side --------------------------------------------------------------------------
// A child process: what it reported on its report pipe ("key value" lines), what it wrote on
// its standard error, and its exit status.
struct Child {
    pid_t pid = -1;
    int report = -1;
    int err = -1;
    std::string reportText;
    std::string errText;
    int status = -1;  // -1 until it ended; -2 when it had to be killed
    long ms = 0;      // from its start to its end
    std::map<std::string, std::string> values;
};

// Starts a child in `role` with `env` added to its environment, in the folder `cwd` (the
// test's own when empty).
Child StartChild(const std::string& role, const std::map<std::string, std::string>& env = {},
                 const std::string& cwd = "");
// Pumps this process's messages (serving the child) until the child has reported `key` or
// ended; false when neither happened within `timeoutMs`.
bool PumpUntilReported(Child& child, const std::string& key, int timeoutMs = 20000);
// Pumps until the child ends; its exit status (-2 when it had to be killed after `timeoutMs`).
int PumpUntilExit(Child& child, int timeoutMs = 20000);
void Kill(Child& child);

// The hand-off option naming `pane` and `main`, as the front end formats it.
std::string HandOffOption(HWND pane, HWND main, char mode = 'S');

// What the parent's main window received as a hand-off.
struct HandOff {
    std::vector<uint8_t> bytes;  // the block's bytes, copied while the message was handled
    UINT flags = 0;              // GlobalFlags of the block as the parent saw it
    HGLOBAL handle = 0;          // the parent's handle to the block
    bool lockedAtOnce = false;
};

class HandOffTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Fills `wnd`'s client area with `color`.
    static void Fill(HWND wnd, COLORREF color);
    // Draws `text` into the reference pane as the front end's text window does, after
    // clearing it, and tells whether the pane comes to show the same pixels (within 5 s).
    bool PaneShows(const std::string& text, HFONT font = 0);
    // The display mode the parent's main window answers a child's question with.
    static WORD& ParentMode();
    static std::vector<HandOff>& HandOffs();
    static LRESULT CALLBACK MainProc(HWND, UINT, WPARAM, LPARAM);
    HWND main_ = 0, pane_ = 0, reference_ = 0;
};

// The lines of a hand-off block: zero-terminated texts up to the first empty one.
std::vector<std::string> BlockLines(const std::vector<uint8_t>& bytes);

}  // namespace handofftest
