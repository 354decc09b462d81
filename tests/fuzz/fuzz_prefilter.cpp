// The message pre-filter and the emulated mouse driver under any sequence of messages (mouse
// messages with any key-state flags and positions, the auto-scroll commands, others), handler
// changes, button swaps and press/release queries with any button number. A model of the
// driver says what each message must give: which events (from the change of the flags since
// the last mouse message), whether the handler is called, the counters the queries return.
//   input: operations, each a byte (its low 3 bits choose) and what it reads after it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "harness/harness.h"
#include "console/console.h"
#include "platform/win16.h"

namespace {

// The state the driver is expected to hold; the defaults are what enabling it gives. The arrays
// are indexed 0 left, 1 right, 2 middle. The events outlive their message because a scroll command
// repeats them.
struct Model {
    bool enabled = false;
    WORD mask = 0;
    WORD buttons = 0;
    int16_t x = 0, y = 0;
    WORD events = 0;
    WORD presses[3] = {}, releases[3] = {};
    // Signed: on adds one, off takes one away, and the buttons count as swapped only above 0. Off,
    // off, on leaves -1, which is not swapped.
    int swaps = 0;
};
Model sModel;

// What the handler was last given. The flag is cleared before each message, so an earlier call is
// not taken for a new one.
struct Call {
    bool made;
    WORD events, buttons;
    int16_t x, y;
};
Call sCall;

int16_t Handler(WORD events, WORD buttons, int16_t x, int16_t y) {
    sCall = {true, events, buttons, x, y};
    return 0;
}

void Fail(const char* what) {
    fuzzharness::Fail(std::string("pre-filter: ") + what);
}

// The key-state flag of button i (0 left, 1 right, 2 middle) with the swap taken into account.
WPARAM Flag(int i) {
    if (i == 2) return MK_MBUTTON;
    // With swaps at 0, button 0 is MK_LBUTTON. With swaps at 1, button 0 becomes MK_RBUTTON and
    // button 1 MK_LBUTTON.
    return (i == 0) == (sModel.swaps <= 0) ? MK_LBUTTON : MK_RBUTTON;
}

// Moves the model on first, then sends the message and compares. While the driver is off the model
// stays as it was and the message must pass unused.
void MouseMessage(UINT message, WPARAM wParam, LPARAM lParam, int16_t dx, int16_t dy) {
    Model before = sModel;
    if (sModel.enabled) {
        sModel.events = 0;
        const WORD releasedBit[3] = {MOUSE_LEFT_RELEASED, MOUSE_RIGHT_RELEASED, MOUSE_MIDDLE_RELEASED};
        for (int i = 0; i < 3; ++i) {
            // Old and new flags are both read under the present swap, so a swap alone makes no
            // event. The message number plays no part: a button-down message whose flags did not
            // change is no press.
            const bool was = before.buttons & Flag(i), is = wParam & Flag(i);
            if (was == is) continue;
            if (is) ++sModel.presses[i];
            else ++sModel.releases[i];
            // A button's pressed bit is twice its released bit.
            sModel.events |= is ? static_cast<WORD>(releasedBit[i] * 2) : releasedBit[i];
        }
        // The whole word is kept, other key flags included, and the handler and the queries must
        // give it back unchanged.
        sModel.buttons = wParam;
        // The sum wraps to 16 bits: 32767 with an offset of 1 becomes -32768.
        sModel.x = static_cast<int16_t>(LOWORD(lParam) + dx);
        sModel.y = static_cast<int16_t>(HIWORD(lParam) + dy);
        // Compared with the position before, which is 0, 0 after enabling, so a first message at
        // that point is no move.
        if (sModel.x != before.x || sModel.y != before.y) sModel.events |= MOUSE_MOVED;
    }
    sCall.made = false;
    const BOOL used = ConsolePreFilter(1, message, wParam, lParam, dx, dy);
    if (used != (sModel.enabled ? 1 : 0)) Fail("a mouse message was used while off, or not used while on");
    // One event in common with the mask is enough for a call, and the handler then gets all the
    // events, not just the masked ones.
    const bool expectCall = sModel.enabled && sModel.mask && (sModel.events & sModel.mask);
    if (sCall.made != expectCall) Fail("the handler was called when it should not be, or not called");
    if (sCall.made && (sCall.events != sModel.events || sCall.buttons != sModel.buttons || sCall.x != sModel.x ||
                       sCall.y != sModel.y))
        Fail("the handler was given other events, buttons or position than the message makes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::Bytes in{data, size};
    // The driver's state outlasts an input, so it is switched off and its swap count brought to 0
    // from either side, to agree with the fresh model.
    MouseDisable();
    while (MouseSwapCount() > 0) MouseSwapOff();
    while (MouseSwapCount() < 0) MouseSwapOn();
    sModel = Model{};

    for (int steps = 0; !in.empty() && steps < 256; ++steps) {
        const uint8_t op = in.u8();
        switch (op & 7) {
            case 0:
            case 1: {
                // Covers the ten messages from WM_MOUSEMOVE to WM_MBUTTONDBLCLK; operation byte
                // 0x48 gives 9, the last of them.
                const UINT message = WM_MOUSEMOVE + (op >> 3) % 10;
                const WPARAM wParam = in.u16();
                const LPARAM lParam = MAKELONG(in.u16(), in.u16());
                const int16_t dx = static_cast<int16_t>(in.u16()), dy = static_cast<int16_t>(in.u16());
                MouseMessage(message, wParam, lParam, dx, dy);
                break;
            }
            case 2: {
                // The auto-scroll commands deliver the last event again; other messages pass.
                const WPARAM command = (op & 8) ? ID_SCROLLUP + (op >> 4) % 2 : in.u16();
                const UINT message = (op & 0x40) ? WM_COMMAND : in.u16();
                const bool isMouse = message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK;
                // A mouse message sent from here would change the driver without the model
                // following.
                if (isMouse) break;
                sCall.made = false;
                // Worked out from the values, not from the operation's bits, since a message and
                // command read from the input can also make a scroll command.
                const bool scroll = message == WM_COMMAND && (command == ID_SCROLLUP || command == ID_SCROLLDOWN);
                const BOOL used = ConsolePreFilter(1, message, command, 0, 0, 0);
                if (used != (scroll && sModel.enabled ? 1 : 0)) Fail("a message other than a mouse message or scroll command was used");
                // The model is left alone, so several scroll commands in a row each repeat the
                // same event. If the last mouse message changed nothing, there is none to repeat.
                const bool expectCall = used && sModel.mask && (sModel.events & sModel.mask);
                if (sCall.made != expectCall) Fail("a scroll command did not repeat the last event");
                if (sCall.made && (sCall.events != sModel.events || sCall.x != sModel.x || sCall.y != sModel.y))
                    Fail("a scroll command repeated another event than the last");
                break;
            }
            case 3:
                MouseEnable();
                // Enabling starts over even when already on: mask, counters, flags and position
                // are cleared, and only the swap count is kept.
                sModel = Model{.enabled = true, .swaps = sModel.swaps};
                break;
            case 4:
                MouseDisable();
                sModel.enabled = false;
                break;
            case 5: {
                const WORD mask = in.u8();
                MouseSetHandler(mask, Handler);
                // A handler set while off does not count, so one has to be set after enabling.
                sModel.mask = sModel.enabled ? mask : 0;
                break;
            }
            case 6:
                if (op & 8) {
                    MouseSwapOn();
                    ++sModel.swaps;
                } else {
                    MouseSwapOff();
                    --sModel.swaps;
                }
                break;
            case 7: {
                // In goes a button number, out comes a count, hence the copy in asked. Bit 3
                // allows numbers up to 65534, without ruling out 0 to 2.
                WORD button = in.u16() % ((op & 8) ? 65535 : 3);
                const WORD asked = button;
                int16_t x = 0, y = 0;
                const bool press = op & 0x10;
                const WORD state = press ? MouseGetPress(&button, &x, &y) : MouseGetRelease(&button, &x, &y);
                if (!sModel.enabled) {
                    if (state != 0 || button != asked) Fail("a query while off changed something");
                    break;
                }
                // The position is that of the last mouse message, not of the last press or
                // release.
                if (state != sModel.buttons || x != sModel.x || y != sModel.y) Fail("a query gave another state or position");
                if (asked < 3) {
                    WORD& count = press ? sModel.presses[asked] : sModel.releases[asked];
                    if (button != count) Fail("a query gave another count than the messages made");
                    // A query empties the one counter it read: after two left presses the first
                    // gives 2, the next 0.
                    count = 0;
                } else if (button != 0) {
                    Fail("a query of a button that does not exist gave a count");
                }
                break;
            }
        }
    }
    MouseDisable();
    return 0;
}
