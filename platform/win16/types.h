// Basic types, records and macros of the windowing platform.
// Handles are 16-bit; WORD, UINT, BOOL and WPARAM are 16-bit; LONG and LPARAM are 32-bit.
// Far pointers are plain pointers.
#pragma once

#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using UINT = uint16_t;
using BOOL = int16_t;
using WPARAM = uint16_t;
using LPARAM = int32_t;
using LRESULT = int32_t;
using COLORREF = uint32_t;
using ATOM = uint16_t;

using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;

using HANDLE = uint16_t;
using HWND = HANDLE;
using HMENU = HANDLE;
using HDC = HANDLE;
using HGDIOBJ = HANDLE;
using HFONT = HANDLE;
using HBRUSH = HANDLE;
using HPEN = HANDLE;
using HRGN = HANDLE;
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;
using HINSTANCE = HANDLE;
using HICON = HANDLE;
using HCURSOR = HANDLE;

#ifndef TRUE
// The guard tests TRUE alone, so a header that has already defined TRUE must have defined FALSE as
// well.
#define TRUE 1
#define FALSE 0
#endif

#define CALLBACK
#define WINAPI
#define FAR
#define NEAR
#define PASCAL
#define EXPORT

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT, DWORD);
// A procedure instance: any of the procedure types above, cast as needed.
using FARPROC = void (*)();

// A negative LONG or LPARAM converts to DWORD modulo 2^32, so its bits arrive unchanged:
// 0x00030005 gives 5.
constexpr inline WORD LOWORD(DWORD v) { return static_cast<WORD>(v & 0xFFFF); }
// The result is unsigned. A signed coordinate packed as -1 comes back as 65535 until it is cast to
// int16_t.
constexpr inline WORD HIWORD(DWORD v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
// `high` is widened to DWORD before the shift; as a WORD it would promote to signed int, and a set
// top bit would land in the sign. MAKELONG(5, 3) is 0x00030005, and a `high` of 0x8000 or more
// makes the result negative. Arguments are cut to 16 bits first.
constexpr inline LONG MAKELONG(WORD low, WORD high) {
    return static_cast<LONG>((static_cast<DWORD>(high) << 16) | low);
}
constexpr inline LPARAM MAKELPARAM(WORD low, WORD high) { return MAKELONG(low, high); }
constexpr inline BYTE LOBYTE(WORD v) { return static_cast<BYTE>(v & 0xFF); }
// No mask is needed, as a 16-bit value shifted by 8 leaves at most 0xFF.
constexpr inline BYTE HIBYTE(WORD v) { return static_cast<BYTE>(v >> 8); }

// Red takes the lowest byte, so RGB(1, 2, 3) is 0x00030201 and the top byte stays 0. Components
// wrap at 256 rather than clamp.
constexpr inline COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr inline BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr inline BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr inline BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

// Edges are 16-bit, so wider results are cut when stored, but `right - left` is computed as int
// and cannot overflow.
struct RECT {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
};
using LPRECT = RECT*;

struct POINT {
    int16_t x;
    int16_t y;
};
using LPPOINT = POINT*;

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    // Only 32 bits wide: a 64-bit host pointer does not fit, hence the tokens of
    // plat::PointerToParam.
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;

struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int16_t cbClsExtra;
    int16_t cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    // Copying the record copies this pointer and the next, not their text.
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

constexpr int LF_FACESIZE = 32;

// Five 16-bit fields, eight bytes and the name make 50 bytes without padding; GetObject takes a
// byte size for this record.
struct LOGFONT {
    int16_t lfHeight;
    int16_t lfWidth;
    int16_t lfEscapement;
    int16_t lfOrientation;
    int16_t lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    // Holds 31 bytes of name plus the NUL.
    char lfFaceName[LF_FACESIZE];
};

struct TEXTMETRIC {
    int16_t tmHeight;
    int16_t tmAscent;
    int16_t tmDescent;
    int16_t tmInternalLeading;
    int16_t tmExternalLeading;
    int16_t tmAveCharWidth;
    int16_t tmMaxCharWidth;
    int16_t tmWeight;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
    int16_t tmOverhang;
    int16_t tmDigitizedAspectX;
    int16_t tmDigitizedAspectY;
};

// BeginPaint fills the record, and the same one goes to EndPaint.
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[16];
};

// WM_GETMINMAXINFO (lParam: a pointer token): the sizes a top-level window may take, outer
// size in pixels.
struct MINMAXINFO {
    POINT ptReserved;
    // As a size, x is the width and y the height, each at most 32767.
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

// The context-capture buffer of Catch and Throw: nine words.
using CATCHBUF = int16_t[9];
