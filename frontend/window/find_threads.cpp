// The kept helper threads of a search. One search runs at a time (from the window's thread);
// each has a number, and a helper takes part in a search when it wakes while a place in it is
// still open.
#include "frontend/window/find_threads.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Helpers {
    std::mutex lock;
    std::condition_variable wake;  // a search began, or the program ends
    std::condition_variable ended;  // a helper's run ended
    std::vector<std::thread> threads;
    uint64_t search = 0;  // the number of the latest search
    unsigned open = 0;    // places in it that no helper has taken yet
    unsigned running = 0;  // helpers running it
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
    {
        std::lock_guard<std::mutex> hold(h.lock);
        while (h.threads.size() < helpers) {
            try {
                h.threads.emplace_back([&h, seen = h.search] { h.Serve(seen); });
            } catch (...) {
                break;  // no more threads to be had: those there (this one at least) do the work
            }
        }
        ++h.search;
        h.open = helpers < h.threads.size() ? helpers : static_cast<unsigned>(h.threads.size());
        h.work = work;
        h.context = context;
    }
    h.wake.notify_all();
    work(context);
    std::unique_lock<std::mutex> hold(h.lock);
    h.open = 0;  // a helper that has not woken yet is not waited for
    h.ended.wait(hold, [&] { return h.running == 0; });
}
