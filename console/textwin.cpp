// Text console windows: a window with a text cursor, a font and an output hook. The writer
// handles CR, LF and TAB, draws every other byte as a glyph in runs, and scrolls the window up
// one line when the cursor has passed the last whole line.
//
// Within one write the drawing is held back: the one-line scrolls are counted and the runs kept
// with the place they will have once those scrolls are done; both are carried out together when
// the write ends (before its device context is released, so before anything is presented),
// before another write starts inside a hook, and when the count grows large. Lines that scroll
// out of the window within one write are thus never drawn, and the picture at the end is the
// one that drawing every run at once gives.
#include "console/console.h"

#include <algorithm>
#include <cstring>
#include <vector>

TextWindow sStdoutWindow;
TextWindow sStderrWindow;

namespace {


// The place of the lowest-addressed byte that is not zero in a word read from memory.
int FirstSetByte(uint64_t word) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return __builtin_clzll(word) / 8;
#else
    return __builtin_ctzll(word) / 8;
#endif
}

bool Attached(const TextWindow* tw) { return tw->hwnd != 0 && tw->hwnd != TEXTWINDOW_DETACHED; }

// Cell size and scroll distance from the font selected into tw->hdc; bottomLimit and the top of
// bottomBand from bottomBand.bottom.
void ReadMetrics(TextWindow* tw) {
    TEXTMETRIC tm{};
    if (GetTextMetrics(tw->hdc, &tm)) {
        tw->charWidth = static_cast<WORD>(tm.tmAveCharWidth);
        tw->lineHeight = static_cast<WORD>(tm.tmHeight);
    }
    tw->scrollPoint.x = 0;
    tw->scrollPoint.y = static_cast<int16_t>(tw->lineHeight);

    const WORD bottom = static_cast<WORD>(tw->bottomBand.bottom);
    // A font without height (one that could not be created) leaves the bottom unrounded
    // rather than dividing by zero.
    tw->bottomLimit = tw->lineHeight ? static_cast<WORD>(bottom - bottom % tw->lineHeight) : bottom;
    tw->bottomBand.top = static_cast<int16_t>(tw->bottomLimit - tw->lineHeight);

    LPtoDP(tw->hdc, &tw->scrollPoint, 1);
    tw->scrollPoint.y = static_cast<int16_t>(-tw->scrollPoint.y);
}

// A hook that writes to the console itself comes back into TextWindowWrite, which takes and
// releases a context of its own; the outer write then goes on with its context.
void CallHook(TextWindow* tw, LPCSTR text, WORD length, WORD kind) {
    const HDC dc = tw->hdc;
    tw->hook(text, length, kind);
    tw->hdc = dc;
}

// ---- Held drawing ----

// A part of a run, placed as it will stand once all counted scrolls are done plus `y` lines'
// worth of pixels (y is counted before those scrolls).
struct HeldRun {
    int16_t x;
    int64_t y;
    LPCSTR text;
    WORD length;
};

struct HeldDrawing {
    TextWindow* tw = nullptr;  // the record whose drawing is held; null when none is
    int64_t scrolls = 0;       // one-line scrolls counted and not yet done
    std::vector<HeldRun> runs;
    // Between writes: the runs' text, copied from the writes' buffers, and when the holding
    // began (it ends within kHeldMostMs of that).
    bool betweenWrites = false;
    std::vector<char> text;
    DWORD since = 0;
};

HeldDrawing sHeld;
bool sHoldAcrossWrites = false;
int64_t sWriteScrolls = 0;  // the lines the write under way scrolled
constexpr DWORD kHeldMostMs = 16;

// Kept runs past which those already scrolled out are let go.
constexpr std::size_t kRunsBeforeSweep = 4096;

// The held drawing equals drawing at once only while the cursor stands on whole lines at or
// above the bottom limit and a one-line scroll moves the pixels by exactly one line.
bool CanHold(const TextWindow* tw) {
    const int height = tw->lineHeight;
    return height > 0 && tw->scrollPoint.y == -height && tw->y % height == 0 && tw->y <= tw->bottomLimit &&
           tw->bottomBand.top + height == tw->bottomLimit;
}

