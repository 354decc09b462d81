/*
 * Drives the real main window for the tests: input goes in through the headless platform, and
 * results are read back from the pane's pixels, the clipboard, the menus and the list of recorded
 * runs. SetUp installs StandInCommand as the command, Open creates the window, and RunLine types a
 * line that ends up in that command, whose output lands in the pane. The input helpers pump
 * messages before they return, so a test can check the result at once. Window handles, selection,
 * toggles and output are globals shared by all tests, so TearDown has to put each of them back by
 * hand.
 */
#include "window_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "platform/user/menu_internal.h"
#include "platform/user/nonclient.h"
#include "platform/user/scrollbar_internal.h"
#include "compare/tessarin.h"
#include "frontend/window/history.h"
#include "frontend/window/selection.h"
#include "frontend/window/mouse_select.h"
#include "frontend/window/console_window.h"
#include "frontend/host/state.h"
#include "frontend/host/runner.h"
#include "frontend/host/redirect_file.h"
#include "frontend/window/pane.h"

namespace wintest {

namespace {

constexpr HINSTANCE kInstance = 1;

// "lines N" prints N numbered lines, "high" the line kHighBytes, "ragged" kRaggedLines,
// "stderr-first" line 0 on standard error and line 1 on standard output, "tabs" kTabLine,
// "zero" kZeroByteText, "unfinished" the text "no line feed" without one, "relayout" the line
// "relaid" with a relayout of the window while it runs; anything else prints nothing. Every
// run is recorded.
int StandInCommand(int argc, char** argv) {
    std::string joined;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) joined += ' ';
        joined += argv[i];
    }
    Runs().push_back(joined);
    if (argc == 3 && std::strcmp(argv[1], "lines") == 0) {
        const long n = std::atol(argv[2]);
        for (long i = 0; i < n; ++i) std::printf("%s\n", LineText(i).c_str());
    }
    if (argc == 2 && std::strcmp(argv[1], "high") == 0) std::printf("%s\n", kHighBytes);
    if (argc == 2 && std::strcmp(argv[1], "stderr-first") == 0) {
        std::fprintf(stderr, "%s\n", LineText(0).c_str());
        std::printf("%s\n", LineText(1).c_str());
    }
    if (argc == 2 && std::strcmp(argv[1], "tabs") == 0) std::printf("%s\n", kTabLine);
    if (argc == 2 && std::strcmp(argv[1], "unfinished") == 0) std::printf("no line feed");
    // The length is given explicitly because the text holds a zero byte, at which printf would
    // stop; the minus 1 leaves out the literal's closing zero.
    if (argc == 2 && std::strcmp(argv[1], "zero") == 0) std::fwrite(kZeroByteText, 1, sizeof kZeroByteText - 1, stdout);
    if (argc == 2 && std::strcmp(argv[1], "relayout") == 0) {
        std::printf("relaid\n");
        // SendMessage returns only after the window has handled WM_SIZE, so the relayout happens
        // while this command is still running.
        SendMessage(hostRun().sMainWnd, WM_SIZE, SIZE_RESTORED, 0);
    }
    if (argc == 2 && std::strcmp(argv[1], "ragged") == 0)
        for (const char* line : kRaggedLines) std::printf("%s\n", line);
    return 0;
}

// Compares the sum of the three channels with 384: 0x000080 sums to 128 and is dark, while the
// grey 0x808080 sums to exactly 384 and is not.
bool Dark(uint32_t pixel) {
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return r + g + b < 3 * 0x80;
}

// Owns the characters slpCmdLine points to, so it must outlive Open and stay unchanged while a
// window uses them.
std::string sStartup;

// While the window is up, standard output and error are drawn into the pane; failures are
// written to the process's own standard error as well, so that they are seen.
class FailureEcho : public ::testing::EmptyTestEventListener {
    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        if (!result.failed()) return;
        std::string text = std::string(result.file_name() ? result.file_name() : "?") + ":" +
                           std::to_string(result.line_number()) + ": " + result.message() + "\n";
        // Writes to handle 2 directly, since text sent through stderr would be drawn into the
        // pane.
        rtl::dosCall(rtl::DOS_WRITE, 2, text.data(), static_cast<unsigned>(text.size()));
    }
};

}  // namespace

std::vector<std::string>& Runs() {
    static std::vector<std::string> runs;
    return runs;
}

std::string LineText(long i) {
    char text[64];
    std::snprintf(text, sizeof text, "line %07ld abcdefghijklmnopqrstuvwxyz", i);
    return text;
}

