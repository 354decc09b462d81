// The front end in headless mode, run by a child process for this parent: the output drawn in
// the parent's pane, the lines handed back in one shared block, and parents that cannot be
// reached.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "frontend/host/state.h"
#include "platform/remote/remote.h"
#include "tests/frontend_handoff/handoff_fixture.h"

namespace handofftest {
namespace {

using Bytes = std::vector<uint8_t>;

std::string Text(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line;
    return text;
}

// Starts the front end headless with the start-up line `line` and the command `command`.
Child StartFrontEnd(const std::string& line, const std::string& command, const std::string& cwd = "") {
    return StartChild("frontend", {{"VORK_HANDOFF_LINE", line}, {"VORK_HANDOFF_COMMAND", command}}, cwd);
}

TEST_F(HandOffTest, TheOutputIsDrawnInTheParentsPaneAndHandedBackInOneBlock) {
    const struct {
        const char* name;
        std::string command;
        char mode;
        bool handedOff;
        Bytes bytes;
        std::string drawn;
    } cases[] = {
        // Each stored line as stored and a zero byte, then zeros: (3+1) + (1+1) + 2 + 1 bytes.
        {"finished and unfinished line", "ab-c", 'S', true, {'A', 'B', '\n', 0, 'C', 0, 0, 0, 0}, "AB\nC"},
        {"no output", "none", 'S', true, {0}, ""},
        // Drawn with the OEM fixed font.
        {"OEM graphics", "oem", 'S', true, {0xB0, 0xDB, '\n', 0, 0, 0}, "\xB0\xDB\n"},
        // Redirect to Clipboard is on, but a headless run makes no clipboard copy.
        {"clipboard mode", "ab-c", 'C', true, {'A', 'B', '\n', 0, 'C', 0, 0, 0, 0}, "AB\nC"},
        // No memory for the block: nothing is sent, the child says so, and the run still ends
        // normally.
        {"no memory for the block", "starve", 'S', false, {}, "AB\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HandOffs().clear();
        Fill(pane_, RGB(128, 128, 128));
        Child child = StartFrontEnd(HandOffOption(pane_, main_, c.mode) + " x.bin y.bin", c.command);
        ASSERT_EQ(PumpUntilExit(child), 0) << child.errText;
        EXPECT_EQ(child.errText, c.handedOff ? "" : "Out of memory: the output cannot be handed to the parent front end.\n");
        // The line that ran: the option gone, the two words left.
        EXPECT_EQ(child.values["ran"], "3");
        EXPECT_EQ(child.values["args"], "x.bin,y.bin");
        EXPECT_EQ(child.values["shared"], "0") << "the block is freed once the message returns";
        if (c.handedOff) {
            ASSERT_EQ(HandOffs().size(), 1u);
            const HandOff& h = HandOffs()[0];
            EXPECT_EQ(h.bytes, c.bytes);
            EXPECT_TRUE(h.lockedAtOnce);
            EXPECT_TRUE(h.flags & GMEM_DDESHARE);
            EXPECT_EQ(GlobalSize(h.handle), 0u) << "the parent's handle lasts only while it handles the message";
        } else {
            EXPECT_TRUE(HandOffs().empty());
        }
        EXPECT_TRUE(PaneShows(c.drawn));
    }
}

// The child asks the parent's main window for its display mode: a UTF-8 pane gets UTF-8
// drawn into it, any other the OEM font's glyphs of the bytes.
TEST_F(HandOffTest, AUtf8PaneGetsUtf8FromTheChild) {
    LOGFONT lf{};
    GetObject(GetStockObject(OEM_FIXED_FONT), sizeof lf, &lf);
    lf.lfCharSet = UTF8_CHARSET;
    const HFONT utf8 = CreateFontIndirect(&lf);
    const std::string drawn = "\xE6\x97\xA5\xE6\x9C\xAC \xE2\x94\x80\xE2\x94\x80\n";
    for (const WORD mode : {IDM_UTF8, IDM_OEM}) {
        SCOPED_TRACE(mode);
        ParentMode() = mode;
        Fill(pane_, RGB(128, 128, 128));
        Child child = StartFrontEnd(HandOffOption(pane_, main_, 'S') + " x y", "utf8");
        ASSERT_EQ(PumpUntilExit(child), 0) << child.errText;
        EXPECT_TRUE(PaneShows(drawn, mode == IDM_UTF8 ? utf8 : 0));
    }
    ParentMode() = 0;
    DeleteObject(utf8);
}

TEST_F(HandOffTest, TheComparisonRunsForTheParent) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vork-handoff-files-XXXXXX").string();
    const std::filesystem::path folder = mkdtemp(pattern.data());
    std::ofstream(folder / "one.bin", std::ios::binary) << "ABCDEFGH";
    std::ofstream(folder / "two.bin", std::ios::binary) << "ABCDxFGH";
    Child child = StartFrontEnd(HandOffOption(pane_, main_) + " one.bin two.bin", "tessarin", folder.string());
    const int status = PumpUntilExit(child);
    std::filesystem::remove_all(folder);
    // The comparison found a difference; the front end's own status is still 0.
    ASSERT_EQ(status, 0) << child.errText;
    EXPECT_EQ(child.errText, "");
    ASSERT_EQ(HandOffs().size(), 1u);
    const std::vector<std::string> lines = BlockLines(HandOffs()[0].bytes);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "       4    45     78       3D     61\n"), lines.end())
        << Text(lines);
    EXPECT_EQ(lines.back(), "Thanks for using Tessarin.");
    EXPECT_TRUE(PaneShows(Text(lines)));
}

