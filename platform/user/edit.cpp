// The "edit" class: a single-line edit control in SYSTEM_FONT (or the font WM_SETFONT gives
// it; a font of the UTF-8 set makes it hold UTF-8, edited by character). The caret blinks while it has
// the focus; typing arrives as WM_CHAR in Windows-1252; the arrows, Home and End move the
// caret (with Shift they extend the selection), Backspace and Delete remove text, and the
// mouse selects by dragging. Ctrl+A selects everything, Ctrl+Left/Right move by words and
// Ctrl+Backspace/Delete remove one. Cut,
// copy and paste go through the clipboard as CF_TEXT (Ctrl+X/C/V, Shift+Del, Ctrl+Ins,
// Shift+Ins); a paste takes the first line of a longer text. A middle click inserts the
// host's primary selection at the pointer. With ES_AUTOHSCROLL the view slides sideways to
// keep the caret in sight; without it the text is limited to what fits. The text an input
// method composes (WM_COMPOSITION) shows at the caret, in place of the selection, underlined
// (the part being converted doubly so); it becomes text only when the input method commits it.
//
// The control's messages all arrive through its window procedure, so a procedure installed
// over it with SetWindowLong(GWL_WNDPROC) sees each one first.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/internal/bridge.h"
#include "platform/kernel/kernel_internal.h"
#include "platform/user/button_bevel.h"
#include "platform/user/dialog_internal.h"
#include "platform/win16/constants.h"
#include "platform/win16/gdi.h"
#include "platform/win16/kernel.h"
#include "platform/win16/user.h"
#include "platform/win16/utf8.h"

namespace plat::ctl {
namespace {

constexpr int MARGIN = 2;              // between the client edge and the text
constexpr UINT CARET_TIMER = 0x7E01;   // the blink timer's id on the control
constexpr UINT BLINK_MS = 500;
constexpr size_t DEFAULT_LIMIT = 30000;

struct EditState {
    std::string text;
    int caret = 0;   // byte index
    int anchor = 0;  // the other end of the selection
    int scroll = 0;  // pixels of text left of the view
    bool focused = false;
    bool caretOn = false;
    bool selecting = false;  // the left button is held after a press in the control
    size_t limit = DEFAULT_LIMIT;
    HFONT font = 0;     // from WM_SETFONT; 0: SYSTEM_FONT
    bool utf8 = false;  // the font is of the UTF-8 set: the text is UTF-8
    // An input method's composition in the control's set, shown at the caret: its caret and
    // the part being converted, in bytes of it.
    std::string composition;
    int compositionCaret = 0;
    int partStart = 0, partEnd = 0;
};

// What the control shows: its text with the composition in place of the selection, where the
// composition starts, and where the caret stands (bytes of the shown text).
struct Shown {
    std::string text;
    int compositionAt = 0;
    int caret = 0;
};
std::unordered_map<HWND, EditState>& States() {
    static std::unordered_map<HWND, EditState> states;
    return states;
}

COLORREF ToColorRef(uint32_t pixel) {
    return RGB(static_cast<BYTE>(pixel >> 16), static_cast<BYTE>(pixel >> 8), static_cast<BYTE>(pixel));
}

HFONT FontOf(const EditState& s) { return s.font ? s.font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT)); }

// The length of the character at byte `pos`: a byte, or in UTF-8 a whole character.
int CharLength(const EditState& s, const std::string& text, size_t pos) {
    if (!s.utf8) return 1;
    const LONG n = GetCharCells(FontOf(s), text.data() + pos, static_cast<LONG>(text.size() - pos), 0, nullptr);
    return n > 0 ? static_cast<int>(n) : 1;
}

