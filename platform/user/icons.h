// Private to the windowing code: the icons a program draws and registers by name.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win16/types.h"

namespace plat::user {

struct IconImage {
    int width = 0, height = 0;
    std::vector<uint32_t> argb;  // row by row, 0xAARRGGBB
};

// The icon registered under `name` (case ignored), or 0. Ids made with MAKEINTRESOURCE are no
// names and give 0.
HICON FindIconByName(LPCSTR name);
// The image behind a registered icon's handle, or null (stock icons have none).
const IconImage* IconImageOf(HICON icon);

}  // namespace plat::user
