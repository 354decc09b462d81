// Text output and measurement: TextOut, GetTextExtent, GetTextMetrics, GetTextFace.
#include <algorithm>
#include <cstring>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/remote_dc.h"
#include "platform/gdi/utf8_text.h"
#include "platform/win16/gdi.h"

namespace plat::gdi {

namespace {

// Blends a glyph's coverage in the text colour over whatever the surface holds.
void BlendGlyph(Surface& s, const Glyph& g, int penX, int cellY, uint32_t fg) {
    for (int gy = 0; gy < g.height; ++gy) {
        int sy = cellY + g.top + gy;
        if (sy < 0 || sy >= s.height) continue;
        uint32_t* row = s.row(sy);
        const uint8_t* cov = g.coverage.data() + static_cast<size_t>(gy) * g.width;
        int x0 = penX + g.left;
        // Limits the columns to the surface before the loop: x0 = -3 starts at column 3 of the
        // glyph, and a glyph wholly outside gets an empty range and draws nothing.
        int from = std::max(0, -x0), to = std::min<int>(g.width, s.width - x0);
        for (int gx = from; gx < to; ++gx)
            if (cov[gx]) row[x0 + gx] = BlendPixel(fg, row[x0 + gx], cov[gx]);
    }
}

void Rule(Surface& s, int left, int right, int y, uint32_t fg) {
    if (y < 0 || y >= s.height) return;
    left = std::max(left, 0);
    right = std::min(right, s.width);
    uint32_t* row = s.row(y);
    for (int x = left; x < right; ++x) row[x] = fg;
}

// Cells are composed per colour pair only for fonts up to this height and width.
constexpr int kLargestComposedCell = 64;

// One cell of a proportional line. The advance is kept because it is also the row stride of the
// composed cell; x is negative when the cell starts left of the surface.
struct Run {
    int x;          // pen position
    int advance;
    uint8_t byte;
};

// Opaque text: every cell is copied from the cells composed for the colour pair; glyphs that
// reach outside their cells are blended over afterwards.
void DrawOpaque(Surface& s, RealFont& f, const uint8_t* text, int length, int x, int y, uint32_t fg,
                uint32_t bg) {
    const int h = f.height;
    // The rows of the cell that fall on the surface: y = -5 with h = 16 leaves rows 5 to 15. The
    // row loops below rely on this and do not test y again.
    const int rowFrom = std::max(0, -y), rowTo = std::min(h, s.height - y);
    if (rowFrom >= rowTo) return;
    if (h > kLargestComposedCell || f.aveCharWidth > kLargestComposedCell) {
        // Large text: the box is filled and the glyphs blended in place, since composing
        // cells of this size would take more memory than it saves time.
        int pen = x;
        // All boxes are filled before any glyph is blended; in a single pass the next box would
        // wipe out ink that reaches past its own cell.
        for (int i = 0; i < length && pen < s.width; ++i) {
            const Glyph& g = f.glyph(text[i]);
            FillPixels(s, pen, y, pen + g.advance, y + h, bg);
            pen += g.advance;
        }
        pen = x;
        // Runs up to h pixels past the right edge, since a glyph whose pen lies beyond it can
        // still have ink reaching back to the left.
        for (int i = 0; i < length && pen < s.width + h; ++i) {
            const Glyph& g = f.glyph(text[i]);
            if (g.width) BlendGlyph(s, g, pen, y, fg);
            pen += g.advance;
        }
        return;
    }
    ComposedCells& cells = f.Cells(fg, bg);

    if (f.fixed) {
        const int w = f.aveCharWidth;
        if (w <= 0) return;
        int first = x < 0 ? (-x) / w : 0;
        // first skips the cells wholly left of the surface, and last rounds up to take in a partly
        // visible one. With w = 8, x = -20 and a width of 640, first is 2 (columns -4 to 3) and
        // last is at most 83.
        int last = std::min<long>(length, x >= s.width ? 0 : (static_cast<long>(s.width) - x + w - 1) / w);
        if (first >= last) return;
        for (int i = first; i < last; ++i)
            if (!cells.ready[text[i]]) f.ComposeCell(cells, text[i]);
        // Taken after the composing loop, so that nothing the loop does to the pixel storage can
        // leave this pointer stale.
        const uint32_t* base = cells.pixels.data();
        // Cells wholly inside the surface are copied whole; the edge ones clipped.
        int innerFirst = x < 0 ? (-x + w - 1) / w : 0;
        // Here the division rounds down, so a cell cut by the right edge is left to the clipped
        // loop: in the same example the inner cells run from 3 to 81 and cell 82 is clipped.
        int innerLast = std::min<long>(last, (static_cast<long>(s.width) - x) / w);
        innerFirst = std::min(std::max(innerFirst, first), last);
        // The clamps keep first, innerFirst, innerLast and last in ascending order, so the three
        // loops below draw each cell once, even on a surface narrower than one cell.
        innerLast = std::max(innerLast, innerFirst);
        for (int r = rowFrom; r < rowTo; ++r) {
            uint32_t* dst = s.row(y + r);
            const size_t rowOffset = static_cast<size_t>(r) * w;
            auto clipped = [&](int i) {
                int cx = x + i * w;
                int l = std::max(cx, 0), rr = std::min(cx + w, s.width);
                if (rr > l)
                    std::memcpy(dst + l, base + cells.offset[text[i]] + rowOffset + (l - cx),
                                static_cast<size_t>(rr - l) * 4);
            };
            for (int i = first; i < innerFirst; ++i) clipped(i);
            uint32_t* out = dst + x + innerFirst * w;
            if (w == 8) {
                for (int i = innerFirst; i < innerLast; ++i, out += 8)
                    std::memcpy(out, base + cells.offset[text[i]] + rowOffset, 32);
            } else {
                const size_t bytes = static_cast<size_t>(w) * 4;
                for (int i = innerFirst; i < innerLast; ++i, out += w)
                    std::memcpy(out, base + cells.offset[text[i]] + rowOffset, bytes);
            }
            for (int i = innerLast; i < last; ++i) clipped(i);
        }
        return;
    }

    // Proportional: positions first, then the cells, then overhanging ink.
    std::vector<Run> runs;
    runs.reserve(static_cast<size_t>(std::min(length, 512)));
    bool overhang = false;
    int pen = x;
    for (int i = 0; i < length && pen < s.width; ++i) {
        const Glyph& g = f.glyph(text[i]);
        // A cell wholly left of the surface is kept only if its ink sticks out far enough to show.
        // Skipped bytes still move the pen below, or the rest of the text would shift.
        if (pen + g.advance > 0 || (!g.withinCell && pen + g.left + g.width > 0)) {
            runs.push_back({pen, g.advance, text[i]});
            if (!cells.ready[text[i]]) f.ComposeCell(cells, text[i]);
            overhang = overhang || !g.withinCell;
        }
        pen += g.advance;
    }
    const uint32_t* base = cells.pixels.data();
    for (int r = rowFrom; r < rowTo; ++r) {
        uint32_t* dst = s.row(y + r);
        for (const Run& run : runs) {
            // A cell that starts at -3 with an advance of 10 copies 7 pixels, beginning 3 into its
            // stored row.
            int l = std::max(run.x, 0), rr = std::min(run.x + run.advance, s.width);
            if (rr > l)
                std::memcpy(dst + l,
                            base + cells.offset[run.byte] + static_cast<size_t>(r) * run.advance + (l - run.x),
                            static_cast<size_t>(rr - l) * 4);
        }
    }
    // Waits until every cell has been copied, as a later cell would otherwise cover the ink its
    // neighbour put there.
    if (overhang)
        for (const Run& run : runs) {
            const Glyph& g = f.glyph(run.byte);
            if (!g.withinCell) BlendGlyph(s, g, run.x, y, fg);
        }
}

// Wider than int: a long enough run of wide cells passes INT_MAX.
int64_t Extent(RealFont& f, const uint8_t* text, int length) {
    // UTF-8 text is measured apart because a character can take several bytes, so one advance per
    // byte would be wrong.
    if (f.charSet == UTF8_CHARSET) return Utf8Extent(f, text, length);
    if (f.fixed) return static_cast<int64_t>(f.aveCharWidth) * length;
    int64_t width = 0;
    for (int i = 0; i < length; ++i) width += f.glyph(text[i]).advance;
    return width;
}

}  // namespace

}  // namespace plat::gdi

