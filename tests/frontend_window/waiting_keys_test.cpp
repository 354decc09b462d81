// The window's keys and menus while a report waits at "-- more --": each key bound in the
// window or its menus does its job and the report keeps waiting; the find and save lines take
// every key typed; a menu opened by key or click acts and closing it hands the report nothing;
// a match found stays in view; a key with no meaning in the window goes on to the report, and
// Ctrl+C and Alt+F4 still end the run.
#include "window_fixture.h"

#include <filesystem>
#include <functional>
#include <vector>

#include "platform/rtl.h"
#include "platform/user/menu_internal.h"
#include "platform/user/nonclient.h"
#include "frontend/window/console_window.h"
#include "frontend/window/find.h"
#include "frontend/window/menus.h"
#include "frontend/window/prompt_line.h"
#include "frontend/window/selection.h"
#include "frontend/window/wrap_rows.h"
#include "frontend/host/state.h"
#include "frontend/host/runner.h"
#include "frontend/window/pane.h"

namespace wintest {
namespace {

constexpr long kLines = 60;
constexpr unsigned kPlusKey = 0xBB, kMinusKey = 0xBD;  // the keys of = and + and of -
constexpr const char* kAfter = "after the key";

using Gesture = std::function<void()>;
std::vector<Gesture> sGestures;
bool sWentOnEarly = false;  // the report got a key before the test pressed its own
int sKeyGot = -1;

// The key the report is to get once the gestures are done.
void PressFinalKey() { headless::KeyPress('Q', headless::MOD_NONE, 'q'); }

// A report that pauses as the pager does: kLines lines and the prompt, then the gestures, each
// followed by a few of the key tests that a waiting pager makes; none of them may find a key.
int PagingReport(int, char**) {
    for (long i = 0; i < kLines; ++i) std::printf("%s\n", LineText(i).c_str());
    std::fflush(stdout);
    std::fputs("-- more --", stderr);
    for (const Gesture& g : sGestures) {
        g();
        for (int poll = 0; poll < 3 && !sWentOnEarly; ++poll) sWentOnEarly = rtl::kbhit() != 0;
        if (sWentOnEarly) break;
    }
    // Also when a key that should have ended the run did not: the test fails, never hangs.
    if (!sWentOnEarly) PressFinalKey();
    sKeyGot = rtl::getch();
    if (sKeyGot == 0) sKeyGot = 0x100 | rtl::getch();
    std::printf("\n%s\n", kAfter);
    return 0;
}

// A click at the middle of `r`, given in the main window's image (the menu bar's band on top).
void ClickImage(const RECT& r) {
    const int band = plat::nc::MenuBarHeight();
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2 - band;
    headless::MouseDown(hostRun().sMainWnd, x, y);
    headless::MouseUp(hostRun().sMainWnd, x, y);
}

// Runs in the About box's modal loop: notes its title and presses its OK button.
std::string sAboutTitle;
void CloseAbout(HWND, UINT, UINT id, DWORD) {
    KillTimer(0, id);
    const HWND dialog = GetActiveWindow();
    char text[64] = {};
    GetWindowText(dialog, text, sizeof text);
    sAboutTitle = text;
    if (const HWND ok = GetDlgItem(dialog, IDOK)) {
        headless::MouseDown(ok, 10, 10);
        headless::MouseUp(ok, 10, 10);
    }
}

class WaitingKeysTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        rtl::setKeySource(plat::WindowKeySource());
        sWentOnEarly = false;
        sKeyGot = -1;
    }
    void TearDown() override {
        sGestures.clear();
        rtl::setKeySource(nullptr);
        rtl::clearStop();
        WindowTest::TearDown();
    }
    // Empties the text Find remembers, as a fresh process has it (tests run before may have
    // searched): through the find line, as a user would.
    void ForgetFindText() {
        FindCommand();
        SetPromptText("", 0, 0);
        FindNext(TRUE);
        ClosePromptLine();
    }
    // Runs the report with `gestures` at its pause; whether it went on with the final key.
    void RunReport(std::vector<Gesture> gestures) {
        sGestures = std::move(gestures);
        exitCapture().sCommandMain = PagingReport;
        RunLine("report");
    }
    bool WentOnWithFinalKey() const { return !sWentOnEarly && sKeyGot == 'q'; }
    bool Finished() const { return sOutput.count > 0 && std::string(sOutput.lines[sOutput.count - 1]) == std::string(kAfter) + "\n"; }
};

