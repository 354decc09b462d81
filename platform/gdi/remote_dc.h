// Private to gdi/: the drawing calls of a device context on another process's window, whose
// drawing is queued for the window's owner (remote_dc.cpp).
#pragma once

#include "platform/gdi/gdi_internal.h"
#include "platform/win16/types.h"

namespace plat::remote {

BOOL TextOut(gdi::DeviceContext& dc, int x, int y, LPCSTR text, int length);
DWORD GetTextExtent(gdi::DeviceContext& dc, LPCSTR text, int length);
BOOL GetTextMetrics(gdi::DeviceContext& dc, TEXTMETRIC* tm);
int FillRect(gdi::DeviceContext& dc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(gdi::DeviceContext& dc, const RECT* rect);

}  // namespace plat::remote