// Does the counted scrolls as one (the pixels move by all of them together and the band that
// successive scrolls would have cleared is cleared once), then draws the kept runs that are
// still in the window, in the order they came.
void FlushHeld() {
    TextWindow* tw = sHeld.tw;
    if (!tw) return;
    sHeld.tw = nullptr;
    sHeld.betweenWrites = false;
    // Outside a write the record has no context of its own.
    const bool ownContext = tw->hdc == 0;
    if (ownContext) {
        tw->hdc = GetDC(tw->hwnd);
        SelectObject(tw->hdc, tw->font);
    }
    const int32_t height = tw->lineHeight;
    const int64_t shift = static_cast<int64_t>(sHeld.scrolls) * height;
    if (sHeld.scrolls > 0) {
        // Scrolled by the window's height or more, nothing of the old picture stays: the band
        // to clear is the whole window.
        RECT band = tw->bottomBand;
        const int64_t top = tw->bottomBand.top - shift + height;
        if (top > tw->clientRect.top) ScrollWindow(tw->hwnd, 0, static_cast<int>(-shift), nullptr, nullptr);
        band.top = static_cast<int16_t>(std::max<int64_t>(top, tw->clientRect.top));
        FillRect(tw->hdc, &band, tw->bkBrush);
        ValidateRgn(tw->hwnd, 0);
    }
    for (const HeldRun& r : sHeld.runs) {
        const int64_t y = r.y - shift;
        if (y + height <= 0) continue;
        TextOut(tw->hdc, r.x, static_cast<int16_t>(y), r.text, r.length);
    }
    sHeld.runs.clear();
    sHeld.scrolls = 0;
    if (ownContext) {
        ReleaseDC(tw->hwnd, tw->hdc);
        tw->hdc = 0;
    }
}

// Lets go of the kept runs that the counted scrolls have already moved out of the window.
void SweepHeld() {
    const int64_t shift = static_cast<int64_t>(sHeld.scrolls) * sHeld.tw->lineHeight;
    const int32_t height = sHeld.tw->lineHeight;
    auto& runs = sHeld.runs;
    runs.erase(std::remove_if(runs.begin(), runs.end(), [&](const HeldRun& r) { return r.y - shift + height <= 0; }),
               runs.end());
}

// At the end of a write to `tw`: keeps the held drawing for the next write (the texts of the
// runs still in the window copied out of the write's buffer), or draws it. Only a write that
// scrolled the whole window (one of a stream of output) leaves its drawing held: after a
// shorter one the window shows what was written, as it always did.
void EndWriteHeld(TextWindow* tw) {
    const int64_t rows = tw->lineHeight ? tw->bottomLimit / tw->lineHeight : 0;
    if (!sHoldAcrossWrites || sHeld.tw != tw || sWriteScrolls < rows || GetTickCount() - sHeld.since >= kHeldMostMs) {
        FlushHeld();
        return;
    }
    SweepHeld();
    std::size_t bytes = 0;
    for (const HeldRun& r : sHeld.runs) bytes += r.length;
    std::vector<char> text(bytes);
    std::size_t at = 0;
    for (HeldRun& r : sHeld.runs) {
        if (r.length) std::memcpy(text.data() + at, r.text, r.length);
        r.text = text.data() + at;
        at += r.length;
    }
    sHeld.text.swap(text);
    sHeld.betweenWrites = true;
}

// ---- Drawing ----

// Draws (or keeps, while held) one part of a run at the cursor's line.
void PutText(TextWindow* tw, int x, LPCSTR text, WORD n) {
    if (sHeld.tw == tw) {
        const int64_t y = static_cast<int64_t>(tw->y) + static_cast<int64_t>(sHeld.scrolls) * tw->lineHeight;
        sHeld.runs.push_back(HeldRun{static_cast<int16_t>(x), y, text, n});
        if (sHeld.runs.size() >= kRunsBeforeSweep && sHeld.runs.size() % kRunsBeforeSweep == 0) SweepHeld();
        return;
    }
    TextOut(tw->hdc, static_cast<int16_t>(x), static_cast<int16_t>(tw->y), text, n);
}

