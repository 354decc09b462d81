// The byte view: a title row, then rows of both files' bytes, two lines a row, drawn into the
// pane in place of the output. It reads the files of the last comparison itself, a page of
// rows at a time, and asks the comparison for the next or the previous difference within that
// comparison's range; it never runs the command's report again. While it is shown the edit
// line hands it every key.
#include "frontend/window/byte_view.h"
#include "frontend/window/selection_places.h"
#include "frontend/window/wrap_rows.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <vector>

#include "compare/tessarin.h"
#include "console/console.h"
#include "frontend/host/global_block.h"
#include "frontend/host/linestore.h"
#include "frontend/host/state.h"
#include "frontend/window/console_window.h"
#include "frontend/window/find.h"
#include "frontend/window/pane.h"
#include "frontend/window/prompt_line.h"
#include "frontend/window/selection.h"
#include "frontend/window/utf8_text.h"
#include "frontend/window/charset.h"

namespace {

using byteview::RowBytes;

struct ByteView {
    bool shown = false;
    std::FILE* master = nullptr;
    std::FILE* check = nullptr;
    bool readable = false;
    std::string reason;  // why the files cannot be shown, for the title row
    std::uint64_t masterSize = 0, checkSize = 0, longer = 0;
    tessarin::CompareRange range;
    std::uint64_t at = 0;       // the difference in view, or the location gone to
    bool atDifference = false;  // `at` is a difference (not a location gone to)
    bool noDifference = false;  // the comparison's range has none
    std::uint64_t topRow = 0;   // the first row shown
    int width = 8, digits = 8;
    std::uint64_t pageFirst = 0;  // the bytes of the page drawn last, from this position
    std::vector<unsigned char> masterPage, checkPage;
    std::size_t masterHave = 0, checkHave = 0;
    // The runs: the comparison serial when the last command line started, and whether that
    // line was the comparison the view is for.
    unsigned serialAtRunStart = 0;
    UINT copyState = 0;
};

ByteView& view() {
    static ByteView state;
    return state;
}

int LineHeight() { return sStdoutWindow.lineHeight ? sStdoutWindow.lineHeight : 1; }
int CharWidth() { return sStdoutWindow.charWidth ? sStdoutWindow.charWidth : 1; }

// The pane's whole lines, and the rows of bytes under the title row.
int PaneLines() { return sStdoutWindow.bottomLimit / LineHeight(); }
int RowsShown() {
    const int rows = (PaneLines() - 1) / 2;
    return rows < 1 ? 1 : rows;
}
int PaneColumns() {
    RECT r;
    GetClientRect(hostRun().sPaneWnd, &r);
    return r.right / CharWidth();
}

std::uint64_t RowCount() {
    const ByteView& v = view();
    return v.longer == 0 ? 1 : (v.longer - 1) / static_cast<std::uint64_t>(v.width) + 1;
}
std::uint64_t LastTopRow() {
    const std::uint64_t rows = RowCount(), shown = static_cast<std::uint64_t>(RowsShown());
    return rows > shown ? rows - shown : 0;
}

void CloseFiles() {
    ByteView& v = view();
    if (v.master) std::fclose(v.master);
    if (v.check) std::fclose(v.check);
    v.master = v.check = nullptr;
}

bool InRange(std::uint64_t p) {
    const tessarin::CompareRange& r = view().range;
    return p >= r.start && (!r.bounded || p <= r.last);
}

// Reads the bytes of the rows shown (a small window of each file).
void ReadPage() {
    ByteView& v = view();
    const std::size_t bytes = static_cast<std::size_t>(RowsShown()) * static_cast<std::size_t>(v.width);
    v.pageFirst = v.topRow * static_cast<std::uint64_t>(v.width);
    v.masterPage.assign(bytes, 0);
    v.checkPage.assign(bytes, 0);
    v.masterHave = v.checkHave = 0;
    if (!v.readable) return;
    const auto read = [&](std::FILE* f, std::uint64_t size, std::vector<unsigned char>& page) -> std::size_t {
        if (v.pageFirst >= size) return 0;
        std::size_t n = bytes;
        if (size - v.pageFirst < n) n = static_cast<std::size_t>(size - v.pageFirst);
        if (std::fseek(f, static_cast<long>(v.pageFirst), SEEK_SET) != 0) return 0;
        return std::fread(page.data(), 1, n, f);
    };
    v.masterHave = read(v.master, v.masterSize, v.masterPage);
    v.checkHave = read(v.check, v.checkSize, v.checkPage);
}

// Whether byte k of the page differs within the comparison's range.
bool Differs(std::size_t k) {
    const ByteView& v = view();
    const std::uint64_t p = v.pageFirst + k;
    if (!InRange(p)) return false;
    const bool inM = k < v.masterHave, inC = k < v.checkHave;
    if (inM != inC) return true;
    return inM && v.masterPage[k] != v.checkPage[k];
}

std::string Hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value));
    return text;
}

