// Mouse emulation: event bits from key-state changes, the handler mask, counters, the swap,
// the caller's offsets and the repeat of the last event for the auto-scroll commands.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"

namespace {

// One call of the handler with its arguments as received. The comparison lets a test check a whole
// list of calls, and thereby their number and order, in one expectation.
struct Call {
    WORD events, buttons;
    int16_t x, y;
    bool operator==(const Call&) const = default;
};
std::vector<Call> gCalls;

// Keeps the calls in order. The list is global because the handler is a plain function without a
// context argument.
int16_t Handler(WORD events, WORD buttons, int16_t x, int16_t y) {
    gCalls.push_back({events, buttons, x, y});
    return 0;
}

class MouseTest : public ::testing::Test {
protected:
    void SetUp() override {
        while (MouseSwapCount() > 0) MouseSwapOff();
        while (MouseSwapCount() < 0) MouseSwapOn();
        // Enabling clears the handler and its mask, so the handler has to be set afterwards. Mask
        // 7 covers the bits 1, 2 and 4: movement, left release and left press. The swap count was
        // brought back to zero above, since one left by an earlier test would exchange the
        // buttons.
        MouseEnable();
        MouseSetHandler(7, Handler);
        gCalls.clear();
    }
    void TearDown() override { MouseDisable(); }
    // Feeds one message to the pre-filter and returns its answer, 1 for a message it used and 0
    // for one it passed on. The casts to WORD pack the coordinates as a mouse message carries
    // them, so 0xFFFF arrives as -1. The window is just a number to be remembered.
    static BOOL Send(UINT msg, WPARAM keys, int x, int y, int16_t dx = 0, int16_t dy = 0, HWND wnd = 5) {
        return ConsolePreFilter(wnd, msg, keys, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)), dx, dy);
    }
};

// One message and the state expected after it. Events are derived from the difference to the step
// before, so the order of steps matters.
struct Step {
    UINT message;
    WPARAM keys;
    int x, y;
    WORD events;  // expected event bits afterwards
    bool called;  // whether the mask-7 handler ran
};

struct SequenceCase {
    const char* name;
    std::vector<Step> steps;
};

// The bits used are 1 for movement, 2 and 4 for left release and press, 16 for right press, 32 and
// 64 for middle release and press. A case starts from position (0, 0) with no buttons, so a first
// press at (3, 4) also counts as movement: 4 + 1.
const SequenceCase kSequences[] = {
    {"MoveWithLeftFlagAndNewPosition",
     {{WM_MOUSEMOVE, 0, 10, 10, 1, true}, {WM_MOUSEMOVE, MK_LBUTTON, 12, 10, 4 + 1, true}}},
    {"MoveWithLeftFlagSamePosition",
     {{WM_MOUSEMOVE, 0, 10, 10, 1, true}, {WM_MOUSEMOVE, MK_LBUTTON, 10, 10, 4, true}}},
    {"RightPressIsNotInMaskSeven",
     {{WM_MOUSEMOVE, 0, 10, 10, 1, true}, {WM_RBUTTONDOWN, MK_RBUTTON, 10, 10, 16, false}}},
    {"NothingChangedNoEvents",
     {{WM_MOUSEMOVE, 0, 10, 10, 1, true}, {WM_MOUSEMOVE, 0, 10, 10, 0, false}}},
    {"LeftReleaseIsTwo",
     {{WM_LBUTTONDOWN, MK_LBUTTON, 3, 4, 4 + 1, true}, {WM_LBUTTONUP, 0, 3, 4, 2, true}}},
    // A release outside the windows shows up on the next message, whatever its kind.
    {"ReleaseSeenOnNextMessageOfAnyKind",
     {{WM_LBUTTONDOWN, MK_LBUTTON, 3, 4, 4 + 1, true}, {WM_RBUTTONDOWN, MK_RBUTTON, 3, 4, 2 + 16, true}}},
    {"DoubleClickCountsAsPress",
     {{WM_MOUSEMOVE, 0, 1, 1, 1, true}, {WM_LBUTTONDBLCLK, MK_LBUTTON, 1, 1, 4, true}}},
    {"MiddleButton",
     {{WM_MOUSEMOVE, 0, 1, 1, 1, true},
      {WM_MBUTTONDOWN, MK_MBUTTON, 1, 1, 64, false},
      {WM_MBUTTONUP, 0, 1, 1, 32, false}}},
    {"ShiftAndControlAreNoButtons",
     {{WM_MOUSEMOVE, 0, 1, 1, 1, true}, {WM_MOUSEMOVE, MK_SHIFT | MK_CONTROL, 1, 1, 0, false}}},
    {"NegativePositionIsSigned",
     {{WM_MOUSEMOVE, 0, 1, 1, 1, true}, {WM_MOUSEMOVE, 0, 0xFFFF, 0xFFFE, 1, true}}},
};

