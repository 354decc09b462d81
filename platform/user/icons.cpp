// Icons drawn by the program: registered by name, loaded with LoadIcon, and given to the native
// window of every top-level window whose class names them.
#include "platform/user/icons.h"

#include <strings.h>

#include <string>

#include "platform/win16/user.h"

namespace plat::user {

namespace {

// Handles of program icons: a range of their own, apart from the stock icons' 0x7E00 range.
constexpr HICON FIRST_ICON = 0x7C00;
constexpr std::size_t MAX_ICONS = 0x100;

struct NamedIcon {
    std::string name;
    IconImage image;
};
std::vector<NamedIcon>& Icons() {
    static std::vector<NamedIcon> icons;
    return icons;
}

bool IsName(LPCSTR name) { return name && reinterpret_cast<uintptr_t>(name) > 0xFFFF; }

}  // namespace

HICON FindIconByName(LPCSTR name) {
    if (!IsName(name)) return 0;
    const auto& icons = Icons();
    for (std::size_t i = 0; i < icons.size(); ++i)
        if (strcasecmp(icons[i].name.c_str(), name) == 0) return static_cast<HICON>(FIRST_ICON + i);
    return 0;
}

const IconImage* IconImageOf(HICON icon) {
    if (icon < FIRST_ICON) return nullptr;
    const std::size_t i = icon - FIRST_ICON;
    return i < Icons().size() ? &Icons()[i].image : nullptr;
}

}  // namespace plat::user

BOOL RegisterIcon(LPCSTR name, int width, int height, const uint32_t* argb) {
    using namespace plat::user;
    // An id made with MAKEINTRESOURCE is no name and has no characters to read.
    if (!IsName(name) || !*name || width <= 0 || height <= 0 || width > 256 || height > 256 || !argb)
        return FALSE;
    IconImage image;
    image.width = width;
    image.height = height;
    image.argb.assign(argb, argb + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    auto& icons = Icons();
    if (const HICON known = FindIconByName(name)) {
        icons[known - FIRST_ICON].image = std::move(image);  // registered again: the new image stands
        return TRUE;
    }
    if (icons.size() >= MAX_ICONS) return FALSE;
    icons.push_back(NamedIcon{name, std::move(image)});
    return TRUE;
}
