// GDI objects and their handles: stock objects, fonts, brushes, pens, selection and deletion.
#include <algorithm>
#include <cstring>

#include "platform/gdi/gdi_internal.h"
#include "platform/internal/bridge.h"
#include "platform/win16/gdi.h"

namespace plat::gdi {

namespace {

// Handle values: the stock objects sit at kStockBase + id; values below kStockBase are left
// free so that FillRect can take a system colour index + 1 in place of a brush.
constexpr HANDLE kStockBase = 0x0020;
constexpr int kStockCount = SYSTEM_FIXED_FONT + 1;
constexpr HANDLE kFirstDynamic = 0x0100;

struct Table {
    std::vector<std::unique_ptr<Object>> slots;  // index: handle - kFirstDynamic
    size_t live = 0;
    HANDLE next = kFirstDynamic;
    std::array<std::unique_ptr<Object>, kStockCount> stock;
    std::array<bool, kStockCount> stockMade{};
};

Table& T() {
    static Table table;
    return table;
}

void SetFace(LOGFONT& lf, const char* face) {
    std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
    std::strncpy(lf.lfFaceName, face, sizeof lf.lfFaceName - 1);
}

LOGFONT FixedLogFont(int height, int width, BYTE charSet) {
    LOGFONT lf{};
    lf.lfHeight = static_cast<int16_t>(height);
    lf.lfWidth = static_cast<int16_t>(width);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = charSet;
    lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    SetFace(lf, "Terminus");
    return lf;
}

std::unique_ptr<Object> MakeStock(int id) {
    auto o = std::make_unique<Object>();
    o->stock = true;
    auto brush = [&](COLORREF c, bool hollow) {
        o->kind = Kind::BRUSH;
        o->color = c;
        o->hollow = hollow;
    };
    auto pen = [&](COLORREF c, bool hollow) {
        o->kind = Kind::PEN;
        o->color = c;
        o->hollow = hollow;
    };
    switch (id) {
        case WHITE_BRUSH: brush(RGB(255, 255, 255), false); break;
        case LTGRAY_BRUSH: brush(RGB(192, 192, 192), false); break;
        case GRAY_BRUSH: brush(RGB(128, 128, 128), false); break;
        case DKGRAY_BRUSH: brush(RGB(64, 64, 64), false); break;
        case BLACK_BRUSH: brush(RGB(0, 0, 0), false); break;
        case NULL_BRUSH: brush(0, true); break;
        case WHITE_PEN: pen(RGB(255, 255, 255), false); break;
        case BLACK_PEN: pen(RGB(0, 0, 0), false); break;
        case NULL_PEN: pen(0, true); break;
        case OEM_FIXED_FONT:
        case ANSI_FIXED_FONT:
        case ANSI_VAR_FONT:
        case SYSTEM_FONT:
        case DEVICE_DEFAULT_FONT:
        case SYSTEM_FIXED_FONT: {
            o->kind = Kind::FONT;
            o->logFont = StockLogFont(id);
            o->realFont = Realize(o->logFont);
            // Name the face that was actually found, so that the description read back with
            // GetObject resolves to this same face.
            if (!o->realFont->family.empty()) SetFace(o->logFont, o->realFont->family.c_str());
            break;
        }
        default: return nullptr;
    }
    return o;
}

// A stock object, made when it is first asked for: a stock font is realised only if it is
// used (each costs a look-up in fontconfig and an opened face).
Object* Stock(int id) {
    Table& t = T();
    const auto i = static_cast<size_t>(id);
    if (!t.stockMade[i]) {
        t.stockMade[i] = true;
        t.stock[i] = MakeStock(id);
    }
    return t.stock[i].get();
}

}  // namespace

LOGFONT StockLogFont(int id) {
    switch (id) {
        case OEM_FIXED_FONT: return FixedLogFont(16, 8, OEM_CHARSET);
        case ANSI_FIXED_FONT: return FixedLogFont(12, 6, ANSI_CHARSET);
        case SYSTEM_FIXED_FONT: return FixedLogFont(16, 8, ANSI_CHARSET);
        default: {
            // SYSTEM_FONT and the other variable fonts: a proportional sans face.
            LOGFONT lf{};
            lf.lfHeight = 16;
            lf.lfWeight = FW_NORMAL;
            lf.lfCharSet = ANSI_CHARSET;
            lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
            SetFace(lf, id == ANSI_VAR_FONT ? "Nimbus Sans" : "DejaVu Sans");
            if (id == ANSI_VAR_FONT) lf.lfHeight = 13;
            return lf;
        }
    }
}

Object* Lookup(HANDLE handle, Kind kind) {
    Table& t = T();
    Object* o = nullptr;
    if (handle >= kStockBase && handle < kStockBase + kStockCount) {
        o = Stock(handle - kStockBase);
    } else if (handle >= kFirstDynamic) {
        size_t i = handle - kFirstDynamic;
        if (i < t.slots.size()) o = t.slots[i].get();
    }
    return o && o->kind == kind ? o : nullptr;
}

HANDLE Allocate(Object object) {
    Table& t = T();
    constexpr size_t kCapacity = 0x10000 - kFirstDynamic;
    if (t.live >= kCapacity) return 0;
    // Hand out handles round the whole space before reusing one, so that a stale handle is
    // unlikely to name a new object.
    for (;;) {
        HANDLE h = t.next;
        t.next = t.next == 0xFFFF ? kFirstDynamic : static_cast<HANDLE>(t.next + 1);
        size_t i = h - kFirstDynamic;
        if (i >= t.slots.size()) t.slots.resize(i + 1);
        if (!t.slots[i]) {
            t.slots[i] = std::make_unique<Object>(std::move(object));
            ++t.live;
            return h;
        }
    }
}

void Release(HANDLE handle) {
    Table& t = T();
    if (handle < kFirstDynamic) return;
    size_t i = handle - kFirstDynamic;
    if (i < t.slots.size() && t.slots[i]) {
        t.slots[i].reset();
        --t.live;
    }
}

DeviceContext* LookupDC(HDC dc) {
    Object* o = Lookup(dc, Kind::DC);
    if (!o) return nullptr;
    // A window's surface is looked up afresh: once the window is gone its DC draws nothing.
    if (o->dc.wnd) o->dc.surface = WindowSurface(o->dc.wnd);
    return &o->dc;
}

RealFont& DCFont(DeviceContext& dc) {
    Object* o = Lookup(dc.font, Kind::FONT);
    if (!o) o = Lookup(kStockBase + SYSTEM_FONT, Kind::FONT);
    return *o->realFont;
}

bool BrushColor(HBRUSH brush, COLORREF* color) {
    if (brush > 0 && brush < kStockBase) {
        // A system colour index + 1, as window classes give for their background.
        switch (brush - 1) {
            case COLOR_WINDOW: *color = RGB(255, 255, 255); return true;
            case COLOR_WINDOWTEXT: *color = RGB(0, 0, 0); return true;
            case COLOR_HIGHLIGHT: *color = RGB(0, 0, 128); return true;
            case COLOR_HIGHLIGHTTEXT: *color = RGB(255, 255, 255); return true;
            case COLOR_BTNFACE: *color = RGB(192, 192, 192); return true;
            default: return false;
        }
    }
    Object* o = Lookup(brush, Kind::BRUSH);
    if (!o || o->hollow) return false;
    *color = o->color;
    return true;
}

}  // namespace plat::gdi

