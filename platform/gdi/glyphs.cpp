// The glyph cache: each byte of a realized font rendered once into a coverage bitmap, and cells
// composed once per colour pair. A glyph the face lacks comes from a face that has it, found
// through fontconfig and, for fixed fonts, scaled into the same cell.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

#include "platform/gdi/face.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/utf8_cells.h"
#include "platform/internal/bridge.h"

namespace plat::gdi {

namespace {

void CopyBitmap(const FT_Bitmap& bm, int left, int top, Glyph& g) {
    g.left = static_cast<int16_t>(left);
    g.top = static_cast<int16_t>(top);
    g.width = static_cast<uint16_t>(bm.width);
    g.height = static_cast<uint16_t>(bm.rows);
    g.coverage.assign(static_cast<size_t>(bm.width) * bm.rows, 0);
    for (unsigned y = 0; y < bm.rows; ++y) {
        const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
        uint8_t* dst = g.coverage.data() + static_cast<size_t>(y) * bm.width;
        for (unsigned x = 0; x < bm.width; ++x) {
            switch (bm.pixel_mode) {
                case FT_PIXEL_MODE_MONO: dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0; break;
                case FT_PIXEL_MODE_GRAY:
                    dst[x] = bm.num_grays == 256 || bm.num_grays < 2
                                 ? src[x]
                                 : static_cast<uint8_t>(src[x] * 255 / (bm.num_grays - 1));
                    break;
                case FT_PIXEL_MODE_BGRA: dst[x] = src[x * 4 + 3]; break;
                default: dst[x] = src[x] ? 255 : 0; break;
            }
        }
    }
}

// Cuts a glyph's bitmap down to the box [x0, x1) x [y0, y1) of cell coordinates.
void ClipGlyph(Glyph& g, int x0, int y0, int x1, int y1) {
    int l = std::max<int>(g.left, x0), t = std::max<int>(g.top, y0);
    int r = std::min<int>(g.left + g.width, x1), b = std::min<int>(g.top + g.height, y1);
    if (r <= l || b <= t) {
        g.width = g.height = 0;
        g.coverage.clear();
        return;
    }
    if (l == g.left && t == g.top && r == g.left + g.width && b == g.top + g.height) return;
    std::vector<uint8_t> out(static_cast<size_t>(r - l) * (b - t));
    for (int y = t; y < b; ++y)
        std::memcpy(&out[static_cast<size_t>(y - t) * (r - l)],
                    &g.coverage[static_cast<size_t>(y - g.top) * g.width + (l - g.left)], static_cast<size_t>(r - l));
    g.coverage.swap(out);
    g.left = static_cast<int16_t>(l);
    g.top = static_cast<int16_t>(t);
    g.width = static_cast<uint16_t>(r - l);
    g.height = static_cast<uint16_t>(b - t);
}

std::shared_ptr<FaceRef> OpenCached(const std::string& file, int index) {
    static std::map<std::string, std::shared_ptr<FaceRef>> byFile;
    auto& ref = byFile[file + "#" + std::to_string(index)];
    if (!ref) {
        ref = OpenFace(file, index);
        if (ref) FT_Select_Charmap(ref->face, FT_ENCODING_UNICODE);
    }
    return ref;
}

// Faces that supply glyphs the primary faces lack, by code point (null: none has it). The
// UTF-8 set asks for a monospace face first and then takes any face that has the character.
std::shared_ptr<FaceRef> FallbackFace(uint32_t cp, bool mono, bool anyFace = false) {
    static std::map<std::tuple<uint32_t, bool, bool>, std::shared_ptr<FaceRef>> byCodePoint;
    auto key = std::make_tuple(cp, mono, anyFace);
    auto it = byCodePoint.find(key);
    if (it != byCodePoint.end()) return it->second;
    std::shared_ptr<FaceRef> found;
    const char* families[] = {mono ? "DejaVu Sans Mono" : "DejaVu Sans", mono ? "monospace" : "sans-serif"};
    for (const char* family : families) {
        std::string file;
        int index = 0;
        if (!FindFontFile(family, 0, FW_NORMAL, false, cp, false, &file, &index, nullptr)) continue;
        auto ref = OpenCached(file, index);
        if (ref && FT_Get_Char_Index(ref->face, cp)) {
            found = ref;
            break;
        }
    }
    if (!found && anyFace) {
        std::string file;
        int index = 0;
        if (FindFontFileWith(cp, &file, &index)) found = OpenCached(file, index);
        if (found && !FT_Get_Char_Index(found->face, cp)) found = nullptr;
    }
    byCodePoint[key] = found;
    return found;
}

bool Printable(uint32_t cp) { return cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0); }

// Renders `cp` from another face than the font's own (or from its own proportional face for a
// fixed font fitted into cells): into the cell (cellWidth x height, baseline at `ascent`) for
// fixed fonts, or at the font's em size on its baseline for proportional ones.
bool RenderFrom(RealFont& rf, FaceRef& ref, uint32_t cp, Glyph& g, int cellWidth) {
    FT_Face face = ref.face;
    FT_UInt idx = FT_Get_Char_Index(face, cp);
    if (!FT_IS_SCALABLE(face)) {
        SelectNearestStrike(face, rf.height);
        if (FT_Load_Glyph(face, idx, FT_LOAD_RENDER) != 0) return false;
        int adv = static_cast<int>((face->glyph->advance.x + 32) >> 6);
        int shift = rf.fixed ? (cellWidth - adv) / 2 : 0;
        CopyBitmap(face->glyph->bitmap, face->glyph->bitmap_left + shift, rf.ascent - face->glyph->bitmap_top, g);
        g.advance = static_cast<int16_t>(rf.fixed ? cellWidth : adv);
        return true;
    }
    long units = face->units_per_EM ? face->units_per_EM : 1000;
    double yEm, xEm, baseline;
    if (rf.fixed) {
        long ascU, descU;
        VerticalUnits(face, &ascU, &descU);
        yEm = static_cast<double>(rf.height) * units / (ascU + descU);
        if (FT_Load_Glyph(face, idx, FT_LOAD_NO_SCALE) != 0) return false;
        long wide = std::max<long>(face->glyph->metrics.horiAdvance, face->glyph->metrics.width);
        xEm = wide > 0 ? std::min(yEm, static_cast<double>(cellWidth) * units / wide) : yEm;
        baseline = static_cast<double>(ascU) * yEm / units;
    } else {
        yEm = xEm = rf.emPixels;
        baseline = rf.ascent;
    }
    FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(std::lround(xEm * 64)),
                     static_cast<FT_F26Dot6>(std::lround(yEm * 64)), 72, 72);
    if (FT_Load_Glyph(face, idx, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return false;
    int adv = static_cast<int>((face->glyph->advance.x + 32) >> 6);
    int top = static_cast<int>(std::lround(baseline)) - face->glyph->bitmap_top;
    if (rf.fixed) {
        int shift = (cellWidth - adv) / 2;
        CopyBitmap(face->glyph->bitmap, face->glyph->bitmap_left + shift, top, g);
        g.advance = static_cast<int16_t>(cellWidth);
    } else {
        CopyBitmap(face->glyph->bitmap, face->glyph->bitmap_left, top, g);
        g.advance = static_cast<int16_t>(adv);
    }
    return true;
}

bool RenderFallback(RealFont& rf, uint32_t cp, Glyph& g) {
    auto ref = FallbackFace(cp, rf.fixed);
    return ref && RenderFrom(rf, *ref, cp, g, rf.aveCharWidth);
}

// Moves a fixed font's glyph that reaches past the top or bottom of its cell (rounding of a
// scalable face's ascent can put the underscore's rule just below) back inside, when it fits.
void PlaceInsideCell(Glyph& g, int height) {
    if (g.width == 0 || g.height > height) return;
    if (g.top + g.height > height) g.top = static_cast<int16_t>(height - g.height);
    if (g.top < 0) g.top = 0;
}

inline uint32_t Blend(uint32_t fg, uint32_t bg, unsigned a) {
    if (a == 0) return bg;
    if (a == 255) return fg;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        unsigned f = (fg >> shift) & 0xFF, b = (bg >> shift) & 0xFF;
        unsigned c = (f * a + b * (255 - a) + 127) / 255;
        out |= c << shift;
    }
    return out;
}

// Every realised font, for the bound on the glyph cache, and what their caches hold in all.
struct Fonts {
    std::set<RealFont*> live;
    size_t bytes = 0;
    uint64_t clock = 0;
};

Fonts& AllFonts() {
    static Fonts* fonts = new Fonts;  // never destroyed: fonts may outlive static destruction
    return *fonts;
}

size_t CellBytes(const ComposedCells& c) { return c.pixels.capacity() * sizeof(uint32_t); }

// Records a change of `font`'s cache from `before` bytes to `after`.
void Account(RealFont& font, size_t before, size_t after) {
    Fonts& all = AllFonts();
    font.cacheBytes = font.cacheBytes - before + after;
    all.bytes = all.bytes - before + after;
}

// Frees a font's glyph bitmaps and composed cells; they are made again when drawn with.
void DropCache(RealFont& font) {
    for (Glyph& g : font.glyphs) g = Glyph{};
    font.loaded.reset();
    font.codeGlyphs.clear();
    font.composed.clear();
    Account(font, font.cacheBytes, 0);
}

// Keeps the caches of all fonts together near kGlyphCacheBytes: the caches of the fonts used
// longest ago go first. `drawing` (whose glyphs its caller may hold) is never dropped.
void Trim(const RealFont& drawing) {
    Fonts& all = AllFonts();
    while (all.bytes > kGlyphCacheBytes) {
        RealFont* oldest = nullptr;
        for (RealFont* f : all.live)
            if (f != &drawing && f->cacheBytes > 0 && (!oldest || f->lastUse < oldest->lastUse)) oldest = f;
        if (!oldest) return;
        DropCache(*oldest);
    }
}

}  // namespace

