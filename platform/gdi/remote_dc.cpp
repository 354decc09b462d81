// Device contexts on windows of other processes: the context's state (font, colours, mode,
// brush) is kept here as for any context, and each drawing call is queued, as the operation
// records.h declares, with the state it needs for the owner to draw it.
#include <algorithm>
#include <string>

#include "platform/gdi/remote_dc.h"
#include "platform/internal/bridge.h"
#include "platform/remote/client.h"
#include "platform/remote/protocol.h"
#include "platform/remote/records.h"
#include "platform/remote/remote.h"
#include "platform/win16/gdi.h"

namespace plat::gdi::remote_dc {

namespace {

using plat::remote::Link;
using plat::remote::LinkFor;

// The index under which the owner knows the context's font, defined first when it is new.
bool FontIndex(Link& link, DeviceContext& dc, uint16_t* index) {
    Object* font = Lookup(dc.font, Kind::FONT);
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
    if (stockId >= 0) remote::Put(link.batch, remote::StockFontOp{next, static_cast<int16_t>(stockId)});
    else remote::Put(link.batch, remote::FontOp{next, font->logFont});
    link.fontIndex.emplace(std::move(key), next);
    *index = next;
    return true;
}

// The owner's measurements of the context's font, asked for once per font.
const remote::FontInfo* Measurements(DeviceContext& dc) {
    Link* link = LinkFor(dc.wnd);
    uint16_t index;
    if (!link || !FontIndex(*link, dc, &index)) return nullptr;
    if (auto it = link->fontInfo.find(index); it != link->fontInfo.end()) return &it->second;
    remote::Writer call;
    remote::Put(call, remote::FontInfoCall{index});
    std::vector<uint8_t> bytes;
    if (!remote::CallOwner(*link, call, &bytes)) return nullptr;
    remote::Reader r(bytes.data(), bytes.size());
    remote::FontInfoReply reply;
    if (!remote::GetFields(r, &reply) || !reply.found) return nullptr;
    remote::FontInfo info;
    info.metrics = reply.metrics;
    info.advances = reply.advances;
    return &link->fontInfo.emplace(index, info).first->second;
}

void AfterOp(Link& link) {
    if (link.batch.size() >= remote::kBatchLimit) remote::Flush(link);
}

}  // namespace

BOOL TextOut(DeviceContext& dc, int x, int y, LPCSTR text, int length) {
    if (length < 0 || (length > 0 && !text)) return FALSE;
    Link* link = LinkFor(dc.wnd);
    if (!link) return FALSE;
    if (length == 0) return TRUE;
    uint16_t font;
    if (!FontIndex(*link, dc, &font)) return FALSE;
    // Text past 32767 bytes lies beyond the widest surface.
    const uint16_t count = static_cast<uint16_t>(std::min(length, 32767));
    remote::Put(link->batch, remote::TextOp{dc.wnd, static_cast<int16_t>(x), static_cast<int16_t>(y), font,
                                            static_cast<uint32_t>(dc.textColor), static_cast<uint32_t>(dc.bkColor),
                                            static_cast<uint8_t>(dc.bkMode == TRANSPARENT ? 1 : 0),
                                            {reinterpret_cast<const uint8_t*>(text), count}});
    AfterOp(*link);
    return TRUE;
}

DWORD GetTextExtent(DeviceContext& dc, LPCSTR text, int length) {
    const remote::FontInfo* info = Measurements(dc);
    if (!info) return 0;
    long width = 0;
    for (int i = 0; text && i < length; ++i) width += info->advances[static_cast<uint8_t>(text[i])];
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(std::min<long>(width, 0xFFFF)),
                                       static_cast<WORD>(info->metrics.tmHeight)));
}

BOOL GetTextMetrics(DeviceContext& dc, TEXTMETRIC* tm) {
    if (!tm) return FALSE;
    const remote::FontInfo* info = Measurements(dc);
    if (!info) return FALSE;
    *tm = info->metrics;
    return TRUE;
}

int FillRect(DeviceContext& dc, const RECT* rect, HBRUSH brush) {
    Link* link = LinkFor(dc.wnd);
    if (!link || !rect) return 0;
    COLORREF color;
    if (!BrushColor(brush, &color)) return 1;  // a hollow brush paints nothing
    remote::Put(link->batch, remote::FillOp{dc.wnd, *rect, static_cast<uint32_t>(color)});
    AfterOp(*link);
    return 1;
}

BOOL InvertRect(DeviceContext& dc, const RECT* rect) {
    Link* link = LinkFor(dc.wnd);
    if (!link || !rect) return FALSE;
    remote::Put(link->batch, remote::InvertOp{dc.wnd, *rect});
    AfterOp(*link);
    return TRUE;
}

}  // namespace plat::gdi::remote_dc

HDC plat::CreateRemoteDC(HWND wnd) {
    remote::Link* link = remote::LinkFor(wnd);
    if (!link) return 0;
    remote::TakeNotices(*link);
    if (link->dead) return 0;
    if (!link->known.count(wnd) && !remote::IsWindow(wnd)) return 0;
    const HDC dc = gdi::NewDC(nullptr, wnd);
    if (gdi::DeviceContext* d = gdi::LookupDC(dc)) d->remote = true;
    return dc;
}