// Each key bound in the window or its menus, with what it must have done; the report goes on
// only with the key pressed after them.
TEST_F(WaitingKeysTest, TheWindowsKeysDoTheirJobAndTheReportKeepsWaiting) {
    using headless::KeyPress;
    using headless::MOD_ALT;
    using headless::MOD_CTRL;
    using headless::MOD_NONE;
    using headless::MOD_SHIFT;
    struct Case {
        const char* name;
        std::vector<Gesture> gestures;
    };
    int height = 0;
    const std::string saveName = MakeOwnFolder("waiting-keys") + "/out.txt";
    const auto noteHeight = [&] { height = LineHeight(); };
    const std::vector<Case> cases = {
        {"Ctrl+F, typing, Escape",
         {[] { KeyPress('F', MOD_CTRL); },
          [] { EXPECT_EQ(PromptLineKind(), PROMPT_FIND); },
          [] { headless::TypeText("zz q"); },
          [] {
              char text[32] = "";
              GetPromptText(text, sizeof text);
              EXPECT_STREQ(text, "zz q");
          },
          [] { KeyPress(VK_ESCAPE); },
          [] { EXPECT_EQ(PromptLineKind(), PROMPT_NONE); }}},
        // Typed in one burst, as a fast hand or a paste of keys does: the keys after Ctrl+F
        // are the line's, for it has opened by the time they are looked at.
        {"Ctrl+F and typing at once",
         {[] {
              KeyPress('F', MOD_CTRL);
              headless::TypeText("zz q");
          },
          [] {
              char text[32] = "";
              GetPromptText(text, sizeof text);
              EXPECT_STREQ(text, "zz q");
          },
          [] { KeyPress(VK_ESCAPE); },
          [] { EXPECT_EQ(PromptLineKind(), PROMPT_NONE); }}},
        {"Ctrl+S, typing, Enter",
         {[] { KeyPress('S', MOD_CTRL); },
          [] { EXPECT_EQ(PromptLineKind(), PROMPT_SAVE); },
          [&] { headless::TypeText(saveName.c_str()); },
          // What the report has written so far is saved, and the line closes.
          [] { KeyPress(VK_RETURN, MOD_NONE, '\r'); },
          [&] {
              EXPECT_EQ(PromptLineKind(), PROMPT_NONE);
              EXPECT_TRUE(std::filesystem::exists(saveName));
          }}},
        {"F3 with nothing to find opens the find line",
         {[] { KeyPress(VK_F3); }, [] { EXPECT_EQ(PromptLineKind(), PROMPT_FIND); }, [] { KeyPress(VK_ESCAPE); }}},
        {"Shift+F3 likewise",
         {[] { KeyPress(VK_F3, MOD_SHIFT); }, [] { EXPECT_EQ(PromptLineKind(), PROMPT_FIND); },
          [] { KeyPress(VK_ESCAPE); }}},
        {"F4 beeps: no byte view while a command runs", {[] { KeyPress(VK_F1 + 3); }}},
        {"Ctrl+plus, Ctrl+minus, Ctrl+0",
         {noteHeight, [] { KeyPress(kPlusKey, MOD_CTRL, '='); }, [&] { EXPECT_GT(LineHeight(), height); },
          [] { KeyPress(kMinusKey, MOD_CTRL, '-'); }, [&] { EXPECT_EQ(LineHeight(), height); },
          [] { KeyPress(kPlusKey, MOD_CTRL, '='); }, [] { KeyPress('0', MOD_CTRL, '0'); },
          [&] { EXPECT_EQ(LineHeight(), height); }}},
        {"F10 and Escape",
         {[] { KeyPress(VK_F10); }, [] { EXPECT_TRUE(plat::menu::Tracking()); }, [] { KeyPress(VK_ESCAPE); },
          [] { EXPECT_FALSE(plat::menu::Tracking()); }}},
        {"Alt alone, Down, Escape twice",
         {[] { KeyPress(VK_MENU, MOD_ALT); }, [] { EXPECT_TRUE(plat::menu::Tracking()); },
          [] { KeyPress(VK_DOWN); }, [] { KeyPress(VK_ESCAPE); }, [] { KeyPress(VK_ESCAPE); },
          [] { EXPECT_FALSE(plat::menu::Tracking()); }}},
        {"Alt+D and W: Wrap Long Lines acts",
         {[] { EXPECT_FALSE(WrapLongLines()); }, [] { KeyPress('D', MOD_ALT, 'd'); },
          [] { EXPECT_TRUE(plat::menu::Tracking()); }, [] { KeyPress('W', MOD_NONE, 'w'); },
          [] {
              EXPECT_FALSE(plat::menu::Tracking());
              EXPECT_TRUE(WrapLongLines());
          },
          [] { KeyPress('D', MOD_ALT, 'd'); }, [] { KeyPress('W', MOD_NONE, 'w'); },
          [] { EXPECT_FALSE(WrapLongLines()); }}},
        {"Alt+A: the About box, in its own loop, closed by OK",
         {[] {
              sAboutTitle.clear();
              SetTimer(0, 0, 20, CloseAbout);
              KeyPress('A', MOD_ALT, 'a');
          },
          [] {
              EXPECT_EQ(sAboutTitle, "About VORK");
              EXPECT_TRUE(IsWindowEnabled(hostRun().sMainWnd));
          }}},
        {"a click on Display, a click on Keep Earlier Output",
         {[] {
              RECT r;
              ASSERT_TRUE(plat::menu::BarItemBounds(hostRun().sMainWnd, 2, &r));
              ClickImage(r);
          },
          [] { EXPECT_TRUE(plat::menu::Tracking()); },
          [] {
              RECT r;
              ASSERT_TRUE(plat::menu::PopupItemBounds(5, &r));
              ClickImage(r);
          },
          [] {
              EXPECT_FALSE(plat::menu::Tracking());
              EXPECT_EQ(toggles().sKeepEarlierOutput, 1);
          },
          // Off again, by the keys.
          [] { KeyPress('D', MOD_ALT, 'd'); }, [] { KeyPress('K', MOD_NONE, 'k'); },
          [] { EXPECT_EQ(toggles().sKeepEarlierOutput, 0); }}},
    };
    for (const Case& c : cases) {
        Open();
        ForgetFindText();
        RunReport(c.gestures);
        EXPECT_TRUE(WentOnWithFinalKey()) << c.name << ": the report got " << sKeyGot;
        EXPECT_TRUE(Finished()) << c.name;
        // A fresh window for the next case, as a test of its own would have.
        TearDown();
        SetUp();
    }
    std::filesystem::remove_all(std::filesystem::path(saveName).parent_path());
}