// The bytes of the whole characters of `text` that fill `cells` cells (at least one character).
WORD CharactersInCells(HFONT font, LPCSTR text, WORD length, int cells) {
    LOGFONT lf{};
    if (GetObject(font, sizeof lf, &lf) != static_cast<int>(sizeof lf) || lf.lfCharSet != UTF8_CHARSET)
        return static_cast<WORD>(std::min<int>(length, cells));
    WORD at = 0;
    int used = 0;
    while (at < length && (used < cells || at == 0)) {
        int width = 0;
        const LONG n = GetCharCells(font, text + at, length - at, used, &width);
        if (n <= 0) break;
        at = static_cast<WORD>(at + n);
        used += width;
    }
    return at;
}

bool Utf8Font(HFONT font) {
    LOGFONT lf{};
    return GetObject(font, sizeof lf, &lf) == static_cast<int>(sizeof lf) && lf.lfCharSet == UTF8_CHARSET;
}

bool Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The length of the UTF-8 sequence a lead byte starts; 1 for any other byte.
int SequenceLength(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 1;
}

// The bytes at the end of `text` that start a UTF-8 character which the text cuts short.
WORD CutTail(LPCSTR text, WORD length) {
    for (WORD back = 1; back <= 3 && back <= length; ++back) {
        const char c = text[length - back];
        if (Continuation(c)) continue;
        return SequenceLength(c) > back ? back : 0;
    }
    return 0;
}

// `endsLine`: the run ends its line (a CR or an LF follows) and the cursor then goes to the
// left edge, so its width need not be measured when it is drawn in one part.
void DrawRunText(TextWindow* tw, LPCSTR text, WORD length, bool endsLine = false);

// Set by the writer just before it draws a run that ends its line; taken by DrawRun.
bool sRunEndsLine = false;

// The cursor of a run drawn without measuring it, until its hook has been called: a write from
// inside the hook (or a record taking over this cursor) measures it then.
struct UnmeasuredRun {
    TextWindow* tw = nullptr;
    int x = 0;
    LPCSTR text = nullptr;
    WORD length = 0;
};
UnmeasuredRun sUnmeasured;

void MeasureUnmeasured(const TextWindow* tw) {
    if (!sUnmeasured.tw || sUnmeasured.tw != tw) return;
    TextWindow* w = sUnmeasured.tw;
    sUnmeasured.tw = nullptr;
    const HDC dc = GetDC(w->hwnd);
    SelectObject(dc, w->font);
    const int x = sUnmeasured.x + LOWORD(GetTextExtent(dc, sUnmeasured.text, sUnmeasured.length));
    ReleaseDC(w->hwnd, dc);
    w->x = static_cast<int16_t>(x > TEXTWINDOW_MAX_X ? TEXTWINDOW_MAX_X : x);
}

// At the start of a write in a UTF-8 font: the character the last write cut short is drawn,
// with its last bytes when this write begins with them (those are then not drawn again).
void DrawCarry(TextWindow* tw, LPCSTR buffer, WORD count) {
    WORD n = tw->carryLength;
    std::memcpy(tw->carried, tw->carry, n);
    tw->carryLength = 0;
    const int wanted = SequenceLength(tw->carried[0]) - n;
    WORD taken = 0;
    while (taken < wanted && taken < count && Continuation(buffer[taken])) ++taken;
    if (taken != wanted) taken = 0;
    std::memcpy(tw->carried + n, buffer, taken);
    DrawRunText(tw, tw->carried, static_cast<WORD>(n + taken));
    tw->drawSkip = taken;
}

// ---- Rows ----

