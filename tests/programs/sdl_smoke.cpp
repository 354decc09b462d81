// A window on the sdl back end alone: presents a pattern, prints every event it gets, and
// reacts to a few keys so that a script can drive it under a real display.
//
//   sdl_smoke [--seconds N]   run until Esc, a close request or N seconds (default 20)
//   sdl_smoke --bench         time presents of 598 x 374 and 1024 x 768 images against a copy
//
// Keys: Ctrl+C puts a text on the host clipboard, Ctrl+V prints the host clipboard,
// M shows a message box (OK/Cancel), Y one with Yes/No, B beeps. A click paints a yellow
// square where it landed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/backend.h"
#include "platform/win16/constants.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kTypeNames[] = {
    "NONE",   "MOUSE_MOVE", "MOUSE_DOWN", "MOUSE_UP",  "WHEEL",     "KEY_DOWN",     "KEY_UP",
    "TEXT",   "CLOSE",      "RESIZED",    "MINIMIZED", "MAXIMIZED", "RESTORED",     "EXPOSED",
    "FOCUS_GAINED", "FOCUS_LOST", "WAKE", "DROP_FILE", "DESTROYED", "COMPOSITION",
};

constexpr uint32_t kBackground = 0x2040C0;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kYellow = 0xFFFF00;

// A surface whose row table runs bottom to top over its pixel block, as a scrolled surface's
// may: the back end must follow the table, not assume contiguous rows.
void makeSurface(plat::Surface* s, int width, int height) {
    s->width = width;
    s->height = height;
    s->pixels.assign(static_cast<size_t>(width) * height, kBackground);
    s->rows.resize(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        s->rows[static_cast<size_t>(y)] = s->pixels.data() + static_cast<size_t>(height - 1 - y) * width;
}

void fill(plat::Surface* s, int left, int top, int right, int bottom, uint32_t color) {
    for (int y = std::max(top, 0); y < std::min(bottom, s->height); ++y)
        for (int x = std::max(left, 0); x < std::min(right, s->width); ++x) s->row(y)[x] = color;
}

// Background, a red square near the top left and a green one near the bottom right.
void pattern(plat::Surface* s, int width, int height) {
    makeSurface(s, width, height);
    fill(s, 20, 20, 60, 60, kRed);
    fill(s, width - 60, height - 60, width - 20, height - 20, kGreen);
}

void printEvent(const plat::NativeEvent& e) {
    const char* name = e.type >= 0 && e.type <= plat::NativeEvent::COMPOSITION ? kTypeNames[e.type] : "?";
    std::printf("event %s win=%d", name, e.window);
    switch (e.type) {
        case plat::NativeEvent::MOUSE_MOVE:
        case plat::NativeEvent::MOUSE_DOWN:
        case plat::NativeEvent::MOUSE_UP:
            std::printf(" x=%d y=%d button=%d mods=%d", e.x, e.y, e.button, e.modifiers);
            break;
        case plat::NativeEvent::WHEEL:
            std::printf(" x=%d y=%d wheel=%d", e.x, e.y, e.wheel);
            break;
        case plat::NativeEvent::KEY_DOWN:
        case plat::NativeEvent::KEY_UP:
            std::printf(" vk=0x%02X mods=%d", e.virtualKey, e.modifiers);
            break;
        case plat::NativeEvent::TEXT:
            std::printf(" cp=U+%04X%s", static_cast<unsigned>(e.codePoint), e.keyless ? " keyless" : "");
            break;
        case plat::NativeEvent::COMPOSITION:
            std::printf(" text='%s' start=%d length=%d", e.text.c_str(), e.editStart, e.editLength);
            break;
        case plat::NativeEvent::RESIZED:
            std::printf(" size=%dx%d", e.width, e.height);
            break;
        default:
            break;
    }
    std::printf("\n");
}

// Escapes line ends so that a text prints on one line.
std::string oneLine(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Waits for a WAKE (other events are printed) for up to `limitMs`; the time it took or -1.
double waitForWake(const plat::Backend& b, int limitMs) {
    auto t0 = Clock::now();
    plat::NativeEvent e;
    while (msSince(t0) < limitMs) {
        if (!b.waitEvent(limitMs, &e)) continue;
        if (e.type == plat::NativeEvent::WAKE) return msSince(t0);
        printEvent(e);
    }
    return -1;
}

void wakeChecks(const plat::Backend& b) {
    // From another thread, while the wait is in progress.
    std::thread waker([&b] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        b.wake();
    });
    double ms = waitForWake(b, 3000);
    waker.join();
    std::printf(ms >= 0 ? "wake thread ok %.0f ms\n" : "wake thread FAILED\n", ms);
    // Before the wait: it returns at once; two wakes make one WAKE.
    b.wake();
    b.wake();
    ms = waitForWake(b, 3000);
    plat::NativeEvent e;
    bool extra = false;
    while (b.waitEvent(50, &e)) extra = extra || e.type == plat::NativeEvent::WAKE;
    std::printf(ms >= 0 && ms < 50 && !extra ? "wake early ok\n" : "wake early FAILED\n");
}

// Opens and shows a window presenting the test pattern; 0 when no window could be created.
int openWindow(const plat::Backend& b, const char* title, int width, int height, plat::Surface* image) {
    const int id = b.createWindow(title, width, height);
    if (!id) {
        std::fprintf(stderr, "sdl_smoke: cannot create a window\n");
        return 0;
    }
    b.show(id, SW_SHOWNORMAL);
    pattern(image, width, height);
    b.present(id, *image);
    return id;
}

// Times presents of a changing image against a row-by-row copy of the same image.
int benchSize(const plat::Backend& b, int width, int height) {
    const int rounds = 300;
    plat::Surface image;
    const int id = openWindow(b, "sdl smoke bench", width, height, &image);
    if (!id) return 1;
    std::vector<uint32_t> copy(image.pixels.size());
    auto t0 = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        image.row(i % height)[i % width] ^= 0xFFFFFF;  // a changed image each time
        b.present(id, image);
    }
    double presentMs = msSince(t0) / rounds;
    t0 = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        image.row(i % height)[i % width] ^= 0xFFFFFF;
        for (int y = 0; y < height; ++y)
            std::memcpy(copy.data() + static_cast<size_t>(y) * width, image.row(y),
                        static_cast<size_t>(width) * 4u);
    }
    double copyMs = msSince(t0) / rounds;
    std::printf("present %dx%d: %.3f ms each; row copy of the image: %.3f ms\n", width, height,
                presentMs, copyMs);
    b.destroyWindow(id);
    return 0;
}

