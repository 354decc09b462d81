// The scale factor of a display and pixel replication.
#include "platform/display/scale.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace plat::display {

// Picks the whole factor by which a display enlarges the image, from its resolution or from
// VORK_SCALE, and does the enlarging. Halves round up: 144 dpi gives 2, while 120 dpi gives 1. The
// negated test also sends NaN to 1.
int ScaleForDpi(double dpi) {
    if (!(dpi > 0) || dpi > 2000) return 1;
    const int factor = static_cast<int>(std::floor(dpi / 96.0 + 0.5));
    return std::clamp(factor, 1, MAX_SCALE);
}

int ScaleFromEnvironment(int fallback) {
    const char* text = std::getenv("VORK_SCALE");
    if (!text || !*text) return fallback;
    // Exactly one digit is accepted, so "10" and "2x" fall through to the message.
    if (text[1] == 0 && text[0] >= '1' && text[0] <= '0' + MAX_SCALE) return text[0] - '0';
    static bool said = false;
    if (!said) {
        said = true;
        // Straight to descriptor 2: the standard streams may already be the pane's.
        const std::string message = std::string("vork: VORK_SCALE must be 1, 2 or 3, not \"") + text +
                                    "\"; the display's own scale " + std::to_string(fallback) + " is used\n";
        [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, message.data(), message.size());
    }
    return fallback;
}

void Replicate(const Surface& image, const Box& b, int factor, uint32_t* out, size_t pitch, uint32_t orMask) {
    const size_t f = static_cast<size_t>(factor);
    const size_t scaledWidth = static_cast<size_t>(b.w) * f;
    for (int y = b.y; y < b.y + b.h; ++y) {
        const uint32_t* src = ImageRow(image, y) + b.x;
        // Each source row fills f output rows: at factor 2, the box's row 3 starts at output row
        // 6.
        uint32_t* first = out + static_cast<size_t>(y - b.y) * f * pitch;
        if (f == 1) {
            if (orMask == 0) {
                std::memcpy(first, src, scaledWidth * sizeof(uint32_t));
            } else {
                for (int x = 0; x < b.w; ++x) first[x] = src[x] | orMask;
            }
            continue;
        }
        for (int x = 0; x < b.w; ++x) {
            const uint32_t v = src[x] | orMask;
            uint32_t* p = first + static_cast<size_t>(x) * f;
            for (size_t k = 0; k < f; ++k) p[k] = v;
        }
        // The first row is already widened, so the others are plain copies. Only scaledWidth
        // pixels are written; the rest of each pitch stays untouched.
        for (size_t r = 1; r < f; ++r) std::memcpy(first + r * pitch, first, scaledWidth * sizeof(uint32_t));
    }
}

}  // namespace plat::display