// The whole cells across the client area, at least 1.
int RowCells(const TextWindow* tw) {
    const int cell = tw->charWidth ? tw->charWidth : 1;
    const int cells = tw->clientRect.right / cell;
    return cells > 0 ? cells : 1;
}

// Scrolls the window up one line when the cursor has passed the last whole line (held with the
// write's drawing when that is held).
void ScrollIfBelow(TextWindow* tw) {
    if (tw->y < tw->bottomLimit) return;
    ++sWriteScrolls;
    if (sHeld.tw == tw) {
        ++sHeld.scrolls;
    } else {
        ScrollWindow(tw->hwnd, 0, tw->scrollPoint.y, nullptr, nullptr);
        FillRect(tw->hdc, &tw->bottomBand, tw->bkBrush);
        ValidateRgn(tw->hwnd, 0);
    }
    tw->y = static_cast<WORD>(tw->y - tw->lineHeight);
}

// The left edge of the next row, scrolling when it lies below the last whole line.
void NextRow(TextWindow* tw) {
    tw->y = static_cast<WORD>(tw->y + tw->lineHeight);
    tw->x = 0;
    ScrollIfBelow(tw);
}

// The leading bytes of `text` (at most `n`) below 0x80, looked at eight at a time.
std::size_t AsciiPrefix(const char* text, std::size_t n) {
    std::size_t i = 0;
    for (uint64_t word = 0; i + 8 <= n; i += 8) {
        std::memcpy(&word, text + i, 8);
        if (word & 0x8080808080808080ull) break;
    }
    while (i < n && static_cast<unsigned char>(text[i]) < 0x80) ++i;
    return i;
}

// Of `text`, the bytes of the whole characters that take at most `cells` cells (a character of
// no cell always fits), and through `used` the cells they take.
WORD FitCells(const TextWindow* tw, LPCSTR text, WORD length, int cells, bool utf8, int* used) {
    if (!utf8) {
        const WORD n = static_cast<WORD>(std::clamp<int>(cells, 0, length));
        *used = n;
        return n;
    }
    WORD at = 0;
    int u = 0;
    while (at < length) {
        // ASCII followed by ASCII is a character of one cell: such bytes are taken a stretch at
        // a time (the last ASCII byte before another one may start a cluster with it).
        const int room = std::max(cells - u, 0);
        const std::size_t scan = std::min<std::size_t>(length - at, static_cast<std::size_t>(room) + 1);
        const std::size_t ascii = AsciiPrefix(text + at, scan);
        const std::size_t single = at + ascii == length ? ascii : ascii > 0 ? ascii - 1 : 0;
        const WORD take = static_cast<WORD>(std::min<std::size_t>(single, static_cast<std::size_t>(room)));
        u += take;
        at = static_cast<WORD>(at + take);
        if (take < single || at >= length) break;
        int width = 0;
        const LONG n = GetCharCells(tw->font, text + at, length - at, u, &width);
        if (n <= 0 || (width > 0 && u + width > cells)) break;
        u += width;
        at = static_cast<WORD>(at + n);
    }
    *used = u;
    return at;
}

// With rows wrapped: draws the run from the cursor, going on at the next row where it does not
// fit, and leaves x behind its last character.
void DrawWrappedText(TextWindow* tw, LPCSTR text, WORD length) {
    const int cell = tw->charWidth ? tw->charWidth : 1;
    const int rowCells = RowCells(tw);
    const bool utf8 = tw->utf8Font != 0;
    int column = tw->x / cell;
    while (length) {
        int used = 0;
        WORD n = FitCells(tw, text, length, std::max(rowCells - column, 0), utf8, &used);
        if (n == 0) {
            if (column > 0) {
                NextRow(tw);
                column = 0;
                continue;
            }
            // Wider than the whole row: the character takes a row of its own.
            int width = 1;
            n = utf8 ? static_cast<WORD>(std::max<LONG>(1, GetCharCells(tw->font, text, length, 0, &width))) : 1;
            used = width;
        }
        PutText(tw, column * cell, text, n);
        column += used;
        text += n;
        length = static_cast<WORD>(length - n);
    }
    const int x = column * cell;
    tw->x = static_cast<int16_t>(x > TEXTWINDOW_MAX_X ? TEXTWINDOW_MAX_X : x);
}

