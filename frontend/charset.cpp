// The three display modes of the output pane and the fonts they need.
#include "frontend/charset.h"

#include <cstring>

WORD sCharSetMode = 0;
char sSavedFaceNames[2][LF_FACESIZE] = {"System", "System"};

namespace {

constexpr WORD kModeAnsi = 108;
constexpr WORD kModeOem = 109;
constexpr WORD kModeCourier = 110;

// The fonts created here for sStderrWindow (0) and sStdoutWindow (1); 0 for none.
HFONT sCreatedFonts[2] = {0, 0};

void BuildFont(TextWindow* tw, int slot, WORD mode, WORD currentMode) {
    LOGFONT lf;
    std::memset(&lf, 0, sizeof lf);
    GetObject(tw->font, sizeof lf, &lf);

    if (mode == kModeCourier) {
        lf.lfCharSet = ANSI_CHARSET;
        std::memcpy(sSavedFaceNames[slot], lf.lfFaceName, LF_FACESIZE);
        sSavedFaceNames[slot][LF_FACESIZE - 1] = '\0';
        std::memset(lf.lfFaceName, 0, LF_FACESIZE);
        std::memcpy(lf.lfFaceName, "Courier", 8);
    } else {
        if (currentMode == kModeCourier) std::memcpy(lf.lfFaceName, sSavedFaceNames[slot], LF_FACESIZE);
        lf.lfCharSet = mode == kModeOem ? OEM_CHARSET : ANSI_CHARSET;
    }

    const HFONT font = CreateFontIndirect(&lf);
    TextWindowSetFont(tw, font);

    // The font this slot created last is deleted whether the text window still held it or a
    // relayout's attach had already put a stock font in its place.
    if (sCreatedFonts[slot] && sCreatedFonts[slot] != font) DeleteObject(sCreatedFonts[slot]);
    sCreatedFonts[slot] = font;
}

}  // namespace

void SetCharacterSetMode(WORD mode) {
    if (mode == CHARSET_MODE_INITIAL) mode = kModeOem;
    const WORD currentMode = sCharSetMode;
    BuildFont(&sStderrWindow, 0, mode, currentMode);
    BuildFont(&sStdoutWindow, 1, mode, currentMode);
    sCharSetMode = mode;
}

void FreeCharacterSetFonts() {
    for (HFONT& font : sCreatedFonts) {
        if (font) DeleteObject(font);
        font = 0;
    }
}
