// Asking the Wayland compositor's registry for a seat, on a connection of its own that is
// closed again at once.
#include "platform/display/wayland_probe.h"

#include <wayland-client.h>

#include <cstring>

namespace plat::wayland {

namespace {

void OnGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    if (std::strcmp(interface, wl_seat_interface.name) == 0) *static_cast<bool*>(data) = true;
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kListener = {OnGlobal, OnGlobalRemove};

}  // namespace

Seat ProbeSeat() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return Seat::UNREACHABLE;
    bool seat = false;
    wl_registry* registry = wl_display_get_registry(display);
    const bool answered = registry && wl_registry_add_listener(registry, &kListener, &seat) == 0 &&
                          wl_display_roundtrip(display) >= 0;
    if (registry) wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (!answered) return Seat::UNREACHABLE;
    return seat ? Seat::PRESENT : Seat::ABSENT;
}

}  // namespace plat::wayland