// Draws the text of a run from the cursor towards the right edge and moves x by its width.
// A long run is drawn in parts that reach just past the edge, so that no measured width
// outgrows 16 bits; what lies beyond the edge is not drawn, and x stays at TEXTWINDOW_MAX_X.
void DrawRunText(TextWindow* tw, LPCSTR text, WORD length, bool endsLine) {
    if (tw->drawSkip) {
        const WORD skip = std::min(tw->drawSkip, length);
        text += skip;
        length = static_cast<WORD>(length - skip);
        tw->drawSkip = 0;
    }
    if (tw->holdTail) {
        tw->holdTail = 0;
        if (const WORD tail = CutTail(text, length); tail && Utf8Font(tw->font)) {
            length = static_cast<WORD>(length - tail);
            std::memcpy(tw->carry, text + length, tail);
            tw->carryLength = tail;
        }
    }
    if (tw->wrapRows) {
        DrawWrappedText(tw, text, length);
        return;
    }
    const int right = tw->clientRect.right;
    const int cell = tw->charWidth ? tw->charWidth : 1;
    int x = tw->x;
    // A run whose cells all fit before the edge is drawn in one part, as the loop below would.
    if (length && static_cast<int64_t>(length) * cell <= std::min(right - x, 16384)) {
        PutText(tw, x, text, length);
        if (endsLine) {
            sUnmeasured = {tw, x, text, length};
            return;
        }
        x += LOWORD(GetTextExtent(tw->hdc, text, length));
        tw->x = static_cast<int16_t>(x > TEXTWINDOW_MAX_X ? TEXTWINDOW_MAX_X : x);
        return;
    }
    const int most = 16384 / cell > 0 ? 16384 / cell : 1;
    while (length && x < right) {
        const int fits = std::min((right - x) / cell + 1, most);
        WORD n = static_cast<WORD>(std::min<int>(length, fits));
        // A part ends between characters: in a UTF-8 font a character may be several bytes.
        if (n < length) n = CharactersInCells(tw->font, text, length, fits);
        PutText(tw, x, text, n);
        if (endsLine && n == length) {
            sUnmeasured = {tw, x, text, n};
            tw->x = static_cast<int16_t>(x);
            return;
        }
        x += LOWORD(GetTextExtent(tw->hdc, text, n));
        text += n;
        length = static_cast<WORD>(length - n);
    }
    tw->x = static_cast<int16_t>(length || x > TEXTWINDOW_MAX_X ? TEXTWINDOW_MAX_X : x);
}

// Draws one run at the cursor, scrolling first when the cursor is below the last whole line,
// and hands the run to the hook.
void DrawRun(TextWindow* tw, LPCSTR text, WORD length, WORD kind) {
    const bool endsLine = sRunEndsLine;
    sRunEndsLine = false;  // a write from inside the hook starts without it
    if (sHeld.tw && (sHeld.tw != tw || !CanHold(tw))) FlushHeld();
    if (!sHeld.tw && CanHold(tw)) {
        sHeld.tw = tw;
        sHeld.since = GetTickCount();
    }
    ScrollIfBelow(tw);
    if (length) DrawRunText(tw, text, length, endsLine);
    if (tw->hook) CallHook(tw, text, length, kind);
    sUnmeasured.tw = nullptr;  // the cursor goes to the left edge now
}

