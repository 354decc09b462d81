// The kept helper threads of a search. One search runs at a time (from the window's thread);
// each has a number, and a helper takes part in a search when it wakes while a place in it is
// still open.
#include "frontend/window/find_threads.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// How long the searching thread waits for a first helper before it works alone.
constexpr std::chrono::milliseconds kWaitAlone{2};

struct Helpers {
    std::mutex lock;
    std::condition_variable wake;  // a search began, or the program ends
    std::condition_variable ended;  // a helper's run ended
    std::vector<std::thread> threads;
    uint64_t search = 0;  // the number of the latest search
    unsigned open = 0;    // places in it that no helper has taken yet
    unsigned running = 0;  // helpers running it
    unsigned begun = 0;    // helpers that began it
    void (*work)(void*) = nullptr;
    void* context = nullptr;
    bool closing = false;

    ~Helpers() {
        {
            std::lock_guard<std::mutex> hold(lock);
            closing = true;
        }
        wake.notify_all();
        for (std::thread& t : threads) t.join();
    }

    void Serve(uint64_t seen) {
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            wake.wait(hold, [&] { return closing || search != seen; });
            if (closing) return;
            seen = search;
            if (open == 0) continue;
            --open;
            ++running;
            ++begun;
            void (*const run)(void*) = work;
            void* const with = context;
            hold.unlock();
            run(with);
            hold.lock();
            if (--running == 0) ended.notify_one();
        }
    }
};

Helpers& TheHelpers() {
    static Helpers helpers;
    return helpers;
}

}  // namespace

void RunWithHelpers(unsigned helpers, void (*work)(void*), void* context) {
    Helpers& h = TheHelpers();
    std::unique_lock<std::mutex> hold(h.lock);
    while (h.threads.size() < helpers) {
        try {
            h.threads.emplace_back([&h, seen = h.search] { h.Serve(seen); });
        } catch (...) {
            break;  // no more threads to be had: those there (this one at least) do the work
        }
    }
    ++h.search;
    h.open = helpers < h.threads.size() ? helpers : static_cast<unsigned>(h.threads.size());
    h.begun = 0;
    h.work = work;
    h.context = context;
    hold.unlock();
    h.wake.notify_all();
    // The work is done once a helper has begun and every helper that began has ended (one ends
    // only when nothing is left to take). This thread waits meanwhile; when no helper has
    // begun after a short while, or there is none, it takes part too.
    hold.lock();
    const auto done = [&] { return h.begun > 0 && h.running == 0; };
    if (h.open == 0 || !h.ended.wait_for(hold, kWaitAlone, done)) {
        hold.unlock();
        work(context);
        hold.lock();
    }
    h.open = 0;  // a helper that has not woken yet is not waited for
    h.ended.wait(hold, [&] { return h.running == 0; });
}
