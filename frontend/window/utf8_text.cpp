// The UTF-8 display mode's setting, the edit line's character set, and columns to text.
#include "frontend/window/utf8_text.h"

#include <cstring>

#include "console/console.h"
#include "frontend/host/state.h"
#include "frontend/window/console_window.h"

namespace {

// Translates between Windows-1252 and UTF-8, keeps the mode's win.ini setting and edit font, and
// measures stored lines in cells. The current mode is not held here: PaneShowsUtf8 reads it from
// the shared toggles, and EditFontForMode and PaneCharacter branch on it. PaneColumns and
// SnapToCharacter both walk a line through PaneCharacter, so their columns agree.
constexpr const char* SECTION = "vork";
constexpr const char* KEY = "UTF8Text";

// The edit line's font in the UTF-8 mode: SYSTEM_FONT's description in the UTF-8 set.
HFONT sEditFont = 0;

}  // namespace

BOOL PaneShowsUtf8() { return toggles().sCharSetMode == IDM_UTF8 ? TRUE : FALSE; }

// Only the exact value "1" counts as on; a missing key reads as off.
BOOL Utf8TextRemembered() {
    char value[8];
    GetProfileString(SECTION, KEY, "", value, sizeof value);
    return std::strcmp(value, "1") == 0 ? TRUE : FALSE;
}

// A null value deletes the key, so switching off leaves no entry behind.
void RememberUtf8Text(BOOL on) { WriteProfileString(SECTION, KEY, on ? "1" : nullptr); }

