// Whole-factor scaling of the presented image. The system's coordinates stay unscaled: a back
// end multiplies sizes and pixels by the factor when it shows a window, and divides pointer
// positions and native sizes by it when it reads them. Private to platform/display/.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/display/damage.h"
#include "platform/internal/surface.h"

namespace plat::display {

constexpr int MAX_SCALE = 3;

// The factor for a display of `dpi` dots per inch: the nearest whole multiple of 96, 1 to 3
// (1 for an unknown or implausible resolution).
int ScaleForDpi(double dpi);

// The factor VORK_SCALE asks for, or `fallback` when it is not set. A value other than 1, 2
// or 3 is said once on the process's standard error and `fallback` is used.
int ScaleFromEnvironment(int fallback);

// Copies box `b` of `image`, each pixel as a `factor` x `factor` square with `orMask` set in
// it, to `out`: where the box's top-left pixel goes, in an image of `pitch` pixels a row.
void Replicate(const Surface& image, const Box& b, int factor, uint32_t* out, size_t pitch, uint32_t orMask = 0);

}  // namespace plat::display