// Test names carry the case's name; this keeps GoogleTest from listing the bytes as well.
void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

// Takes the set-up from MouseTest, so each case begins with a freshly enabled mouse and no state
// from the case before.
class SequenceTest : public MouseTest, public ::testing::WithParamInterface<SequenceCase> {};

// A called handler gets the full event bits, not those left by the mask: in the step with 2 + 16,
// the 2 matches mask 7 and the handler receives 18. A step with 16 alone matches nothing, so it
// changes the state without a call.
TEST_P(SequenceTest, EventsFollowTheKeyStateFlags) {
    for (const Step& s : GetParam().steps) {
        // Cleared per step, so the list compared below holds the calls of this one message.
        gCalls.clear();
        EXPECT_EQ(Send(s.message, s.keys, s.x, s.y), 1);
        EXPECT_EQ(sMouse.events, s.events);
        // The key flags are stored as they came, Shift and Control included, although those two
        // produce no events.
        EXPECT_EQ(sMouse.buttons, s.keys);
        EXPECT_EQ(sMouse.x, static_cast<int16_t>(s.x));
        EXPECT_EQ(sMouse.y, static_cast<int16_t>(s.y));
        if (s.called)
            EXPECT_EQ(gCalls, (std::vector<Call>{{s.events, s.keys, static_cast<int16_t>(s.x),
                                                  static_cast<int16_t>(s.y)}}));
        else
            EXPECT_TRUE(gCalls.empty());
    }
}

// The case's name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, SequenceTest, ::testing::ValuesIn(kSequences),
                         [](const auto& info) { return std::string(info.param.name); });

// The two messages differ in position, buttons and window, so a copy taken too late would show:
// the previous state must be (7, 8), no buttons and window 3, while the current window is 4.
TEST_F(MouseTest, PrevHoldsTheStateBeforeTheMessage) {
    Send(WM_MOUSEMOVE, 0, 7, 8, 0, 0, 3);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 9, 8, 0, 0, 4);
    EXPECT_EQ(sMousePrev.x, 7);
    EXPECT_EQ(sMousePrev.buttons, 0);
    EXPECT_EQ(sMousePrev.lastHwnd, 3);
    EXPECT_EQ(MouseLastWindow(), 4);
}

TEST_F(MouseTest, OffEverythingPassesAndNothingChanges) {
    Send(WM_MOUSEMOVE, MK_LBUTTON, 20, 30);
    MouseDisable();
    // Copied after the mouse is turned off, so the comparison below covers the messages that
    // follow and not what turning it off may change.
    const MouseState before = sMouse;
    gCalls.clear();
    EXPECT_EQ(Send(WM_MOUSEMOVE, 0, 1, 2), 0);
    EXPECT_EQ(Send(WM_LBUTTONDOWN, MK_LBUTTON, 1, 2), 0);
    EXPECT_EQ(ConsolePreFilter(5, WM_COMMAND, 120, 0, 0, 0), 0);
    EXPECT_EQ(ConsolePreFilter(5, WM_COMMAND, 121, 0, 0, 0), 0);
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(sMouse.x, before.x);
    EXPECT_EQ(sMouse.buttons, before.buttons);
    EXPECT_EQ(sMouse.pressCount[0], before.pressCount[0]);

    // The queries differ when the mouse is off: the state query sets both coordinates to -1, while
    // the press query sets the count to 0 and leaves x at the caller's 5.
    int16_t x = 0, y = 0;
    EXPECT_EQ(MouseGetState(&x, &y), 0);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    WORD button = 0;
    x = y = 5;
    EXPECT_EQ(MouseGetPress(&button, &x, &y), 0);
    EXPECT_EQ(button, 0);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(MouseGetRelease(&button, &x, &y), 0);
    // A handler set while off is removed.
    MouseSetHandler(7, Handler);
    EXPECT_EQ(sMouse.handlerSet, 0);
    EXPECT_EQ(sMouse.handler, nullptr);
}

