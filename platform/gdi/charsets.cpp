// Which code point each byte shows in a font of a given character set: OEM fonts show code
// page 437 with its graphic glyphs for the control bytes; every other set shows Windows-1252,
// which has no graphic for them (they show as blank cells).
#include "platform/gdi/gdi_internal.h"
#include "platform/internal/bridge.h"

namespace plat::gdi {

uint32_t ByteToCodePoint(BYTE charSet, uint8_t byte) {
    if (charSet == OEM_CHARSET) return Cp437ToUnicode(byte);
    return byte < 0x20 ? 0 : Cp1252ToUnicode(byte);
}

}  // namespace plat::gdi
