// Display > Keep Earlier Output, chosen with the mouse: earlier runs stay above the new one in
// the scroll-back, each headed by its command line, while the clipboard copy, the ">" file
// and the store's run take only the new run's lines.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "window_fixture.h"
#include "frontend/window/console_window.h"
#include "frontend/host/state.h"
#include "frontend/window/pane.h"

namespace {

using wintest::LineText;
using Texts = std::vector<std::string>;

constexpr int kDisplayMenu = 2;
constexpr int kKeepItem = 5;  // after the four display modes and a separator

class KeepOutputTest : public wintest::WindowTest {
protected:
    void TearDown() override {
        toggles().sKeepEarlierOutput = 0;
        WindowTest::TearDown();
    }
};

Texts StoredLines() {
    Texts out;
    for (uint32_t i = 0; i < sOutput.count; ++i) out.emplace_back(sOutput.lines[i]);
    return out;
}

std::string Numbered(long i) { return LineText(i) + "\n"; }

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(KeepOutputTest, EarlierRunsStayAboveTheNewOneWhichAloneIsCopiedAndRedirected) {
    Open();
    Lines(2);
    Choose(kDisplayMenu, kKeepItem);
    EXPECT_EQ(toggles().sKeepEarlierOutput, 1);
    EXPECT_EQ(MenuState(consoleWindow().sDisplayMenu, IDM_KEEPOUTPUT) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    Choose(0, 0);  // Redirect to Clipboard
    ASSERT_EQ(toggles().sRedirectToClipboard, 1);

    Lines(1);
    EXPECT_EQ(StoredLines(), (Texts{Numbered(0), Numbered(1), "Enter Command: lines 1\n", Numbered(0)}));
    EXPECT_EQ(ClipboardText(), LineText(0) + "\r\n");
    // All of it is in the pane, the end in view.
    const Texts stored = StoredLines();
    for (int row = 0; row < 4; ++row) EXPECT_TRUE(RowShows(row, stored[row].substr(0, stored[row].size() - 1))) << row;

    char folder[] = "/tmp/vork-keep-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::filesystem::path file = std::filesystem::path(folder) / "out.txt";
    RunLine("lines 2 >" + file.string());
    EXPECT_EQ(ReadFile(file), Numbered(0) + Numbered(1));
    EXPECT_EQ(ClipboardText(), LineText(0) + "\r\n" + LineText(1) + "\r\n");
    std::filesystem::remove_all(folder);
    ASSERT_EQ(sOutput.count, 7u);
    EXPECT_EQ(std::string(sOutput.lines[4]), "Enter Command: lines 2 >" + file.string() + "\n");
    EXPECT_EQ(pane().topLine, pane().maxTopLine);

    // Switched off again, the next run starts from an empty store, as without it.
    Choose(kDisplayMenu, kKeepItem);
    EXPECT_EQ(toggles().sKeepEarlierOutput, 0);
    EXPECT_EQ(MenuState(consoleWindow().sDisplayMenu, IDM_KEEPOUTPUT) & MF_CHECKED, 0u);
    Lines(1);
    EXPECT_EQ(StoredLines(), Texts{Numbered(0)});
    EXPECT_TRUE(RowShows(0, LineText(0)));
    EXPECT_TRUE(RowShows(1, ""));
}

// A run whose output ends without a line feed: the next run's heading starts a row of its own
// in the pane, and its line in the store.
TEST_F(KeepOutputTest, AHeadingStartsALineOfItsOwnAfterAnUnfinishedLine) {
    Open();
    Choose(kDisplayMenu, kKeepItem);
    RunLine("unfinished");
    Lines(1);
    EXPECT_EQ(StoredLines(), (Texts{"Enter Command: unfinished\n", "no line feed\n", "Enter Command: lines 1\n", Numbered(0)}));
    EXPECT_TRUE(RowShows(1, "no line feed"));
    EXPECT_TRUE(RowShows(2, "Enter Command: lines 1"));
    EXPECT_TRUE(RowShows(3, LineText(0)));
}

// More runs than the pane shows: the view ends at the new run's last line, and scrolling up
// reaches the earlier runs.
TEST_F(KeepOutputTest, TheScrollBackReachesEarlierRuns) {
    Open();
    Choose(kDisplayMenu, kKeepItem);
    const long n = VisibleLines();
    Lines(n);
    Lines(n);
    ASSERT_EQ(sOutput.count, static_cast<uint32_t>(2 * n + 2));
    EXPECT_EQ(pane().topLine, static_cast<uint32_t>(n + 2));
    EXPECT_TRUE(RowShows(static_cast<int>(n - 1), LineText(n - 1)));
    for (long i = 0; i < n + 2; ++i) ClickScrollArrow(false);
    EXPECT_EQ(pane().topLine, 0u);
    EXPECT_TRUE(RowShows(0, "Enter Command: lines " + std::to_string(n)));
    EXPECT_TRUE(RowShows(1, LineText(0)));
}

// cls clears the pane with the kept output of earlier runs, as Ctrl+L does; the next run's
// heading starts the store again.
TEST_F(KeepOutputTest, ClsClearsTheKeptOutputToo) {
    Open();
    Choose(kDisplayMenu, kKeepItem);
    Lines(2);
    RunLine("cls");
    EXPECT_EQ(StoredLines(), Texts{});
    EXPECT_TRUE(RowShows(0, ""));
    Lines(1);
    EXPECT_EQ(StoredLines(), (Texts{"Enter Command: lines 1\n", Numbered(0)}));
}

}  // namespace
