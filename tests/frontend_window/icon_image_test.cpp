// The icon's drawing at the installed sizes: the window's 32-pixel icon repeated exactly at
// multiples of it, blended at the others, transparent outside the drawing.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontend/window/vork_icon_image.h"

namespace {

TEST(IconImage, MultiplesOfTheGridRepeatItsPixelsAndOtherSizesBlend) {
    const std::vector<uint32_t> base = vork_icon::Render(32);
    ASSERT_EQ(base.size(), 32u * 32u);
    for (int factor : {2, 4, 8}) {
        SCOPED_TRACE(factor);
        const int size = 32 * factor;
        const std::vector<uint32_t> big = vork_icon::Render(size);
        ASSERT_EQ(big.size(), static_cast<size_t>(size) * size);
        int differing = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                differing += big[static_cast<size_t>(y) * size + x] != base[static_cast<size_t>(y / factor) * 32 + x / factor];
        EXPECT_EQ(differing, 0);
    }
    for (int size : {16, 22, 24, 48}) {
        SCOPED_TRACE(size);
        const std::vector<uint32_t> icon = vork_icon::Render(size);
        ASSERT_EQ(icon.size(), static_cast<size_t>(size) * size);
        EXPECT_EQ(icon[0] >> 24, 0u);                                   // the corner is clear
        EXPECT_EQ(icon[static_cast<size_t>(size / 2) * size + size / 2] >> 24, 0xFFu);  // the middle is solid
        // The title bar's colour stays as it is where the bar covers whole pixels.
        EXPECT_EQ(icon[static_cast<size_t>(size * 5 / 32) * size + size / 2], 0xFF000080u);
    }
    EXPECT_TRUE(vork_icon::Render(0).empty());
    EXPECT_TRUE(vork_icon::Render(2048).empty());
}

}  // namespace