// Times a look at the event queue with nothing waiting, as a busy program makes it often.
void benchPoll(const plat::Backend& b) {
    const int rounds = 200000;
    plat::NativeEvent e;
    while (b.waitEvent(0, &e)) {
    }
    auto t0 = Clock::now();
    for (int i = 0; i < rounds; ++i) b.waitEvent(0, &e);
    std::printf("waitEvent(0) with nothing pending: %.3f us each\n", msSince(t0) * 1000.0 / rounds);
}

int bench(const plat::Backend& b) {
    if (benchSize(b, 598, 374) || benchSize(b, 1024, 768)) return 1;
    benchPoll(b);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int seconds = 20;
    bool benchMode = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) seconds = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--bench")) benchMode = true;
        else {
            std::fprintf(stderr, "usage: sdl_smoke [--seconds N] [--bench]\n");
            return 2;
        }
    }

    const plat::Backend& b = plat::SdlBackend();
    if (!b.available()) {
        std::fprintf(stderr, "sdl_smoke: no display (run under xvfb-run)\n");
        return 3;
    }
    std::string error;
    if (!b.start(&error)) {
        std::fprintf(stderr, "sdl_smoke: %s\n", error.c_str());
        return 3;
    }
    std::printf("started %s\n", b.name);
    if (benchMode) return bench(b);
    wakeChecks(b);

    int width = 320, height = 240;
    plat::Surface image;
    const int id = openWindow(b, "sdl smoke \xC3\xA9", width, height, &image);  // a non-ASCII title
    if (!id) return 1;
    std::printf("ready win=%d size=%dx%d\n", id, width, height);

    auto t0 = Clock::now();
    plat::NativeEvent e;
    while (msSince(t0) < seconds * 1000.0) {
        if (!b.waitEvent(200, &e)) continue;
        printEvent(e);
        switch (e.type) {
            case plat::NativeEvent::CLOSE:
                std::printf("bye close\n");
                b.destroyWindow(id);
                return 0;
            case plat::NativeEvent::RESIZED:
                pattern(&image, e.width, e.height);
                b.present(id, image);
                break;
            case plat::NativeEvent::EXPOSED:
                b.present(id, image);
                break;
            case plat::NativeEvent::MOUSE_DOWN:
                fill(&image, e.x - 10, e.y - 10, e.x + 10, e.y + 10, kYellow);
                b.present(id, image);
                break;
            case plat::NativeEvent::KEY_DOWN:
                if (e.virtualKey == VK_ESCAPE) {
                    std::printf("bye escape\n");
                    b.destroyWindow(id);
                    return 0;
                }
                if (e.virtualKey == 'C' && e.modifiers == 2) {
                    b.setClipboard(plat::HostTextOfUtf8("smoke clipboard \xC3\xA9\nline two"));
                    std::printf("clipboard set\n");
                } else if (e.virtualKey == 'V' && e.modifiers == 2) {
                    std::printf("clipboard get [%s]\n", oneLine(b.getClipboard()).c_str());
                } else if ((e.virtualKey == 'M' || e.virtualKey == 'Y') && e.modifiers == 0) {
                    unsigned type = e.virtualKey == 'M' ? MB_OKCANCEL | MB_ICONQUESTION
                                                        : MB_YESNO | MB_ICONEXCLAMATION;
                    std::printf("messagebox open\n");
                    int answer = b.messageBox(id, "Go on?\r\nA second line.", "smoke box", type);
                    std::printf("messagebox answer=%d\n", answer);
                } else if (e.virtualKey == 'B' && e.modifiers == 0) {
                    b.beep();
                    std::printf("beep done\n");
                }
                break;
            default:
                break;
        }
    }
    std::printf("timeout\n");
    b.destroyWindow(id);
    return 4;
}
