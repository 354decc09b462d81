// The kept helper threads of a search. One search starts at a time (from the window's thread);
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

// How long the searching thread waits for a first helper before it works alone, and how often
// it looks whether the job is done.
constexpr std::chrono::milliseconds kWaitAlone{2};
constexpr std::chrono::microseconds kLookAgain{200};

struct Helpers {
    std::mutex lock;
    std::condition_variable wake;      // a search began, or the program ends
    std::condition_variable progress;  // a helper began or ended its run
    std::vector<std::thread> threads;
    uint64_t search = 0;  // the number of the latest search
    unsigned open = 0;    // places in it that no helper has taken yet
    unsigned begun = 0;   // helpers that began it
    HelperJob job{};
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
            ++begun;
            const HelperJob mine = job;  // keeps the job's state while this thread runs it
            hold.unlock();
            progress.notify_all();
            mine.run(mine.state.get());
            progress.notify_all();
            hold.lock();
        }
    }
};

Helpers& TheHelpers() {
    static Helpers helpers;
    return helpers;
}

}  // namespace

void RunWithHelpers(unsigned helpers, const HelperJob& job) {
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
    h.job = job;
    hold.unlock();
    h.wake.notify_all();
    hold.lock();
    const auto done = [&] { return job.done(job.state.get()); };
    if (h.open == 0 || !h.progress.wait_for(hold, kWaitAlone, [&] { return h.begun > 0 || done(); })) {
        hold.unlock();
        job.run(job.state.get());
        hold.lock();
    }
    while (!done()) h.progress.wait_for(hold, kLookAgain);
    h.open = 0;  // a helper that has not woken yet does not take part
    h.job = HelperJob{};
}
