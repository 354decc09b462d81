// Edit > View Bytes (F4): the bytes of the last comparison's two files around a difference,
// side by side in place of the output, which is kept and comes back at the same place when the
// view closes (F4 or Escape).
#pragma once

#include <cstdint>
#include <string>

#include "platform/win16.h"

constexpr WORD IDM_VIEWBYTES = 134;
constexpr WPARAM VK_F4 = VK_F1 + 3;

// Opens the view when a comparison has run in the window; F4 and the menu item come here.
LRESULT ViewBytesCommand();
// Whether the view is shown in the pane.
bool ByteViewShown();
// Closes the view: the output is drawn again where it was. Nothing when it is not shown.
void CloseByteView();
// A key pressed while the view is shown (it has the keyboard): TRUE when it was the view's.
BOOL ByteViewKey(UINT message, WPARAM key);
// The pane's paint and scroll bar while the view is shown.
void PaintByteView();
void ByteViewScroll(WPARAM code, LPARAM lParam);
// Edit > Copy while the view is shown: the rows shown, as drawn, one line each.
void CopyByteView();
// Grays View Bytes until a comparison has run in the window.
void UpdateViewBytesItem();
// A command line starts: the view closes, and the run is looked at afterwards to see whether
// it was a comparison (its report lines are then the view's to start from).
void ByteViewRunStarts();
// Puts the view in the pane's hands (SetPaneStandIn): its paint, scroll bar and run starts.
void InstallByteView();

// The text of the view, as it is drawn and copied.
namespace byteview {

// One file's bytes of one row: `count` bytes, `have` of them inside the file.
struct RowBytes {
    const unsigned char* bytes;
    int have;
};

// "LLLLLLLL  M  xx xx ...  text" for the row at `location` of `width` bytes; the location in
// `digits` hex digits; bytes past the file's end as "--" and a blank. The characters are the
// bytes themselves, which the pane's font shows in its set (code page 437 in OEM, else the
// ANSI set); below 0x20 and 0x7F as ".".
std::string RowLine(std::uint64_t location, int digits, char which, const RowBytes& row, int width);
// Where byte k of a row line begins: its two hex digits, and its character.
int HexColumn(int digits, int k);
int CharColumn(int digits, int width, int k);
// The bytes a row holds in `columns` character cells: a multiple of 8, at least 8.
int RowWidth(int columns, int digits);
// The location digits for files of these lengths: at least 8.
int LocationDigits(std::uint64_t longer);
// The location of a report line of the comparison (" %7lX    %2X     %2X %8X   %4d"); false
// for any other line.
bool ReportLineLocation(const char* line, std::uint64_t* location);

}  // namespace byteview
