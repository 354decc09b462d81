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
    Surface image;
    int iconWidth = 0, iconHeight = 0;
    int minWidth = 0, minHeight = 0;  // the smallest size the window may be given; 0: none
    std::vector<uint32_t> icon;
};

struct State {
    std::mutex mutex;  // guards `events` and `woken`: tests may inject from another thread
    std::condition_variable cv;
    std::deque<NativeEvent> events;
    bool woken = false;
    std::map<int, NativeWindow> windows;
    int nextId = 1;
    std::string clipboard;
    std::string primarySelection;
    std::vector<headless::RecordedMessageBox> boxes;
    int beeps = 0;
};

State& S();
void Inject(const NativeEvent& e);

}  // namespace plat::headless_display