// A press first gives the state something to clear: position, buttons and a press count of 1.
// Enabling again also drops the handler, so a caller has to install it anew.
TEST_F(MouseTest, EnableClearsEverythingAndHandlerNeedsAMask) {
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 20, 30);
    MouseEnable();
    EXPECT_EQ(sMouse.enabled, 1);
    EXPECT_EQ(sMouse.handlerSet, 0);
    EXPECT_EQ(sMouse.handler, nullptr);
    EXPECT_EQ(sMouse.x, 0);
    EXPECT_EQ(sMouse.buttons, 0);
    EXPECT_EQ(sMouse.pressCount[0], 0);
    MouseSetHandler(7, Handler);
    EXPECT_EQ(sMouse.eventMask, 7);
    // A mask of 0 removes the handler even though a function is passed.
    MouseSetHandler(0, Handler);
    EXPECT_EQ(sMouse.handlerSet, 0);
    EXPECT_EQ(sMouse.eventMask, 0);
    EXPECT_EQ(sMouse.handler, nullptr);
    gCalls.clear();
    // Without a handler the message is still used and answered with 1; the result doesn't depend
    // on whether someone was called.
    EXPECT_EQ(Send(WM_MOUSEMOVE, 0, 1, 2), 1);
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(MouseTest, PressAndReleaseCountersResetWhenQueried) {
    // Left twice, right once, middle once; the last message leaves all released.
    const struct {
        UINT msg;
        WPARAM keys;
    } steps[] = {
        {WM_LBUTTONDOWN, MK_LBUTTON}, {WM_LBUTTONUP, 0}, {WM_LBUTTONDOWN, MK_LBUTTON},
        {WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON}, {WM_MBUTTONDOWN, MK_LBUTTON | MK_RBUTTON | MK_MBUTTON},
        {WM_MOUSEMOVE, 0},
    };
    // The left button goes down twice and up once before right and middle join it. The final move
    // carries no flags and therefore releases all three at once, which makes the left releases 2
    // and the others 1.
    for (const auto& s : steps) Send(s.msg, s.keys, 40, 50);
    const WORD presses[3] = {2, 1, 1}, releases[3] = {2, 1, 1};
    for (WORD b = 0; b < 3; ++b) {
        // The argument works both ways: it names the button on entry, 0 left, 1 right, 2 middle,
        // and holds the count on return. It has to be filled again before each query.
        WORD button = b;
        int16_t x = 0, y = 0;
        EXPECT_EQ(MouseGetPress(&button, &x, &y), 0);
        EXPECT_EQ(button, presses[b]) << b;
        EXPECT_EQ(x, 40);
        EXPECT_EQ(y, 50);
        button = b;
        MouseGetPress(&button, &x, &y);
        EXPECT_EQ(button, 0) << "reset after the query";
        button = b;
        MouseGetRelease(&button, &x, &y);
        EXPECT_EQ(button, releases[b]) << b;
        button = b;
        MouseGetRelease(&button, &x, &y);
        EXPECT_EQ(button, 0);
    }
    int16_t x = 0, y = 0;
    Send(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, 41, 52);
    // The state query returns the raw key flags, so Shift comes back together with the left
    // button.
    EXPECT_EQ(MouseGetState(&x, &y), MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(x, 41);
    EXPECT_EQ(y, 52);
}

// A number past 2 gives a count of 0 but still a position. The left button's single press and
// release must survive these queries, which shows that none of them was mapped onto an existing
// counter and reset it.
TEST_F(MouseTest, QueryOfAButtonThatDoesNotExistGivesNoCountAndKeepsTheOthers) {
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 7, 8);
    Send(WM_LBUTTONUP, 0, 7, 8);
    for (WORD b : {3, 4, 0xFFFF}) {
        WORD button = b;
        int16_t x = 0, y = 0;
        EXPECT_EQ(MouseGetPress(&button, &x, &y), 0);
        EXPECT_EQ(button, 0) << b;
        EXPECT_EQ(x, 7);
        button = b;
        MouseGetRelease(&button, &x, &y);
        EXPECT_EQ(button, 0) << b;
    }
    WORD button = 0;
    int16_t x = 0, y = 0;
    MouseGetPress(&button, &x, &y);
    EXPECT_EQ(button, 1);
    button = 0;
    MouseGetRelease(&button, &x, &y);
    EXPECT_EQ(button, 1);
    // One call for the press and one for the release; the queries add none.
    EXPECT_EQ(gCalls.size(), 2u) << "the handler is still in place";
}