// Keys that mean nothing in the window while a command runs go on to the report, as they come:
// the command line's own editing keys too (the line is not being edited meanwhile). An Alt
// held for such a key opens no menu at its release.
TEST_F(WaitingKeysTest, AKeyWithNoMeaningInTheWindowGoesOnToTheReport) {
    struct Case {
        unsigned vk;
        int modifiers;
        int text;
        int got;  // what the report reads (0x100 | scan code for an extended key)
    };
    const Case cases[] = {
        {'Q', headless::MOD_NONE, 'q', 'q'},
        {VK_RETURN, headless::MOD_NONE, '\r', '\r'},
        {VK_ESCAPE, headless::MOD_NONE, 0, 27},
        {VK_NEXT, headless::MOD_NONE, 0, 0x100 | 81},   // PgDn alone
        {VK_UP, headless::MOD_NONE, 0, 0x100 | 72},     // the history's key
        {'L', headless::MOD_CTRL, 0, 12},                // Ctrl+L, which clears the pane otherwise
        {'Z', headless::MOD_ALT, 'z', 'z'},             // Alt with a letter no menu has
    };
    for (const Case& c : cases) {
        Open();
        RunReport({[&] { headless::KeyPress(c.vk, c.modifiers, c.text); }});
        EXPECT_TRUE(sWentOnEarly) << c.vk;
        EXPECT_EQ(sKeyGot, c.got) << c.vk;
        EXPECT_TRUE(Finished()) << c.vk;
        EXPECT_FALSE(plat::menu::Tracking()) << c.vk;
        TearDown();
        SetUp();
    }
}

