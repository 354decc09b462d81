// The steps run when the display goes away under the program.
#include "platform/internal/display_lost.h"

#include <atomic>

namespace plat {
namespace {

void (*sApplicationHook)() = nullptr;
constexpr int kMostPlatformHooks = 4;
void (*sPlatformHooks[kMostPlatformHooks])() = {};
int sPlatformHookCount = 0;
std::atomic<bool> sRun{false};

}  // namespace

void SetApplicationDisplayLostHook(void (*hook)()) { sApplicationHook = hook; }

void AddPlatformDisplayLostHook(void (*hook)()) {
    for (int i = 0; i < sPlatformHookCount; ++i)
        if (sPlatformHooks[i] == hook) return;
    // Hooks run in the order added; a fifth distinct one is not kept.
    if (sPlatformHookCount < kMostPlatformHooks) sPlatformHooks[sPlatformHookCount++] = hook;
}

void RunDisplayLostHooks() {
    // The flag is set before the first hook runs, so a second call, even from inside a hook or
    // another thread, returns at once without waiting for the steps.
    if (sRun.exchange(true)) return;
    if (sApplicationHook) sApplicationHook();
    for (int i = 0; i < sPlatformHookCount; ++i) sPlatformHooks[i]();
}

}  // namespace plat
