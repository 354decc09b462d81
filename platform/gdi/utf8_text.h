// Private to gdi/: drawing and measuring text in a UTF8_CHARSET font (utf8_text.cpp).
#pragma once

#include <cstdint>

#include "platform/gdi/gdi_internal.h"

namespace plat::gdi {

// Draws UTF-8 text at (x, y): opaque (each character's cells filled with bg) or transparent.
void DrawUtf8(Surface& s, RealFont& f, const uint8_t* text, int length, int x, int y, uint32_t fg, uint32_t bg,
              bool opaque);
// The width of UTF-8 text in pixels: its cells times the cell width in a fixed font, the sum of
// the characters' own advances in a proportional one.
int64_t Utf8Extent(RealFont& f, const uint8_t* text, int length);

}  // namespace plat::gdi