// A match found while the report waits is shown and stays in view: the pane's repaints during
// the wait do not take the view back to the end. The report's next text follows the end again.
TEST_F(WaitingKeysTest, AMatchFoundAtMoreStaysInView) {
    Open();
    const std::string wanted = LineText(7);
    uint32_t topAtMatch = 0;
    RunReport({[] { headless::KeyPress('F', headless::MOD_CTRL); },
               [&] { headless::TypeText(wanted.substr(0, 12).c_str()); },
               [] { headless::KeyPress(VK_RETURN, headless::MOD_NONE, '\r'); },
               [&] {
                   topAtMatch = TopLine();
                   EXPECT_LE(topAtMatch, 7u);
                   EXPECT_NE(selection().markLastX, -1);
               },
               // A repaint of the whole window meanwhile, and a larger text.
               [] { InvalidateRect(hostRun().sMainWnd, nullptr, TRUE); },
               [] { headless::KeyPress(kPlusKey, headless::MOD_CTRL, '='); },
               [&] {
                   EXPECT_EQ(TopLine(), topAtMatch);
                   // The line below the marked match is drawn where it belongs.
                   EXPECT_TRUE(RowShows(static_cast<int>(8 - TopLine()), LineText(8)));
               },
               [] { headless::KeyPress('0', headless::MOD_CTRL, '0'); },
               [] { headless::KeyPress(VK_ESCAPE); }});
    EXPECT_TRUE(WentOnWithFinalKey());
    EXPECT_EQ(TopLine(), pane().maxTopLine);
    EXPECT_TRUE(RowShows(VisibleLines() - 1, kAfter));
}

// Ctrl+C stops the run from the find line and from an open menu; Alt+F4 stops it as the close
// button does, and the window closes once the run has ended.
TEST_F(WaitingKeysTest, CtrlCAndAltF4StillEndTheRun) {
    const std::vector<std::vector<Gesture>> ways = {
        {[] { headless::KeyPress('F', headless::MOD_CTRL); }, [] { headless::KeyPress('C', headless::MOD_CTRL); }},
        {[] { headless::KeyPress('D', headless::MOD_ALT, 'd'); },
         [] { headless::KeyPress('C', headless::MOD_CTRL); }},
    };
    for (const auto& way : ways) {
        Open();
        RunReport(way);
        EXPECT_FALSE(Finished());
        EXPECT_TRUE(IsWindow(hostRun().sMainWnd));
        TearDown();
        SetUp();
    }
    Open();
    RunReport({[] { headless::KeyPress(VK_F1 + 3, headless::MOD_ALT); }});
    EXPECT_FALSE(Finished());
    Pump();
    EXPECT_FALSE(IsWindow(hostRun().sMainWnd));
}

}  // namespace
}  // namespace wintest
