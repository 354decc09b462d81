// The threads that help a search of a large store: made at the first such search and kept,
// waiting, for the next ones, so that a search wakes threads that are there instead of
// starting new ones.
#pragma once

// Runs `work(context)` at once on up to `helpers` kept threads (fewer when no more can be
// made) while this thread waits: a thread that idles between searches gets a processor at
// once on a busy machine, where this one, busy before, may wait its turn, and a search waits
// for its slowest part. When no helper has begun within 2 ms (or there is none), this thread
// runs it too. Returns when the work is done and every helper that had begun has ended; a
// helper that had not begun by then does not run it. `work` must return once there is nothing
// left for it to do.
void RunWithHelpers(unsigned helpers, void (*work)(void* context), void* context);

template <typename Work>
void RunWithHelpers(unsigned helpers, Work& work) {
    RunWithHelpers(helpers, [](void* context) { (*static_cast<Work*>(context))(); }, &work);
}