// Text metrics in the control's font, from a private surface so that measuring draws nothing.
struct Measure {
    Surface scratch;
    HDC dc = 0;
    int height = 16;
    HFONT selected = 0;
    Measure() {
        scratch.resize(1, 1);
        dc = CreateSurfaceDC(&scratch);
    }
    const Measure& In(const EditState& s) {
        const HFONT font = FontOf(s);
        if (dc && font != selected) {
            SelectObject(dc, font);
            selected = font;
            TEXTMETRIC tm{};
            height = GetTextMetrics(dc, &tm) && tm.tmHeight > 0 ? tm.tmHeight : 16;
        }
        return *this;
    }
    // x of every caret position: prefix[i] is the width of the first i bytes. Inside a UTF-8
    // character it is the x of the character's start, which is never a caret position.
    std::vector<int> Prefix(const EditState& s, const std::string& text) const {
        std::vector<int> prefix(text.size() + 1, 0);
        for (size_t i = 0; i < text.size();) {
            const int n = std::min<int>(CharLength(s, text, i), static_cast<int>(text.size() - i));
            const int w = dc ? LOWORD(GetTextExtent(dc, &text[i], n)) : 8;
            for (int k = 1; k < n; ++k) prefix[i + static_cast<size_t>(k)] = prefix[i];
            prefix[i + static_cast<size_t>(n)] = prefix[i] + w;
            i += static_cast<size_t>(n);
        }
        return prefix;
    }
};
Measure& M(const EditState& s) {
    static Measure m;
    m.In(s);
    return m;
}

// The caret positions before and after `pos`.
int NextPos(const EditState& s, int pos) {
    if (pos >= static_cast<int>(s.text.size())) return static_cast<int>(s.text.size());
    return pos + CharLength(s, s.text, static_cast<size_t>(pos));
}
int PrevPos(const EditState& s, int pos) {
    if (pos <= 0) return 0;
    if (!s.utf8) return pos - 1;
    int at = 0;
    for (int next = 0; next < pos; next = NextPos(s, next)) at = next;
    return at;
}

// Cuts UTF-8 text back to its last whole character.
void TrimToWhole(const EditState& s, std::string& text) {
    if (!s.utf8) return;
    size_t at = 0;
    while (at < text.size()) {
        const size_t n = static_cast<size_t>(CharLength(s, text, at));
        if (at + n > text.size()) break;
        at += n;
    }
    text.resize(at);
}

bool AutoScroll(HWND wnd) { return (static_cast<DWORD>(GetWindowLong(wnd, GWL_STYLE)) & ES_AUTOHSCROLL) != 0; }

int ViewWidth(HWND wnd) {
    RECT r;
    GetClientRect(wnd, &r);
    return std::max(1, r.right - 2 * MARGIN);
}

int SelStart(const EditState& s) { return std::min(s.caret, s.anchor); }
int SelEnd(const EditState& s) { return std::max(s.caret, s.anchor); }

Shown ShownText(const EditState& s) {
    if (s.composition.empty()) return Shown{s.text, s.caret, s.caret};
    const size_t start = static_cast<size_t>(SelStart(s)), end = static_cast<size_t>(SelEnd(s));
    Shown shown;
    shown.text = s.text.substr(0, start) + s.composition + s.text.substr(end);
    shown.compositionAt = static_cast<int>(start);
    shown.caret = shown.compositionAt + s.compositionCaret;
    return shown;
}

void Draw(HWND wnd, HDC dc) {
    Surface* surface = DCSurface(dc);
    if (!surface) return;
    const EditState& s = States()[wnd];
    FillBox(*surface, 0, 0, surface->width, surface->height, LIGHT);
    SelectObject(dc, FontOf(s));
    const Measure& m = M(s);
    const int y = std::max(0, (surface->height - m.height) / 2);
    const Shown shown = ShownText(s);
    const std::vector<int> prefix = m.Prefix(s, shown.text);
    const int origin = MARGIN - s.scroll;
    // Only the bytes that can show are drawn.
    const int n = static_cast<int>(shown.text.size());
    int first = 0;
    const auto next = [&](int pos) { return pos + CharLength(s, shown.text, static_cast<size_t>(pos)); };
    while (first < n && origin + prefix[static_cast<size_t>(first) + 1] <= 0) first = next(first);
    int last = first;
    while (last < n && origin + prefix[static_cast<size_t>(last)] < surface->width) last = next(last);
    last = std::min(last, n);
    const bool enabled = IsWindowEnabled(wnd) != 0;
    auto run = [&](int from, int to, uint32_t fg, uint32_t bg) {
        from = std::max(from, first);
        to = std::min(to, last);
        if (to <= from) return;
        SetTextColor(dc, ToColorRef(fg));
        SetBkColor(dc, ToColorRef(bg));
        TextOut(dc, origin + prefix[static_cast<size_t>(from)], y, shown.text.data() + from, to - from);
    };
    const uint32_t ink = enabled ? FRAME : GRAYED;
    if (!s.composition.empty()) {
        run(0, n, ink, LIGHT);
        // The composition underlined along its whole width, the part being converted twice as
        // thick, on the text's last row.
        const auto underline = [&](int from, int to, int thickness) {
            const int x0 = origin + prefix[static_cast<size_t>(from)], x1 = origin + prefix[static_cast<size_t>(to)];
            if (x1 > x0) FillBox(*surface, x0, y + m.height - thickness, x1 - x0, thickness, ink);
        };
        const int at = shown.compositionAt;
        underline(at, at + static_cast<int>(s.composition.size()), 1);
        underline(at + s.partStart, at + s.partEnd, 2);
    } else if (s.focused && s.caret != s.anchor) {
        run(0, SelStart(s), ink, LIGHT);
        run(SelStart(s), SelEnd(s), SELECTED_TEXT, SELECTED_BACK);
        run(SelEnd(s), n, ink, LIGHT);
    } else {
        run(0, n, ink, LIGHT);
    }
    const int caretX = origin + prefix[static_cast<size_t>(shown.caret)];
    if (s.focused && s.caretOn) FillBox(*surface, caretX, y, 1, m.height, FRAME);
    if (s.focused) {
        const RECT caret{static_cast<int16_t>(caretX), static_cast<int16_t>(y), static_cast<int16_t>(caretX + 1),
                         static_cast<int16_t>(y + m.height)};
        SetCompositionPlace(wnd, &caret);
    }
}

