// The three display modes of the output pane and the fonts they need.
#include "frontend/window/charset.h"

#include "frontend/host/state.h"
#include "frontend/window/console_window.h"
#include "frontend/window/pane_text_height.h"
#include "frontend/window/utf8_text.h"

#include <cstring>


namespace {

// The fonts created here for sStderrWindow (0) and sStdoutWindow (1); 0 for none.
HFONT sCreatedFonts[2] = {0, 0};

void BuildFont(TextWindow* tw, int slot, WORD mode, WORD currentMode) {
    LOGFONT lf;
    std::memset(&lf, 0, sizeof lf);
    GetObject(tw->font, sizeof lf, &lf);

    if (mode == IDM_COURIER) {
        lf.lfCharSet = ANSI_CHARSET;
        std::memcpy(consoleWindow().sSavedFaceNames[slot], lf.lfFaceName, LF_FACESIZE);
        consoleWindow().sSavedFaceNames[slot][LF_FACESIZE - 1] = '\0';
        std::memset(lf.lfFaceName, 0, LF_FACESIZE);
        std::memcpy(lf.lfFaceName, "Courier", 8);
    } else {
        if (currentMode == IDM_COURIER) std::memcpy(lf.lfFaceName, consoleWindow().sSavedFaceNames[slot], LF_FACESIZE);
        lf.lfCharSet = mode == IDM_OEM ? OEM_CHARSET : mode == IDM_UTF8 ? UTF8_CHARSET : ANSI_CHARSET;
    }

    ApplyTextSize(&lf);
    const HFONT font = CreateFontIndirect(&lf);
    TextWindowSetFont(tw, font);

    // The font this slot created last is deleted whether the text window still held it or a
    // relayout's attach had already put a stock font in its place.
    if (sCreatedFonts[slot] && sCreatedFonts[slot] != font) DeleteObject(sCreatedFonts[slot]);
    sCreatedFonts[slot] = font;
}

}  // namespace

void SetCharacterSetMode(WORD mode) {
    // The first fonts: the UTF-8 mode when it was chosen before, else OEM as the system has it.
    if (mode == CHARSET_MODE_INITIAL) mode = Utf8TextRemembered() ? IDM_UTF8 : IDM_OEM;
    const WORD currentMode = toggles().sCharSetMode;
    BuildFont(&sStderrWindow, 0, mode, currentMode);
    BuildFont(&sStdoutWindow, 1, mode, currentMode);
    toggles().sCharSetMode = mode;
    // Into or out of the UTF-8 mode: the edit line and the names follow.
    if ((mode == IDM_UTF8) != (currentMode == IDM_UTF8)) SetEditLineCharSet(mode == IDM_UTF8);
}

void FreeCharacterSetFonts() {
    for (HFONT& font : sCreatedFonts) {
        if (font) DeleteObject(font);
        font = 0;
    }
}

UINT PaneClipboardFormat() {
    if (toggles().sCharSetMode == IDM_UTF8) return CF_UTF8TEXT;
    return toggles().sCharSetMode == IDM_ANSI || toggles().sCharSetMode == IDM_COURIER ? CF_TEXT : CF_OEMTEXT;
}
