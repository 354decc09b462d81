// Start-up: the hand-off option found, read and removed; the option made for a child; and a
// start with the option for a parent whose windows are not there (the hand-off itself, with a
// parent process, is tested in frontend_handoff).
#include <fcntl.h>

#include "run_fixture.h"
#include "frontend/host/state.h"
#include "frontend/host/runner.h"

namespace {

using namespace runtest;

struct HandOffState {
    WORD version;
    HWND pane;
    HWND main;
    WORD clipboard;
    bool operator==(const HandOffState&) const = default;
};

HandOffState Current() { return {hostRun().VORKFrontEndVersion, hostRun().hwndParentPane, hostRun().hwndParentMain, toggles().sRedirectToClipboard}; }

void Forget() {
    hostRun().VORKFrontEndVersion = 0;
    hostRun().hwndParentPane = hostRun().hwndParentMain = 0;
    toggles().sRedirectToClipboard = 0;
}

TEST_F(RunTest, HandOffOptionIsFoundReadAndRemoved) {
    const HandOffState none{0, 0, 0, 0};
    const struct {
        std::string line;
        std::string left;
        HandOffState state;
    } cases[] = {
        {"-VORK300,  123,  456,S a.bin b.bin", " a.bin b.bin", {300, 123, 456, 0}},
        {"/VORK300,  123,  456,C", "", {300, 123, 456, 1}},
        {"a.bin -VORK300,  123,  456,S b.bin", "a.bin  b.bin", {300, 123, 456, 0}},
        {"a.bin\t-VORK  7,    1,65535,Cx", "a.bin\tx", {7, 1, 65535, 1}},
        // Only the first one.
        {"-VORK300,    1,    2,S -VORK300,    3,    4,C", " -VORK300,    3,    4,C", {300, 1, 2, 0}},
        // Not the option: lower case, not at a word start, or cut short.
        {"-vork300,  123,  456,S a", "-vork300,  123,  456,S a", none},
        {"a-VORK300,  123,  456,S", "a-VORK300,  123,  456,S", none},
        {"a.bin -VORK300,  123,  456,", "a.bin -VORK300,  123,  456,", none},
        {"-VORK", "-VORK", none},
        {"", "", none},
        // Fields read as atoi reads them; the commas are not checked.
        {"-VORK 12x   99;   -5;Q", "", {12, 99, static_cast<HWND>(-5), 0}},
        // Digits run on into the next field; each value is kept to 16 bits.
        {"-VORK99999999999999999", "",
         {static_cast<WORD>(99999999999999999LL & 0xFFFF), static_cast<HWND>(9999999999999LL & 0xFFFF),
          static_cast<HWND>(9999999 & 0xFFFF), 0}},
    };
    for (const auto& c : cases) {
        Forget();
        std::string line = c.line;
        parseHandOffOption(line.data());
        EXPECT_EQ(std::string(line.c_str()), c.left) << c.line;
        EXPECT_TRUE(Current() == c.state) << c.line << ": version " << Current().version << ", pane "
                                          << Current().pane << ", main " << Current().main;
    }
    parseHandOffOption(nullptr);
    Forget();
}

TEST_F(RunTest, HandOffOptionForAChild) {
    const HWND pane = hostRun().sPaneWnd, main = hostRun().sMainWnd;
    const struct {
        HWND pane, main;
        WORD clipboard;
        const char* option;
    } cases[] = {
        {123, 456, 0, "-VORK300,  123,  456,S"},
        {1, 65535, 1, "-VORK300,    1,65535,C"},
    };
    for (const auto& c : cases) {
        hostRun().sPaneWnd = c.pane;
        hostRun().sMainWnd = c.main;
        toggles().sRedirectToClipboard = c.clipboard;
        EXPECT_STREQ(formatHandOffOption(), c.option);
        EXPECT_EQ(std::strlen(formatHandOffOption()), HANDOFF_OPTION_LENGTH);
        // What one front end makes, the other reads.
        std::string line = std::string(formatHandOffOption()) + " a b";
        Forget();
        parseHandOffOption(line.data());
        EXPECT_TRUE(Current() == (HandOffState{300, c.pane, c.main, c.clipboard}));
        EXPECT_EQ(std::string(line.c_str()), " a b");
    }
    hostRun().sPaneWnd = pane;
    hostRun().sMainWnd = main;
    Forget();
}

// Standard error of the process while it lives, read back as text.
struct ProcessStderr {
    int saved;
    std::string path;
    ProcessStderr() {
        std::fflush(stderr);
        saved = dup(2);
        char name[] = "/tmp/vork-run-stderr-XXXXXX";
        const int fd = mkstemp(name);
        path = name;
        dup2(fd, 2);
        close(fd);
    }
    std::string Text() {
        dup2(saved, 2);
        close(saved);
        saved = -1;
        std::string text = ReadFile(path);
        std::filesystem::remove(path);
        return text;
    }
    ~ProcessStderr() {
        if (saved >= 0) Text();
    }
};

// A start with the option whose windows do not exist: said on the process's own standard
// error (past the console layer), the command is not run, and start-up still cleans up.
TEST_F(RunTest, StartForAParentThatIsNotThereReportsItAndRunsNothing) {
    ASSERT_FALSE(IsWindow(123));
    int runs = 0;
    static int* sRuns;
    sRuns = &runs;
    exitCapture().sCommandMain = [](int, char**) {
        ++*sRuns;
        return 0;
    };
    sOutput.busy = 0;
    const HWND pane = hostRun().sPaneWnd, main = hostRun().sMainWnd;
    char line[] = "-VORK300,  123,  456,C a b";
    ProcessStderr err;
    InstallConsoleWindow();
    const int status = WinMain(1, 0, line, SW_SHOWNORMAL);
    rtl::setIoHook(nullptr);
    const std::string text = err.Text();
    const HandOffState read = Current();
    hostRun().sPaneWnd = pane;
    hostRun().sMainWnd = main;
    hostRun().VORKFrontEndVersion = 0;
    SetUpPane(FALSE);  // start-up released the text windows at its end
    EXPECT_EQ(status, 1);
    EXPECT_EQ(text, "Cannot reach the parent front end (window 123).\n");
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(read == (HandOffState{300, 123, 456, 1}));
    EXPECT_EQ(sOutput.busy, 1);
    EXPECT_EQ(hostRun().sNameWordSkipped, 1);
    EXPECT_EQ(hostRun().slpCmdLine, nullptr);  // freed at the end
    EXPECT_STREQ(line, "-VORK300,  123,  456,C a b");  // the caller's line is only copied
    Forget();
}

}  // namespace