void Redraw(HWND wnd) {
    if (const HDC dc = GetDC(wnd)) {
        Draw(wnd, dc);
        ReleaseDC(wnd, dc);
    }
}

// Slides the view so that the caret shows, jumping a quarter of the view at a time.
void EnsureVisible(HWND wnd, EditState& s) {
    if (!AutoScroll(wnd)) {
        s.scroll = 0;
        return;
    }
    const Shown shown = ShownText(s);
    const std::vector<int> prefix = M(s).Prefix(s, shown.text);
    const int width = ViewWidth(wnd);
    const int x = prefix[static_cast<size_t>(shown.caret)];
    if (x < s.scroll) s.scroll = std::max(0, x - width / 4);
    else if (x > s.scroll + width - 1) s.scroll = x - width + 1 + width / 4;
    s.scroll = std::clamp(s.scroll, 0, std::max(0, prefix.back() + 1 - width));
    if (x < s.scroll) s.scroll = x;
}

void Notify(HWND wnd, UINT code) {
    const HWND parent = GetParent(wnd);
    if (parent) SendMessage(parent, WM_COMMAND, GetWindowWord(wnd, GWW_ID), MAKELONG(wnd, code));
}

// After any change of caret or text: the caret shows steadily until the next blink.
void Changed(HWND wnd, EditState& s) {
    EnsureVisible(wnd, s);
    if (s.focused) {
        s.caretOn = true;
        SetTimer(wnd, CARET_TIMER, BLINK_MS, nullptr);
    }
    Redraw(wnd);
}

// Replaces the selection with `insert`; false (and a beep) when nothing of it fits.
bool Replace(HWND wnd, const std::string& insert) {
    EditState& s = States()[wnd];
    const size_t start = static_cast<size_t>(SelStart(s)), end = static_cast<size_t>(SelEnd(s));
    const size_t kept = s.text.size() - (end - start);
    std::string piece = insert;
    bool full = false;
    if (kept + piece.size() > s.limit) {
        piece.resize(s.limit > kept ? s.limit - kept : 0);
        TrimToWhole(s, piece);
        full = true;
    }
    std::string next = s.text.substr(0, start) + piece + s.text.substr(end);
    if (!AutoScroll(wnd)) {
        // Without sideways scrolling the text may not outgrow the view.
        while (!piece.empty() && M(s).Prefix(s, next).back() > ViewWidth(wnd)) {
            piece.pop_back();
            TrimToWhole(s, piece);
            next = s.text.substr(0, start) + piece + s.text.substr(end);
            full = true;
        }
    }
    if (full && piece.size() < insert.size()) MessageBeep(0);
    if (piece.empty() && start == end) {
        if (full) Notify(wnd, EN_MAXTEXT);
        return false;
    }
    s.text = std::move(next);
    s.caret = s.anchor = static_cast<int>(start + piece.size());
    Changed(wnd, s);
    if (full) Notify(wnd, EN_MAXTEXT);
    if (IsWindow(wnd)) Notify(wnd, EN_CHANGE);
    return true;
}

