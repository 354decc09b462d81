// The program's icon "VorkIcon": its drawing (vork_icon_image.cpp) at 32 x 32 pixels.
#include "frontend/window/vork_icon.h"

#include <cstdint>
#include <vector>

#include "frontend/window/vork_icon_image.h"
#include "platform/win16.h"

void RegisterVorkIcon() {
    static const std::vector<uint32_t> pixels = vork_icon::Render(vork_icon::GRID);
    RegisterIcon("VorkIcon", vork_icon::GRID, vork_icon::GRID, pixels.data());
}
