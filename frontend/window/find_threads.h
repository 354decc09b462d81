// The threads that help a search of a large store: made at the first such search and kept,
// waiting, for the next ones, so that a search wakes threads that are there instead of
// starting new ones.
#pragma once

#include <memory>

// A search's work as its threads share it: `run` takes and does parts of it until none is
// left to do; `done` says whether every part whose result is needed has one. The state lives
// while any thread still runs it.
struct HelperJob {
    void (*run)(void* state);
    bool (*done)(const void* state);
    std::shared_ptr<void> state;
};

// Runs the job at once on up to `helpers` kept threads (fewer when no more can be made) while
// this thread waits: a thread that idles between searches gets a processor at once on a busy
// machine, where this one, busy before, may wait its turn. When no helper has begun within
// 2 ms (or there is none), this thread runs it too. Returns once the job is done; a helper
// still in a part that is no longer needed finishes it afterwards, and one that had not begun
// by then does not run it.
void RunWithHelpers(unsigned helpers, const HelperJob& job);
