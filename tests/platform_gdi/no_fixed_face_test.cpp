// A fixed-pitch request on a machine with no fixed-pitch face at all: the one face there is
// (a proportional one) has its glyphs fitted into cells, so columns still line up. Run in a
// process of its own whose fontconfig sees only that face.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "gdi_fixture.h"

namespace gditest {
namespace {

constexpr const char* kProportionalFace = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";

// A fontconfig configuration in a fresh folder that sees only `face`; returns its path.
std::string ConfigWithOnly(const char* face) {
    char folder[] = "/tmp/vork-fonts-XXXXXX";
    if (!mkdtemp(folder)) return {};
    const std::string dir = folder;
    mkdir((dir + "/faces").c_str(), 0700);
    if (symlink(face, (dir + "/faces/face.otf").c_str()) != 0) return {};
    std::ofstream conf(dir + "/fonts.conf");
    conf << "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" << dir << "/faces</dir>\n  <cachedir>" << dir
         << "/cache</cachedir>\n</fontconfig>\n";
    return conf ? dir + "/fonts.conf" : std::string();
}

void RemoveFolderOf(const std::string& conf) {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(conf).parent_path(), ignored);
}

// The checks, in the child: every byte of a fixed ANSI and OEM font is one cell wide and inks
// inside its cell; letters and box-drawing bytes ink something.
bool FixedFontsFitTheirCells() {
    bool ok = true;
    for (BYTE charSet : {ANSI_CHARSET, OEM_CHARSET}) {
        HFONT font = CreateLike(SYSTEM_FIXED_FONT, "Nimbus Mono PS", charSet);
        Canvas probe(4, 4);
        SelectObject(probe.dc, font);
        TEXTMETRIC tm = Metrics(probe.dc);
        char face[LF_FACESIZE] = {};
        GetTextFace(probe.dc, sizeof face, face);
        const int w = tm.tmAveCharWidth, h = tm.tmHeight;
        if (std::strcmp(face, "Nimbus Sans") != 0 || (tm.tmPitchAndFamily & 0x01) || w <= 0) {
            std::fprintf(stderr, "realised %s, pitch %d, width %d\n", face, tm.tmPitchAndFamily, w);
            return false;
        }
        for (int b = 1; b < 256; ++b) {
            char ch = static_cast<char>(b);
            Canvas c(3 * w, 3 * h, kRed);
            SelectObject(c.dc, font);
            const int width = LOWORD(GetTextExtent(c.dc, &ch, 1));
            TextOut(c.dc, w, h, &ch, 1);
            const int ink = c.CountNot(w, h, 2 * w, 2 * h, kWhite);
            const int outside = c.CountNot(0, 0, 3 * w, 3 * h, kRed) - w * h;
            const bool mustInk = (b >= 'A' && b <= 'Z') || (charSet == OEM_CHARSET && b >= 0xB0 && b <= 0xDF);
            if (width != w || outside != 0 || (mustInk && ink == 0)) {
                std::fprintf(stderr, "set %d byte %02x: width %d of %d, %d pixels outside, ink %d\n", charSet, b,
                             width, w, outside, ink);
                ok = false;
            }
            SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
        }
        SelectObject(probe.dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(font);
    }
    return ok;
}

TEST(GdiNoFixedFaceDeathTest, AFixedRequestFitsAProportionalFaceIntoCells) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string conf = ConfigWithOnly(kProportionalFace);
    ASSERT_FALSE(conf.empty());
    // The child runs this test afresh and makes a folder of its own, which it removes itself.
    EXPECT_EXIT(
        {
            setenv("FONTCONFIG_FILE", conf.c_str(), 1);
            const bool fit = FixedFontsFitTheirCells();
            RemoveFolderOf(conf);
            std::exit(fit ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    RemoveFolderOf(conf);
}

}  // namespace
}  // namespace gditest
