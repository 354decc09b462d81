// The console emulation layer: text console windows that the run-time library's writes to
// handles 1 and 2 are drawn into, the console I/O hook, and the mouse-driver emulation with the
// message pre-filter that the front end's window procedures call first.
#pragma once

#include <cstdint>

#include "platform/win16.h"

// ---- Text console windows -------------------------------------------------------------------

// Kinds of the pieces handed to an output hook.
constexpr WORD PIECE_TEXT = 0;     // plain text
constexpr WORD PIECE_NEWLINE = 1;  // a line feed: length 0, text points just past the LF
constexpr WORD PIECE_TAB = 2;      // the text in front of a TAB (the TAB not included)

// The auto-scroll commands (WM_COMMAND wParam) that ConsolePreFilter answers by delivering the
// last mouse event again.
constexpr WPARAM ID_SCROLLUP = 120;
constexpr WPARAM ID_SCROLLDOWN = 121;

// Called with every piece of text a text window draws. `text` points into the writer's buffer
// and is not terminated. The result is not looked at.
using OutputHook = int16_t (*)(LPCSTR text, WORD length, WORD kind);
// Called in place of the output hook for whole lines of one write that scroll out of the window
// within that write: `text` is the lines, each its text then CR LF, with no other CR, LF or TAB
// in them. It must do what the pieces of those lines (each line's text, then its line feed)
// would have done.
using LinesHook = int16_t (*)(LPCSTR text, WORD length);

// The cursor position of a line that has run past the right edge.
constexpr int16_t TEXTWINDOW_MAX_X = 0x7FFF;

// Columns from one tab stop to the next.
constexpr WORD TEXTWINDOW_TAB_COLUMNS = 8;

// The handle value of a detached record.
constexpr HWND TEXTWINDOW_DETACHED = static_cast<HWND>(0xFFFF);

// One text console window. All fields are 16-bit pixels in the window's client area; the front
// end reads several of them directly and sets x and y before it reprints a stored line.
struct TextWindow {
    int16_t x;           // left edge of the next character
    WORD y;              // top of the current line; compared unsigned with bottomLimit
    HWND hwnd;           // the window drawn into; TEXTWINDOW_DETACHED when released
    HWND savedHwnd;      // the window of the last release; TEXTWINDOW_DETACHED once re-attached
    HDC hdc;             // valid only inside one operation
    WORD charWidth;      // tmAveCharWidth of the font
    WORD lineHeight;     // tmHeight of the font
    WORD bottomLimit;    // client bottom rounded down to whole lines
    POINT scrollPoint;   // (0, -lineHeight in device units): the one-line scroll
    HBRUSH bkBrush;      // solid brush of the background colour; owned by the record
    HFONT font;          // selected into every device context; not owned
    RECT clientRect;     // client rectangle taken when attached
    RECT bottomBand;     // clientRect from the top of the last whole line down
    OutputHook hook;     // null for none
    LinesHook linesHook; // null for none: every line goes to `hook` piece by piece
    WORD lastWasCR;      // 1 when the last byte written was a CR: an LF then needs no CR of its own
    // In a UTF-8 font: a character cut by the end of a write is drawn with the next write, when
    // its last bytes come (the hook gets every byte as it comes all the same).
    char carry[4];       // the cut character's first bytes, not drawn yet
    WORD carryLength;
    char carried[8];     // the character completed at the start of a write, as drawn
    WORD drawSkip;       // bytes at the start of the current write drawn with the carried ones
    WORD holdTail;       // 1 while the last run of a write is drawn: a cut character waits
    WORD wrapRows;       // 1: text that reaches the right edge goes on at the next row
    WORD utf8Font;       // 1: the font is of the UTF-8 set
};

extern TextWindow sStdoutWindow;  // handle 1
extern TextWindow sStderrWindow;  // handle 2

