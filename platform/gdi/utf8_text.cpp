// Text in a UTF8_CHARSET font: each character (a grapheme cluster, or a byte that is not valid
// UTF-8, shown as its ANSI character) is drawn over the cells it takes. Characters of one code
// point are copied from cells composed once per colour pair, as bytes are in the other sets;
// the rare clusters of several code points are drawn from their base's glyph with the marks
// blended over it (a joined emoji sequence shows its first picture).
#include "platform/gdi/utf8_text.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/utf8_cells.h"

namespace plat::gdi {

namespace {

// Composed cells past this many pixels are dropped before a draw, so that text of thousands of
// distinct characters cannot make them grow without end.
constexpr size_t kMostComposedPixels = size_t{8} << 20;
constexpr int kLargestComposedCell = 64;

void Blend(Surface& s, const Glyph& g, int penX, int cellY, uint32_t fg) {
    for (int gy = 0; gy < g.height; ++gy) {
        const int sy = cellY + g.top + gy;
        if (sy < 0 || sy >= s.height) continue;
        uint32_t* row = s.row(sy);
        const uint8_t* cov = g.coverage.data() + static_cast<size_t>(gy) * g.width;
        const int x0 = penX + g.left;
        const int from = std::max(0, -x0), to = std::min<int>(g.width, s.width - x0);
        for (int gx = from; gx < to; ++gx)
            if (cov[gx]) row[x0 + gx] = BlendPixel(fg, row[x0 + gx], cov[gx]);
    }
}

// The glyphs of a cluster blended at `pen`: its base over all its cells, and the marks after it.
void BlendCluster(Surface& s, RealFont& f, const uint8_t* p, const Utf8Cluster& c, int pen, int y, uint32_t fg) {
    if (c.first == '\t') return;
    if (c.invalid || (c.single && c.first < 0x80)) {
        const Glyph& g = f.glyph(p[0]);
        if (g.width) Blend(s, g, pen, y, fg);
        return;
    }
    const Glyph& base = f.CodeGlyph(c.first, std::max(c.cells, 1));
    if (base.width) Blend(s, base, pen, y, fg);
    uint32_t at = 0, cp = 0;
    int len = DecodeUtf8(p, c.bytes, &cp);
    for (at = static_cast<uint32_t>(len); at < c.bytes; at += static_cast<uint32_t>(len)) {
        len = DecodeUtf8(p + at, c.bytes - at, &cp);
        if (len <= 0) break;
        if (!DrawnOverBase(cp)) continue;
        const Glyph& mark = f.CodeGlyph(cp, 1);
        if (mark.width) Blend(s, mark, pen + (std::max(c.cells, 1) - 1) * f.aveCharWidth / 2, y, fg);
    }
}

struct Copied {
    int x;
    int width;
    uint32_t offset;  // in the composed cells' pixels
};

}  // namespace

namespace {

// The advance of a character whose pen stands `pen` pixels from the start of the text.
int Advance(RealFont& f, const uint8_t* p, const Utf8Cluster& c, int64_t pen) {
    if (f.fixed) return c.cells * f.aveCharWidth;
    if (c.first == '\t') {
        // To the next multiple of 8 average widths.
        const int64_t stop = 8 * static_cast<int64_t>(std::max(1, f.aveCharWidth));
        return static_cast<int>(stop - pen % stop);
    }
    if (c.invalid || (c.single && c.first < 0x80)) return f.glyph(p[0]).advance;
    if (c.cells == 0) return 0;
    return f.CodeGlyph(c.first, c.cells).advance;
}

}  // namespace

int64_t Utf8Extent(RealFont& f, const uint8_t* text, int length) {
    if (length <= 0) return 0;
    if (f.fixed) return Utf8Cells(text, static_cast<size_t>(length)) * f.aveCharWidth;
    int64_t width = 0;
    long column = 0;
    for (int at = 0; at < length;) {
        const Utf8Cluster c = NextCluster(text + at, static_cast<size_t>(length - at), column);
        width += Advance(f, text + at, c, width);
        column += c.cells;
        at += static_cast<int>(c.bytes);
    }
    return width;
}

void DrawUtf8(Surface& s, RealFont& f, const uint8_t* text, int length, int x, int y, uint32_t fg, uint32_t bg,
              bool opaque) {
    const int h = f.height, w = f.aveCharWidth;
    const int rowFrom = std::max(0, -y), rowTo = std::min(h, s.height - y);
    if (rowFrom >= rowTo || w <= 0 || length <= 0) return;
    // Proportional text (an edit line) is short: its glyphs are blended in place.
    const bool composed = opaque && f.fixed && h <= kLargestComposedCell && w <= kLargestComposedCell;
    ComposedCells* cells = nullptr;
    if (composed) {
        cells = &f.Cells(fg, bg);
        if (cells->pixels.size() > kMostComposedPixels) f.ResetCells(*cells);
    }
    // Kept from call to call: a line drawn is a few dozen characters, drawn again and again.
    static std::vector<Copied> copies;
    static std::vector<std::pair<int, uint32_t>> drawn;  // clusters blended afterwards: pen, byte offset
    copies.clear();
    drawn.clear();
    long column = 0;
    int pen = x;
    ClusterWalker walk(text, static_cast<size_t>(length));
    for (int at = 0; at < length && pen < s.width; at = static_cast<int>(walk.at)) {
        const Utf8Cluster c = walk.Next(column);
        const int width = Advance(f, text + at, c, pen - x);
        if ((pen + width > 0 || !f.fixed) && width > 0) {
            if (!opaque) {
                drawn.emplace_back(pen, static_cast<uint32_t>(at));
            } else if (!composed || c.first == '\t' || !c.single) {
                FillPixels(s, pen, y, pen + width, y + h, bg);
                drawn.emplace_back(pen, static_cast<uint32_t>(at));
            } else if (c.invalid || c.first < 0x80) {
                const uint8_t b = text[at];
                if (!cells->ready[b]) f.ComposeCell(*cells, b);
                if (f.glyph(b).withinCell) {
                    copies.push_back({pen, width, cells->offset[b]});
                } else {
                    FillPixels(s, pen, y, pen + width, y + h, bg);
                    drawn.emplace_back(pen, static_cast<uint32_t>(at));
                }
            } else {
                copies.push_back({pen, width, f.ComposeCode(*cells, c.first, c.cells)});
            }
        }
        pen += width;
        column += c.cells;
    }
    if (!copies.empty()) {
        const uint32_t* base = cells->pixels.data();
        for (int r = rowFrom; r < rowTo; ++r) {
            uint32_t* dst = s.row(y + r);
            for (const Copied& c : copies) {
                const uint32_t* src = base + c.offset + static_cast<size_t>(r) * c.width;
                if (c.x >= 0 && c.x + c.width <= s.width) {
                    // Whole cells of the common widths are copied with sizes the compiler knows.
                    if (c.width == 8) std::memcpy(dst + c.x, src, 32);
                    else if (c.width == 16) std::memcpy(dst + c.x, src, 64);
                    else std::memcpy(dst + c.x, src, static_cast<size_t>(c.width) * 4);
                    continue;
                }
                const int l = std::max(c.x, 0), rr = std::min(c.x + c.width, s.width);
                if (rr > l) std::memcpy(dst + l, src + (l - c.x), static_cast<size_t>(rr - l) * 4);
            }
        }
    }
    for (const auto& [at, offset] : drawn) {
        const Utf8Cluster c = NextCluster(text + offset, static_cast<size_t>(length) - offset, 0);
        BlendCluster(s, f, text + offset, c, at, y, fg);
    }
}

}  // namespace plat::gdi