RealFont::RealFont() { AllFonts().live.insert(this); }

RealFont::~RealFont() {
    Account(*this, cacheBytes, 0);
    AllFonts().live.erase(this);
}

void RealFont::Touch() { lastUse = ++AllFonts().clock; }

size_t GlyphCacheBytes() { return AllFonts().bytes; }

size_t RealizedFontCount() { return AllFonts().live.size(); }

// Which code point each byte shows in a font of a given character set: OEM fonts show code
// page 437 with its graphic glyphs for the control bytes; every other set shows Windows-1252,
// which has no graphic for them (they show as blank cells).
uint32_t ByteToCodePoint(BYTE charSet, uint8_t byte) {
    if (charSet == OEM_CHARSET) return Cp437ToUnicode(byte);
    return byte < 0x20 ? 0 : Cp1252ToUnicode(byte);
}

void RealFont::LoadGlyph(uint8_t byte) {
    Touch();
    loaded[byte] = true;
    Glyph& g = glyphs[byte];
    Account(*this, g.coverage.capacity(), 0);
    g = Glyph{};
    g.advance = static_cast<int16_t>(aveCharWidth);
    if (!face) return;
    FT_Face f = face->face;
    uint32_t cp = ByteToCodePoint(charSet, byte);
    FT_Int32 flags = FT_LOAD_RENDER | (FT_IS_SCALABLE(f) ? FT_LOAD_TARGET_LIGHT : 0);
    bool done = false;
    if (cp == 0 && byte < 0x20) {
        // The zero byte, and the control bytes of sets without graphics for them, show as
        // blank cells.
        FT_UInt space = FT_Get_Char_Index(f, ' ');
        if (!fixed && space && FT_Load_Glyph(f, space, FT_LOAD_DEFAULT) == 0)
            g.advance = static_cast<int16_t>((f->glyph->advance.x + 32) >> 6);
        done = true;
    }
    FT_UInt idx = cp ? FT_Get_Char_Index(f, cp) : 0;
    if (!done && fitsIntoCells) {
        // Every glyph is scaled into its cell; what no face can show stays a blank cell.
        if (!(idx && RenderFrom(*this, *face, cp, g, aveCharWidth)) && Printable(cp)) RenderFallback(*this, cp, g);
        done = true;
    }
    if (!done && !idx && Printable(cp)) done = RenderFallback(*this, cp, g);
    if (!done && FT_Load_Glyph(f, idx, flags) == 0) {
        // The face's own glyph, or its missing-glyph shape for bytes no face can show.
        CopyBitmap(f->glyph->bitmap, f->glyph->bitmap_left, ascent - f->glyph->bitmap_top, g);
        g.advance = static_cast<int16_t>(fixed ? aveCharWidth : (f->glyph->advance.x + 32) >> 6);
    }
    if (fixed) {
        if (byte == '_') PlaceInsideCell(g, height);
        ClipGlyph(g, 0, 0, g.advance, height);
    } else {
        ClipGlyph(g, -height, 0, g.advance + height, height);
    }
    g.withinCell = g.width == 0 || (g.left >= 0 && g.left + g.width <= g.advance && g.top >= 0 &&
                                    g.top + g.height <= height);
    Account(*this, 0, g.coverage.capacity());
    Trim(*this);
}

