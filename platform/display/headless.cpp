// The headless back end: no display at all. Native windows are records in memory, presented
// images are kept for tests, events are injected through platform/headless.h, message boxes
// are recorded and answered IDOK.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include <unistd.h>

#include "platform/display/headless_internal.h"
#include "platform/display/scale.h"
#include "platform/win16/constants.h"

namespace plat::headless_display {

// Never destroyed: the window server's thread may still wake the display while the process's
// static objects are being destroyed at its end.
State& S() {
    static State& s = *new State;
    return s;
}

int ScaleOf(int id) {
    auto it = S().windows.find(id);
    return it == S().windows.end() ? 1 : it->second.scale;
}

void Inject(const NativeEvent& e) {
    State& s = S();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.events.push_back(e);
    }
    s.cv.notify_all();
}

namespace {

bool Available() {
    const char* v = std::getenv("VORK_DISPLAY");
    return v && std::strcmp(v, "headless") == 0;
}

bool Start(std::string*) { return true; }

int CreateNative(const char* title, int width, int height) {
    State& s = S();
    const int id = s.nextId++;
    NativeWindow& w = s.windows[id];
    w.title = title ? title : "";
    w.width = width;
    w.height = height;
    if (s.scale == 0) s.scale = display::ScaleFromEnvironment(1);
    w.scale = s.scale;
    return id;
}

void DestroyNative(int id) { S().windows.erase(id); }

void SetTitle(int id, const char* title) {
    auto it = S().windows.find(id);
    if (it != S().windows.end()) it->second.title = title ? title : "";
}

void SetSize(int id, int width, int height) {
    auto it = S().windows.find(id);
    if (it == S().windows.end()) return;
    it->second.width = width;
    it->second.height = height;
}

void Show(int id, int command) {
    auto it = S().windows.find(id);
    if (it != S().windows.end()) it->second.visible = command != SW_HIDE;
}

void Present(int id, const Surface& image) {
    auto it = S().windows.find(id);
    if (it == S().windows.end()) return;
    NativeWindow& w = it->second;
    ++w.presents;
    if (w.scale == 1 || image.width <= 0 || image.height <= 0) {
        w.image = image;
        return;
    }
    // What a scaled display shows: every pixel as a square of the factor's side.
    w.image.resize(image.width * w.scale, image.height * w.scale);
    display::Replicate(image, display::Box{0, 0, image.width, image.height}, w.scale, w.image.pixels.data(),
                       static_cast<size_t>(w.image.width));
}

// Rounds toward minus infinity, as a native pixel left of or above the window belongs to the
// image pixel there.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Native pixels and sizes to the image's.
void Unscale(NativeEvent* e) {
    const int f = ScaleOf(e->window);
    if (f == 1) return;
    e->x = FloorDiv(e->x, f);
    e->y = FloorDiv(e->y, f);
    e->width /= f;
    e->height /= f;
}

bool WaitEvent(int timeoutMs, NativeEvent* out) {
    State& s = S();
    std::unique_lock<std::mutex> lock(s.mutex);
    auto ready = [&] { return !s.events.empty() || s.woken; };
    if (!ready() && timeoutMs != 0) {
        if (timeoutMs > 0) {
            s.cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
        } else {
            // Only another thread can inject now; say so once in a while rather than hang
            // silently. The note goes to the real descriptor 2: the stderr stream may be the
            // pane's, and drawing there would come back here while the lock is held.
            int waited = 0;
            while (!s.cv.wait_for(lock, std::chrono::seconds(5), ready)) {
                waited += 5;
                char note[160];
                const int n = std::snprintf(note, sizeof note,
                                            "headless display: the message loop has waited %d s with nothing "
                                            "pending (inject input or post a message)\n",
                                            waited);
                if (n > 0 && write(STDERR_FILENO, note, static_cast<size_t>(n)) < 0) {
                    // Nowhere else to say it.
                }
            }
        }
    }
    if (!s.events.empty()) {
        *out = s.events.front();
        s.events.pop_front();
        Unscale(out);
        return true;
    }
    if (s.woken) {
        s.woken = false;
        *out = NativeEvent{};
        out->type = NativeEvent::WAKE;
        return true;
    }
    return false;
}

void Wake() {
    State& s = S();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.woken = true;
    }
    s.cv.notify_all();
}

