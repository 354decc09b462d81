// The test interface of the headless display: input injection, pumping, pixels and PNG files.
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

#include "platform/display/headless_internal.h"
#include "platform/kernel/kernel_internal.h"
#include "platform/internal/bridge.h"
#include "platform/win16/constants.h"
#include "platform/win16/user.h"

namespace headless {

using plat::NativeEvent;
namespace hd = plat::headless_display;

namespace {

int NativeOf(HWND wnd) { return plat::NativeWindowOf(wnd); }

// Client coordinates of `wnd` as native pixels of its top-level window: the top-left native
// pixel of the image pixel there.
void ToNative(HWND wnd, int x, int y, NativeEvent* e) {
    // The window has to be known before its scale can be looked up. With scale 2, image point (10,
    // 7) becomes native (20, 14), and WaitEvent divides it back to (10, 7).
    const POINT p = plat::ClientToImage(wnd, POINT{static_cast<int16_t>(x), static_cast<int16_t>(y)});
    e->window = NativeOf(wnd);
    const int f = hd::ScaleOf(e->window);
    e->x = p.x * f;
    e->y = p.y * f;
}

// The modifiers held as of the last key event: mouse events carry them, as the sdl back end's
// carry the keyboard's state (Alt+drag).
int sHeldModifiers = 0;

void InjectMouse(NativeEvent::Type type, HWND wnd, int x, int y, int button) {
    plat::StartWindowing();
    NativeEvent e;
    e.type = type;
    e.modifiers = sHeldModifiers;
    ToNative(wnd, x, y, &e);
    e.button = button;
    // Nothing is delivered here: the event stays in the display's queue until WaitEvent takes it.
    hd::Inject(e);
}

void InjectWindow(NativeEvent::Type type, HWND top, int width = 0, int height = 0) {
    plat::StartWindowing();
    NativeEvent e;
    e.type = type;
    e.window = NativeOf(top);
    // Sizes are given in image pixels and queued in native ones, because WaitEvent divides them by
    // the scale again: 300 x 200 at scale 2 travels as 600 x 400. Events without a size keep 0 x
    // 0.
    const int f = hd::ScaleOf(e.window);
    e.width = width * f;
    e.height = height * f;
    hd::Inject(e);
}

// One key event to the active window; returns the event as injected.
NativeEvent InjectKey(unsigned virtualKey, int modifiers, NativeEvent::Type type) {
    plat::StartWindowing();
    NativeEvent e;
    // The target is the window active at the time of injection, not the one active when the event
    // is taken from the queue.
    e.window = NativeOf(GetActiveWindow());
    e.type = type;
    e.virtualKey = virtualKey;
    e.modifiers = modifiers;
    sHeldModifiers = modifiers;
    hd::Inject(e);
    // KeyPress turns this copy into the TEXT event that follows, so both carry the same window and
    // modifiers.
    return e;
}

}  // namespace

bool Active() {
    const char* v = std::getenv("VORK_DISPLAY");
    return v && std::strcmp(v, "headless") == 0;
}

void MouseMove(HWND wnd, int x, int y) { InjectMouse(NativeEvent::MOUSE_MOVE, wnd, x, y, 0); }
void MouseDown(HWND wnd, int x, int y, int button) { InjectMouse(NativeEvent::MOUSE_DOWN, wnd, x, y, button); }
void MouseUp(HWND wnd, int x, int y, int button) { InjectMouse(NativeEvent::MOUSE_UP, wnd, x, y, button); }

void Wheel(HWND wnd, int x, int y, int notches) {
    plat::StartWindowing();
    NativeEvent e;
    e.type = NativeEvent::WHEEL;
    ToNative(wnd, x, y, &e);
    e.wheel = notches;
    hd::Inject(e);
}

// Takes native pixels of the composed image and does not scale them, so a test can hit any pixel
// of a scaled square or a point outside the window. At scale 2, x = 5 arrives as image x 2, and x
// = -1 arrives as -1.
void NativeMouse(HWND topLevel, int x, int y, bool down, int button) {
    plat::StartWindowing();
    NativeEvent e;
    e.type = down ? NativeEvent::MOUSE_DOWN : NativeEvent::MOUSE_UP;
    e.window = NativeOf(topLevel);
    e.x = x;
    e.y = y;
    e.button = button;
    e.modifiers = sHeldModifiers;
    hd::Inject(e);
}

// Each window copies the factor when it is created, so this affects only top-level windows created
// later; a popup takes its owner's factor. After 0, the next window created reads the factor from
// the environment.
void SetScale(int factor) { hd::S().scale = factor; }

int Scale(HWND topLevel) { return hd::ScaleOf(NativeOf(topLevel)); }

void KeyPress(unsigned virtualKey, int modifiers, int text) {
    // As a real keyboard delivers a chord (and the sdl back end reports it): the modifier keys
    // go down first, each key-down already carrying its own modifier bit, and come up last,
    // each key-up without it.
    struct ModifierKey {
        unsigned vk;
        int bit;
    };
    static const ModifierKey kModifierKeys[] = {{VK_CONTROL, MOD_CTRL}, {VK_MENU, MOD_ALT}, {VK_SHIFT, MOD_SHIFT}};
    // When the key pressed is itself a modifier, its bit is left out of the loop below so that it
    // does not go down twice. KeyPress(VK_SHIFT, MOD_SHIFT, 0) gives one key-down with MOD_SHIFT
    // and one key-up with 0.
    int own = 0;
    for (const ModifierKey& m : kModifierKeys)
        if (m.vk == virtualKey) own = m.bit;
    // `held` follows the modifier keys that are down at each step. For S with Ctrl and Shift the
    // events are Ctrl down, Shift down, S down, S up, Shift up with Ctrl still held, and Ctrl up
    // with none.
    int held = 0;
    for (const ModifierKey& m : kModifierKeys) {
        if (!(modifiers & m.bit) || m.bit == own) continue;
        held |= m.bit;
        InjectKey(m.vk, held, NativeEvent::KEY_DOWN);
    }
    const NativeEvent e = InjectKey(virtualKey, held | own, NativeEvent::KEY_DOWN);
    // The mask makes a negative `char` usable: -28 becomes 0xE4. Control characters and 0x7F give
    // key events but no TEXT.
    const unsigned byte = static_cast<unsigned>(text) & 0xFF;
    if (text != 0 && byte >= 0x20 && byte != 0x7F) {
        NativeEvent t = e;
        t.type = NativeEvent::TEXT;
        // `text` is a byte of code page 1252, which agrees with ASCII below 0x80; above that the
        // table decides, as for 0x80, the euro sign U+20AC. A byte that maps to 0 sends no TEXT.
        t.codePoint = byte < 0x80 ? byte : plat::Cp1252ToUnicode(static_cast<uint8_t>(byte));
        if (t.codePoint) hd::Inject(t);
    }
    InjectKey(virtualKey, held, NativeEvent::KEY_UP);
    // The keys come up in the reverse of the order they went down, each losing its bit before its
    // own key-up is sent.
    for (auto it = std::rbegin(kModifierKeys); it != std::rend(kModifierKeys); ++it) {
        if (!(held & it->bit)) continue;
        held &= ~it->bit;
        InjectKey(it->vk, held, NativeEvent::KEY_UP);
    }
}

// Sends this one event with the modifiers as given and presses no modifier keys for them. They
// stay in `sHeldModifiers` until the next key event, so KeyDown(VK_MENU, MOD_ALT) followed by
// MouseDown begins an Alt+drag, which lasts until KeyUp(VK_MENU, 0).
void KeyDown(unsigned virtualKey, int modifiers) { InjectKey(virtualKey, modifiers, NativeEvent::KEY_DOWN); }

void KeyUp(unsigned virtualKey, int modifiers) { InjectKey(virtualKey, modifiers, NativeEvent::KEY_UP); }

void UnseenKey(unsigned virtualKey, int modifiers, bool down) {
    plat::StartWindowing();
    NativeEvent e;
    e.window = NativeOf(GetActiveWindow());
    e.type = down ? NativeEvent::KEY_DOWN : NativeEvent::KEY_UP;
    e.virtualKey = virtualKey;
    e.modifiers = modifiers;
    e.unseen = true;
    // An unseen key still changes what later mouse events carry, just as a seen one does.
    sHeldModifiers = modifiers;
    hd::Inject(e);
}

// Sends each character as a TEXT event of its own with no key-down before it, the way an input
// method commits text. TypeText is the one that goes through keys.
void TypeUtf8(const char* utf8) {
    if (!utf8) return;
    plat::StartWindowing();
    const std::string text(utf8);
    size_t pos = 0;
    while (pos < text.size()) {
        const uint32_t cp = plat::kernel::NextUtf8(text, &pos);
        // A zero code point ends the typing, and the rest of the text is not sent.
        if (cp == 0) break;
        NativeEvent t;
        t.window = NativeOf(GetActiveWindow());
        t.type = NativeEvent::TEXT;
        t.codePoint = cp;
        t.modifiers = sHeldModifiers;
        t.keyless = true;
        hd::Inject(t);
    }
}

void Compose(const char* utf8, int start, int length) {
    plat::StartWindowing();
    NativeEvent e;
    e.window = NativeOf(GetActiveWindow());
    e.type = NativeEvent::COMPOSITION;
    // Null and an empty string both tell the window that no text is being composed any more.
    e.text = utf8 ? utf8 : "";
    e.editStart = start;
    e.editLength = length;
    hd::Inject(e);
}

bool TextInputRect(HWND topLevel, RECT* rect) {
    const auto it = hd::S().windows.find(NativeOf(topLevel));
    // Until the platform has set a caret rectangle for this window the answer is false, and
    // `*rect` is left untouched.
    if (it == hd::S().windows.end() || !it->second.textInputRectSet || !rect) return false;
    *rect = it->second.textInputRect;
    return true;
}

// Types bytes of code page 1252 through KeyPress. 'a' sends key 65 and the text 'a'; 'A' sends the
// same key with Shift around it. A byte without a key here, such as '!', goes out as virtual key 0
// and still brings its TEXT.
void TypeText(const char* text) {
    if (!text) return;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        const unsigned c = *p;
        unsigned vk = 0;
        int mods = MOD_NONE;
        // The virtual key of a letter is its capital's ASCII code, 32 below the small letter.
        // Return, Tab, Backspace and Escape get a key only, as KeyPress makes no TEXT of control
        // characters.
        if (c >= 'a' && c <= 'z') vk = c - 32;
        else if (c >= 'A' && c <= 'Z') { vk = c; mods = MOD_SHIFT; }
        else if (c >= '0' && c <= '9') vk = c;
        else if (c == ' ') vk = VK_SPACE;
        else if (c == '\r' || c == '\n') vk = VK_RETURN;
        else if (c == '\t') vk = VK_TAB;
        else if (c == '\b') vk = VK_BACK;
        else if (c == 27) vk = VK_ESCAPE;
        KeyPress(vk, mods, static_cast<int>(c));
    }
}