// The marked text becomes the host's primary selection, as marking does in every X11 program;
// an empty mark leaves it as it was.
void OfferPrimary(const EditState& s) {
    if (s.caret == s.anchor) return;
    const std::string piece = s.text.substr(static_cast<size_t>(SelStart(s)), static_cast<size_t>(SelEnd(s) - SelStart(s)));
    if (const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(piece.size() + 1))) {
        if (char* p = static_cast<char*>(GlobalLock(block))) {
            std::memcpy(p, piece.c_str(), piece.size() + 1);
            GlobalUnlock(block);
            plat::SetPrimarySelection(s.utf8 ? CF_UTF8TEXT : CF_TEXT, block);
        }
        GlobalFree(block);
    }
}

bool Copy(HWND wnd) {
    const EditState& s = States()[wnd];
    if (s.caret == s.anchor) return false;
    const std::string piece = s.text.substr(static_cast<size_t>(SelStart(s)), static_cast<size_t>(SelEnd(s) - SelStart(s)));
    if (!OpenClipboard(wnd)) {
        MessageBeep(0);
        return false;
    }
    bool ok = false;
    EmptyClipboard();
    if (const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(piece.size() + 1))) {
        if (char* p = static_cast<char*>(GlobalLock(block))) {
            std::memcpy(p, piece.c_str(), piece.size() + 1);
            GlobalUnlock(block);
            ok = SetClipboardData(s.utf8 ? CF_UTF8TEXT : CF_TEXT, block) != 0;
        }
        if (!ok) GlobalFree(block);
    }
    CloseClipboard();
    if (!ok) MessageBeep(0);
    return ok;
}

// What a paste inserts into one line: the text up to the first line break; tabs become
// spaces and other control characters are dropped.
std::string FirstLine(const char* p, size_t size) {
    std::string piece;
    for (size_t i = 0; i < size && p[i] && p[i] != '\r' && p[i] != '\n'; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (c == '\t') piece += ' ';
        else if (c >= 0x20 && c != 0x7F) piece += static_cast<char>(c);
    }
    return piece;
}

void Paste(HWND wnd) {
    if (!OpenClipboard(wnd)) {
        MessageBeep(0);
        return;
    }
    std::string piece;
    if (const HANDLE block = GetClipboardData(States()[wnd].utf8 ? CF_UTF8TEXT : CF_TEXT)) {
        const DWORD size = GlobalSize(block);
        if (const char* p = static_cast<const char*>(GlobalLock(block))) {
            piece = FirstLine(p, size);
            GlobalUnlock(block);
        }
    }
    CloseClipboard();
    if (!piece.empty()) Replace(wnd, piece);
}

// The host's primary selection in Windows-1252 (or as it is, in UTF-8), as a middle click
// pastes it: its first line.
std::string PrimarySelectionLine(bool utf8Text) {
    const std::string utf8 = GetHostPrimarySelectionText();
    std::string bytes;
    size_t pos = 0;
    while (pos < utf8.size()) {
        const size_t start = pos;
        const uint32_t cp = plat::kernel::NextUtf8(utf8, &pos);
        if (cp == 0 || cp == '\n' || cp == '\r') break;
        if (utf8Text) bytes.append(utf8, start, pos - start);
        else bytes += static_cast<char>(plat::kernel::UnicodeToByte(cp, false));
    }
    return FirstLine(bytes.data(), bytes.size());
}

void Cut(HWND wnd) {
    if (Copy(wnd)) Replace(wnd, "");
}

// The caret position nearest to client x.
int HitTest(HWND wnd, const EditState& s, int x) {
    const std::vector<int> prefix = M(s).Prefix(s, s.text);
    const int target = x - MARGIN + s.scroll;
    int best = 0;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::abs(prefix[i] - target) < std::abs(prefix[static_cast<size_t>(best)] - target)) best = static_cast<int>(i);
    (void)wnd;
    return best;
}

bool IsWordByte(char c) { return c != ' ' && c != '\t'; }

int WordLeft(const std::string& t, int pos) {
    while (pos > 0 && !IsWordByte(t[static_cast<size_t>(pos) - 1])) --pos;
    while (pos > 0 && IsWordByte(t[static_cast<size_t>(pos) - 1])) --pos;
    return pos;
}