using namespace plat::gdi;

namespace {

// The calls on a context of this process (`d` is never null).
BOOL TextOutHere(DeviceContext* d, int x, int y, LPCSTR text, int length) {
    if (!d->surface || length < 0 || (length > 0 && !text)) return FALSE;
    if (length == 0) return TRUE;
    x = plat::Coord16(x);
    y = plat::Coord16(y);
    plat::Surface& s = *d->surface;
    RealFont& f = DCFont(*d);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    uint32_t fg = ToPixel(d->textColor), bg = ToPixel(d->bkColor);
    if (f.charSet == UTF8_CHARSET) {
        DrawUtf8(s, f, bytes, length, x, y, fg, bg, d->bkMode != TRANSPARENT);
    } else if (d->bkMode != TRANSPARENT) {
        DrawOpaque(s, f, bytes, length, x, y, fg, bg);
    } else {
        int pen = x;
        for (int i = 0; i < length && pen < s.width; ++i) {
            const Glyph& g = f.glyph(bytes[i]);
            if (g.width && pen + g.left + g.width > 0) BlendGlyph(s, g, pen, y, fg);
            pen += g.advance;
        }
    }
    if (f.underline || f.strikeOut) {
        // The sum is 64-bit and is capped at the surface width before the cast to int, so a very
        // long text cannot overflow the end of the rule.
        const int right = static_cast<int>(std::min<int64_t>(x + Extent(f, bytes, length), s.width));
        // The rules go over the finished glyphs. With an ascent of 12 and a height of 16 the
        // underline sits at y + 13 and the strike at y + 8; the cap at height - 1 keeps the
        // underline inside the cell.
        if (f.underline) Rule(s, x, right, y + std::min(f.ascent + 1, f.height - 1), fg);
        if (f.strikeOut) Rule(s, x, right, y + f.ascent - std::max(1, f.ascent / 3), fg);
    }
    return TRUE;
}

DWORD GetTextExtentHere(DeviceContext* d, LPCSTR text, int length) {
    RealFont& f = DCFont(*d);
    // Null text or a length of zero or less measures zero wide, yet the height is still returned.
    const int64_t width = length > 0 && text ? Extent(f, reinterpret_cast<const uint8_t*>(text), length) : 0;
    // Width goes in the low word, height in the high one. Without the cap a width of 70000 would
    // be cut to 4464 instead of reading 65535.
    return static_cast<DWORD>(
        MAKELONG(static_cast<WORD>(std::min<int64_t>(width, 0xFFFF)), static_cast<WORD>(f.height)));
}

BOOL GetTextMetricsHere(DeviceContext* d, TEXTMETRIC* tm) {
    if (!tm) return FALSE;
    RealFont& f = DCFont(*d);
    // When this lookup gives null, DCFont still supplies the measurements and only the family bits
    // fall back, to FF_DONTCARE.
    Object* font = Lookup(d->font, Kind::FONT);
    *tm = TEXTMETRIC{};
    tm->tmHeight = static_cast<int16_t>(f.height);
    tm->tmAscent = static_cast<int16_t>(f.ascent);
    tm->tmDescent = static_cast<int16_t>(f.descent);
    tm->tmInternalLeading = static_cast<int16_t>(f.internalLeading);
    tm->tmExternalLeading = 0;
    tm->tmAveCharWidth = static_cast<int16_t>(f.aveCharWidth);
    tm->tmMaxCharWidth = static_cast<int16_t>(f.MaxCharWidth());
    tm->tmWeight = static_cast<int16_t>(f.weight);
    tm->tmItalic = f.italic;
    tm->tmUnderlined = f.underline;
    tm->tmStruckOut = f.strikeOut;
    tm->tmFirstChar = f.charSet == OEM_CHARSET ? 0x01 : 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = f.charSet == OEM_CHARSET ? 0x20 : 0x1F;
    tm->tmBreakChar = 0x20;
    // The low bit of the pitch field set marks a variable-pitch font (its traditional meaning).
    BYTE family = font ? static_cast<BYTE>(font->logFont.lfPitchAndFamily & 0xF0) : FF_DONTCARE;
    tm->tmPitchAndFamily = static_cast<BYTE>(family | (f.fixed ? 0 : 0x01));
    tm->tmCharSet = f.charSet;
    tm->tmOverhang = 0;
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    return TRUE;
}

}  // namespace

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int length) {
    return OnDC(dc, BOOL{FALSE}, [&](DeviceContext& d) { return TextOutHere(&d, x, y, text, length); },
                [&](DeviceContext& d) { return remote_dc::TextOut(d, x, y, text, length); });
}

DWORD GetTextExtent(HDC dc, LPCSTR text, int length) {
    return OnDC(dc, DWORD{0}, [&](DeviceContext& d) { return GetTextExtentHere(&d, text, length); },
                [&](DeviceContext& d) { return remote_dc::GetTextExtent(d, text, length); });
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* tm) {
    return OnDC(dc, BOOL{FALSE}, [&](DeviceContext& d) { return GetTextMetricsHere(&d, tm); },
                [&](DeviceContext& d) { return remote_dc::GetTextMetrics(d, tm); });
}

// The name of the face a DC's font was realised with, which differs from the name asked for
// when that face is not installed.
int GetTextFace(HDC dc, int count, LPSTR face) {
    DeviceContext* d = LookupDC(dc);
    if (!d || !face || count <= 0) return 0;
    const std::string& family = DCFont(*d).family;
    // count includes the terminating zero: with count 8, an 11-character name yields 7 characters
    // and a return value of 7.
    int n = std::min<int>(count - 1, static_cast<int>(family.size()));
    std::memcpy(face, family.data(), static_cast<size_t>(n));
    face[n] = '\0';
    return n;
}
