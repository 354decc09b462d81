// Display character sets: the fonts each mode builds, their lifecycle, and the glyphs they show.
#include <set>

#include "../console/console_fixture.h"
#include "frontend/vork.h"
#include "frontend/window/console_window.h"
#include "frontend/host/state.h"

using namespace consoletest;

namespace {

constexpr WORD kAnsi = 108, kOem = 109, kCourier = 110;

LOGFONT Describe(HGDIOBJ font) {
    LOGFONT lf;
    std::memset(&lf, 0, sizeof lf);
    EXPECT_NE(GetObject(font, sizeof lf, &lf), 0);
    return lf;
}

bool Alive(HGDIOBJ font) {
    LOGFONT lf;
    return GetObject(font, sizeof lf, &lf) != 0;
}

// The fields that every mode keeps as read.
void ExpectSameShape(const LOGFONT& a, const LOGFONT& b) {
    EXPECT_EQ(a.lfHeight, b.lfHeight);
    EXPECT_EQ(a.lfWidth, b.lfWidth);
    EXPECT_EQ(a.lfEscapement, b.lfEscapement);
    EXPECT_EQ(a.lfOrientation, b.lfOrientation);
    EXPECT_EQ(a.lfWeight, b.lfWeight);
    EXPECT_EQ(a.lfItalic, b.lfItalic);
    EXPECT_EQ(a.lfUnderline, b.lfUnderline);
    EXPECT_EQ(a.lfStrikeOut, b.lfStrikeOut);
    EXPECT_EQ(a.lfOutPrecision, b.lfOutPrecision);
    EXPECT_EQ(a.lfClipPrecision, b.lfClipPrecision);
    EXPECT_EQ(a.lfQuality, b.lfQuality);
    EXPECT_EQ(a.lfPitchAndFamily, b.lfPitchAndFamily);
}

class CharSetTest : public ConsoleTest {
protected:
    LOGFONT system{};
    void SetUp() override {
        ConsoleTest::SetUp();
        toggles().sCharSetMode = 0;
        std::strcpy(consoleWindow().sSavedFaceNames[0], "System");
        std::strcpy(consoleWindow().sSavedFaceNames[1], "System");
        system = Describe(GetStockObject(SYSTEM_FIXED_FONT));
        // The pane's first set-up: both text windows on the stock OEM font.
        TextWindowAttach(&sStdoutWindow, wnd);
        TextWindowAttach(&sStderrWindow, wnd);
        const HFONT oem = static_cast<HFONT>(GetStockObject(OEM_FIXED_FONT));
        TextWindowSetFont(&sStdoutWindow, oem);
        TextWindowSetFont(&sStderrWindow, oem);
        toggles().sCharSetMode = CHARSET_MODE_INITIAL;
    }
    void TearDown() override {
        TextWindowRelease(&sStdoutWindow);
        TextWindowRelease(&sStderrWindow);
        FreeCharacterSetFonts();
        toggles().sCharSetMode = 0;
        ConsoleTest::TearDown();
    }
    // A relayout: both records released and attached again, then the current mode rebuilt.
    void Relayout() {
        TextWindowRelease(&sStdoutWindow);
        TextWindowRelease(&sStderrWindow);
        TextWindowAttach(&sStdoutWindow, wnd);
        TextWindowAttach(&sStderrWindow, wnd);
        SetCharacterSetMode(toggles().sCharSetMode);
    }
};

TEST_F(CharSetTest, InitialModeBecomesOemAndDeletesNoStockFont) {
    const LOGFONT stockOem = Describe(GetStockObject(OEM_FIXED_FONT));
    SetCharacterSetMode(CHARSET_MODE_INITIAL);
    EXPECT_EQ(toggles().sCharSetMode, kOem);
    for (TextWindow* tw : {&sStdoutWindow, &sStderrWindow}) {
        EXPECT_NE(tw->font, GetStockObject(OEM_FIXED_FONT));
        const LOGFONT lf = Describe(tw->font);
        EXPECT_EQ(lf.lfCharSet, OEM_CHARSET);
        EXPECT_STREQ(lf.lfFaceName, stockOem.lfFaceName);
        ExpectSameShape(lf, stockOem);
    }
    EXPECT_NE(sStdoutWindow.font, sStderrWindow.font);
    EXPECT_TRUE(Alive(GetStockObject(OEM_FIXED_FONT)));
    EXPECT_TRUE(Alive(GetStockObject(SYSTEM_FIXED_FONT)));
}

TEST_F(CharSetTest, ModesChangeOnlyCharSetAndFace) {
    SetCharacterSetMode(CHARSET_MODE_INITIAL);
    Relayout();  // from now on the fonts come from the stock system fixed font
    struct Step {
        WORD mode;
        BYTE charSet;
        const char* face;  // null: the system fixed font's face
    };
    const Step steps[] = {
        {kOem, OEM_CHARSET, nullptr},     {kCourier, ANSI_CHARSET, "Courier"},
        {kOem, OEM_CHARSET, nullptr},     {kAnsi, ANSI_CHARSET, nullptr},
        {kCourier, ANSI_CHARSET, "Courier"}, {kAnsi, ANSI_CHARSET, nullptr},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.mode);
        SetCharacterSetMode(s.mode);
        EXPECT_EQ(toggles().sCharSetMode, s.mode);
        for (TextWindow* tw : {&sStdoutWindow, &sStderrWindow}) {
            const LOGFONT lf = Describe(tw->font);
            EXPECT_EQ(lf.lfCharSet, s.charSet);
            EXPECT_STREQ(lf.lfFaceName, s.face ? s.face : system.lfFaceName);
            ExpectSameShape(lf, system);
        }
        if (s.mode == kCourier) {
            EXPECT_STREQ(consoleWindow().sSavedFaceNames[0], system.lfFaceName);
            EXPECT_STREQ(consoleWindow().sSavedFaceNames[1], system.lfFaceName);
        }
    }
}