int WordRight(const std::string& t, int pos) {
    const int n = static_cast<int>(t.size());
    while (pos < n && IsWordByte(t[static_cast<size_t>(pos)])) ++pos;
    while (pos < n && !IsWordByte(t[static_cast<size_t>(pos)])) ++pos;
    return pos;
}

void MoveCaret(HWND wnd, EditState& s, int pos, bool extend) {
    s.caret = std::clamp(pos, 0, static_cast<int>(s.text.size()));
    if (!extend) s.anchor = s.caret;
    Changed(wnd, s);
    // Shift with a key marks (a mouse drag offers its mark at the release).
    if (extend && !s.selecting) OfferPrimary(s);
}

void KeyDown(HWND wnd, WPARAM vk) {
    EditState& s = States()[wnd];
    const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool hasSel = s.caret != s.anchor;
    switch (vk) {
        case VK_LEFT:
            if (!shift && hasSel && !ctrl) MoveCaret(wnd, s, SelStart(s), false);
            else MoveCaret(wnd, s, ctrl ? WordLeft(s.text, s.caret) : PrevPos(s, s.caret), shift);
            return;
        case VK_RIGHT:
            if (!shift && hasSel && !ctrl) MoveCaret(wnd, s, SelEnd(s), false);
            else MoveCaret(wnd, s, ctrl ? WordRight(s.text, s.caret) : NextPos(s, s.caret), shift);
            return;
        case VK_HOME: MoveCaret(wnd, s, 0, shift); return;
        case VK_END: MoveCaret(wnd, s, static_cast<int>(s.text.size()), shift); return;
        case VK_DELETE:
            if (shift) {
                Cut(wnd);
            } else if (ctrl && !hasSel) {
                // The rest of the word and the blanks after it.
                s.anchor = WordRight(s.text, s.caret);
                if (s.anchor != s.caret) Replace(wnd, "");
            } else if (hasSel) {
                Replace(wnd, "");
            } else if (s.caret < static_cast<int>(s.text.size())) {
                s.anchor = NextPos(s, s.caret);
                Replace(wnd, "");
            }
            return;
        case VK_INSERT:
            if (ctrl) Copy(wnd);
            else if (shift) Paste(wnd);
            return;
        default:
            return;
    }
}

void Char(HWND wnd, WPARAM ch) {
    EditState& s = States()[wnd];
    switch (ch) {
        case 8:  // Backspace; with Ctrl the word before the caret
            if (s.caret == s.anchor) {
                if (s.caret == 0) return;
                s.anchor = GetKeyState(VK_CONTROL) < 0 ? WordLeft(s.text, s.caret) : PrevPos(s, s.caret);
            }
            Replace(wnd, "");
            return;
        case 1:  // Ctrl+A
            s.anchor = 0;
            s.caret = static_cast<int>(s.text.size());
            Changed(wnd, s);
            OfferPrimary(s);
            return;
        case 3: Copy(wnd); return;    // Ctrl+C
        case 22: Paste(wnd); return;  // Ctrl+V
        case 24: Cut(wnd); return;    // Ctrl+X
        default:
            break;
    }
    if (ch < 0x20 || ch > 0xFF || ch == 0x7F) return;
    if (!s.utf8) {
        Replace(wnd, std::string(1, static_cast<char>(ch)));
        return;
    }
    // UTF-8 text: the byte stands for its Windows-1252 character.
    DWORD cp = 0;
    const char byte = static_cast<char>(ch);
    NextCodePoint(&byte, 1, &cp, nullptr);
    char out[4];
    const int n = ch < 0x80 ? (out[0] = byte, 1) : EncodeCodePoint(cp, out);
    if (n > 0) Replace(wnd, std::string(out, static_cast<size_t>(n)));
}