// Handles messages until the queue is empty without waiting for new ones. The windows are
// presented at the end in every case, also after WM_QUIT or at the limit, so a test can look at
// the images straight away.
void Pump() {
    // A procedure that never validates its window would repaint for ever; stop and say so.
    constexpr long LIMIT = 1000000;
    MSG m;
    long n = 0;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            // PeekMessage has taken the quit message off the queue, so it is posted again with its
            // exit code for the program's own loop to find. Going on here instead of leaving would
            // fetch it again and again.
            PostQuitMessage(static_cast<int16_t>(m.wParam));
            break;
        }
        TranslateMessage(&m);
        DispatchMessage(&m);
        if (++n == LIMIT) {
            std::fprintf(stderr, "headless::Pump: stopped after %ld messages (a window that is never validated?)\n", n);
            break;
        }
    }
    plat::PresentWindows();
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    // The steady clock keeps the timeout right when the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        Pump();
        // The condition is tested after each Pump and before the deadline, so a timeout of 0 still
        // pumps once and tests once. A Pump is not cut short, so the call can last longer than
        // `timeoutMs`.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // A short sleep leaves the processor to other threads or processes whose work `done` may
        // be waiting for.
        usleep(500);
    }
}

// The window system keeps the window at least as large as its minimum size.
void Resize(HWND topLevel, int width, int height) {
    int minWidth = 0, minHeight = 0;
    // With a minimum of 200 x 100, asking for 150 x 300 reports 200 x 300. A window without a
    // minimum gives 0 x 0, which limits nothing. Only the event is sent; the size in the display's
    // record changes when the platform calls setSize.
    MinimumSize(topLevel, &minWidth, &minHeight);
    InjectWindow(NativeEvent::RESIZED, topLevel, std::max(width, minWidth), std::max(height, minHeight));
}
void Close(HWND topLevel) { InjectWindow(NativeEvent::CLOSE, topLevel); }
void DropFile(HWND topLevel, const std::string& utf8Path) {
    plat::StartWindowing();
    NativeEvent e;
    e.type = NativeEvent::DROP_FILE;
    e.window = NativeOf(topLevel);
    e.text = utf8Path;
    hd::Inject(e);
}
// Only reports the loss: the display's record stays until the platform calls destroyWindow, so the
// functions below still find the window.
void DestroyNative(HWND topLevel) { InjectWindow(NativeEvent::DESTROYED, topLevel); }
void Expose(HWND topLevel) { InjectWindow(NativeEvent::EXPOSED, topLevel); }
void Minimize(HWND topLevel) { InjectWindow(NativeEvent::MINIMIZED, topLevel); }
// The event carries the size 0 x 0; a new size has to be sent separately with Resize.
void Maximize(HWND topLevel) { InjectWindow(NativeEvent::MAXIMIZED, topLevel); }
void Restore(HWND topLevel) { InjectWindow(NativeEvent::RESTORED, topLevel); }
void Activate(HWND topLevel, bool gained) {
    InjectWindow(gained ? NativeEvent::FOCUS_GAINED : NativeEvent::FOCUS_LOST, topLevel);
}