std::string TitleRow() {
    const ByteView& v = view();
    const tessarin::LastComparison& last = tessarin::lastComparison();
    std::string title = "Master " + last.masterName + "  Check " + last.checkName + "  ";
    if (!v.readable) return title + v.reason;
    if (v.noDifference) return title + "No difference";
    return title + (v.atDifference ? "Difference at " : "Location ") + Hex(v.at);
}

// The lines shown: the title row, then both lines of every row.
std::vector<std::string> ShownLines() {
    ByteView& v = view();
    std::vector<std::string> lines{TitleRow()};
    if (!v.readable) return lines;
    // As many bytes a row as the pane holds now: the first byte shown stays in view.
    const int width = byteview::RowWidth(PaneColumns(), v.digits);
    if (width != v.width) {
        v.topRow = v.topRow * static_cast<std::uint64_t>(v.width) / static_cast<std::uint64_t>(width);
        v.width = width;
    }
    ReadPage();
    for (int row = 0; row < RowsShown(); ++row) {
        const std::size_t first = static_cast<std::size_t>(row) * static_cast<std::size_t>(v.width);
        const std::uint64_t location = v.pageFirst + first;
        if (location >= v.longer && row > 0) break;
        const auto have = [&](std::size_t total) {
            return total > first ? static_cast<int>(std::min<std::size_t>(total - first, static_cast<std::size_t>(v.width))) : 0;
        };
        for (const auto& [which, page, total] : {std::tuple{'M', &v.masterPage, v.masterHave}, std::tuple{'C', &v.checkPage, v.checkHave}}) {
            std::string line = byteview::RowLine(location, v.digits, which, RowBytes{page->data() + first, have(total)}, v.width);
            // The UTF-8 mode shows the bytes as the ANSI set's characters, in its own text.
            if (toggles().sCharSetMode == IDM_UTF8) line = AnsiToUtf8(line);
            lines.push_back(line);
        }
    }
    return lines;
}

void PlaceThumb() {
    const std::uint64_t last = LastTopRow();
    int minimum = 0, maximum = 100;
    GetScrollRange(hostRun().sPaneWnd, SB_VERT, &minimum, &maximum);
    const int span = maximum - minimum;
    const int thumb = last ? static_cast<int>(static_cast<long double>(view().topRow) / last * span + 0.5L) : 0;
    SetScrollPos(hostRun().sPaneWnd, SB_VERT, minimum + (thumb > span ? span : thumb), TRUE);
}

void Redraw() {
    InvalidateRect(hostRun().sPaneWnd, nullptr, FALSE);
    UpdateWindow(hostRun().sPaneWnd);
}

// The rows shown go to `row` (kept within the rows there are).
void ShowRow(std::uint64_t row) {
    view().topRow = row > LastTopRow() ? LastTopRow() : row;
    PlaceThumb();
    Redraw();
}

