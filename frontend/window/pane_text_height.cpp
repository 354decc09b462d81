// The pane's chosen text size.
#include "frontend/window/pane_text_height.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* SECTION = "vork";
constexpr const char* KEY = "TextSize";
// The sizes a kept value may have: Courier's range, which holds the Terminus faces' strikes.
constexpr long SMALLEST = 8, LARGEST = 64;

// While this is false, sHeight holds nothing usable and the next ChosenTextHeight reads win.ini;
// ChooseTextHeight sets it too, so a size just chosen is not read back.
bool sRead = false;
int sHeight = 0;

}  // namespace

int ChosenTextHeight() {
    if (!sRead) {
        sRead = true;
        char text[16];
        GetProfileString(SECTION, KEY, "", text, sizeof text);
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        // The whole text must be one number in range: "24" gives 24, while "24px" (end stops at
        // the p) and "7" give 0, the normal size.
        sHeight = end != text && *end == '\0' && value >= SMALLEST && value <= LARGEST ? static_cast<int>(value) : 0;
    }
    return sHeight;
}

void ChooseTextHeight(int height) {
    sRead = true;
    sHeight = height;
    if (height) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", height);
        WriteProfileString(SECTION, KEY, text);
    } else {
        // A null value deletes the key, so the normal size leaves no entry behind.
        WriteProfileString(SECTION, KEY, nullptr);
    }
}

void ForgetTextSize() {
    sRead = false;
    sHeight = 0;
}

void ApplyTextSize(LOGFONT* font) {
    const int height = ChosenTextHeight();
    if (!height) return;
    LOGFONT stock{};
    GetObject(GetStockObject(SYSTEM_FIXED_FONT), sizeof stock, &stock);
    font->lfHeight = static_cast<int16_t>(height);
    // Multiplied before dividing to keep precision: a stock font 8 wide and 15 high gives 8 * 30 /
    // 15 = 16 at height 30.
    font->lfWidth = static_cast<int16_t>(stock.lfHeight ? stock.lfWidth * height / stock.lfHeight : 0);
}
