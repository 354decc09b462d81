// Realises the fonts the window starts with (the stock fonts, Courier and Terminal in each
// character set, at two sizes), draws a line of ASCII text with each and prints, a line a
// font, the face file it resolved to and a hash of the pixels drawn, after a first line
// telling whether fontconfig was started. The face look-up tests run it as a fresh process.
//
//   face_lookup_probe
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/gdi/face.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/internal/bridge.h"
#include "platform/internal/surface.h"
#include "platform/win16.h"

namespace {

uint64_t HashOf(const plat::Surface& s) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a over the pixels
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            h ^= s.row(y)[x];
            h *= 1099511628211ull;
        }
    return h;
}

void Probe(const char* name, const LOGFONT& lf, std::string* out) {
    HFONT font = CreateFontIndirect(&lf);
    plat::Surface surface;
    surface.width = 480;
    surface.height = 96;
    surface.pixels.assign(static_cast<size_t>(surface.width) * surface.height, 0xFFFFFF);
    surface.rows.resize(static_cast<size_t>(surface.height));
    for (int y = 0; y < surface.height; ++y)
        surface.rows[static_cast<size_t>(y)] = surface.pixels.data() + static_cast<size_t>(y) * surface.width;
    HDC dc = plat::CreateSurfaceDC(&surface);
    SelectObject(dc, font);
    const char text[] = "Wiq 0123 The quick brown fox {[|]} ~";
    TextOut(dc, 2, 2, text, static_cast<int>(std::strlen(text)));
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    plat::DestroyDC(dc);
    DeleteObject(font);
    auto real = plat::gdi::Realize(lf);
    char line[1024];
    std::snprintf(line, sizeof line, "%s\t%s#%d\t%s\t%016llx\n", name, real->file.c_str(), real->faceIndex,
                  real->family.c_str(), static_cast<unsigned long long>(HashOf(surface)));
    *out += line;
}

}  // namespace

int main() {
    std::string lines;
    for (int stock : {SYSTEM_FONT, SYSTEM_FIXED_FONT, OEM_FIXED_FONT, ANSI_FIXED_FONT}) {
        LOGFONT lf{};
        GetObject(GetStockObject(stock), sizeof lf, &lf);
        Probe(("stock " + std::to_string(stock)).c_str(), lf, &lines);
    }
    for (const char* face : {"Courier", "Terminal"})
        for (BYTE charSet : {ANSI_CHARSET, OEM_CHARSET, UTF8_CHARSET})
            for (int16_t height : {16, 28}) {
                LOGFONT lf{};
                GetObject(GetStockObject(SYSTEM_FIXED_FONT), sizeof lf, &lf);
                std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
                std::strncpy(lf.lfFaceName, face, sizeof lf.lfFaceName - 1);
                lf.lfCharSet = charSet;
                lf.lfHeight = height;
                lf.lfWidth = 0;
                Probe((std::string(face) + " " + std::to_string(charSet) + " " + std::to_string(height)).c_str(),
                      lf, &lines);
            }
    std::printf("fontconfig %d\n%s", plat::gdi::FontConfigStarted() ? 1 : 0, lines.c_str());
    return 0;
}
