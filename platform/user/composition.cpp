// An input method's composition: the display's COMPOSITION events become WM_COMPOSITION for
// the focus window, in order with the keys around them; each message names its text by a
// number, and the text becomes the current one when the program retrieves the message
// (GetCompositionText). The caret's place that the edit control reports goes to the display,
// for the input method's list of candidates.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "platform/internal/bridge.h"
#include "platform/kernel/kernel_internal.h"
#include "platform/user/user_internal.h"
#include "platform/win16/constants.h"
#include "platform/win16/user.h"
#include "platform/win16/utf8.h"

namespace plat::user {

namespace {

// The longest composition kept, in bytes: an input method composes a few words at most.
constexpr size_t MOST_BYTES = 4096;
// Compositions routed but not retrieved yet: more than this many (a window that never reads
// its queue) and the oldest are forgotten.
constexpr size_t MOST_PENDING = 64;

struct Composition {
    std::string text;  // valid UTF-8
    int caret = 0;     // bytes
    int partStart = 0, partEnd = 0;
};

std::map<DWORD, Composition> sPending;
DWORD sNextNumber = 1;
Composition sCurrent;

struct Place {
    int window = 0;
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Place&) const = default;
};
Place sLastPlace;

// The event's text made valid UTF-8 (malformed bytes as U+FFFD, control characters left out),
// with its character offsets turned into byte offsets.
Composition FromEvent(const NativeEvent& e) {
    Composition c;
    std::vector<int> starts;  // byte offset of each character
    size_t pos = 0;
    while (pos < e.text.size()) {
        const uint32_t cp = kernel::NextUtf8(e.text, &pos);
        if (cp < 0x20 || cp == 0x7F) continue;
        const std::string bytes = ToUtf8(cp);
        if (c.text.size() + bytes.size() > MOST_BYTES) break;
        starts.push_back(static_cast<int>(c.text.size()));
        c.text += bytes;
    }
    const int chars = static_cast<int>(starts.size());
    const auto at = [&](int index) {
        index = std::clamp(index, 0, chars);
        return index == chars ? static_cast<int>(c.text.size()) : starts[static_cast<size_t>(index)];
    };
    const int start = e.editStart < 0 ? chars : std::min(e.editStart, chars);
    if (e.editLength > 0) {
        c.partStart = at(start);
        c.partEnd = at(start + e.editLength);
        c.caret = c.partEnd;
    } else {
        c.caret = c.partStart = c.partEnd = at(start);
    }
    return c;
}

}  // namespace

void RouteComposition(const NativeEvent& e) {
    Composition c = FromEvent(e);
    const HWND target = KeyTarget();
    if (!target) {
        sCurrent = std::move(c);
        return;
    }
    const DWORD number = sNextNumber++;
    if (sNextNumber == 0) sNextNumber = 1;
    sPending[number] = std::move(c);
    while (sPending.size() > MOST_PENDING) sPending.erase(sPending.begin());
    EnqueueInput(target, WM_COMPOSITION, 0, static_cast<LPARAM>(number));
}

void CompositionRetrieved(const MSG& msg) {
    if (msg.message != WM_COMPOSITION) return;
    const auto it = sPending.find(static_cast<DWORD>(msg.lParam));
    if (it == sPending.end()) return;
    sCurrent = std::move(it->second);
    // Those routed before it are gone with their messages.
    sPending.erase(sPending.begin(), std::next(it));
}

}  // namespace plat::user

using namespace plat::user;

int GetCompositionText(LPSTR out, int size, int* caret, int* partStart, int* partEnd) {
    const Composition& c = sCurrent;
    if (caret) *caret = c.caret;
    if (partStart) *partStart = c.partStart;
    if (partEnd) *partEnd = c.partEnd;
    if (out && size > 0) {
        size_t n = std::min(c.text.size(), static_cast<size_t>(size - 1));
        // Never a part of a character.
        while (n > 0 && n < c.text.size() && (static_cast<unsigned char>(c.text[n]) & 0xC0) == 0x80) --n;
        std::memcpy(out, c.text.data(), n);
        out[n] = 0;
    }
    return static_cast<int>(c.text.size());
}

void SetCompositionPlace(HWND wnd, const RECT* caret) {
    if (!caret || !wnd || GetFocus() != wnd) return;
    const auto op = Display().setTextInputRect;
    const int window = plat::NativeWindowOf(wnd);
    if (!op || !window) return;
    const POINT p = plat::ClientToImage(wnd, POINT{caret->left, caret->top});
    const Place place{window, p.x, p.y, caret->right - caret->left, caret->bottom - caret->top};
    // The display is told only of a change: each telling is a call to the input method.
    if (place == sLastPlace) return;
    sLastPlace = place;
    op(place.window, place.x, place.y, place.width, place.height);
}