// WM_COMPOSITION: the input method's composition as the control shows it, in its set (a
// character Windows-1252 lacks as "?"), with the caret and the converted part kept on the
// characters they mark.
void TakeComposition(HWND wnd) {
    EditState& s = States()[wnd];
    int caret = 0, partStart = 0, partEnd = 0;
    const int n = GetCompositionText(nullptr, 0, nullptr, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n) + 1, '\0');
    GetCompositionText(utf8.data(), n + 1, &caret, &partStart, &partEnd);
    utf8.resize(static_cast<size_t>(n));
    if (s.utf8) {
        s.composition = utf8;
        s.compositionCaret = caret;
        s.partStart = partStart;
        s.partEnd = partEnd;
    } else {
        std::string shown;
        const auto mapped = [&](int at, int pos, int* out) {
            if (pos == at) *out = static_cast<int>(shown.size());
        };
        s.compositionCaret = s.partStart = s.partEnd = 0;
        LONG at = 0;
        while (at < n) {
            mapped(static_cast<int>(at), caret, &s.compositionCaret);
            mapped(static_cast<int>(at), partStart, &s.partStart);
            mapped(static_cast<int>(at), partEnd, &s.partEnd);
            DWORD cp = 0;
            const LONG len = NextCodePoint(utf8.data() + at, n - at, &cp, nullptr);
            if (len <= 0) break;
            const int byte = cp < 0x80 ? static_cast<int>(cp) : UnicodeToCp1252(cp);
            shown += static_cast<char>(byte > 0 ? byte : '?');
            at += len;
        }
        mapped(n, caret, &s.compositionCaret);
        mapped(n, partStart, &s.partStart);
        mapped(n, partEnd, &s.partEnd);
        s.composition = std::move(shown);
    }
    Changed(wnd, s);
}

// WM_UNICHAR: a character past Windows-1252, taken by a control that holds UTF-8.
void CodePointChar(HWND wnd, DWORD cp) {
    char out[4];
    const int n = cp >= 0x20 && cp != 0x7F ? EncodeCodePoint(cp, out) : 0;
    if (n > 0) Replace(wnd, std::string(out, static_cast<size_t>(n)));
}

void SetText(HWND wnd, const char* text) {
    EditState& s = States()[wnd];
    s.text = text ? text : "";
    if (s.text.size() > s.limit) s.text.resize(s.limit);
    s.caret = s.anchor = 0;
    s.scroll = 0;
    Changed(wnd, s);
}

int ClientX(LPARAM lParam) { return static_cast<int16_t>(LOWORD(static_cast<DWORD>(lParam))); }

