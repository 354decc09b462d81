// Private to the headless back end and its test interface.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/display/backend.h"
#include "platform/headless.h"

namespace plat::headless_display {

struct NativeWindow {
    std::string title;
    int width = 0, height = 0;
    bool visible = false;
    int presents = 0;
    int scale = 1;  // native pixels per image pixel, each way
    Surface image;  // the last image as the display shows it (scaled)
    int iconWidth = 0, iconHeight = 0;
    int minWidth = 0, minHeight = 0;  // the smallest size the window may be given; 0: none
    int x = 0, y = 0;                 // where the window is on the desktop,
    bool placed = false;              // once it has been placed or moved there
    int dialogOwner = 0;              // a dialog box's: the native window it is kept above
    bool popup = false;               // a popup menu's window
    std::vector<uint32_t> icon;
    RECT textInputRect{};  // the caret's place for input methods, in image pixels
    bool textInputRectSet = false;
};

struct State {
    std::mutex mutex;  // guards `events` and `woken`: tests may inject from another thread
    std::condition_variable cv;
    std::deque<NativeEvent> events;
    bool woken = false;
    std::map<int, NativeWindow> windows;
    int nextId = 1;
    int scale = 0;  // the factor of windows made from now on; 0: VORK_SCALE decides
    std::string clipboard;
    bool clipboardOurs = false;  // the program's offer, not another program's text
    std::string primarySelection;
    std::vector<headless::RecordedMessageBox> boxes;
    int beeps = 0;
    // The screens of the desktop; one of 1024 x 768 unless a test sets others.
    std::vector<ScreenArea> screens{ScreenArea{0, 0, 1024, 768}};
    // Whether the display says its windows' places are shared with other processes (a test's
    // stand-in for an X11 desktop); each process's desktop is its own unless a test says so.
    bool placesShared = false;
    // The name of that desktop: the processes of a test tell each other of their windows
    // only where their names are the same.
    std::string desktopName;
};

State& S();
// The scale of native window `id` (1 when there is none).
int ScaleOf(int id);
void Inject(const NativeEvent& e);

}  // namespace plat::headless_display
