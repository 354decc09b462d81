// Private to gdi/: the object table, realized fonts with their glyph cache, and the helpers the
// drawing files share.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/internal/coord16.h"
#include "platform/internal/surface.h"
#include "platform/win16/constants.h"
#include "platform/win16/types.h"

namespace plat::gdi {

struct RealFont;

// ---- Objects and handles (objects.cpp) ----------------------------------------------------

enum class Kind : uint8_t { NONE, FONT, BRUSH, PEN, DC };

struct DeviceContext {
    Surface* surface = nullptr;
    HWND wnd = 0;
    bool remote = false;  // the window belongs to another process (platform/remote)
    HFONT font = 0;
    HBRUSH brush = 0;
    HPEN pen = 0;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    int posX = 0;
    int posY = 0;
};

struct Object {
    Kind kind = Kind::NONE;
    bool stock = false;
    // FONT
    LOGFONT logFont{};
    std::shared_ptr<RealFont> realFont;
    // BRUSH and PEN
    COLORREF color = 0;
    bool hollow = false;  // NULL_BRUSH, NULL_PEN
    // DC
    DeviceContext dc;
};

// The object behind a handle when it is of the given kind, else null.
Object* Lookup(HANDLE handle, Kind kind);
// A new object in the table; 0 when every handle is in use.
HANDLE Allocate(Object object);
void Release(HANDLE handle);

// A fresh DC on a surface (wnd 0 when it belongs to no window); 0 when no handle is free.
HDC NewDC(Surface* surface, HWND wnd);
// The DC behind a handle, or null.
DeviceContext* LookupDC(HDC dc);
// A drawing call by its device context: `here(d)` for a context on a surface of this process,
// `owner(d)` for one on another process's window, whose drawing goes to its owner
// (remote_dc.cpp); `failed` for a handle that is no device context. Every drawing call that
// such a context answers is written so, and so cannot leave the owner out.
template <class R, class Here, class Owner>
R OnDC(HDC dc, R failed, Here&& here, Owner&& owner) {
    DeviceContext* d = LookupDC(dc);
    if (!d) return failed;
    if (d->remote) return owner(*d);
    return here(*d);
}

// The realized font a DC draws with: its selected font, or SYSTEM_FONT when that is gone.
RealFont& DCFont(DeviceContext& dc);
// The colour of a brush handle (a brush object, or a system colour index + 1); false for a
// hollow or unknown brush.
bool BrushColor(HBRUSH brush, COLORREF* color);

// ---- Character sets (glyphs.cpp) ----------------------------------------------------------

// The code point a byte shows in a font of the given character set; 0 for none. In the UTF-8
// set it is the byte's ANSI character: ASCII, and bytes that are not part of valid UTF-8.
uint32_t ByteToCodePoint(BYTE charSet, uint8_t byte);

// ---- Fonts (fontmatch.cpp, glyphs.cpp) ----------------------------------------------------

// One glyph as drawn: an 8-bit coverage bitmap placed relative to the cell's top-left corner.
struct Glyph {
    int16_t left = 0;  // bitmap x relative to the pen position
    int16_t top = 0;   // bitmap y relative to the cell top
    uint16_t width = 0;
    uint16_t height = 0;
    int16_t advance = 0;
    bool withinCell = true;  // every inked pixel lies in [0, advance) x [0, cell height)
    std::vector<uint8_t> coverage;
};

// Cells composed for one text/background colour pair: each byte's cell box, background
// filled and glyph blended, so opaque text is drawn by copying rows.
struct ComposedCells {
    uint32_t fg = 0, bg = 0;  // surface pixels (0x00RRGGBB)
    uint64_t lastUse = 0;
    std::array<uint32_t, 256> lut{};     // coverage -> pixel
    std::array<uint32_t, 256> offset{};  // start of each byte's cell in `pixels`
    std::bitset<256> ready;
    std::vector<uint32_t> pixels;
    // UTF8_CHARSET fonts: the start of each character's cells in `pixels`, by CodeKey.
    std::unordered_map<uint32_t, uint32_t> codeOffset;
    // The characters found last, by a hash of their key: most text repeats a few hundred.
    std::array<uint32_t, 512> recentKey{};
    std::array<uint32_t, 512> recentOffset{};
    void ForgetCodes() {
        codeOffset.clear();
        recentKey.fill(0);
    }
};

// The key of a character's glyph drawn over `cells` cells in a UTF8_CHARSET font.
inline uint32_t CodeKey(uint32_t cp, int cells) { return cp | (static_cast<uint32_t>(cells) << 21); }

struct FaceRef;

// The largest font the platform draws, in pixels (height and width): the largest text size
// the window offers (Courier's 64 px; Terminus stops at 32) times the largest scale factor.
// A description asking for more is realised at this size.
constexpr int kLargestFontPixels = 64 * 3;
// The glyph cache of all realised fonts together (glyph bitmaps and composed cells) is kept
// to about this many bytes: past it, the caches of the fonts used longest ago are dropped (and
// made again when drawn with). One font's own cache is at most a few tens of MB, so the whole
// stays below this plus one font's.
constexpr size_t kGlyphCacheBytes = 32u << 20;

// A font resolved to a face at a pixel size with a character set: metrics and glyph cache.
struct RealFont {
    RealFont();
    ~RealFont();
    RealFont(const RealFont&) = delete;
    RealFont& operator=(const RealFont&) = delete;

