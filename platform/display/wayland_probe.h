// A look at the Wayland compositor before SDL is started on it. Private to platform/display/.
#pragma once

namespace plat::wayland {

enum class Seat { PRESENT, ABSENT, UNREACHABLE };

// Whether the compositor that WAYLAND_DISPLAY names offers a seat (a keyboard and pointer
// group). A window needs one, and SDL's start-up on a compositor without one fails hard.
Seat ProbeSeat();

}  // namespace plat::wayland