// TearDown restores the real clock but leaves this value, so a test should set it through
// UseFakeClock and not rely on it being 0.
int32_t sFakeNow = 0;
int32_t FakeClock() { return sFakeNow; }

// The process id in the path keeps test processes that run at the same time out of each other's
// history.
std::string StateFolder() {
    static const std::string folder =
        std::string(VORK_BINARY_DIR) + "/state/frontend_window/" + std::to_string(getpid());
    return folder;
}

void WindowTest::SetUpTestSuite() {
    ASSERT_TRUE(headless::Active()) << "run with VORK_DISPLAY=headless";
    // The command history goes to a folder of this process's own, never the user's.
    std::filesystem::remove_all(StateFolder());
    std::filesystem::create_directories(StateFolder());
    setenv("XDG_STATE_HOME", StateFolder().c_str(), 1);
    // What start-up does before the window exists.
    sOutput.busy = 1;
    rtl::setIoHook(ConsoleIoHook);
    // This function runs once for each suite built on the fixture, but the window classes last for
    // the whole process; the flag keeps later suites from registering them or adding the listener
    // again. The listener list owns the FailureEcho it is given.
    static bool registered = false;
    if (!registered) ::testing::UnitTest::GetInstance()->listeners().Append(new FailureEcho);
    if (!registered) registered = RegisterWindowClasses(kInstance) != 0;
    ASSERT_TRUE(registered);
}

void WindowTest::TearDownTestSuite() { std::filesystem::remove_all(StateFolder()); }

void WindowTest::SetUp() {
    // Every test starts with no history.
    std::filesystem::remove_all(StateFolder() + "/vork");
    HistoryForget();
    // Each test's window starts without a geometry kept by an earlier one.
    std::remove(ProfileFile().c_str());
    plat::kernel::SetProfilePath(ProfileFile().c_str());
    Runs().clear();
    // A test may put its own command here after SetUp, as the key-waiting test does; TearDown
    // replaces either one.
    exitCapture().sCommandMain = StandInCommand;
    MouseEnable();
    MouseSetHandler(SELECTION_EVENT_MASK, SelectionMouseHandler);
}

void WindowTest::TearDown() {
    StopScrollTimer();
    ForgetClicks();
    // A test may have closed the window itself, which leaves a handle that is not 0 but no longer
    // names a window.
    if (hostRun().sMainWnd && IsWindow(hostRun().sMainWnd)) DestroyWindow(hostRun().sMainWnd);
    Pump();
    MSG m;
    // Takes out whatever Pump left, such as the quit message that closing the window posts, so
    // that the next test does not receive it.
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    }
    MouseDisable();
    TextWindowRelease(&sStdoutWindow);
    TextWindowRelease(&sStderrWindow);
    FreeCharacterSetFonts();
    toggles().sCharSetMode = 0;
    ForgetRedirect();
    sOutput.Clear();
    pane().maxTopLine = 0;
    selection().markFirstX = 0;
    selection().markFirstY = 0;
    // With the last cell at -1 and the first at 0, the marked range ends before it begins; 0 for
    // both could be read as the one cell at the origin.
    selection().markLastX = -1;
    selection().markLastY = -1;
    selection().mouseButtons = selection().prevButtons = 0;
    selection().mouseX = selection().prevX = 0;
    selection().mouseY = selection().prevY = 0;
    toggles().blockMode = selection().markBlockMode = 0;
    EmptySelectionRects();
    toggles().sRedirectToClipboard = 0;
    mouseDrag().lastUpStep = mouseDrag().lastDownStep = 0;
    mouseDrag().sStepClock = RunTimeClock;
    // A following test that never calls Open must find 0 here, not the handles of the destroyed
    // window.
    hostRun().sMainWnd = hostRun().sPaneWnd = consoleWindow().sEditWnd = consoleWindow().sLabelWnd = 0;
    headless::ClearMessageBoxes();
    exitCapture().sCommandMain = tessarin::main;
    plat::kernel::SetProfilePath("");
    std::remove(ProfileFile().c_str());
}

// The folder is made on the first call and its path kept for the whole process, which is why the
// file itself is deleted between tests. mkdtemp fills in the X characters in place, so it needs a
// writable array. If it fails, the path falls back to /tmp/win.ini.
std::string WindowTest::ProfileFile() {
    static const std::string path = [] {
        char folder[] = "/tmp/vork-window-profile-XXXXXX";
        const char* made = mkdtemp(folder);
        return std::string(made ? made : "/tmp") + "/win.ini";
    }();
    return path;
}