    std::string file;
    int faceIndex = 0;
    std::string family;
    BYTE charSet = ANSI_CHARSET;
    bool fixed = false;       // every byte has the same advance (the cell width)
    bool fitsIntoCells = false;  // fixed, from a proportional face: each glyph scaled into its cell
    int height = 0;           // cell height: ascent + descent
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
    int weight = FW_NORMAL;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int emPixels = 0;         // the y pixel size the face was set to
    int emPixelsX = 0;        // the x pixel size (differs when a width was asked for)
    std::shared_ptr<FaceRef> face;

    std::array<Glyph, 256> glyphs;
    std::bitset<256> loaded;
    std::vector<std::unique_ptr<ComposedCells>> composed;
    uint64_t useClock = 0;
    size_t cacheBytes = 0;  // what glyphs and composed hold
    uint64_t lastUse = 0;   // on the clock shared by all fonts, for dropping caches

    // Marks the font as used now: its cache is the last to be dropped.
    void Touch();

    const Glyph& glyph(uint8_t byte) {
        if (!loaded[byte]) LoadGlyph(byte);
        return glyphs[byte];
    }
    void LoadGlyph(uint8_t byte);
    // The composed cells of a colour pair, most recently used kept; at most a few pairs.
    ComposedCells& Cells(uint32_t fg, uint32_t bg);
    void ComposeCell(ComposedCells& cells, uint8_t byte);
    // The advance of a byte's glyph, without rendering it where the font's own face has it.
    int Advance(uint8_t byte);
    // The widest advance of the 256 bytes.
    int MaxCharWidth();

    // UTF8_CHARSET fonts: glyphs by code point, each drawn over the cells its character takes
    // (the face's own, else a fallback face's fitted into the cells), by CodeKey.
    std::unordered_map<uint32_t, Glyph> codeGlyphs;
    const Glyph& CodeGlyph(uint32_t cp, int cells) {
        auto it = codeGlyphs.find(CodeKey(cp, cells));
        if (it != codeGlyphs.end()) return it->second;
        return LoadCodeGlyph(cp, cells);
    }
    const Glyph& LoadCodeGlyph(uint32_t cp, int cells);
    // The composed cells of a character in a colour pair's cells: its offset in `pixels`.
    uint32_t ComposeCode(ComposedCells& cells, uint32_t cp, int cellCount);
    // Empties a colour pair's composed cells.
    void ResetCells(ComposedCells& cells);
};

// The realized font for a LOGFONT; never null (falls back to a default face). Shared between
// fonts of the same description.
std::shared_ptr<RealFont> Realize(const LOGFONT& font);
// Forgets the realised fonts that no font object uses any more, with their glyph caches (a
// peer's fonts when its connection closes).
void DropUnusedFonts();
// The bytes the glyph caches of all realised fonts hold, and how many realised fonts there are.
size_t GlyphCacheBytes();
size_t RealizedFontCount();

// Text colour over a background pixel at a coverage of 0..255.
uint32_t BlendPixel(uint32_t fg, uint32_t bg, unsigned coverage);

// ---- Stock objects (objects.cpp) -----------------------------------------------------------

// The LOGFONT of a stock font id.
LOGFONT StockLogFont(int id);

// ---- Drawing helpers (rects.cpp) -----------------------------------------------------------
using plat::Coord16;

inline uint32_t ToPixel(COLORREF c) {
    return (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) |
           GetBValue(c);
}
// Clips (left, top, right, bottom) to the surface; false when nothing is left.
bool ClipToSurface(const Surface& s, int& left, int& top, int& right, int& bottom);
void FillPixels(Surface& s, int left, int top, int right, int bottom, uint32_t pixel);

// ---- Scrolling (scroll.cpp) ---------------------------------------------------------------

// Moves the pixels of `area` (clipped to the surface) by dx, dy, leaving the uncovered part as
// up to two bands (returned; count in *bandCount). A full-width vertical move rotates row-table
// entries rather than copying pixels.
void ScrollSurface(Surface& s, int dx, int dy, const RECT& area, RECT bands[2], int* bandCount);

}  // namespace plat::gdi