int PresentCount(HWND topLevel) {
    auto& windows = hd::S().windows;
    auto it = windows.find(NativeOf(topLevel));
    // Counts every present, even of an unchanged image; 0 also stands for a window the display
    // does not know.
    return it == windows.end() ? 0 : it->second.presents;
}

// Points into the display's own record: the next present changes the image, and destroying the
// window ends its life. On a scaled display it holds native pixels, so a 100 x 80 image at scale 2
// is 200 x 160 here.
const plat::Surface* PresentedImage(HWND topLevel) {
    auto& windows = hd::S().windows;
    auto it = windows.find(NativeOf(topLevel));
    return it == windows.end() ? nullptr : &it->second.image;
}

// Unlike the back end's getPosition, this also answers for a window that was never placed, and
// gives (0, 0) for an unknown one.
void NativePosition(HWND topLevel, int* x, int* y) {
    auto& windows = hd::S().windows;
    auto it = windows.find(NativeOf(topLevel));
    *x = it == windows.end() ? 0 : it->second.x;
    *y = it == windows.end() ? 0 : it->second.y;
}

void MoveNative(HWND topLevel, int x, int y) {
    auto& windows = hd::S().windows;
    auto it = windows.find(NativeOf(topLevel));
    if (it == windows.end()) return;
    it->second.x = x;
    it->second.y = y;
    // Marks the place as known, so that getPosition reports it from now on. No event is queued for
    // the move.
    it->second.placed = true;
}