const Glyph& RealFont::LoadCodeGlyph(uint32_t cp, int cells) {
    // A font that has drawn many distinct characters starts its glyphs afresh.
    Touch();
    if (codeGlyphs.size() >= 16384) {
        size_t bytes = 0;
        for (const auto& [key, glyph] : codeGlyphs) bytes += glyph.coverage.capacity();
        codeGlyphs.clear();
        Account(*this, bytes, 0);
        for (auto& c : composed) c->ForgetCodes();
    }
    Glyph& g = codeGlyphs[CodeKey(cp, cells)];
    const int cellWidth = cells * aveCharWidth;
    g.advance = static_cast<int16_t>(fixed ? cellWidth : 0);
    if (!face || cellWidth <= 0 || DrawnNever(cp) || !Printable(cp)) return g;
    FT_Face f = face->face;
    const FT_UInt idx = FT_Get_Char_Index(f, cp);
    bool done = false;
    if (!fixed) {
        // A proportional face: the glyph at the font's size with its own advance, the face's
        // or a fallback face's.
        if (idx && FT_Load_Glyph(f, idx, FT_LOAD_RENDER | (FT_IS_SCALABLE(f) ? FT_LOAD_TARGET_LIGHT : 0)) == 0) {
            CopyBitmap(f->glyph->bitmap, f->glyph->bitmap_left, ascent - f->glyph->bitmap_top, g);
            g.advance = static_cast<int16_t>((f->glyph->advance.x + 32) >> 6);
            done = true;
        }
        if (!done) {
            if (auto ref = FallbackFace(cp, false, true)) done = RenderFrom(*this, *ref, cp, g, cellWidth);
        }
        if (!done) g.advance = static_cast<int16_t>(cellWidth);
        ClipGlyph(g, -height, 0, g.advance + height, height);
        g.withinCell = g.width == 0 || (g.left >= 0 && g.left + g.width <= g.advance && g.top >= 0 &&
                                        g.top + g.height <= height);
        Account(*this, 0, g.coverage.capacity());
        Trim(*this);
        return g;
    }
    if (idx && !fitsIntoCells) {
        const FT_Int32 flags = FT_LOAD_RENDER | (FT_IS_SCALABLE(f) ? FT_LOAD_TARGET_LIGHT : 0);
        if (FT_Load_Glyph(f, idx, flags) == 0) {
            const int adv = static_cast<int>((f->glyph->advance.x + 32) >> 6);
            if (adv <= cellWidth || !FT_IS_SCALABLE(f)) {
                // The face's own glyph, centred in the cells (a narrow face's glyph of a wide
                // character stands in the middle of its two cells).
                CopyBitmap(f->glyph->bitmap, f->glyph->bitmap_left + (cellWidth - adv) / 2,
                           ascent - f->glyph->bitmap_top, g);
                done = true;
            }
        }
    }
    if (!done && idx) done = RenderFrom(*this, *face, cp, g, cellWidth);
    if (!done) {
        if (auto ref = FallbackFace(cp, true, true)) done = RenderFrom(*this, *ref, cp, g, cellWidth);
    }
    if (!done && FT_Load_Glyph(f, 0, FT_LOAD_RENDER | (FT_IS_SCALABLE(f) ? FT_LOAD_TARGET_LIGHT : 0)) == 0) {
        // No installed face has it: the face's missing-glyph shape.
        CopyBitmap(f->glyph->bitmap, f->glyph->bitmap_left, ascent - f->glyph->bitmap_top, g);
    }
    g.advance = static_cast<int16_t>(cellWidth);
    PlaceInsideCell(g, height);
    ClipGlyph(g, 0, 0, cellWidth, height);
    g.withinCell = true;
    Account(*this, 0, g.coverage.capacity());
    Trim(*this);
    return g;
}