// The final Pump lets the start-up line run, so Runs() already holds it on return, even when it is
// empty. A failed ASSERT here leaves only Open, not the calling test.
void WindowTest::Open(const char* startup) {
    sStartup = startup;
    hostRun().slpCmdLine = sStartup.data();
    ASSERT_TRUE(CreateMainWindow(kInstance, SW_SHOWNORMAL));
    Pump();
}

void WindowTest::Key(unsigned vk, int mods, int text) {
    headless::KeyPress(vk, mods, text);
    Pump();
}

// The focus is set first because the key press names no window and has to reach the edit line.
void WindowTest::RunLine(const std::string& text) {
    SetWindowText(consoleWindow().sEditWnd, text.c_str());
    SetFocus(consoleWindow().sEditWnd);
    Key(VK_RETURN, headless::MOD_NONE, '\r');
}

void WindowTest::Lines(long n) { RunLine("lines " + std::to_string(n)); }

int WindowTest::CharWidth() const { return sStdoutWindow.charWidth; }
int WindowTest::LineHeight() const { return sStdoutWindow.lineHeight; }
// Whole rows only: a limit of 374 with 16-pixel lines gives 23, and the 6 pixels left over are not
// counted. The line height must already be set, as it is the divisor.
int WindowTest::VisibleLines() const { return sStdoutWindow.bottomLimit / sStdoutWindow.lineHeight; }

// The button stays down until Release, so a test can look at the selection in the middle of a
// drag. With cells of 8 by 16, column 3 of row 2 is pressed at (25, 33).
void WindowTest::Press(int col, int row) {
    headless::MouseDown(hostRun().sPaneWnd, col * CharWidth() + 1, row * LineHeight() + 1);
    Pump();
}
void WindowTest::DragTo(int col, int row) {
    headless::MouseMove(hostRun().sPaneWnd, col * CharWidth() + 1, row * LineHeight() + 1);
    Pump();
}
void WindowTest::Release(int col, int row) {
    headless::MouseUp(hostRun().sPaneWnd, col * CharWidth() + 1, row * LineHeight() + 1);
    Pump();
}
void WindowTest::Drag(int col0, int row0, int col1, int row1) {
    Press(col0, row0);
    DragTo(col1, row1);
    Release(col1, row1);
}

void WindowTest::ClickScrollArrow(bool down) {
    RECT r;
    GetClientRect(hostRun().sPaneWnd, &r);
    // The client area ends where the bar begins, so 8 pixels past its right edge is the middle of
    // the 16-pixel bar.
    const int x = r.right + 8, y = down ? r.bottom - 4 : 4;
    headless::MouseDown(hostRun().sPaneWnd, x, y);
    headless::MouseUp(hostRun().sPaneWnd, x, y);
    Pump();
}

// The two arrows and the thumb take 16 pixels each, and the position runs from 0 to 100 over the
// rest. With a height of 348 the room is 300; position 50 puts the thumb at 166, so the click goes
// to 184 below it or 164 above it. At position 0 there is no track above (y would be 14, on the
// arrow), and at 100 none below.
void WindowTest::ClickTrack(bool below) {
    RECT r;
    GetClientRect(hostRun().sPaneWnd, &r);
    const int room = r.bottom - 3 * 16;
    const int pos = plat::scrollbar::Get(hostRun().sPaneWnd).position;
    const int thumbTop = 16 + room * pos / 100;
    const int y = below ? thumbTop + 16 + 2 : thumbTop - 2;
    headless::MouseDown(hostRun().sPaneWnd, r.right + 8, y);
    headless::MouseUp(hostRun().sPaneWnd, r.right + 8, y);
    Pump();
}

// Grabs the thumb at its middle, 8 pixels down, and moves it in two steps. The target offset is
// rounded up: with a room of 310, position 33 gives 102.3; 102 * 100 / 310 would truncate to 32,
// while 103 gives 33.
void WindowTest::DragThumbTo(int position) {
    RECT r;
    GetClientRect(hostRun().sPaneWnd, &r);
    const int room = r.bottom - 3 * 16;
    const int from = 16 + room * plat::scrollbar::Get(hostRun().sPaneWnd).position / 100 + 8;
    // The middle of the thumb at `position`, rounded so that the bar maps it back exactly.
    const int to = 16 + (room * position + 99) / 100 + 8;
    headless::MouseDown(hostRun().sPaneWnd, r.right + 8, from);
    Pump();
    headless::MouseMove(hostRun().sPaneWnd, r.right + 8, (from + to) / 2);
    Pump();
    headless::MouseMove(hostRun().sPaneWnd, r.right + 8, to);
    Pump();
    headless::MouseUp(hostRun().sPaneWnd, r.right + 8, to);
    Pump();
}