// Attaches the record to `wnd`: the stock SYSTEM_FIXED_FONT, its metrics, the client rectangle,
// a background brush, no hook. Re-attaching to the window of the last release keeps the cursor;
// any other window starts at (0, 0).
void TextWindowAttach(TextWindow* tw, HWND wnd);
// Gives the record a font and recomputes the cell size, the scroll distance and bottomLimit.
// The cursor and the client rectangle stay as they are.
void TextWindowSetFont(TextWindow* tw, HFONT font);
// Fills the client rectangle with the background, homes the cursor, cancels pending repaints.
void TextWindowClear(TextWindow* tw);
// Records that draw into one window keep one cursor: when `to` names the window of `from`, it
// takes over the cursor of `from` (the position and whether a CR was written last).
void TextWindowShareCursor(const TextWindow* from, TextWindow* to);
// Detaches the record and deletes its background brush; the font is left alone.
void TextWindowRelease(TextWindow* tw);
// Setting the hook takes the lines hook away; TextWindowSetLinesHook gives one for this hook.
void TextWindowSetHook(TextWindow* tw, OutputHook hook);
void TextWindowSetLinesHook(TextWindow* tw, LinesHook hook);
// Whether the record's text goes on at the next row when it reaches the right edge (kept across
// attaches; off at first).
void TextWindowSetWrap(TextWindow* tw, BOOL on);
OutputHook TextWindowGetHook(const TextWindow* tw);
HWND TextWindowGetWindow(const TextWindow* tw);
// Draws `count` bytes at the cursor: CR, LF and TAB move it, every other byte is a glyph.
// Nothing is drawn past the right edge of the client area; x then stays at TEXTWINDOW_MAX_X
// until the next CR. With rows wrapped, a character that does not fit in what is left of the
// row (of the whole cells across the client area) starts the next one, unless the row is empty;
// a TAB goes to the row's next tab stop, cut at the row's end.
void TextWindowWrite(TextWindow* tw, LPCSTR buffer, WORD count);
// While on, the drawing a write holds back (the lines that scroll out within it are never
// drawn) may stay held into the next writes to the same window, for at most 16 ms, so a
// command that writes block after block costs the drawing of the lines still in the window
// only. Turning it off, TextWindowFlush, the other text-window calls that change the window (attach,
// font, clear, release) and a write to another window draw what is held first. A host turns it on only while nothing but the
// writes draws into the window (a command's run), and flushes before it serves the window.
void TextWindowHoldWrites(BOOL on);
void TextWindowFlush();

// The run-time library's low-level I/O hook (install with rtl::setIoHook). Writes to handles 1
// and 2 are drawn into the text windows and report the full count; everything else is passed
// to the file system unchanged.
int ConsoleIoHook(int function, int handle, void* buffer, unsigned count);

// ---- Mouse emulation ------------------------------------------------------------------------

// Event bits: the release bit of each button is the lower one of its pair.
constexpr WORD MOUSE_MOVED = 1;
constexpr WORD MOUSE_LEFT_RELEASED = 2;
constexpr WORD MOUSE_LEFT_PRESSED = 4;
constexpr WORD MOUSE_RIGHT_RELEASED = 8;
constexpr WORD MOUSE_RIGHT_PRESSED = 16;
constexpr WORD MOUSE_MIDDLE_RELEASED = 32;
constexpr WORD MOUSE_MIDDLE_PRESSED = 64;

// Called with (events, buttons, x, y) of sMouse; the result is not looked at.
using MouseEventHandler = int16_t (*)(WORD events, WORD buttons, int16_t x, int16_t y);

struct MouseState {
    WORD enabled;          // 1 while the emulation is on
    WORD handlerSet;       // 1 while a handler is installed
    WORD eventMask;        // events for which the handler is called
    WORD buttons;          // the key-state flags (wParam) of the last mouse message
    HWND lastHwnd;         // the window whose procedure passed the last mouse message
    WORD events;           // events of the last mouse message
    int16_t x;             // position of the last mouse message, offset added
    int16_t y;
    WORD pressCount[3];    // left, right, middle: presses since the last press query
    WORD releaseCount[3];  // left, right, middle: releases since the last release query
    MouseEventHandler handler;
};

extern MouseState sMouse;
extern MouseState sMousePrev;  // sMouse as it was before the current mouse message
extern WORD sButtonEvent[3];   // release bit of the left, right and middle button
extern WORD sButtonMask[3];    // key-state flag standing for the left, right and middle button
extern int16_t sSwapCount;     // nesting count of left/right swapping

void MouseEnable();
void MouseDisable();
void MouseSetHandler(WORD mask, MouseEventHandler handler);
// Current buttons; the position through x and y (-1, -1 and result 0 while off).
WORD MouseGetState(int16_t* x, int16_t* y);
// *button names the button (0 left, 1 right, 2 middle) and receives its press (release) count,
// which is then reset (any other number receives 0); the position through x and y. While off:
// result 0, nothing changed.
WORD MouseGetPress(WORD* button, int16_t* x, int16_t* y);
WORD MouseGetRelease(WORD* button, int16_t* x, int16_t* y);
HWND MouseLastWindow();
int16_t MouseSwapOn();
int16_t MouseSwapOff();
int16_t MouseSwapCount();
WORD MouseMapButtons(WORD buttons);

// Offered every message first by the window procedures that take part in mouse handling; the
// offset (dx, dy) turns the window's client coordinates into the pane's. 1 when it used the
// message (mouse messages, and WM_COMMAND 120/121, which repeat the last event).
BOOL ConsolePreFilter(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam, int16_t dx, int16_t dy);