uint32_t RealFont::ComposeCode(ComposedCells& cells, uint32_t cp, int cellCount) {
    const uint32_t key = CodeKey(cp, cellCount);
    const uint32_t slot = (key * 2654435761u) >> 23;
    if (cells.recentKey[slot] == key) return cells.recentOffset[slot];
    auto it = cells.codeOffset.find(key);
    if (it != cells.codeOffset.end()) {
        cells.recentKey[slot] = key;
        cells.recentOffset[slot] = it->second;
        return it->second;
    }
    const Glyph& g = CodeGlyph(cp, cellCount);
    const size_t start = cells.pixels.size();
    const size_t before = CellBytes(cells);
    cells.pixels.resize(start + static_cast<size_t>(g.advance) * height, cells.bg);
    Account(*this, before, CellBytes(cells));
    Trim(*this);
    uint32_t* cell = cells.pixels.data() + start;
    for (int y = 0; y < g.height; ++y) {
        uint32_t* dst = cell + static_cast<size_t>(g.top + y) * g.advance + g.left;
        const uint8_t* src = g.coverage.data() + static_cast<size_t>(y) * g.width;
        for (int x = 0; x < g.width; ++x) dst[x] = cells.lut[src[x]];
    }
    cells.codeOffset.emplace(key, static_cast<uint32_t>(start));
    cells.recentKey[slot] = key;
    cells.recentOffset[slot] = static_cast<uint32_t>(start);
    return static_cast<uint32_t>(start);
}