TEST_F(HandOffTest, AParentThatCannotBeReachedIsReportedAndTheCommandDoesNotRun) {
    // Windows of this process that are gone.
    const HWND deadMain =
        CreateWindow("HandOffParentClass", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 0, nullptr);
    const HWND deadPane =
        CreateWindow("HandOffParentClass", "", WS_CHILD | WS_VSCROLL, 0, 0, 50, 50, main_, 104, 0, nullptr);
    DestroyWindow(deadMain);
    DestroyWindow(deadPane);
    // Windows of a process that has ended.
    Child owner = StartChild("owner");
    ASSERT_TRUE(PumpUntilReported(owner, "pane"));
    const HWND ownerPane = static_cast<HWND>(std::stol(owner.values["pane"]));
    const HWND ownerMain = static_cast<HWND>(std::stol(owner.values["main"]));
    Kill(owner);

    const struct {
        const char* name;
        HWND pane, main;
        bool refuse;
        HWND reported;
    } cases[] = {
        {"main window destroyed", pane_, deadMain, false, deadMain},
        {"pane destroyed", deadPane, main_, false, deadPane},
        {"owner process ended", ownerPane, ownerMain, false, ownerPane},
        {"no window at all", 0, 0, false, 0},
        {"owner refuses the caller", pane_, main_, true, pane_},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HandOffs().clear();
        plat::remote::RefuseAllPeersForTesting(c.refuse);
        Child child = StartFrontEnd(HandOffOption(c.pane, c.main) + " a b", "ab-c");
        const int status = PumpUntilExit(child);
        plat::remote::RefuseAllPeersForTesting(false);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(child.errText, "Cannot reach the parent front end (window " + std::to_string(c.reported) + ").\n");
        EXPECT_EQ(child.values.count("ran"), 0u) << "the command must not run";
        EXPECT_TRUE(HandOffs().empty());
        EXPECT_LT(child.ms, 5000) << "it must not wait for the parent";
    }
}

// A window number that no 16-bit handle has is refused as the option's window, never taken
// as the handle it would wrap to (99999 is 34463).
TEST_F(HandOffTest, WindowNumbersOutsideTheHandleRangeAreRefused) {
    const std::string pane = std::to_string(pane_), main = std::to_string(main_);
    auto field = [](const std::string& number) { return std::string(5 - number.size(), ' ') + number; };
    const struct {
        std::string option;
        const char* reported;
    } cases[] = {
        {"-VORK300,99999," + field(main) + ",S", "99999"},
        {"-VORK300," + field(pane) + ",65536,S", "65536"},
        {"-VORK300,   -1," + field(main) + ",S", "-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        HandOffs().clear();
        Child child = StartFrontEnd(c.option + " a b", "ab-c");
        EXPECT_EQ(PumpUntilExit(child), 1);
        EXPECT_EQ(child.errText, std::string("Cannot reach the parent front end (window ") + c.reported + ").\n");
        EXPECT_EQ(child.values.count("ran"), 0u) << "the command must not run";
        EXPECT_TRUE(HandOffs().empty());
    }
}

TEST_F(HandOffTest, AParentThatWentAwayDuringTheRunIsReported) {
    const HWND main = main_;
    Child child = StartFrontEnd(HandOffOption(pane_, main_) + " a b", "go-away");
    EXPECT_EQ(PumpUntilExit(child), 1);
    EXPECT_FALSE(IsWindow(main));
    EXPECT_EQ(child.values["ran"], "3");
    EXPECT_EQ(child.errText, "Cannot reach the parent front end (window " + std::to_string(main) + ").\n");
    EXPECT_TRUE(HandOffs().empty());
    EXPECT_EQ(child.values["shared"], "0");
}

}  // namespace
}  // namespace handofftest
