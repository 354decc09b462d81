// The front end as start-up leaves it, on the headless display: the main window with its pane,
// the console I/O hook in place while a command line runs, and a scratch folder mapped to drive
// D: through a win.ini of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "compare/tessarin.h"
#include "frontend/host/builtins.h"
#include "frontend/window/pane.h"
#include "frontend/host/runner.h"
#include "frontend/host/startup.h"
#include "frontend/window/window.h"
#include "frontend/vork.h"
#include "frontend/host/state.h"
#include "frontend/host/redirect_file.h"
#include "platform/headless.h"
#include "platform/win16.h"

namespace runtest {

using Lines = std::vector<std::string>;

inline Lines StoredLines() {
    Lines out;
    for (uint32_t i = 0; i < sOutput.count; ++i) out.emplace_back(sOutput.lines[i]);
    return out;
}

inline std::string StoredText() {
    std::string out;
    for (uint32_t i = 0; i < sOutput.count; ++i) out += sOutput.lines[i];
    return out;
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::filesystem::path& path, const std::string& content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// The console I/O hook while it lives: what is printed meanwhile goes to the pane (and, while a
// command runs, to sOutput); the test framework's own output reaches the terminal again after.
struct ConsoleOn {
    ConsoleOn() { rtl::setIoHook(ConsoleIoHook); }
    ~ConsoleOn() { rtl::setIoHook(nullptr); }
};

// The main window, made once for the test program as start-up makes it.
inline void EnsureMainWindow() {
    static bool made = false;
    if (made) return;
    made = true;
    static char startup[] = "cls";
    hostRun().slpCmdLine = startup;
    sOutput.busy = 1;
    ConsoleOn console;
    ASSERT_TRUE(RegisterWindowClasses(1));
    ASSERT_TRUE(CreateMainWindow(1, SW_SHOWNORMAL));
    headless::Pump();  // the posted start-up run
}

inline void Pump() {
    ConsoleOn console;
    headless::Pump();
}

// Runs `line` the way the main window does, with the console hook on.
inline int16_t RunLine(const std::string& line) {
    ConsoleOn console;
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    return RunCommandLine(buffer.data());
}

// Sets a file's modification time to a local date and time.
inline void SetTime(const std::filesystem::path& path, int year, int month, int day, int h, int m, int s) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_sec = s;
    t.tm_isdst = -1;
    const std::time_t when = std::mktime(&t);
    std::filesystem::last_write_time(path,
                                     std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(when)));
}

// A scratch folder that is drive D:, with win.ini [intl] sShortDate as given; the working folder
// (and so D:'s current directory) is D:\work.
struct ScratchDrive {
    std::filesystem::path root;
    std::filesystem::path work;
    std::filesystem::path oldCwd;

    explicit ScratchDrive(const std::string& shortDate = "MM/dd/yy") {
        std::string pattern = (std::filesystem::temp_directory_path() / "vork-run-XXXXXX").string();
        root = mkdtemp(pattern.data());
        work = root / "work";
        std::filesystem::create_directories(work);
        oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(work);
        SetShortDate(shortDate);
    }
    ~ScratchDrive() {
        std::error_code ec;
        std::filesystem::current_path(oldCwd, ec);
        plat::kernel::SetProfilePath("");
        ForgetFileDateOrder();
        std::filesystem::remove_all(root, ec);
    }
    void SetShortDate(const std::string& shortDate) {
        std::string ini = "[drives]\nD=" + root.string() + "\n";
        if (!shortDate.empty()) ini += "[intl]\nsShortDate=" + shortDate + "\n";
        WriteFile(root / "win.ini", ini);
        plat::kernel::SetProfilePath((root / "win.ini").c_str());
        ForgetFileDateOrder();
    }
};

// The state a command line starts from, set again around every test.
class RunTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureMainWindow();
        Reset();
    }
    void TearDown() override { Reset(); }
    static void Reset() {
        plat::kernel::FailAllocationAfter(0);
        exitCapture().sCommandMain = tessarin::main;
        toggles().sRedirectToClipboard = 0;
        ForgetRedirect();
        hostRun().sNameWordSkipped = 1;
        hostRun().VORKFrontEndVersion = 0;
        sOutput.busy = 1;
        headless::ClearMessageBoxes();
        // The pager's count outlives a run, as it does in the program; a test starts from
        // the count of a fresh process, whatever the tests before it reported.
        tessarin::lineCount = 0;
    }
};

}  // namespace runtest
