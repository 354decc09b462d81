// The screens there are, as the back end reports them.
#include <algorithm>
#include <vector>

#include "platform/internal/coord16.h"
#include "platform/user/user_internal.h"
#include "platform/win16/user.h"

namespace plat {

// Asks the back end for at most max screens and writes each as a RECT, its right and bottom being
// origin plus size. Returns the number written, or 0 for a null array, a max below 1 or a back end
// without screenAreas.
int ScreenAreas(RECT* areas, int max) {
    if (!areas || max <= 0) return 0;
    user::EnsureStarted();
    if (!user::Display().screenAreas) return 0;
    std::vector<ScreenArea> found(static_cast<size_t>(max));
    // Clamping the reported count keeps the loop inside both arrays.
    const int n = std::clamp(user::Display().screenAreas(found.data(), max), 0, max);
    for (int i = 0; i < n; ++i) {
        const ScreenArea& a = found[static_cast<size_t>(i)];
        areas[i].left = static_cast<int16_t>(Coord16(a.x));
        areas[i].top = static_cast<int16_t>(Coord16(a.y));
        areas[i].right = static_cast<int16_t>(Coord16(a.x + a.width));
        areas[i].bottom = static_cast<int16_t>(Coord16(a.y + a.height));
    }
    return n;
}

}  // namespace plat
