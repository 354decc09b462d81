// The main window's size and position kept in win.ini [vork]: fitted to the screens, used at the
// next start, written when the window closes, and nothing else kept.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/window/window_geometry.h"
#include "frontend/window/console_window.h"
#include "frontend/host/state.h"
#include "window_fixture.h"

namespace wintest {
namespace {

// Each edge is narrowed to 16 bits, so a coordinate must lie between -32768 and 32767; the largest
// one used here is 5664.
RECT Rect(int left, int top, int right, int bottom) {
    RECT r;
    r.left = static_cast<int16_t>(left);
    r.top = static_cast<int16_t>(top);
    r.right = static_cast<int16_t>(right);
    r.bottom = static_cast<int16_t>(bottom);
    return r;
}

// Gives a form such as "(100,50)-(740,510)", so two rectangles compare as strings and a failed
// check prints all four edges of both.
std::string Text(const RECT& r) {
    char text[64];
    std::snprintf(text, sizeof text, "(%d,%d)-(%d,%d)", r.left, r.top, r.right, r.bottom);
    return text;
}

TEST(FitOnScreens, MovesAndShrinksOntoTheScreenItOverlapsMost) {
    const RECT one[] = {Rect(0, 0, 1024, 768)};
    // A second screen to the right of the first, shorter, and a third to the left of it.
    const RECT three[] = {Rect(0, 0, 1920, 1080), Rect(1920, 0, 3200, 720), Rect(-1280, 0, 0, 1024)};
    // `right` and `bottom` are the first coordinates past the window, so a fit is plain
    // subtraction. The 640 by 460 window wanted at (900,700) goes to left 1024 - 640 = 384 and top
    // 768 - 460 = 308. The one spanning 1600 to 2000 has 320 columns on the first screen and 80 on
    // the second, so it is moved to 1920 - 400 = 1520.
    struct Case {
        const char* name;
        const RECT* screens;
        int count;
        RECT wanted, fitted;
    } cases[] = {
        {"inside: kept", one, 1, Rect(100, 50, 740, 510), Rect(100, 50, 740, 510)},
        {"over the right and bottom edges: moved in", one, 1, Rect(900, 700, 1540, 1160), Rect(384, 308, 1024, 768)},
        {"above and left of the screen: moved in", one, 1, Rect(-300, -20, 340, 440), Rect(0, 0, 640, 460)},
        {"larger than the screen: the screen", one, 1, Rect(-10, -10, 2000, 1500), Rect(0, 0, 1024, 768)},
        {"on a screen that is gone: onto the nearest", one, 1, Rect(2500, 100, 3140, 560), Rect(384, 100, 1024, 560)},
        {"on the second screen: kept there", three, 3, Rect(2000, 40, 2640, 500), Rect(2000, 40, 2640, 500)},
        {"taller than the second screen: its height", three, 3, Rect(2000, 0, 2640, 900), Rect(2000, 0, 2640, 720)},
        {"mostly on the first: moved onto it", three, 3, Rect(1600, 100, 2000, 500), Rect(1520, 100, 1920, 500)},
        {"on the screen left of the primary", three, 3, Rect(-900, 300, -260, 760), Rect(-900, 300, -260, 760)},
        {"below every screen: onto the nearest", three, 3, Rect(-1000, 1500, -360, 1960), Rect(-1000, 564, -360, 1024)},
        {"no screens told: kept", one, 0, Rect(5000, 5000, 5640, 5460), Rect(5000, 5000, 5640, 5460)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 202 and 222 are the least width and height the result may have. No case in the table
        // reaches them; the tiny screen below does.
        EXPECT_EQ(Text(FitOnScreens(c.wanted, c.screens, c.count, 202, 222)), Text(c.fitted));
    }
    // A screen smaller than the window's minimum: the minimum, at the screen's corner.
    const RECT tiny[] = {Rect(0, 0, 160, 120)};
    // The minimum wins over the screen's size: 650 by 450 shrinks to 202 by 222, not to 160 by
    // 120, and so reaches past the right and bottom edges while its top left corner stays visible.
    EXPECT_EQ(Text(FitOnScreens(Rect(50, 50, 700, 500), tiny, 1, 202, 222)), Text(Rect(0, 0, 202, 222)));
}

TEST(CascadePlace, StepsDownAndRightPastTheWindowsStandingThereAndStaysOnTheScreen) {
    const RECT screen[] = {Rect(0, 0, 1024, 768)};
    // The second screen begins at 1280, so going back to "the left edge" can be told apart from
    // going back to 0.
    const RECT two[] = {Rect(0, 0, 1280, 1024), Rect(1280, 0, 2560, 1024)};
    const RECT first = Rect(100, 80, 740, 560);
    // Each axis wraps by itself. From (384,100) a step of 24 would put the right edge at 1048,
    // past 1024, so the left edge returns to 0 while the top still steps to 124. The title bar
    // counts towards the height: a stepped bottom of 754 wraps although 14 rows are left, and one
    // of 724, with 44 left, is kept.
    struct Case {
        const char* name;
        RECT wanted;
        // The order of these must not matter: the case with two windows lists the farther one
        // first. A window counts as standing at a place when it is within half a step, 12 here: 11
        // away on both axes is taken, 13 away on one is free.
        std::vector<RECT> others;
        const RECT* screens;
        int screenCount;
        RECT placed;
    } cases[] = {
        {"nobody there: kept", first, {}, screen, 1, first},
        {"others elsewhere: kept", first, {Rect(300, 300, 940, 780), Rect(100, 300, 740, 780)}, screen, 1, first},
        {"one there: a step", first, {first}, screen, 1, Rect(124, 104, 764, 584)},
        {"one within half a step of it: a step", first, {Rect(111, 69, 751, 549)}, screen, 1, Rect(124, 104, 764, 584)},
        {"one 13 away: not there", first, {Rect(113, 80, 753, 560)}, screen, 1, first},
        {"two cascaded already: past both", first, {Rect(124, 104, 764, 584), first}, screen, 1, Rect(148, 128, 788, 608)},
        {"a gap in the cascade: the gap", first, {first, Rect(148, 128, 788, 608)}, screen, 1, Rect(124, 104, 764, 584)},
        {"at the right edge: back to its left", Rect(384, 100, 1024, 580), {Rect(384, 100, 1024, 580)}, screen, 1,
         Rect(0, 124, 640, 604)},
        {"at the bottom: back to its top", Rect(100, 288, 740, 768), {Rect(100, 288, 740, 768)}, screen, 1,
         Rect(124, 0, 764, 480)},
        {"its title bar would push the frame past the bottom: back to the top", Rect(100, 250, 740, 730),
         {Rect(100, 250, 740, 730)}, screen, 1, Rect(124, 0, 764, 480)},
        {"the frame just fits: kept low", Rect(100, 220, 740, 700), {Rect(100, 220, 740, 700)}, screen, 1,
         Rect(124, 244, 764, 724)},
        {"as large as the screen: back to its corner", Rect(0, 0, 1024, 768), {Rect(0, 0, 1024, 768)}, screen, 1,
         Rect(0, 0, 1024, 768)},
        {"on the second screen: its left edge, not the first's",
         Rect(1920, 100, 2560, 580), {Rect(1920, 100, 2560, 580)}, two, 2, Rect(1280, 124, 1920, 604)},
        {"no screens told: only the step", Rect(5000, 5000, 5640, 5480), {Rect(5000, 5000, 5640, 5480)}, screen, 0,
         Rect(5024, 5024, 5664, 5504)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For a case without other windows the vector is empty; the count is then 0 and data() may
        // be null.
        EXPECT_EQ(Text(CascadePlace(c.wanted, c.others.data(), static_cast<int>(c.others.size()), 24, c.screens,
                                    c.screenCount, 202, 222)),
                  Text(c.placed));
    }
    // Every place taken (a window the size of the screen, over and over): the last one tried.
    const RECT full = Rect(0, 0, 1024, 768);
    const RECT stack[] = {full, full, full};
    // The step to (24,24) overruns both edges and wraps to (0,0), which is taken, so no free place
    // can be found. The search must end after a limited number of tries.
    EXPECT_EQ(Text(CascadePlace(full, stack, 3, 24, screen, 1, 202, 222)), Text(full));
    // A step the window manager told: that step.
    EXPECT_EQ(Text(CascadePlace(first, &first, 1, 30, screen, 1, 202, 222)), Text(Rect(130, 110, 770, 590)));
}

class GeometryTest : public WindowTest {
protected:
    // The screen list outlives a single window, so it is put back to one 1024 by 768 screen here.
    // Tests that call this in the middle must set their own screens again afterwards.
    void TearDown() override {
        headless::SetScreens({Rect(0, 0, 1024, 768)});
        WindowTest::TearDown();
    }
    // Replaces the whole file. The stream is a temporary, closed at the end of the statement, so
    // the text is on disk before a following Open() reads it.
    static void WriteProfile(const std::string& text) { std::ofstream(ProfileFile(), std::ios::binary) << text; }
    // Read in binary, so the checks compare the file byte for byte. A file that cannot be opened
    // reads as an empty string.
    static std::string ReadProfile() {
        std::ifstream in(ProfileFile(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static RECT WindowRect() {
        RECT r;
        GetWindowRect(hostRun().sMainWnd, &r);
        return r;
    }
    // The profile is written while the window closes, so ReadProfile() belongs after this call and
    // WindowRect() before it. A failed ASSERT leaves only this helper; the calling test goes on.
    void CloseWindow() {
        headless::Close(hostRun().sMainWnd);
        Pump();
        ASSERT_FALSE(IsWindow(hostRun().sMainWnd));
    }
};

TEST_F(GeometryTest, WithNothingKeptTheWindowHasTheDefaultGeometryAndKeepsItWhenClosed) {
    Open();
    // Taken while the window still exists, because the expected file text below is built from it
    // after the close.
    const RECT first = WindowRect();
    RECT client;
    GetClientRect(hostRun().sMainWnd, &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 440);
    CloseWindow();
    // This is the whole file, not a part of it: the section line, then Width, Height, X and Y in
    // that order. Any further entry would fail the comparison.
    const std::string expected = "[vork]\nWidth=" + std::to_string(first.right - first.left) +
                                 "\nHeight=" + std::to_string(first.bottom - first.top) +
                                 "\nX=" + std::to_string(first.left) + "\nY=" + std::to_string(first.top) + "\n";
    EXPECT_EQ(ReadProfile(), expected);
}

TEST_F(GeometryTest, TheKeptGeometryIsUsedAtTheNextStartAndWhatTheUserDidIsKept) {
    WriteProfile("; settings\n[intl]\nsShortDate=dd.MM.yy\n\n[vork]\nWidth=800\nHeight=520\nX=100\nY=60\n");
    Open("lines 3");
    EXPECT_EQ(Text(WindowRect()), Text(Rect(100, 60, 900, 580)));
    int x = 0, y = 0;
    // Asks the back end where its window stands, so the kept position must have reached it and not
    // just the rectangle the program sees.
    headless::NativePosition(hostRun().sMainWnd, &x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 60);
    // The layout is that of the window's client area, and the start-up line ran once.
    RECT client;
    GetClientRect(hostRun().sMainWnd, &client);
    EXPECT_EQ(client.right, 800);
    // Integer division makes the margin 8000 / 300 = 26 on each side, so the pane is 800 - 52 =
    // 748 wide.
    EXPECT_EQ(consoleWindow().sPaneWidth, 800 - 2 * ((800 * 10) / 300));
    EXPECT_EQ(Runs(), (std::vector<std::string>{"lines 3"}));

    // The user moves and resizes it; closing keeps that and every other line of the file.
    headless::MoveNative(hostRun().sMainWnd, 150, 90);
    headless::Resize(hostRun().sMainWnd, 700, 480);
    Pump();
    CloseWindow();
    // Only the four values change, in place; the comment, the blank lines and the [intl] section
    // must come back unchanged.
    EXPECT_EQ(ReadProfile(), "; settings\n[intl]\nsShortDate=dd.MM.yy\n\n[vork]\nWidth=700\nHeight=480\nX=150\nY=90\n");
}

TEST_F(GeometryTest, TheKeptGeometryIsFittedToTheScreensThereAre) {
    // Kept on a second screen that is no longer there, and larger than the one that is.
    WriteProfile("[vork]\nWidth=1400\nHeight=600\nX=2000\nY=100\n");
    headless::SetScreens({Rect(0, 0, 1280, 720)});
    Open();
    // The width is cut from 1400 to 1280, which leaves 0 as the only left edge. The height fits,
    // since 100 + 600 = 700 is within 720, so Y stays 100.
    EXPECT_EQ(Text(WindowRect()), Text(Rect(0, 100, 1280, 700)));
    // Ending and starting the fixture by hand gives the next part a fresh window. Each pair leaves
    // it set up, as the framework's own TearDown at the end expects.
    TearDown();
    SetUp();

    // Two screens: a window on the second stays there.
    WriteProfile("[vork]\nWidth=640\nHeight=480\nX=1500\nY=200\n");
    // Set after SetUp(), since TearDown() has put the single screen back. The right edge, 1500 +
    // 640 = 2140, lies within the second screen.
    headless::SetScreens({Rect(0, 0, 1280, 720), Rect(1280, 0, 2560, 1024)});
    Open();
    EXPECT_EQ(Text(WindowRect()), Text(Rect(1500, 200, 2140, 680)));
    TearDown();
    SetUp();

    // A size below the window's minimum: the minimum.
    WriteProfile("[vork]\nWidth=50\nHeight=40\nX=10\nY=10\n");
    Open();
    RECT client;
    GetClientRect(hostRun().sMainWnd, &client);
    // The minimum shows in the client area: 50 by 40 is raised until that is 200 by 200.
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(client.bottom, 200);
}

TEST_F(GeometryTest, AnIncompleteOrFaultyGeometryIsIgnored) {
    Open();
    // The size without a kept geometry, which each faulty profile below must lead to as well.
    const RECT standard = WindowRect();
    // Closes the first round so that every pass of the loop can begin with SetUp(); the SetUp()
    // after the loop balances the framework's final TearDown().
    TearDown();
    // One bad value discards all four: without Y, the valid Width=800 must not be used either.
    const char* profiles[] = {
        "[vork]\nWidth=800\nHeight=520\nX=100\n",              // no Y
        "[vork]\nWidth=800px\nHeight=520\nX=100\nY=60\n",      // not a number
        "[vork]\nWidth=0\nHeight=520\nX=100\nY=60\n",          // no width
        "[vork]\nWidth=800\nHeight=99999\nX=100\nY=60\n",      // out of range
        "[vork]\nWidth=800\nHeight=520\nX=100\nY=-40000\n",    // out of range
        "[vork]\nWidth=\nHeight=\nX=\nY=\n",                   // empty
        "[other]\nWidth=800\nHeight=520\nX=100\nY=60\n",       // another section
    };
    for (const char* profile : profiles) {
        SCOPED_TRACE(profile);
        SetUp();
        WriteProfile(profile);
        Open();
        const RECT r = WindowRect();
        EXPECT_EQ(r.right - r.left, standard.right - standard.left);
        EXPECT_EQ(r.bottom - r.top, standard.bottom - standard.top);
        TearDown();
    }
    SetUp();
}

TEST_F(GeometryTest, OnlyTheGeometryIsKeptNotTheMenusOrTheDisplayMode) {
    Open();
    // Changes block mode, redirection and the character set, so that there would be something to
    // find if one of them were written.
    SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_BLOCKMODE, 0);
    SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_REDIRECT, 0);
    SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_ANSI, 0);
    CloseWindow();
    const std::string kept = ReadProfile();
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(kept.rfind("[vork]\nWidth=", 0), 0u) << kept;
    // Five line feeds are the section line and the four values; a saved setting would add a sixth.
    EXPECT_EQ(std::count(kept.begin(), kept.end(), '\n'), 5) << kept;
}

TEST_F(GeometryTest, AMinimizedOrMaximizedWindowLeavesTheKeptGeometry) {
    const std::string kept = "[vork]\nWidth=700\nHeight=500\nX=20\nY=30\n";
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*act)(HWND);
    } cases[] = {
        {"maximized", [](HWND w) { headless::Maximize(w); }},
        {"minimized", [](HWND w) { headless::Minimize(w); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew in each pass, before Open(), because the window reads it at its start.
        WriteProfile(kept);
        Open();
        c.act(hostRun().sMainWnd);
        Pump();
        CloseWindow();
        EXPECT_EQ(ReadProfile(), kept);
        TearDown();
        SetUp();
    }
    // Restored again before closing: kept as it is then.
    WriteProfile(kept);
    Open();
    headless::Maximize(hostRun().sMainWnd);
    Pump();
    headless::Restore(hostRun().sMainWnd);
    Pump();
    CloseWindow();
    EXPECT_EQ(ReadProfile(), kept);
}

TEST_F(GeometryTest, AWinIniThatCannotBeWrittenLosesOnlyTheGeometrySilently) {
    // The profile's path is a folder: nothing can be written there.
    const std::string folder = ProfileFile() + ".d";
    std::filesystem::create_directories(folder);
    // Set before Open(), so that both the reading at the start and the writing at the close meet
    // the folder instead of a file.
    plat::kernel::SetProfilePath(folder.c_str());
    Open("lines 1");
    // Gives the window a size that differs from its starting one, so the close has a change to
    // write.
    headless::Resize(hostRun().sMainWnd, 700, 480);
    Pump();
    headless::Close(hostRun().sMainWnd);
    Pump();
    EXPECT_FALSE(IsWindow(hostRun().sMainWnd));
    EXPECT_TRUE(headless::MessageBoxes().empty());
    MSG m;
    // GetMessage returns 0 only for WM_QUIT, whose wParam is the exit code: the program must still
    // end, and with 0.
    ASSERT_FALSE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.wParam, 0);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    std::filesystem::remove(folder);
}

}  // namespace
}  // namespace wintest
