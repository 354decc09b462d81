// Device contexts on windows of other processes: the context's state (font, colours, mode,
// brush) is kept here as for any context, and each drawing call is queued with the state it
// needs for the owner to draw it.
#include <algorithm>
#include <string>

#include "platform/gdi/remote_dc.h"
#include "platform/gdi/utf8_cells.h"
#include "platform/internal/bridge.h"
#include "platform/remote/client.h"
#include "platform/remote/protocol.h"
#include "platform/remote/remote.h"
#include "platform/win16/gdi.h"

namespace plat::remote {

namespace {

// The index under which the owner knows the context's font, defined first when it is new.
bool FontIndex(Link& link, gdi::DeviceContext& dc, uint16_t* index) {
    gdi::Object* font = gdi::Lookup(dc.font, gdi::Kind::FONT);
    int stockId = font ? -1 : SYSTEM_FONT;  // a deleted font draws with SYSTEM_FONT, as here
    if (font && font->stock)
        for (int id = 0; id <= SYSTEM_FIXED_FONT && stockId < 0; ++id)
            if (GetStockObject(id) == dc.font) stockId = id;
    std::string key = stockId >= 0 ? "stock " + std::to_string(stockId)
                                   : std::string(reinterpret_cast<const char*>(&font->logFont), sizeof(LOGFONT));
    if (auto it = link.fontIndex.find(key); it != link.fontIndex.end()) {
        *index = it->second;
        return true;
    }
    if (link.fontIndex.size() >= 0xFFF0) return false;
    const uint16_t next = static_cast<uint16_t>(link.fontIndex.size() + 1);
    link.batch.put<uint8_t>(OP_FONT);
    link.batch.put(next);
    link.batch.put<uint8_t>(stockId >= 0 ? 1 : 0);
    if (stockId >= 0) link.batch.put(static_cast<int16_t>(stockId));
    else link.batch.put(font->logFont);
    link.fontIndex.emplace(std::move(key), next);
    *index = next;
    return true;
}

// The owner's measurements of the context's font, asked for once per font.
const FontInfo* Measurements(gdi::DeviceContext& dc) {
    Link* link = LinkFor(dc.wnd);
    uint16_t index;
    if (!link || !FontIndex(*link, dc, &index)) return nullptr;
    if (auto it = link->fontInfo.find(index); it != link->fontInfo.end()) return &it->second;
    Writer call;
    call.put<uint8_t>(CALL_FONTINFO);
    call.put(index);
    std::vector<uint8_t> reply;
    if (!CallOwner(*link, call, &reply)) return nullptr;
    Reader r(reply.data(), reply.size());
    FontInfo info;
    int32_t found = 0;
    if (!r.get(&found) || !found || !r.get(&info.metrics)) return nullptr;
    for (int16_t& advance : info.advances) r.get(&advance);
    if (!r.ok()) return nullptr;
    return &link->fontInfo.emplace(index, info).first->second;
}

void AfterOp(Link& link) {
    if (link.batch.size() >= kBatchLimit) Flush(link);
}

}  // namespace

HDC GetDC(HWND wnd) {
    Link* link = LinkFor(wnd);
    if (!link) return 0;
    TakeNotices(*link);
    if (link->dead) return 0;
    if (!link->known.count(wnd) && !IsWindow(wnd)) return 0;
    const HDC dc = gdi::NewDC(nullptr, wnd);
    if (gdi::DeviceContext* d = gdi::LookupDC(dc)) d->remote = true;
    return dc;
}

// A command that writes line by line releases a context for every line; sending each would
// cost a send and a wake-up of the owner per line. So a young, small batch is held: it goes
// with the next call that needs an answer, with a later release once it is kHoldMs old or
// kHoldLimit large, and when the process looks for messages, waits for a key or ends.
void Drawn(HWND wnd) {
    Link* link = LinkFor(wnd);
    if (!link || link->batch.empty()) return;
    const int64_t now = NowMs();
    if (link->heldSince < 0) link->heldSince = now;
    if (link->batch.size() >= kHoldLimit || now - link->heldSince >= kHoldMs) Flush(*link);
}

BOOL TextOut(gdi::DeviceContext& dc, int x, int y, LPCSTR text, int length) {
    if (length < 0 || (length > 0 && !text)) return FALSE;
    Link* link = LinkFor(dc.wnd);
    if (!link) return FALSE;
    if (length == 0) return TRUE;
    uint16_t font;
    if (!FontIndex(*link, dc, &font)) return FALSE;
    // Text past 32767 bytes lies beyond the widest surface.
    const uint16_t count = static_cast<uint16_t>(std::min(length, 32767));
    Writer& b = link->batch;
    b.put<uint8_t>(OP_TEXT);
    b.put(dc.wnd);
    b.put(static_cast<int16_t>(x));
    b.put(static_cast<int16_t>(y));
    b.put(font);
    b.put<uint32_t>(dc.textColor);
    b.put<uint32_t>(dc.bkColor);
    b.put<uint8_t>(dc.bkMode == TRANSPARENT ? 1 : 0);
    b.put(count);
    b.putBytes(text, count);
    AfterOp(*link);
    return TRUE;
}

DWORD GetTextExtent(gdi::DeviceContext& dc, LPCSTR text, int length) {
    const FontInfo* info = Measurements(dc);
    if (!info) return 0;
    long width = 0;
    const gdi::Object* font = gdi::Lookup(dc.font, gdi::Kind::FONT);
    if (font && font->logFont.lfCharSet == UTF8_CHARSET && text && length > 0) {
        // UTF-8 text is measured in cells, which do not depend on the owner's face.
        width = static_cast<long>(std::min<int64_t>(
            gdi::Utf8Cells(reinterpret_cast<const uint8_t*>(text), static_cast<size_t>(length)) *
                info->metrics.tmAveCharWidth,
            0xFFFF));
    } else {
        for (int i = 0; text && i < length; ++i) width += info->advances[static_cast<uint8_t>(text[i])];
    }
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(std::min<long>(width, 0xFFFF)),
                                       static_cast<WORD>(info->metrics.tmHeight)));
}

BOOL GetTextMetrics(gdi::DeviceContext& dc, TEXTMETRIC* tm) {
    if (!tm) return FALSE;
    const FontInfo* info = Measurements(dc);
    if (!info) return FALSE;
    *tm = info->metrics;
    return TRUE;
}

int FillRect(gdi::DeviceContext& dc, const RECT* rect, HBRUSH brush) {
    Link* link = LinkFor(dc.wnd);
    if (!link || !rect) return 0;
    COLORREF color;
    if (!gdi::BrushColor(brush, &color)) return 1;  // a hollow brush paints nothing
    link->batch.put<uint8_t>(OP_FILL);
    link->batch.put(dc.wnd);
    link->batch.put(*rect);
    link->batch.put<uint32_t>(color);
    AfterOp(*link);
    return 1;
}

BOOL InvertRect(gdi::DeviceContext& dc, const RECT* rect) {
    Link* link = LinkFor(dc.wnd);
    if (!link || !rect) return FALSE;
    link->batch.put<uint8_t>(OP_INVERT);
    link->batch.put(dc.wnd);
    link->batch.put(*rect);
    AfterOp(*link);
    return TRUE;
}

}  // namespace plat::remote