// What the program offers is kept whole, for tests to read.
void SetClipboard(const HostTextRef& text) {
    S().clipboard = text ? HostTextString(*text) : std::string();
    S().clipboardOurs = true;
}
std::string GetClipboard() { return S().clipboard; }
bool ForeignClipboard(std::string* utf8) {
    if (S().clipboardOurs || S().clipboard.empty()) return false;
    *utf8 = S().clipboard;
    return true;
}
std::string GetPrimarySelection() { return S().primarySelection; }
void OfferPrimarySelection(const std::string& utf8) { S().primarySelection = utf8; }

int MessageBoxHeadless(int, const char* text, const char* caption, unsigned type) {
    S().boxes.push_back({text ? text : "", caption ? caption : "", static_cast<UINT>(type)});
    return IDOK;
}

void Beep() { ++S().beeps; }

void SetIcon(int id, int width, int height, const uint32_t* argb) {
    auto it = S().windows.find(id);
    if (it == S().windows.end()) return;
    it->second.iconWidth = width;
    it->second.iconHeight = height;
    it->second.icon.assign(argb, argb + static_cast<size_t>(width) * static_cast<size_t>(height));
}

void SetMinimumSize(int id, int width, int height) {
    auto it = S().windows.find(id);
    if (it == S().windows.end()) return;
    it->second.minWidth = width;
    it->second.minHeight = height;
}

void SetPosition(int id, int x, int y) {
    auto it = S().windows.find(id);
    if (it == S().windows.end()) return;
    it->second.x = x;
    it->second.y = y;
    it->second.placed = true;
}

// A window that was never placed has no place the platform should take over.
bool GetPosition(int id, int* x, int* y) {
    auto it = S().windows.find(id);
    if (it == S().windows.end() || !it->second.placed) return false;
    *x = it->second.x;
    *y = it->second.y;
    return true;
}

int ScreenAreas(ScreenArea* out, int max) {
    int n = 0;
    for (const ScreenArea& area : S().screens) {
        if (n >= max) break;
        out[n++] = area;
    }
    return n;
}

void MakeDialog(int id, int ownerId) {
    auto it = S().windows.find(id);
    if (it != S().windows.end()) it->second.dialogOwner = ownerId;
}

int CreatePopup(int ownerId, int x, int y, int width, int height) {
    State& s = S();
    auto owner = s.windows.find(ownerId);
    if (owner == s.windows.end()) return 0;
    const int id = s.nextId++;
    NativeWindow& w = s.windows[id];
    w.width = width;
    w.height = height;
    w.scale = owner->second.scale;
    w.x = x;
    w.y = y;
    w.placed = true;
    w.visible = true;
    w.popup = true;
    return id;
}

bool PlacesShared() { return S().placesShared; }

std::string DesktopName() { return S().desktopName; }

// A window never placed stands at the desktop's origin.
bool ImageOrigin(int id, int* x, int* y) {
    auto it = S().windows.find(id);
    if (it == S().windows.end()) return false;
    *x = it->second.x;
    *y = it->second.y;
    return true;
}

void SetTextInputRect(int id, int x, int y, int width, int height) {
    auto it = S().windows.find(id);
    if (it == S().windows.end()) return;
    it->second.textInputRect = RECT{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + width),
                                    static_cast<int16_t>(y + height)};
    it->second.textInputRectSet = true;
}

const Backend kBackend = {
    "headless", Available,  Start,        CreateNative, DestroyNative, SetTitle,
    SetSize,    Show,       Present,      WaitEvent,    Wake,          SetClipboard,
    GetClipboard, MessageBoxHeadless, Beep, SetIcon, SetMinimumSize, GetPrimarySelection, SetPosition,
    GetPosition, ScreenAreas, nullptr, MakeDialog, CreatePopup, ImageOrigin, OfferPrimarySelection,
    PlacesShared,
    nullptr,
    ForeignClipboard,
    SetTextInputRect,
    DesktopName,
};

}  // namespace

}  // namespace plat::headless_display

namespace plat {
const Backend& HeadlessBackend() { return headless_display::kBackend; }
}  // namespace plat