// The next CR, LF or TAB in [at, end), or end: 16 bytes are looked at together.
LPCSTR NextControl(LPCSTR at, LPCSTR end) {
    using Bytes = unsigned char __attribute__((vector_size(16)));
    while (end - at >= static_cast<std::ptrdiff_t>(sizeof(Bytes))) {
        Bytes v;
        std::memcpy(&v, at, sizeof v);
        const Bytes hit = (v == '\r') | (v == '\n') | (v == '\t');
        uint64_t words[2];
        std::memcpy(words, &hit, sizeof words);
        for (int k = 0; k < 2; ++k)
            if (words[k]) return at + 8 * k + FirstSetByte(words[k]);
        at += sizeof(Bytes);
    }
    while (at < end && *at != '\r' && *at != '\n' && *at != '\t') ++at;
    return at;
}

// At `at` in a write that ends at `end`: the whole lines from there (text, then CR LF) that
// the lines after them in the write scroll out of the window go to the lines hook at once,
// and only their scrolls are counted (held, as drawing them would count them); what drawing
// them would have shown is gone by the end of the write. Returns where the write goes on (`at`
// when it takes no line); *tried is where the whole lines it looked at ended, so that it looks
// at each byte once.
LPCSTR TakeScrolledLines(TextWindow* tw, LPCSTR at, LPCSTR end, LPCSTR* tried) {
    *tried = at;
    if (!tw->linesHook || !tw->hook || tw->drawSkip || tw->carryLength || !CanHold(tw) ||
        (sHeld.tw && sHeld.tw != tw))
        return at;
    // Wrapped rows are counted here for lines of one cell a byte that start at a row's start;
    // UTF-8 text, whose cells the drawing measures, takes the drawing's way.
    if (tw->wrapRows && (tw->utf8Font || tw->x != 0)) return at;
    const int64_t rowCells = tw->wrapRows ? RowCells(tw) : 0;
    const int rows = tw->bottomLimit / tw->lineHeight;
    // The ends of the last rows + 1 whole lines met, in a ring.
    constexpr int kMostRows = 512;
    if (rows <= 0 || rows >= kMostRows) {
        *tried = end;
        return at;
    }
    // With each line's end, the rows of the lines up to it: a wrapped line takes a row for each
    // row's worth of cells (an empty one, or one that fills its last row exactly, no more).
    LPCSTR ends[kMostRows];
    int64_t rowsUpTo[kMostRows];
    std::size_t lines = 0;
    int64_t rowsSoFar = 0;
    LPCSTR p = at;
    for (;;) {
        LPCSTR c = NextControl(p, end);
        if (c == end || *c != '\r' || end - c < 2 || c[1] != '\n') break;
        const int64_t cells = c - p;
        rowsSoFar += rowCells && cells > rowCells ? (cells + rowCells - 1) / rowCells : 1;
        p = c + 2;
        ends[lines % (rows + 1)] = p;
        rowsUpTo[lines % (rows + 1)] = rowsSoFar;
        ++lines;
    }
    *tried = p;
    // Every line takes a row at least, so the last `rows` lines fill the window by themselves.
    if (lines <= static_cast<std::size_t>(rows)) return at;
    // The lines up to the one `rows` before the last scroll out: the last one taken ends there.
    LPCSTR const past = ends[(lines - rows - 1) % (rows + 1)];
    const int64_t takenRows = rowsUpTo[(lines - rows - 1) % (rows + 1)];
    if (!sHeld.tw) {
        sHeld.tw = tw;
        sHeld.since = GetTickCount();
    }
    tw->linesHook(at, static_cast<WORD>(past - at));
    tw->x = 0;
    if (!sHeld.tw && CanHold(tw)) {  // a write from inside the hook drew what was held
        sHeld.tw = tw;
        sHeld.since = GetTickCount();
    }
    if (sHeld.tw == tw && CanHold(tw)) {
        // Each line scrolls once the cursor has reached the bottom limit.
        const int64_t height = tw->lineHeight;
        const int64_t free = (tw->bottomLimit - tw->y) / height;
        const int64_t scrolls = takenRows > free ? takenRows - free : 0;
        sWriteScrolls += scrolls;
        sHeld.scrolls += scrolls;
        tw->y = static_cast<WORD>(std::min<int64_t>(tw->y + takenRows * height, tw->bottomLimit));
    } else {
        // The hook wrote to the window itself: the lines move the cursor as drawing them would.
        for (int64_t i = 0; i < takenRows; ++i) {
            ScrollIfBelow(tw);
            tw->y = static_cast<WORD>(tw->y + tw->lineHeight);
        }
    }
    return past;
}

