// The platform without its controls and menus: nothing to register, plain non-client bands.
// The control and menu code replaces this file with its own InstallExtensions.
#include "platform/user/nonclient.h"

namespace plat::nc {

void InstallExtensions() {}

}  // namespace plat::nc
