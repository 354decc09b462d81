// The host's state records.
#include "frontend/host/state.h"

HostRun& hostRun() {
    static HostRun run;
    return run;
}

MenuToggles& toggles() {
    static MenuToggles menuToggles;
    return menuToggles;
}