void NextTabStop(TextWindow* tw) {
    if (!tw->charWidth) return;
    if (tw->wrapRows) {
        // The row's next tab stop, no farther than its end; at the end, the next row's first.
        const int rowCells = RowCells(tw);
        int column = tw->x / tw->charWidth;
        if (column >= rowCells) {
            NextRow(tw);
            column = 0;
        }
        column = std::min(column + TEXTWINDOW_TAB_COLUMNS - column % TEXTWINDOW_TAB_COLUMNS, rowCells);
        tw->x = static_cast<int16_t>(std::min(column * tw->charWidth, static_cast<int>(TEXTWINDOW_MAX_X)));
        return;
    }
    const WORD column = static_cast<WORD>(static_cast<WORD>(tw->x) / tw->charWidth);
    const int x = tw->x + (TEXTWINDOW_TAB_COLUMNS - column % TEXTWINDOW_TAB_COLUMNS) * tw->charWidth;
    tw->x = static_cast<int16_t>(x > TEXTWINDOW_MAX_X ? TEXTWINDOW_MAX_X : x);
}

}  // namespace

void TextWindowAttach(TextWindow* tw, HWND wnd) {
    FlushHeld();
    // A record attached again without a release in between would otherwise leak its brush.
    if (Attached(tw) && tw->bkBrush) DeleteObject(tw->bkBrush);
    tw->bkBrush = 0;

    tw->font = static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT));
    tw->utf8Font = Utf8Font(tw->font) ? 1 : 0;
    tw->hwnd = wnd;
    tw->hdc = GetDC(wnd);
    SelectObject(tw->hdc, tw->font);

    if (wnd == tw->savedHwnd) {
        tw->savedHwnd = TEXTWINDOW_DETACHED;
    } else {
        const DWORD position = GetCurrentPosition(tw->hdc);
        tw->x = static_cast<int16_t>(LOWORD(position));
        tw->y = HIWORD(position);
        tw->lastWasCR = 0;
        tw->carryLength = 0;
    }

    GetClientRect(wnd, &tw->clientRect);
    tw->bottomBand = tw->clientRect;
    ReadMetrics(tw);

    tw->bkBrush = CreateSolidBrush(GetBkColor(tw->hdc));
    tw->hook = nullptr;
    tw->linesHook = nullptr;
    ReleaseDC(wnd, tw->hdc);
    tw->hdc = 0;
}

void TextWindowSetFont(TextWindow* tw, HFONT font) {
    FlushHeld();
    tw->font = font;
    tw->utf8Font = Utf8Font(font) ? 1 : 0;
    tw->hdc = GetDC(tw->hwnd);
    SelectObject(tw->hdc, font);
    ReadMetrics(tw);
    ReleaseDC(tw->hwnd, tw->hdc);
    tw->hdc = 0;
}

void TextWindowClear(TextWindow* tw) {
    FlushHeld();
    tw->hdc = GetDC(tw->hwnd);
    tw->x = 0;
    tw->y = 0;
    tw->lastWasCR = 0;
    tw->carryLength = 0;
    FillRect(tw->hdc, &tw->clientRect, tw->bkBrush);
    ValidateRgn(tw->hwnd, 0);
    ReleaseDC(tw->hwnd, tw->hdc);
    tw->hdc = 0;
}

void TextWindowShareCursor(const TextWindow* from, TextWindow* to) {
    if (to->hwnd != from->hwnd) return;
    MeasureUnmeasured(from);
    to->x = from->x;
    to->y = from->y;
    to->lastWasCR = from->lastWasCR;
}