// Swapping is counted, not switched: two calls of on need two of off before the buttons return to
// normal.
TEST_F(MouseTest, SwapExchangesLeftAndRight) {
    EXPECT_EQ(MouseMapButtons(1), 1);
    EXPECT_EQ(MouseSwapOn(), 1);
    EXPECT_EQ(MouseSwapOn(), 2);
    EXPECT_EQ(MouseSwapCount(), 2);
    const struct {
        WORD in, out;
    } maps[] = {{1, 2}, {2, 1}, {3, 3}, {0, 0}, {MK_LBUTTON | MK_SHIFT | MK_MBUTTON, MK_RBUTTON | MK_SHIFT | MK_MBUTTON}};
    // Just the left and right bits change places. Both or neither stay as they are, and Shift and
    // the middle button pass through unchanged.
    for (const auto& m : maps) EXPECT_EQ(MouseMapButtons(m.in), m.out) << m.in;

    // The right-button flag now drives the left button's events and counters; the handler
    // gets the flags unswapped.
    Send(WM_MOUSEMOVE, 0, 5, 5);
    gCalls.clear();
    Send(WM_RBUTTONDOWN, MK_RBUTTON, 5, 5);
    EXPECT_EQ(sMouse.events, 4);
    EXPECT_EQ(gCalls, (std::vector<Call>{{4, MK_RBUTTON, 5, 5}}));
    Send(WM_RBUTTONUP, 0, 5, 5);
    EXPECT_EQ(sMouse.events, 2);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 5, 5);
    EXPECT_EQ(sMouse.events, 16);
    // Button 0 now counts the press that came with the right flag, and the later left flag went to
    // the other counter, so the count is 1.
    WORD button = 0;
    int16_t x, y;
    MouseGetPress(&button, &x, &y);
    EXPECT_EQ(button, 1);

    EXPECT_EQ(MouseSwapOff(), 1);
    EXPECT_EQ(MouseMapButtons(1), 2) << "still swapped while the count is positive";
    EXPECT_EQ(MouseSwapOff(), 0);
    EXPECT_EQ(MouseMapButtons(1), 1);
    // The left flag went down while swapped and comes up unswapped. The stored flags are raw and
    // are mapped when compared, so the release belongs to the left button, giving 2, under the
    // mapping in force now.
    Send(WM_LBUTTONUP, 0, 5, 5);
    EXPECT_EQ(sMouse.events, 2) << "the left flag drives the left button again";
}

// The offsets are added to the message's position before it is stored and passed on: 100 - 10 = 90
// and 50 - 8 = 42. A point left of and above the pane becomes negative, as 5 - 10 = -5 shows.
TEST_F(MouseTest, OffsetsMovePositionsIntoThePaneFrame) {
    Send(WM_MOUSEMOVE, 0, 100, 50, -10, -8);
    EXPECT_EQ(gCalls, (std::vector<Call>{{1, 0, 90, 42}}));
    gCalls.clear();
    Send(WM_MOUSEMOVE, 0, 5, 3, -10, -8);
    EXPECT_EQ(gCalls, (std::vector<Call>{{1, 0, -5, -5}}));
    // 0x7FFF + 1 wraps to 0x8000, which is -32768 as a signed 16-bit value.
    Send(WM_MOUSEMOVE, 0, 0x7FFF, 0, 1, 0);
    EXPECT_EQ(sMouse.x, static_cast<int16_t>(0x8000)) << "16-bit sum";
}

// The second message moves with the button held, so the event to repeat is 1 with the left flag at
// (10, 400). The press before it is not repeated.
TEST_F(MouseTest, ScrollCommandsRepeatTheLastEvent) {
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 10, 10, 0, 0, 7);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 10, 400, 0, 0, 7);
    const MouseState before = sMouse;
    gCalls.clear();
    // The commands come with another window and with offsets of 3. Neither may enter the calls or
    // the state: the stored position already has its offsets applied, and adding them again would
    // make it drift with each repeat.
    for (WPARAM id : {121, 120, 121}) {
        EXPECT_EQ(ConsolePreFilter(9, WM_COMMAND, id, 0, 3, 3), 1);
    }
    EXPECT_EQ(gCalls, (std::vector<Call>(3, Call{1, MK_LBUTTON, 10, 400})));
    EXPECT_EQ(sMouse.lastHwnd, 7) << "nothing is updated by a repeat";
    EXPECT_EQ(std::memcmp(&sMouse, &before, sizeof before), 0);

    gCalls.clear();
    // The neighbours 119 and 122 show that the range is exactly 120 and 121; other commands are
    // passed on.
    for (WPARAM id : {0, 101, 119, 122}) EXPECT_EQ(ConsolePreFilter(9, WM_COMMAND, id, 0, 0, 0), 0);
    EXPECT_TRUE(gCalls.empty());
    // Messages that are neither mouse messages nor commands are not used.
    for (UINT msg : {WM_PAINT, WM_KEYDOWN, WM_CHAR, WM_TIMER, WM_VSCROLL})
        EXPECT_EQ(ConsolePreFilter(9, msg, 121, 0, 0, 0), 0) << msg;
}

// The second move changes nothing and leaves the event bits at 0. The command is still used, with
// answer 1, but 0 has no bit in common with mask 7, so the handler isn't called.
TEST_F(MouseTest, RepeatWithNoEventInTheMaskCallsNothing) {
    Send(WM_MOUSEMOVE, 0, 10, 10);
    Send(WM_MOUSEMOVE, 0, 10, 10);  // no events
    gCalls.clear();
    EXPECT_EQ(ConsolePreFilter(9, WM_COMMAND, 120, 0, 0, 0), 1);
    EXPECT_TRUE(gCalls.empty());
}

}  // namespace