void SetScreens(const std::vector<RECT>& screens) {
    auto& areas = hd::S().screens;
    areas.clear();
    // The right and bottom edges are exclusive: {0, 0, 1024, 740} becomes an area of 1024 x 740.
    // The first rectangle is the primary screen, and an empty list makes a display that tells no
    // areas.
    for (const RECT& r : screens) areas.push_back({r.left, r.top, r.right - r.left, r.bottom - r.top});
}

void SharePlaces(bool shared) { hd::S().placesShared = shared; }

void SetDesktopName(const std::string& name) { hd::S().desktopName = name; }

bool IsNativeDialogOf(HWND dialog, HWND owner) {
    auto& windows = hd::S().windows;
    auto it = windows.find(NativeOf(dialog));
    // Without the test for 0, an owner that has no native window would match a record whose
    // `dialogOwner` is 0.
    return it != windows.end() && NativeOf(owner) != 0 && it->second.dialogOwner == NativeOf(owner);
}

// Reports the first popup found when several are open. Either pointer may be null, and the image
// pointer lasts no longer than the popup's record.
bool OpenPopupWindow(RECT* onDesktop, const plat::Surface** image) {
    for (const auto& [id, w] : hd::S().windows) {
        if (!w.popup) continue;
        if (onDesktop)
            *onDesktop = RECT{static_cast<int16_t>(w.x), static_cast<int16_t>(w.y), static_cast<int16_t>(w.x + w.width),
                              static_cast<int16_t>(w.y + w.height)};
        if (image) *image = &w.image;
        return true;
    }
    return false;
}

// Zeros for an unknown window or an unset minimum let Resize apply the result without a special
// case.
void MinimumSize(HWND topLevel, int* width, int* height) {
    auto& windows = hd::S().windows;
    auto it = windows.find(NativeOf(topLevel));
    *width = it == windows.end() ? 0 : it->second.minWidth;
    *height = it == windows.end() ? 0 : it->second.minHeight;
}