void TextWindowRelease(TextWindow* tw) {
    FlushHeld();
    // The brush is forgotten once deleted, so a second release cannot delete a handle that
    // has since been given to another object; a record that is not attached keeps the window
    // it was released from.
    if (tw->bkBrush) DeleteObject(tw->bkBrush);
    tw->bkBrush = 0;
    if (Attached(tw)) tw->savedHwnd = tw->hwnd;
    tw->hwnd = TEXTWINDOW_DETACHED;
    tw->hook = nullptr;
    tw->linesHook = nullptr;
}

void TextWindowSetHook(TextWindow* tw, OutputHook hook) {
    tw->hook = hook;
    tw->linesHook = nullptr;
}

void TextWindowSetLinesHook(TextWindow* tw, LinesHook hook) { tw->linesHook = hook; }

void TextWindowSetWrap(TextWindow* tw, BOOL on) {
    FlushHeld();
    tw->wrapRows = on ? 1 : 0;
}

void TextWindowHoldWrites(BOOL on) {
    sHoldAcrossWrites = on != FALSE;
    if (!on) FlushHeld();
}

void TextWindowFlush() { FlushHeld(); }

OutputHook TextWindowGetHook(const TextWindow* tw) { return tw->hook; }

HWND TextWindowGetWindow(const TextWindow* tw) { return tw->hwnd; }

void TextWindowWrite(TextWindow* tw, LPCSTR buffer, WORD count) {
    if (count == 0) return;
    MeasureUnmeasured(tw);
    // A write from inside a hook draws over what the outer write has drawn so far; a write that
    // follows one to the same window goes on holding its drawing.
    if (!sHeld.betweenWrites || sHeld.tw != tw) FlushHeld();
    sHeld.betweenWrites = false;
    sWriteScrolls = 0;
    const HWND wnd = tw->hwnd;
    const HDC dc = GetDC(wnd);
    tw->hdc = dc;
    SelectObject(dc, tw->font);

    tw->drawSkip = 0;
    if (tw->carryLength) DrawCarry(tw, buffer, count);
    LPCSTR run = buffer;
    LPCSTR const end = buffer + count;
    bool afterCR = tw->lastWasCR != 0;
    LPCSTR tried = buffer;  // whole lines up to here have been looked at for TakeScrolledLines
    for (LPCSTR at = buffer;; at = run) {
        if (at >= tried) {
            LPCSTR const past = TakeScrolledLines(tw, at, end, &tried);
            if (past != at) {
                afterCR = false;
                run = at = past;
            }
        }
        LPCSTR here = NextControl(at, end);
        if (here != at) afterCR = false;
        if (here == end) break;
        const char c = *here;
        const WORD length = static_cast<WORD>(here - run);
        if (c == '\r') {
            sRunEndsLine = true;
            DrawRun(tw, run, length, PIECE_TEXT);
            tw->x = 0;
        } else if (c == '\t') {
            DrawRun(tw, run, length, PIECE_TAB);
            NextTabStop(tw);
        } else {
            // An LF without a CR in front of it (in this request or at the end of the last
            // one) ends the pending run and returns to the left edge, as CR LF would.
            if (!afterCR) {
                sRunEndsLine = true;
                DrawRun(tw, run, length, PIECE_TEXT);
                sRunEndsLine = false;
                tw->x = 0;
            }
            tw->y = static_cast<WORD>(tw->y + tw->lineHeight);
            if (tw->hook) CallHook(tw, here + 1, 0, PIECE_NEWLINE);
        }
        afterCR = c == '\r';
        run = here + 1;
    }
    tw->lastWasCR = afterCR ? 1 : 0;
    const WORD rest = static_cast<WORD>(buffer + count - run);
    tw->holdTail = 1;
    if (rest) DrawRun(tw, run, rest, PIECE_TEXT);
    tw->holdTail = 0;
    EndWriteHeld(tw);

    ReleaseDC(wnd, dc);
    tw->hdc = 0;
}