// Needs strictly more than half the pixels dark: at least 65 of the 128 in an 8 by 16 cell. Pixels
// beyond the surface's right or bottom edge are not counted, and a cell wholly beyond them is
// reported as not inverted.
bool WindowTest::CellInverted(int col, int row) const {
    const plat::Surface* s = headless::ClientSurface(hostRun().sPaneWnd);
    int dark = 0, all = 0;
    for (int y = row * LineHeight(); y < (row + 1) * LineHeight() && y < s->height; ++y)
        for (int x = col * CharWidth(); x < (col + 1) * CharWidth() && x < s->width; ++x) {
            dark += Dark(s->at(x, y));
            ++all;
        }
    return all > 0 && dark * 2 > all;
}

// Rows and columns count from 0 up to but not including the limits. The result goes row by row, so
// an expected list must be in that order, such as "0:5", "1:0".
std::vector<std::string> WindowTest::InvertedCells(int rows, int cols) const {
    std::vector<std::string> out;
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < cols; ++col)
            if (CellInverted(col, row)) out.push_back(std::to_string(row) + ":" + std::to_string(col));
    return out;
}

namespace {
LRESULT ScratchProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProc(wnd, msg, wParam, lParam); }
}  // namespace

// Draws the text into a hidden-purpose scratch window and compares it pixel by pixel with the row
// across the full pane width, so extra ink to the right also fails. The scratch window is made
// once and kept. It limits the comparison to panes up to 1200 pixels wide and lines up to 64 high,
// and the row must lie wholly inside the pane.
bool WindowTest::RowShows(int row, const std::string& text) const {
    static HWND scratch = 0;
    if (!scratch) {
        WNDCLASS wc{};
        wc.lpfnWndProc = ScratchProc;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "PaneRowScratch";
        RegisterClass(&wc);
        scratch = CreateWindow("PaneRowScratch", "", WS_POPUP, 0, 0, 1200, 64, 0, 0, 0, nullptr);
    }
    const plat::Surface* pane = headless::ClientSurface(hostRun().sPaneWnd);
    const plat::Surface* ref = headless::ClientSurface(scratch);
    const HDC dc = GetDC(scratch);
    RECT all{0, 0, 1200, 64};
    // The scratch window still holds the text of the previous call, which would otherwise show
    // beyond a shorter one.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SelectObject(dc, sStdoutWindow.font);
    TextOut(dc, 0, 0, text.data(), static_cast<int>(text.size()));
    ReleaseDC(scratch, dc);
    const int top = row * LineHeight();
    for (int y = 0; y < LineHeight(); ++y)
        for (int x = 0; x < pane->width; ++x)
            if (pane->at(x, top + y) != ref->at(x, y)) return false;
    return true;
}

std::string WindowTest::ClipboardText(UINT format) const {
    std::string out;
    if (!OpenClipboard(hostRun().sMainWnd)) return out;
    if (const HANDLE h = GetClipboardData(format)) {
        if (const char* p = static_cast<const char*>(GlobalLock(h))) {
            // Copies up to the first zero byte, and must do so before the memory is unlocked.
            out = p;
            GlobalUnlock(h);
        }
    }
    CloseClipboard();
    return out;
}

std::string WindowTest::MenuLabel(HMENU menu, int position) const {
    const plat::menu::Menu* m = plat::menu::Find(menu);
    if (!m || position < 0 || position >= static_cast<int>(m->items.size())) return "";
    return m->items[static_cast<size_t>(position)].text;
}

// The bounds count from the top of the menu bar but the mouse calls from the client area below it,
// so a bar item gets a negative y: with a 20-pixel bar, its middle at 10 becomes -10.
void WindowTest::ClickAt(const RECT& r) {
    const int band = plat::nc::MenuBarHeight();
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2 - band;
    headless::MouseDown(hostRun().sMainWnd, x, y);
    headless::MouseUp(hostRun().sMainWnd, x, y);
    Pump();
}

void WindowTest::Choose(int bar, int item) {
    RECT r;
    ASSERT_TRUE(plat::menu::BarItemBounds(hostRun().sMainWnd, bar, &r));
    ClickAt(r);
    // The popup's bounds can be asked for only now, after the first click has opened it.
    ASSERT_TRUE(plat::menu::PopupItemBounds(item, &r));
    ClickAt(r);
}

}  // namespace wintest

namespace wintest {

// mkdtemp writes the final name into the pattern itself, which is why the pattern is returned. The
// fixture keeps no record of the folder, so removing it is up to the test.
std::string MakeOwnFolder(const char* name) {
    std::string pattern = std::string("/tmp/vork-") + name + "-XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

}  // namespace wintest