LRESULT CALLBACK EditProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE: {
            // The text given to CreateWindow.
            const LRESULT n = DefWindowProc(wnd, WM_GETTEXTLENGTH, 0, 0);
            std::string initial(static_cast<size_t>(n) + 1, '\0');
            DefWindowProc(wnd, WM_GETTEXT, static_cast<WPARAM>(std::min<LRESULT>(n + 1, 0xFFFF)),
                          PointerToParam(initial.data()));
            initial.resize(std::strlen(initial.c_str()));
            States()[wnd].text.clear();
            SetText(wnd, initial.c_str());
            return 0;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            const HDC dc = BeginPaint(wnd, &ps);
            Draw(wnd, dc);
            EndPaint(wnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_SIZE:
            EnsureVisible(wnd, States()[wnd]);
            return 0;
        case WM_SETTEXT:
            SetText(wnd, static_cast<const char*>(ParamToPointer(lParam)));
            Notify(wnd, EN_CHANGE);
            return TRUE;
        case WM_GETTEXT: {
            char* out = static_cast<char*>(ParamToPointer(lParam));
            if (!out || wParam == 0) return 0;
            const std::string& t = States()[wnd].text;
            const size_t n = std::min(t.size(), static_cast<size_t>(wParam) - 1);
            std::memcpy(out, t.data(), n);
            out[n] = 0;
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(States()[wnd].text.size());
        case WM_SETFOCUS: {
            EditState& s = States()[wnd];
            s.focused = true;
            Changed(wnd, s);
            Notify(wnd, EN_SETFOCUS);
            return 0;
        }
        case WM_KILLFOCUS: {
            EditState& s = States()[wnd];
            s.focused = false;
            s.caretOn = false;
            s.selecting = false;
            s.composition.clear();
            KillTimer(wnd, CARET_TIMER);
            Redraw(wnd);
            Notify(wnd, EN_KILLFOCUS);
            return 0;
        }
        case WM_TIMER:
            if (wParam == CARET_TIMER) {
                EditState& s = States()[wnd];
                s.caretOn = s.focused && !s.caretOn;
                Redraw(wnd);
                return 0;
            }
            return DefWindowProc(wnd, msg, wParam, lParam);
        case WM_ENABLE:
            Redraw(wnd);
            return 0;
        case WM_KEYDOWN:
            KeyDown(wnd, wParam);
            return 0;
        case WM_CHAR:
            Char(wnd, wParam);
            return 0;
        case WM_COMPOSITION:
            TakeComposition(wnd);
            return 0;
        case WM_UNICHAR:
            if (!States()[wnd].utf8) return DefWindowProc(wnd, msg, wParam, lParam);
            CodePointChar(wnd, static_cast<DWORD>(lParam));
            return 0;
        case WM_SETFONT: {
            EditState& s = States()[wnd];
            s.font = static_cast<HFONT>(wParam);
            LOGFONT lf{};
            s.utf8 = s.font && GetObject(s.font, sizeof lf, &lf) == static_cast<int>(sizeof lf) &&
                     lf.lfCharSet == UTF8_CHARSET;
            EnsureVisible(wnd, s);
            if (LOWORD(static_cast<DWORD>(lParam))) Redraw(wnd);
            return 0;
        }
        case WM_GETFONT:
            return States()[wnd].font;
        case WM_LBUTTONDOWN: {
            SetFocus(wnd);
            if (!IsWindow(wnd)) return 0;
            SetCapture(wnd);
            EditState& s = States()[wnd];
            s.selecting = true;
            MoveCaret(wnd, s, HitTest(wnd, s, ClientX(lParam)), (wParam & MK_SHIFT) != 0);
            return 0;
        }
        case WM_MOUSEMOVE: {
            EditState& s = States()[wnd];
            if (s.selecting && (wParam & MK_LBUTTON)) MoveCaret(wnd, s, HitTest(wnd, s, ClientX(lParam)), true);
            return 0;
        }
        case WM_MBUTTONDOWN: {
            // The X11 convention: a middle click puts the primary selection at the pointer.
            SetFocus(wnd);
            if (!IsWindow(wnd)) return 0;
            EditState& s = States()[wnd];
            if (s.selecting) return 0;
            const std::string piece = PrimarySelectionLine(s.utf8);
            if (piece.empty()) return 0;
            s.caret = s.anchor = HitTest(wnd, s, ClientX(lParam));
            Replace(wnd, piece);
            return 0;
        }
        case EM_PASTEPRIMARY: {
            const std::string piece = PrimarySelectionLine(States()[wnd].utf8);
            if (!piece.empty()) Replace(wnd, piece);
            return 0;
        }
        case WM_LBUTTONUP: {
            EditState& s = States()[wnd];
            if (s.selecting) {
                s.selecting = false;
                if (GetCapture() == wnd) ReleaseCapture();
                OfferPrimary(s);
            }
            return 0;
        }
        case WM_CUT: Cut(wnd); return 0;
        case WM_COPY: Copy(wnd); return 0;
        case WM_PASTE: Paste(wnd); return 0;
        case WM_CLEAR: {
            const EditState& s = States()[wnd];
            if (s.caret != s.anchor) Replace(wnd, "");
            return 0;
        }
        case EM_GETSEL: {
            const EditState& s = States()[wnd];
            return MAKELONG(static_cast<WORD>(SelStart(s)), static_cast<WORD>(SelEnd(s)));
        }
        case EM_SETSEL: {
            EditState& s = States()[wnd];
            const int n = static_cast<int>(s.text.size());
            const WORD from = LOWORD(static_cast<DWORD>(lParam)), to = HIWORD(static_cast<DWORD>(lParam));
            s.anchor = from == 0xFFFF ? n : std::min<int>(from, n);
            s.caret = to == 0xFFFF ? n : std::min<int>(to, n);
            Changed(wnd, s);
            return 0;
        }
        case EM_LIMITTEXT:
            States()[wnd].limit = wParam ? wParam : DEFAULT_LIMIT;
            return 0;
        case WM_NCDESTROY:
            KillTimer(wnd, CARET_TIMER);
            States().erase(wnd);
            return DefWindowProc(wnd, msg, wParam, lParam);
        default:
            return DefWindowProc(wnd, msg, wParam, lParam);
    }
}

}  // namespace

void RegisterEditClass() {
    WNDCLASS wc{};
    wc.lpfnWndProc = EditProc;
    wc.hCursor = LoadCursor(0, IDC_IBEAM);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "edit";
    RegisterClass(&wc);
}

}  // namespace plat::ctl
