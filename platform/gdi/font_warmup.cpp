// Making the stock fonts ready on a thread of their own. Reading fontconfig's configuration and
// caches, opening the stock faces and measuring the widest character of the proportional one
// take about 5 ms; opening the display takes longer and waits mostly on other things, so the
// two are done side by side. Whoever asks for a font first waits for the thread to end.
#include "platform/gdi/font_warmup.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/gdi/gdi_internal.h"
#include "platform/internal/bridge.h"
#include "platform/internal/library_call.h"

namespace plat::gdi {

namespace {

struct WarmUp {
    std::mutex lock;
    std::condition_variable done;
    bool started = false;
    bool running = false;
};

// Never destroyed: the thread may still run while the process ends.
WarmUp& TheWarmUp() {
    static WarmUp* warmUp = new WarmUp;
    return *warmUp;
}

std::atomic<bool> sRunning{false};
thread_local bool tWarming = false;

constexpr int kStockFonts[] = {OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, SYSTEM_FIXED_FONT};

void MakeStockFontsReady() {
    tWarming = true;
    {
        rtl::LibraryCall scope;  // fontconfig's and FreeType's complaints stay out of the pane
        for (int id : kStockFonts) Realize(StockLogFont(id));
        // The menus' font: its text metrics measure every character.
        Realize(StockLogFont(SYSTEM_FONT))->MaxCharWidth();
    }
    WarmUp& w = TheWarmUp();
    std::lock_guard<std::mutex> hold(w.lock);
    w.running = false;
    sRunning.store(false, std::memory_order_release);
    w.done.notify_all();
}

}  // namespace

void AwaitFontWarmUp() {
    if (!sRunning.load(std::memory_order_acquire) || tWarming) return;
    WarmUp& w = TheWarmUp();
    std::unique_lock<std::mutex> hold(w.lock);
    w.done.wait(hold, [&] { return !w.running; });
}

}  // namespace plat::gdi

void plat::StartFontWarmUp() {
    using namespace plat::gdi;
    WarmUp& w = TheWarmUp();
    std::lock_guard<std::mutex> hold(w.lock);
    if (w.started) return;
    w.started = w.running = true;
    sRunning.store(true, std::memory_order_release);
    try {
        std::thread(MakeStockFontsReady).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the fonts are made when first asked for, as without this.
        w.running = false;
        sRunning.store(false, std::memory_order_release);
    }
}