TEST_F(CharSetTest, CourierSurvivesRelayoutWithTheStockFaceSaved) {
    SetCharacterSetMode(CHARSET_MODE_INITIAL);
    SetCharacterSetMode(kCourier);
    // Saved from the stock OEM font the windows held before.
    EXPECT_STREQ(consoleWindow().sSavedFaceNames[1], Describe(GetStockObject(OEM_FIXED_FONT)).lfFaceName);
    Relayout();
    EXPECT_EQ(toggles().sCharSetMode, kCourier);
    EXPECT_STREQ(Describe(sStdoutWindow.font).lfFaceName, "Courier");
    EXPECT_STREQ(consoleWindow().sSavedFaceNames[0], system.lfFaceName);
    EXPECT_STREQ(consoleWindow().sSavedFaceNames[1], system.lfFaceName);
    SetCharacterSetMode(kOem);
    EXPECT_STREQ(Describe(sStdoutWindow.font).lfFaceName, system.lfFaceName);
}

TEST_F(CharSetTest, SwitchesAndRelayoutsDoNotAccumulateFonts) {
    std::set<HFONT> seen;
    auto note = [&] {
        seen.insert(sStdoutWindow.font);
        seen.insert(sStderrWindow.font);
    };
    SetCharacterSetMode(CHARSET_MODE_INITIAL);
    note();
    for (int round = 0; round < 20; ++round) {
        for (WORD mode : {kCourier, kOem, kAnsi}) {
            SetCharacterSetMode(mode);
            note();
        }
        Relayout();
        note();
    }
    const std::set<HFONT> current = {sStdoutWindow.font, sStderrWindow.font};
    for (HFONT font : seen) {
        if (current.count(font)) continue;
        EXPECT_FALSE(Alive(font)) << "font " << font << " was replaced but not deleted";
    }
    EXPECT_TRUE(Alive(sStdoutWindow.font));
    EXPECT_TRUE(Alive(sStderrWindow.font));
    EXPECT_TRUE(Alive(GetStockObject(SYSTEM_FIXED_FONT)));
    EXPECT_TRUE(Alive(GetStockObject(OEM_FIXED_FONT)));
}

TEST_F(CharSetTest, FontsOfOtherOwnersAreLeftAlone) {
    LOGFONT lf = system;
    const HFONT theirs = CreateFontIndirect(&lf);
    TextWindowSetFont(&sStdoutWindow, theirs);
    SetCharacterSetMode(kAnsi);
    EXPECT_TRUE(Alive(theirs));
    DeleteObject(theirs);
}

// Writes `bytes` in `mode` into a fresh window, one row of cells per line (the writer does not
// wrap), and returns each byte's cell in order.
std::vector<std::vector<uint32_t>> RenderCells(WORD mode, const std::string& bytes) {
    HWND w = MakeWindow(598, 374);
    TextWindowRelease(&sStdoutWindow);
    TextWindowRelease(&sStderrWindow);
    TextWindowAttach(&sStdoutWindow, w);
    TextWindowAttach(&sStderrWindow, w);
    SetCharacterSetMode(mode);
    const int cw = sStdoutWindow.charWidth, lh = sStdoutWindow.lineHeight;
    const size_t perRow = static_cast<size_t>(598 / cw);
    std::vector<std::vector<uint32_t>> cells;
    for (size_t i = 0; i < bytes.size(); i += perRow) {
        const std::string row = bytes.substr(i, perRow);
        TextWindowWrite(&sStdoutWindow, row.data(), static_cast<WORD>(row.size()));
        for (size_t col = 0; col < row.size(); ++col)
            cells.push_back(Block(w, static_cast<int>(col) * cw, sStdoutWindow.y, cw, lh));
        TextWindowWrite(&sStdoutWindow, "\r\n", 2);
    }
    TextWindowRelease(&sStdoutWindow);
    TextWindowRelease(&sStderrWindow);
    DestroyWindow(w);
    return cells;
}

