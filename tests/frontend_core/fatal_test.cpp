// Assertion reports, MessageFatalError, fatalErrorExit and the stack check's hook.
#include <unistd.h>

#include <cstdlib>

#include "core_fixture.h"

namespace {

using coretest::CoreTest;
using coretest::OutputCapture;

// With MB_OK as 0, MB_ICONHAND as 0x10 and MB_TASKMODAL as 0x2000 this is 0x2010, the same value
// the assertion box is checked against as a plain number.
constexpr UINT kBoxStyle = MB_OK | MB_ICONHAND | MB_TASKMODAL;

struct FormatCase {
    std::string expression;
    std::string file;
    WORD line;
    std::string expected;
};

TEST(AssertionFormat, ChosenByLength) {
    const std::string e48(48, 'e'), e49(49, 'e'), e60(60, 'x');
    const std::string f52(52, 'f'), f53(53, 'f'), f60(60, 'f');
    const FormatCase cases[] = {
        {"VORKFrontEndVersion == 0", "vork", 678, "line 678 in file 'vork' -> 'VORKFrontEndVersion == 0'"},
        {"(short)too >= (short)from", "vork", 2666, "line 2666 in file 'vork' -> '(short)too >= (short)from'"},
        // 48 + 4 + 27 = 79 still takes the full format, 80 does not.
        {e48, "vork", 65535, "line 65535 in file 'vork' -> '" + e48 + "'"},
        {e49, "vork", 1, "line 1 in file 'vork'"},
        {e60, "vork", 972, "line 972 in file 'vork'"},
        // File names: 52 + 27 = 79 keeps the file, 53 leaves only the line.
        {"", f52, 7, "line 7 in file '" + f52 + "' -> ''"},
        {"x", f52, 7, "line 7 in file '" + f52 + "'"},
        {"", f53, 7, "line 7"},
        {"x", f60, 12, "line 12"},
    };
    for (const FormatCase& c : cases) {
        char out[ASSERT_MESSAGE_SIZE];
        // The filler makes a missing terminator show up as trailing '#' characters instead of
        // passing on a stack that happened to hold zeros.
        std::memset(out, '#', sizeof out);
        FormatAssertionMessage(out, c.expression.c_str(), c.file.c_str(), c.line);
        EXPECT_EQ(out, c.expected) << c.expression.size() << "/" << c.file.size();
    }
}

TEST(AssertionFormat, MissingTextsCountAsEmpty) {
    char out[ASSERT_MESSAGE_SIZE];
    // The returned pointer is compared here, so the function must hand back the formatted text as
    // well as fill the buffer.
    EXPECT_STREQ(FormatAssertionMessage(out, nullptr, "vork", 3), "line 3 in file 'vork' -> ''");
    EXPECT_STREQ(FormatAssertionMessage(out, "x", nullptr, 4), "line 4 in file '' -> 'x'");
}

TEST_F(CoreTest, AssertionBoxIsRecordedWithBeep) {
    // Beeps are compared with a count taken beforehand, so those of earlier tests in the same
    // process do not matter.
    const int beeps = headless::BeepCount();
    ShowAssertionFailure("VORKFrontEndVersion == 0", ASSERT_SOURCE_NAME, 678);
    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    const auto& box = headless::MessageBoxes()[0];
    EXPECT_EQ(box.text, "line 678 in file 'vork' -> 'VORKFrontEndVersion == 0'");
    EXPECT_EQ(box.caption, "ASSERTION FAILURE");
    EXPECT_EQ(box.type, 0x2010);
    EXPECT_EQ(headless::BeepCount(), beeps + 1);
}

TEST_F(CoreTest, MessageFatalErrorWritesBeepsShowsAndReturns) {
    const int beeps = headless::BeepCount();
    OutputCapture out;
    MessageFatalError("Out Of Memory.");
    // Stop runs while the arguments are evaluated, so the hook is gone before a failed check could
    // print.
    EXPECT_EQ(out.Stop(), "MessageFatalError 'Out Of Memory.'\n");
    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(headless::MessageBoxes()[0].text, "Out Of Memory.");
    EXPECT_EQ(headless::MessageBoxes()[0].caption, "RUNTIME ERROR");
    EXPECT_EQ(headless::MessageBoxes()[0].type, kBoxStyle);
    EXPECT_EQ(headless::BeepCount(), beeps + 1);
}

TEST_F(CoreTest, MessageFatalErrorOutputIsCapturedDuringARun) {
    OutputCapture out(/*feedStore=*/true);
    MessageFatalError("Out Of Memory.");
    out.Stop();
    // The text and its line feed reach the store as separate pieces; they must end up as one line
    // that keeps its '\n'.
    EXPECT_EQ(coretest::StoredLines(), std::vector<std::string>{"MessageFatalError 'Out Of Memory.'\n"});
}

// Death tests: the statement runs in a child; standard output is sent to standard error
// there, unbuffered, so that what the report writes can be matched.
void ShowStdoutOnStderr() {
    // Death tests match their pattern against standard error alone.
    dup2(2, 1);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
}

TEST(AssertionDeathTest, FailedCheckEndsWithStatusOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The standard library's assert would abort with a signal, so status 1 also proves that the
    // project's own macro ran. The volatile operand keeps the comparison from being settled at
    // compile time.
    EXPECT_EXIT(
        {
            ShowStdoutOnStderr();
            volatile int zero = 0;
            assert(zero == 1);
        },
        ::testing::ExitedWithCode(1), "Warning: Memory may be corrupted\\.");
}

TEST_F(CoreTest, PassingCheckShowsNothing) {
    const int beeps = headless::BeepCount();
    const std::size_t boxes = headless::MessageBoxes().size();
    const int one = 1;
    assert(one == 1);
    assertAtLine(one == 1, 972);
    EXPECT_EQ(headless::MessageBoxes().size(), boxes);
    EXPECT_EQ(headless::BeepCount(), beeps);
}

// Leaves a mark in the scratch folder of the test that forked the child.
std::string gMarkDir;
// A file outlives the child, whereas a variable set there would be lost to the parent that checks
// it.
void Mark(const char* name) { std::fclose(std::fopen((gMarkDir + "/" + name).c_str(), "w")); }
void RegisteredExitFunction() { Mark("exit-function-ran"); }
bool Marked(const char* name) { return std::filesystem::exists(gMarkDir + "/" + name); }

// These children are forked from the test itself, so that they share its scratch folder.
TEST(FatalErrorDeathTest, ExitsAtOnceWithStatusOne) {
    coretest::ScratchDir dir;
    // Must be set before the fork, because the child works with its copy of the string.
    gMarkDir = dir.path.string();
    const std::string streamFile = dir.File("stream.txt");
    EXPECT_EXIT(
        {
            ShowStdoutOnStderr();
            std::atexit(RegisteredExitFunction);
            rtl::atexit(RegisteredExitFunction);
            // Text still buffered in a stream must not be flushed.
            std::FILE* f = std::fopen(streamFile.c_str(), "w");
            std::setvbuf(f, nullptr, _IOFBF, 4096);
            std::fputs("buffered text", f);
            fatalErrorExit("Heap is corrupted");
        },
        ::testing::ExitedWithCode(1), "MessageFatalError 'Heap is corrupted'\n");
    EXPECT_FALSE(Marked("exit-function-ran"));
    // The 13 characters fit in the 4096-byte buffer, so they could reach the file only through a
    // flush or close at exit.
    EXPECT_EQ(coretest::ReadFile(streamFile), "");
}

TEST(FatalErrorDeathTest, ExitCaptureIsNotReturnedTo) {
    coretest::ScratchDir dir;
    gMarkDir = dir.path.string();
    // If control came back from Catch, the child would leave the mark and end with status 3,
    // failing both checks.
    EXPECT_EXIT(
        {
            ShowStdoutOnStderr();
            CATCHBUF buf;
            Catch(buf, [] { fatalErrorExit("Stack Overflow"); });
            Mark("returned-to-capture");
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(1), "Stack Overflow");
    EXPECT_FALSE(Marked("returned-to-capture"));
}

TEST(FatalErrorDeathTest, StackOverflowGoesThroughFatalErrorExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The reserve of 2^40 bytes exceeds any real stack, so the check fails without actually
    // exhausting one. The hook has to be installed first, since it leads the failure to
    // fatalErrorExit; a check that returns ends in status 3.
    EXPECT_EXIT(
        {
            ShowStdoutOnStderr();
            InstallFatalErrorHook();
            rtl::setStackReserve(static_cast<std::size_t>(1) << 40);
            rtl::stackCheck();
            std::fputs("stack check returned\n", stderr);
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(1), "MessageFatalError 'Stack Overflow'\n");
}

}  // namespace