int RealFont::Advance(uint8_t byte) {
    // As LoadGlyph finds it, without rendering the glyph.
    if (loaded[byte]) return glyphs[byte].advance;
    if (!face || fixed) return aveCharWidth;
    FT_Face f = face->face;
    const uint32_t cp = ByteToCodePoint(charSet, byte);
    if (cp == 0 && byte < 0x20) {
        const FT_UInt space = FT_Get_Char_Index(f, ' ');
        if (space && FT_Load_Glyph(f, space, FT_LOAD_DEFAULT) == 0) return static_cast<int>((f->glyph->advance.x + 32) >> 6);
        return aveCharWidth;
    }
    const FT_UInt idx = cp ? FT_Get_Char_Index(f, cp) : 0;
    // A glyph from another face: found and drawn the whole way.
    if (!idx && Printable(cp)) return glyph(byte).advance;
    if (FT_Load_Glyph(f, idx, FT_IS_SCALABLE(f) ? FT_LOAD_TARGET_LIGHT : FT_LOAD_DEFAULT) != 0) return aveCharWidth;
    return static_cast<int>((f->glyph->advance.x + 32) >> 6);
}

int RealFont::MaxCharWidth() {
    if (maxCharWidth == 0) {
        int widest = 1;
        for (int b = 0; b < 256; ++b) widest = std::max(widest, Advance(static_cast<uint8_t>(b)));
        maxCharWidth = widest;
    }
    return maxCharWidth;
}

ComposedCells& RealFont::Cells(uint32_t fg, uint32_t bg) {
    Touch();
    ++useClock;
    ComposedCells* oldest = nullptr;
    for (auto& c : composed) {
        if (c->fg == fg && c->bg == bg) {
            c->lastUse = useClock;
            return *c;
        }
        if (!oldest || c->lastUse < oldest->lastUse) oldest = c.get();
    }
    constexpr size_t kPairs = 4;
    ComposedCells* cells;
    if (composed.size() < kPairs) {
        composed.push_back(std::make_unique<ComposedCells>());
        cells = composed.back().get();
    } else {
        cells = oldest;
        const size_t before = CellBytes(*cells);
        std::vector<uint32_t>().swap(cells->pixels);
        Account(*this, before, 0);
        cells->ready.reset();
        cells->ForgetCodes();
    }
    cells->fg = fg;
    cells->bg = bg;
    cells->lastUse = useClock;
    for (unsigned a = 0; a < 256; ++a) cells->lut[a] = Blend(fg, bg, a);
    return *cells;
}

void RealFont::ComposeCell(ComposedCells& cells, uint8_t byte) {
    const Glyph& g = glyph(byte);
    size_t start = cells.pixels.size();
    cells.offset[byte] = static_cast<uint32_t>(start);
    const size_t before = CellBytes(cells);
    cells.pixels.resize(start + static_cast<size_t>(g.advance) * height, cells.bg);
    Account(*this, before, CellBytes(cells));
    Trim(*this);
    cells.ready[byte] = true;
    // A glyph that reaches outside its cell is blended over the text afterwards instead.
    if (!g.withinCell) return;
    uint32_t* cell = cells.pixels.data() + start;
    for (int y = 0; y < g.height; ++y) {
        uint32_t* dst = cell + static_cast<size_t>(g.top + y) * g.advance + g.left;
        const uint8_t* src = g.coverage.data() + static_cast<size_t>(y) * g.width;
        for (int x = 0; x < g.width; ++x) dst[x] = cells.lut[src[x]];
    }
}

void RealFont::ResetCells(ComposedCells& cells) {
    const size_t before = CellBytes(cells);
    std::vector<uint32_t>().swap(cells.pixels);
    Account(*this, before, 0);
    cells.ready.reset();
    cells.ForgetCodes();
}

uint32_t BlendPixel(uint32_t fg, uint32_t bg, unsigned coverage) { return Blend(fg, bg, coverage); }

}  // namespace plat::gdi