using namespace plat::gdi;

HGDIOBJ GetStockObject(int object) {
    if (object < 0 || object >= kStockCount) return 0;
    return Stock(object) ? static_cast<HGDIOBJ>(kStockBase + object) : 0;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    DeviceContext* d = LookupDC(dc);
    if (!d) return 0;
    HGDIOBJ old = 0;
    if (Lookup(object, Kind::FONT)) {
        old = d->font;
        d->font = object;
    } else if (Lookup(object, Kind::BRUSH)) {
        old = d->brush;
        d->brush = object;
    } else if (Lookup(object, Kind::PEN)) {
        old = d->pen;
        d->pen = object;
    }
    return old;
}

int GetObject(HGDIOBJ object, int size, void* out) {
    Object* o = Lookup(object, Kind::FONT);
    if (!o) return 0;
    if (!out) return static_cast<int>(sizeof(LOGFONT));
    if (size <= 0) return 0;
    size_t n = std::min(static_cast<size_t>(size), sizeof(LOGFONT));
    std::memcpy(out, &o->logFont, n);
    return static_cast<int>(n);
}

BOOL DeleteObject(HGDIOBJ object) {
    if (object >= kStockBase && object < kStockBase + kStockCount) return TRUE;  // stock: kept
    if (object < kFirstDynamic) return FALSE;
    // DCs go through DestroyDC, not here.
    if (!Lookup(object, Kind::FONT) && !Lookup(object, Kind::BRUSH) && !Lookup(object, Kind::PEN))
        return FALSE;
    // A DC that still has the object selected falls back to the default one when it draws.
    Release(object);
    return TRUE;
}

HFONT CreateFontIndirect(const LOGFONT* font) {
    if (!font) return 0;
    Object o;
    o.kind = Kind::FONT;
    o.logFont = *font;
    o.logFont.lfFaceName[LF_FACESIZE - 1] = '\0';  // an unterminated name stays inside the record
    o.realFont = Realize(o.logFont);
    return Allocate(std::move(o));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    Object o;
    o.kind = Kind::BRUSH;
    o.color = color & 0xFFFFFF;
    return Allocate(std::move(o));
}
