// Private to gdi/: the drawing calls of a device context on another process's window, whose
// drawing is queued for the window's owner (remote_dc.cpp).
#pragma once

#include "platform/gdi/gdi_internal.h"
#include "platform/win16/types.h"

namespace plat::gdi::remote_dc {

BOOL TextOut(DeviceContext& dc, int x, int y, LPCSTR text, int length);
DWORD GetTextExtent(DeviceContext& dc, LPCSTR text, int length);
BOOL GetTextMetrics(DeviceContext& dc, TEXTMETRIC* tm);
int FillRect(DeviceContext& dc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(DeviceContext& dc, const RECT* rect);

}  // namespace plat::gdi::remote_dc
