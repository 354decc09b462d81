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
    // The smallest size the user may give it; recorded only: like a display without a window
    // manager, this one delivers every resize it is given.
    int minWidth = 0, minHeight = 0;
    Surface image;  // the last image as the display shows it (scaled)
    int iconWidth = 0, iconHeight = 0;
    std::vector<uint32_t> icon;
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
    std::vector<headless::RecordedMessageBox> boxes;
    int beeps = 0;
};

State& S();
// The scale of native window `id` (1 when there is none).
int ScaleOf(int id);
void Inject(const NativeEvent& e);

}  // namespace plat::headless_display