// `p`'s row in the middle of the rows shown.
void ShowAround(std::uint64_t p) {
    const std::uint64_t row = p / static_cast<std::uint64_t>(view().width);
    const std::uint64_t half = static_cast<std::uint64_t>(RowsShown() - 1) / 2;
    ShowRow(row > half ? row - half : 0);
}

// The next (or previous) difference from where the view is; a beep when there is none.
void Step(bool forward) {
    ByteView& v = view();
    if (!v.readable) return;
    std::uint64_t found = 0;
    tessarin::FindResult r;
    if (forward) {
        const std::uint64_t from = v.atDifference ? v.at + 1 : v.at;
        r = from < v.at ? tessarin::FIND_NONE : tessarin::findNextDifference(v.master, v.check, v.range, from, &found);
    } else {
        r = tessarin::findPreviousDifference(v.master, v.check, v.range, v.at, &found);
    }
    if (r != tessarin::FIND_FOUND) {
        MessageBeep(0);
        return;
    }
    v.at = found;
    v.atDifference = true;
    ShowAround(found);
}

// Ctrl+G: the location typed in the prompt line, in hexadecimal.
void GoToAnswer() {
    char text[40];
    GetPromptText(text, sizeof text);
    char* p = text;
    while (*p == ' ') ++p;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(p, &end, 16);
    while (end && *end == ' ') ++end;
    if (end == p || !end || *end || *p == '-' || *p == '+') {
        SetPromptLabel("Not a hex location, go to:");
        MessageBeep(0);
        return;
    }
    ClosePromptLine();
    ByteView& v = view();
    v.at = value;
    v.atDifference = false;
    ShowAround(value);
}

// Opens both files again by their host paths; false with the reason when they cannot be read.
bool OpenFiles() {
    ByteView& v = view();
    const tessarin::LastComparison& last = tessarin::lastComparison();
    CloseFiles();
    const struct {
        const std::string& path;
        const std::string& name;
        std::FILE** file;
        std::uint64_t* size;
    } files[] = {{last.masterPath, last.masterName, &v.master, &v.masterSize},
                 {last.checkPath, last.checkName, &v.check, &v.checkSize}};
    for (const auto& f : files) {
        *f.file = f.path.empty() ? nullptr : std::fopen(f.path.c_str(), "rb");
        if (!*f.file || std::fseek(*f.file, 0, SEEK_END) != 0 || std::ftell(*f.file) < 0) {
            v.reason = (f.path.empty() ? "cannot be shown (no regular file): " : "cannot be read: ") + f.name;
            CloseFiles();
            return false;
        }
        *f.size = static_cast<std::uint64_t>(std::ftell(*f.file));
    }
    v.longer = v.masterSize > v.checkSize ? v.masterSize : v.checkSize;
    return true;
}

// The location of the report line `index` of the last run, when it is one.
bool ReportLocation(std::uint32_t index, std::uint64_t* location) {
    if (index < sOutput.runStart || index >= sOutput.count) return false;
    return byteview::ReportLineLocation(sOutput.lines[index], location);
}

// Where the view opens: the report line the selection starts on, else the first report line
// shown in the pane, else the comparison's first difference (with none, the range's start).
void ChooseStart() {
    ByteView& v = view();
    v.atDifference = true;
    v.noDifference = false;
    const bool paneIsTheComparison = tessarin::lastComparison().serial != v.serialAtRunStart;
    if (paneIsTheComparison) {
        if (selection().markLastX != -1) {
            const std::int32_t y = selection().markFirstY < selection().markLastY ? selection().markFirstY : selection().markLastY;
            std::uint32_t line = y >= 0 ? static_cast<std::uint32_t>(y / LineHeight()) : 0;
            bool onText = y >= 0;
            // With long lines wrapped the points are places in the store.
            StoredPlace first, last;
            if (WrapLongLines() && (onText = SelectionPlaces(&first, &last)))
                line = PlaceBefore(LayPlace(first), LayPlace(last)) ? first.line : last.line;
            if (onText && ReportLocation(line, &v.at)) return;
        }
        for (int row = 0; row < PaneLines(); ++row)
            if (ReportLocation(pane().topLine + static_cast<std::uint32_t>(row), &v.at)) return;
    }
    std::uint64_t found = 0;
    if (tessarin::findNextDifference(v.master, v.check, v.range, v.range.start, &found) == tessarin::FIND_FOUND) {
        v.at = found;
        return;
    }
    v.at = v.range.start;
    v.atDifference = false;
    v.noDifference = true;
}

