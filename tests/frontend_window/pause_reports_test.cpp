// Display > Pause Long Reports, chosen with the mouse: unchecked, a report of 3,000 differences
// runs to its end with nothing of the pager in the pane, and the line count stays at 0;
// checked again, the pager counts from 0. The choice is kept in win.ini with the window's size.
#include <filesystem>
#include <fstream>

#include "window_fixture.h"
#include "compare/tessarin.h"
#include "frontend/host/runner.h"
#include "frontend/host/linestore.h"
#include "frontend/window/console_window.h"
#include "frontend/window/pause_reports.h"

namespace {

constexpr int kDisplayMenu = 2;
constexpr int kPauseItem = 6;  // after the four display modes, a separator and Keep Earlier Output

class PauseReportsTest : public wintest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        exitCapture().sCommandMain = tessarin::main;
        const std::string folder = (std::filesystem::temp_directory_path() / ("vork-pause-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(folder);
        dir = folder;
        // 3,000 differing bytes, then 5 more in a second pair.
        std::ofstream(dir / "m") << std::string(3000, 'a');
        std::ofstream(dir / "c") << std::string(3000, 'b');
        std::ofstream(dir / "m5") << std::string(5, 'a');
        std::ofstream(dir / "c5") << std::string(5, 'b');
    }
    void TearDown() override {
        tessarin::setPauseLongReports(true);
        WindowTest::TearDown();
        std::filesystem::remove_all(dir);
    }
    std::string Compare(const char* m, const char* c) { return (dir / m).string() + " " + (dir / c).string(); }
    static std::string Stored() {
        std::string out;
        for (uint32_t i = 0; i < sOutput.count; ++i) out += sOutput.lines[i];
        return out;
    }
    static std::string ReadProfile() {
        std::ifstream in(ProfileFile(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    bool Checked() const { return MenuState(consoleWindow().sDisplayMenu, IDM_PAUSEREPORTS) & MF_CHECKED; }
    std::filesystem::path dir;
};

TEST_F(PauseReportsTest, UncheckedALongReportRunsThroughAndCheckedThePagerCountsFromZero) {
    Open();
    EXPECT_TRUE(Checked());
    EXPECT_EQ(MenuLabel(consoleWindow().sDisplayMenu, kPauseItem), "&Pause Long Reports");
    Choose(kDisplayMenu, kPauseItem);
    EXPECT_FALSE(Checked());
    EXPECT_FALSE(tessarin::pauseLongReports());

    RunLine(Compare("m", "c"));  // no key is ever given
    const std::string out = Stored();
    EXPECT_EQ(out.find("-- more --"), std::string::npos);
    EXPECT_NE(out.find("     BB7    61     62        3      3\n"), std::string::npos);  // the last line
    EXPECT_EQ(sOutput.count, 2u + 2u + 3000u + 1u);  // banner, header, lines, closing message
    EXPECT_EQ(tessarin::lineCount, 0);

    Choose(kDisplayMenu, kPauseItem);
    EXPECT_TRUE(Checked());
    EXPECT_EQ(tessarin::lineCount, 0);
    RunLine(Compare("m5", "c5"));
    EXPECT_EQ(tessarin::lineCount, 1 + 2 + 5);  // the pager counts again, from 0
}

TEST_F(PauseReportsTest, TheChoiceIsKeptWithTheWindowsSize) {
    Open();
    Choose(kDisplayMenu, kPauseItem);
    headless::Close(hostRun().sMainWnd);
    Pump();
    ASSERT_FALSE(IsWindow(hostRun().sMainWnd));
    EXPECT_NE(ReadProfile().find("\nPauseLongReports=0\n"), std::string::npos) << ReadProfile();

    tessarin::setPauseLongReports(true);
    Open();
    EXPECT_FALSE(Checked());
    EXPECT_FALSE(tessarin::pauseLongReports());
    SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_PAUSEREPORTS, 0);
    headless::Close(hostRun().sMainWnd);
    Pump();
    EXPECT_NE(ReadProfile().find("\nPauseLongReports=1\n"), std::string::npos) << ReadProfile();
}

}  // namespace