bool Blank(const std::vector<uint32_t>& cell) {
    for (uint32_t p : cell)
        if (p != kWhite) return false;
    return true;
}

// The cell of every byte 1-255 in `mode`; TAB, LF and CR, which move the cursor, stay empty.
std::vector<std::vector<uint32_t>> CellsByByte(WORD mode) {
    std::string bytes;
    for (int b = 1; b < 256; ++b)
        if (b != '\t' && b != '\n' && b != '\r') bytes += static_cast<char>(b);
    const auto cells = RenderCells(mode, bytes);
    std::vector<std::vector<uint32_t>> byByte(256);
    for (size_t i = 0; i < bytes.size(); ++i) byByte[static_cast<unsigned char>(bytes[i])] = cells[i];
    return byByte;
}

TEST_F(CharSetTest, OemShowsCodePage437AndAnsiShowsWindows1252) {
    SetCharacterSetMode(CHARSET_MODE_INITIAL);
    Relayout();
    const auto oem = CellsByByte(kOem);
    const auto ansi = CellsByByte(kAnsi);

    // The graphic glyphs of code page 437 for the control bytes: all drawn and all different.
    std::set<std::vector<uint32_t>> graphics;
    for (int b = 1; b < 0x20; ++b) {
        if (b == '\t' || b == '\n' || b == '\r') continue;
        EXPECT_FALSE(Blank(oem[b])) << "OEM byte " << b;
        graphics.insert(oem[b]);
    }
    EXPECT_EQ(graphics.size(), 28u);
    // Box drawing and blocks 0xB0-0xDF: drawn and all different.
    std::set<std::vector<uint32_t>> boxes;
    for (int b = 0xB0; b <= 0xDF; ++b) {
        EXPECT_FALSE(Blank(oem[b])) << "OEM byte " << b;
        boxes.insert(oem[b]);
    }
    EXPECT_EQ(boxes.size(), 48u);

    // A character both sets have looks the same under its byte in each set.
    int pairs = 0;
    for (int o = 0x80; o < 256; ++o) {
        char in[2] = {static_cast<char>(o), 0}, a[2] = {}, back[2] = {};
        OemToAnsiBuff(in, a, 1);
        AnsiToOemBuff(a, back, 1);
        const auto ab = static_cast<unsigned char>(a[0]);
        if (back[0] != in[0] || ab < 0x80) continue;
        EXPECT_EQ(oem[o], ansi[ab]) << "OEM " << o << " vs ANSI " << int(ab);
        if (o != 0xFF) {  // 0xFF is the no-break space
            EXPECT_FALSE(Blank(oem[o])) << o;
        }
        ++pairs;
    }
    EXPECT_GE(pairs, 40);
    // Known pairs, independent of the conversion tables: e acute, u umlaut, pound, sharp s,
    // degree, and the florin which Windows-1252 keeps at 0x83.
    const struct {
        int oemByte, ansiByte;
    } same[] = {{0x82, 0xE9}, {0x81, 0xFC}, {0x9C, 0xA3}, {0xE1, 0xDF}, {0xF8, 0xB0}, {0x9F, 0x83}};
    for (const auto& s : same) EXPECT_EQ(oem[s.oemByte], ansi[s.ansiByte]) << s.oemByte;
    EXPECT_FALSE(Blank(ansi[0x80])) << "the euro sign";
    EXPECT_NE(ansi[0x80], oem[0x80]);
    EXPECT_NE(ansi[0xE9], oem[0xE9]);
    EXPECT_EQ(oem['A'], ansi['A']);
}

// The face a mode's fonts were realised with.
std::string RealisedFace(HWND wnd, WORD mode) {
    SetCharacterSetMode(mode);
    HDC dc = GetDC(wnd);
    HGDIOBJ old = SelectObject(dc, sStdoutWindow.font);
    char face[LF_FACESIZE] = {};
    GetTextFace(dc, sizeof face, face);
    SelectObject(dc, old);
    ReleaseDC(wnd, dc);
    return face;
}

TEST_F(CharSetTest, CourierDrawsWithAnotherFace) {
    SetCharacterSetMode(CHARSET_MODE_INITIAL);
    Relayout();
    const std::string ansiFace = RealisedFace(wnd, kAnsi), courierFace = RealisedFace(wnd, kCourier);
    EXPECT_FALSE(courierFace.empty());
    const auto ansi = RenderCells(kAnsi, "AMW");
    const auto courier = RenderCells(kCourier, "AMW");
    EXPECT_FALSE(Blank(courier[1]));
    // Unless the ANSI mode's face is missing and Courier's face stands in for it.
    if (ansiFace != courierFace) {
        EXPECT_NE(ansi, courier);
    }
}

}  // namespace