void Open() {
    ByteView& v = view();
    v.range = tessarin::lastComparison().range;
    v.readable = OpenFiles();
    if (v.readable) {
        v.digits = byteview::LocationDigits(v.longer);
        v.width = byteview::RowWidth(PaneColumns(), v.digits);
        ChooseStart();
    }
    v.shown = true;
    v.topRow = 0;
    // Copy takes the rows shown while the view is; what it was comes back with the output.
    v.copyState = GetMenuState(consoleWindow().sEditMenu, IDM_COPY, MF_BYCOMMAND);
    EnableMenuItem(consoleWindow().sEditMenu, IDM_COPY, MF_ENABLED | MF_BYCOMMAND);
    if (v.readable)
        ShowAround(v.at);
    else
        ShowRow(0);
}

}  // namespace

bool ByteViewShown() { return view().shown; }

LRESULT ViewBytesCommand() {
    if (view().shown) {
        CloseByteView();
        return 0;
    }
    // Not before a comparison has run, nor while a command runs (its output is being drawn).
    if (tessarin::lastComparison().serial == 0 || hostRun().VORKFrontEndVersion != 0 || sOutput.busy == 0) {
        MessageBeep(0);
        return 0;
    }
    Open();
    return 0;
}

void CloseByteView() {
    ByteView& v = view();
    if (!v.shown) return;
    v.shown = false;
    if (PromptLineKind() == PROMPT_GOTO) ClosePromptLine();
    CloseFiles();
    EnableMenuItem(consoleWindow().sEditMenu, IDM_COPY,
                   (v.copyState & (MF_GRAYED | MF_DISABLED) ? MF_GRAYED | MF_DISABLED : MF_ENABLED) | MF_BYCOMMAND);
    // The output as it was, at the same place.
    BlankPane();
    RepaintPane();
    RedrawSelection();
    if (WrapLongLines())
        SetTopRow(pane().topLine, pane().topRow);
    else
        SetTopLine(pane().topLine);
}

void ByteViewRunStarts() {
    CloseByteView();
    view().serialAtRunStart = tessarin::lastComparison().serial;
}

void UpdateViewBytesItem() {
    // Grayed before a comparison has run, and while a command runs (its output is being drawn).
    const bool ran = tessarin::lastComparison().serial != 0 && sOutput.busy != 0;
    EnableMenuItem(consoleWindow().sEditMenu, IDM_VIEWBYTES, (ran ? MF_ENABLED : MF_GRAYED | MF_DISABLED) | MF_BYCOMMAND);
}

BOOL ByteViewKey(UINT message, WPARAM key) {
    if (!view().shown) return FALSE;
    if (message == WM_CHAR) return TRUE;  // the edit line gets no text meanwhile
    if (message != WM_KEYDOWN) return FALSE;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    ByteView& v = view();
    const std::uint64_t page = static_cast<std::uint64_t>(RowsShown());
    switch (key) {
        case VK_F4:
        case VK_ESCAPE:
            CloseByteView();
            break;
        case VK_F3:
            Step(!shift);
            break;
        case VK_RETURN:
            Step(true);
            break;
        case VK_UP:
            if (v.topRow > 0) ShowRow(v.topRow - 1);
            break;
        case VK_DOWN:
            ShowRow(v.topRow + 1);
            break;
        case VK_PRIOR:
            ShowRow(v.topRow > page ? v.topRow - page : 0);
            break;
        case VK_NEXT:
            ShowRow(v.topRow + page);
            break;
        case VK_HOME:
            if (ctrl) ShowRow(0);
            break;
        case VK_END:
            if (ctrl) ShowRow(LastTopRow());
            break;
        case 'G':
            if (ctrl && v.readable) OpenPromptLine(PROMPT_GOTO, "Go to location (hex):", "", GoToAnswer);
            break;
        case 'C':
        case VK_INSERT:
            if (ctrl) CopyByteView();
            break;
        default:
            break;
    }
    return TRUE;
}

