// Device contexts, stock objects, brushes, fonts, text and rectangles.
#pragma once

#include "platform/win16/types.h"

// Raster operations of PatBlt.
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

HGDIOBJ GetStockObject(int object);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);  // returns the object it replaced
int GetObject(HGDIOBJ object, int size, void* out);  // fonts: fills a LOGFONT
BOOL DeleteObject(HGDIOBJ object);  // stock objects are never deleted
HFONT CreateFontIndirect(const LOGFONT* font);
HBRUSH CreateSolidBrush(COLORREF color);

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
// Copies the realised face's name (at most count - 1 bytes and a NUL); returns its length.
int GetTextFace(HDC dc, int count, LPSTR face);
BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int length);  // opaque: text on background colour
DWORD GetTextExtent(HDC dc, LPCSTR text, int length);  // MAKELONG(width, height)
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);

int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC dc, const RECT* rect);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
// Moves the client pixels (or those of `clip`/`scroll`) by dx, dy and invalidates what is uncovered.
void ScrollWindow(HWND wnd, int dx, int dy, const RECT* scroll, const RECT* clip);
BOOL LPtoDP(HDC dc, POINT* points, int count);
DWORD GetCurrentPosition(HDC dc);  // MAKELONG(x, y)
DWORD MoveTo(HDC dc, int x, int y);
BOOL LineTo(HDC dc, int x, int y);

// Rectangle helpers.
void SetRect(RECT* rect, int left, int top, int right, int bottom);
void SetRectEmpty(RECT* rect);
BOOL IsRectEmpty(const RECT* rect);
BOOL PtInRect(const RECT* rect, POINT point);
BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* out, const RECT* a, const RECT* b);
void OffsetRect(RECT* rect, int dx, int dy);
void InflateRect(RECT* rect, int dx, int dy);
BOOL EqualRect(const RECT* a, const RECT* b);