bool IsUtf8(const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        BOOL invalid = FALSE;
        const LONG n = NextCodePoint(text.data() + at, static_cast<LONG>(text.size() - at), nullptr, &invalid);
        // The test for n <= 0 also guarantees that the loop advances; empty text counts as valid.
        if (invalid || n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

std::string AnsiToUtf8(const std::string& ansi) {
    std::string out;
    for (const char c : ansi) {
        DWORD cp = 0;
        // Each byte is decoded alone, so a high byte can't join its neighbours into a sequence and
        // yields its ANSI character: 0xE9 gives U+00E9, stored as C3 A9.
        NextCodePoint(&c, 1, &cp, nullptr);
        char bytes[4];
        const int n = static_cast<unsigned char>(c) < 0x80 ? (bytes[0] = c, 1) : EncodeCodePoint(cp ? cp : '?', bytes);
        out.append(bytes, static_cast<std::size_t>(n));
    }
    return out;
}

std::string Utf8ToAnsi(const std::string& utf8) {
    // The host's UTF-8 conversion of the platform knows Windows-1252; the clipboard's does it.
    std::string out;
    for (std::size_t at = 0; at < utf8.size();) {
        DWORD cp = 0;
        BOOL invalid = FALSE;
        const LONG n = NextCodePoint(utf8.data() + at, static_cast<LONG>(utf8.size() - at), &cp, &invalid);
        if (invalid || cp < 0x80) {
            out += utf8[at];
        } else {
            char byte = '?';
            // Reverse lookup: each high byte is decoded alone until one shows the wanted
            // character. E2 82 AC is U+20AC, which byte 0x80 matches; without a match the "?"
            // stays.
            for (int b = 0x80; b < 0x100; ++b) {
                const char candidate = static_cast<char>(b);
                DWORD shown = 0;
                NextCodePoint(&candidate, 1, &shown, nullptr);
                if (shown == cp) {
                    byte = candidate;
                    break;
                }
            }
            out += byte;
        }
        at += static_cast<std::size_t>(n);
    }
    return out;
}

HFONT EditFontForMode() {
    if (!PaneShowsUtf8()) return 0;
    if (!sEditFont) {
        LOGFONT lf{};
        GetObject(GetStockObject(SYSTEM_FONT), sizeof lf, &lf);
        lf.lfCharSet = UTF8_CHARSET;
        sEditFont = CreateFontIndirect(&lf);
    }
    return sEditFont;
}

void SetEditLineCharSet(BOOL utf8) {
    const HWND edit = consoleWindow().sEditWnd;
    // Set before the window check, so file names follow the mode even when there is no edit line.
    plat::dos::SetNameCodePage(utf8 ? plat::dos::NAMES_UTF8 : plat::dos::NAMES_ANSI);
    if (!edit) return;
    const LRESULT length = SendMessage(edit, WM_GETTEXTLENGTH, 0, 0);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    GetWindowText(edit, text.data(), static_cast<int>(text.size()));
    text.resize(std::strlen(text.c_str()));
    // The caret's place is taken before converting because byte offsets shift with the text; only
    // a caret at the very end is put back.
    const DWORD selection = static_cast<DWORD>(SendMessage(edit, EM_GETSEL, 0, 0));
    const bool caretAtEnd = LOWORD(selection) == HIWORD(selection) && HIWORD(selection) == text.size();
    // EditFontForMode returns 0 unless the mode is already UTF-8, so the toggle must be set before
    // this call.
    SendMessage(edit, WM_SETFONT, utf8 ? EditFontForMode() : 0, 1);
    // The text is taken to be in the other set: converting to UTF-8 twice would turn C3 A9 into C3
    // 83 C2 A9.
    SetWindowText(edit, (utf8 ? AnsiToUtf8(text) : Utf8ToAnsi(text)).c_str());
    if (caretAtEnd) SendMessage(edit, EM_SETSEL, 0, MAKELONG(0xFFFF, 0xFFFF));
}

BOOL HandOffParentShowsUtf8() {
    static int answer = -1;
    // -1 means not asked yet. The first answer is kept for the process's life, and no parent
    // counts as no.
    if (answer < 0) {
        const HWND parent = hostRun().hwndParentMain;
        answer = parent && SendMessage(parent, WM_VORK_DISPLAYMODE, 0, 0) == IDM_UTF8 ? 1 : 0;
    }
    return answer ? TRUE : FALSE;
}

HFONT HandOffUtf8Font() {
    static HFONT font = [] {
        LOGFONT lf{};
        GetObject(GetStockObject(OEM_FIXED_FONT), sizeof lf, &lf);
        lf.lfCharSet = UTF8_CHARSET;
        return CreateFontIndirect(&lf);
    }();
    return font;
}

std::size_t PaneCharacter(const char* text, std::size_t length, std::size_t at, uint64_t column, uint64_t* cells) {
    if (at >= length) {
        *cells = 0;
        return 0;
    }
    if (text[at] == '\t') {
        *cells = TEXTWINDOW_TAB_COLUMNS - column % TEXTWINDOW_TAB_COLUMNS;
        return 1;
    }
    // An ASCII byte skips the font query only if no high byte follows, since a combining mark
    // there could belong to the same character.
    if (!PaneShowsUtf8() || (static_cast<unsigned char>(text[at]) < 0x80 &&
                             (at + 1 == length || static_cast<unsigned char>(text[at + 1]) < 0x80))) {
        *cells = 1;
        return 1;
    }
    int width = 0;
    const LONG n = GetCharCells(sStdoutWindow.font, text + at,
                                static_cast<LONG>(std::min<std::size_t>(length - at, 0x7FFFFFFF)),
                                static_cast<LONG>(column & 0x7FFFFFFF), &width);
    *cells = static_cast<uint64_t>(width);
    // Advances at least one byte, so callers' loops end even if the font reports nothing.
    return n > 0 ? static_cast<std::size_t>(n) : 1;
}

uint64_t PaneColumns(const char* text, std::size_t length) {
    uint64_t column = 0;
    for (std::size_t at = 0; at < length;) {
        uint64_t cells = 0;
        at += PaneCharacter(text, length, at, column, &cells);
        column += cells;
    }
    return column;
}

// Ties go to the end: for a two-cell character starting at 4, column 5 gives (5 - 4) * 2 >= 2,
// hence 6. A column past the line's end is returned unchanged.
uint64_t SnapToCharacter(const char* text, std::size_t length, uint64_t column) {
    uint64_t start = 0;
    for (std::size_t at = 0; at < length && start < column;) {
        uint64_t cells = 0;
        at += PaneCharacter(text, length, at, start, &cells);
        if (start + cells > column && text[at - 1] != '\t' && cells > 1)
            return (column - start) * 2 >= cells ? start + cells : start;
        start += cells;
    }
    return column;
}

// The result can outgrow the input, as a lone 0x80 becomes three bytes, so call with a null `out`
// first to size the buffer. No terminating NUL is written.
uint64_t CopyShownUtf8(const char* text, uint64_t length, char* out) {
    uint64_t size = 0;
    for (uint64_t at = 0; at < length;) {
        const LONG rest = static_cast<LONG>(std::min<uint64_t>(length - at, 0x7FFFFFFF));
        DWORD cp = 0;
        BOOL invalid = FALSE;
        const LONG n = NextCodePoint(text + at, rest, &cp, &invalid);
        if (text[at] == '\0') {
            if (out) out[size] = ' ';
            ++size;
        } else if (!invalid) {
            if (out) std::memcpy(out + size, text + at, static_cast<std::size_t>(n));
            size += static_cast<uint64_t>(n);
        } else {
            char bytes[4];
            const int k = EncodeCodePoint(cp ? cp : '?', bytes);
            if (out) std::memcpy(out + size, bytes, static_cast<std::size_t>(k));
            size += static_cast<uint64_t>(k);
        }
        at += static_cast<uint64_t>(n);
    }
    return size;
}