void PaintByteView() {
    const HWND wnd = hostRun().sPaneWnd;
    const std::vector<std::string> lines = ShownLines();
    RECT client;
    GetClientRect(wnd, &client);
    const HDC dc = GetDC(wnd);
    FillRect(dc, &client, sStdoutWindow.bkBrush);
    const HGDIOBJ old = SelectObject(dc, sStdoutWindow.font);
    const int h = LineHeight(), w = CharWidth();
    for (std::size_t i = 0; i < lines.size(); ++i)
        TextOut(dc, 0, static_cast<int>(i) * h, lines[i].data(), static_cast<int>(lines[i].size()));
    // Every byte that differs within the range, inverted on both lines: its digits and its character.
    const ByteView& v = view();
    for (std::size_t i = 1; v.readable && i + 1 < lines.size(); i += 2) {
        const std::size_t first = (i - 1) / 2 * static_cast<std::size_t>(v.width);
        for (int k = 0; k < v.width; ++k) {
            if (!Differs(first + static_cast<std::size_t>(k))) continue;
            for (std::size_t line = i; line <= i + 1; ++line) {
                const int y = static_cast<int>(line) * h;
                const int hx = byteview::HexColumn(v.digits, k) * w, cx = byteview::CharColumn(v.digits, v.width, k) * w;
                const RECT hex{static_cast<int16_t>(hx), static_cast<int16_t>(y), static_cast<int16_t>(hx + 2 * w),
                               static_cast<int16_t>(y + h)};
                const RECT ch{static_cast<int16_t>(cx), static_cast<int16_t>(y), static_cast<int16_t>(cx + w),
                              static_cast<int16_t>(y + h)};
                InvertRect(dc, &hex);
                InvertRect(dc, &ch);
            }
        }
    }
    SelectObject(dc, old);
    ReleaseDC(wnd, dc);
    ValidateRgn(wnd, 0);
}

void ByteViewScroll(WPARAM code, LPARAM lParam) {
    const ByteView& v = view();
    const std::uint64_t page = static_cast<std::uint64_t>(RowsShown());
    switch (code) {
        case SB_LINEUP:
            if (v.topRow > 0) ShowRow(v.topRow - 1);
            break;
        case SB_LINEDOWN:
            ShowRow(v.topRow + 1);
            break;
        case SB_PAGEUP:
            ShowRow(v.topRow > page ? v.topRow - page : 0);
            break;
        case SB_PAGEDOWN:
            ShowRow(v.topRow + page);
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: {
            int minimum = 0, maximum = 100;
            GetScrollRange(hostRun().sPaneWnd, SB_VERT, &minimum, &maximum);
            const int span = maximum - minimum;
            const int thumb = LOWORD(static_cast<DWORD>(lParam)) - minimum;
            if (span > 0 && thumb >= 0)
                ShowRow(static_cast<std::uint64_t>(static_cast<long double>(thumb) / span * LastTopRow() + 0.5L));
            break;
        }
        default:
            break;
    }
}

void CopyByteView() {
    const std::vector<std::string> lines = ShownLines();
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(text.size() + 1));
    if (!block) {
        MessageBeep(0);
        return;
    }
    std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    LineStore::SetClipboardText(block, PaneClipboardFormat());
}

void InstallByteView() {
    PaneStandIn standIn;
    standIn.shown = ByteViewShown;
    standIn.paint = PaintByteView;
    standIn.scroll = ByteViewScroll;
    standIn.runStarts = ByteViewRunStarts;
    SetPaneStandIn(standIn);
}