std::vector<uint32_t> WindowIcon(HWND topLevel, int* width, int* height) {
    auto& windows = hd::S().windows;
    auto it = windows.find(NativeOf(topLevel));
    if (it == windows.end()) {
        *width = *height = 0;
        return {};
    }
    *width = it->second.iconWidth;
    *height = it->second.iconHeight;
    // The pixels are returned as a copy, so they outlast the window.
    return it->second.icon;
}

void SetHostClipboard(const std::string& utf8) {
    hd::S().clipboard = utf8;
    // Marks the text as another program's, which makes foreignClipboard report it unless it is
    // empty. The next setClipboard by the platform turns the mark round.
    hd::S().clipboardOurs = false;
}
std::string HostClipboard() { return hd::S().clipboard; }
void SetPrimarySelection(const std::string& utf8) { hd::S().primarySelection = utf8; }
std::string PrimarySelection() { return hd::S().primarySelection; }

const plat::Surface* ClientSurface(HWND wnd) { return plat::WindowSurface(wnd); }

plat::Surface Compose(HWND topLevel) {
    plat::Surface image;
    // Composes the window afresh instead of reading what was last presented, so the result needs
    // no present before it and is not enlarged by the display's scale.
    plat::ComposeTopLevel(topLevel, &image);
    return image;
}

bool WritePng(HWND topLevel, const char* path) {
    plat::Surface image;
    if (!plat::ComposeTopLevel(topLevel, &image)) return false;
    return WritePng(image, path);
}

namespace {

// PNG stores numbers with the highest byte first: 300 is written as 00 00 01 2C.
void Put32(std::vector<unsigned char>& out, uint32_t v) {
    out.push_back(static_cast<unsigned char>(v >> 24));
    out.push_back(static_cast<unsigned char>(v >> 16));
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v));
}

void Chunk(std::vector<unsigned char>& out, const char type[4], const unsigned char* data, size_t size) {
    Put32(out, static_cast<uint32_t>(size));
    // The checksum covers the type and the data but not the length, so its start is noted after
    // the length is written. The length in turn counts the data alone, hence `size + 4` below.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (size) out.insert(out.end(), data, data + size);
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(size + 4));
    Put32(out, static_cast<uint32_t>(crc));
}

}  // namespace

bool WritePng(const plat::Surface& surface, const char* path) {
    if (!path || surface.width <= 0 || surface.height <= 0) return false;
    // Raw scanlines: filter byte 0, then RGB.
    const size_t stride = 1 + static_cast<size_t>(surface.width) * 3;
    // A 2 x 2 image has a stride of 1 + 2 * 3 = 7 bytes and takes 14 in all. The top byte of each
    // pixel is dropped, so the file has no transparency.
    std::vector<unsigned char> raw(stride * static_cast<size_t>(surface.height));
    for (int y = 0; y < surface.height; ++y) {
        unsigned char* o = raw.data() + stride * static_cast<size_t>(y);
        *o++ = 0;
        const uint32_t* row = surface.row(y);
        for (int x = 0; x < surface.width; ++x) {
            *o++ = static_cast<unsigned char>(row[x] >> 16);
            *o++ = static_cast<unsigned char>(row[x] >> 8);
            *o++ = static_cast<unsigned char>(row[x]);
        }
    }
    // Room for the worst case. `compress` then replaces `packedSize` with the real length while
    // the vector keeps its full size, so IDAT must be written with `packedSize`.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size())) != Z_OK) return false;

    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> ihdr;
    Put32(ihdr, static_cast<uint32_t>(surface.width));
    Put32(ihdr, static_cast<uint32_t>(surface.height));
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter choice, no interlace
    // The order is fixed by the format: IHDR comes first and the empty IEND closes the file.
    Chunk(png, "IHDR", ihdr.data(), ihdr.size());
    Chunk(png, "IDAT", packed.data(), packedSize);
    Chunk(png, "IEND", nullptr, 0);

    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // The file is closed even after a short write, and a failing close counts as failure because
    // buffered bytes may reach the disk only then. A failed write can leave a partial file behind.
    return std::fclose(f) == 0 && ok;
}

// Refers to the live list, which grows with every box shown and is emptied by ClearMessageBoxes;
// copy what has to outlast that.
const std::vector<RecordedMessageBox>& MessageBoxes() { return hd::S().boxes; }
void ClearMessageBoxes() { hd::S().boxes.clear(); }
int BeepCount() { return hd::S().beeps; }

}  // namespace headless
