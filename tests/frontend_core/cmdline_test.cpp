// Command-line parsing: redirection, words, the name-word rule, wildcard expansion and running
// out of memory.
#include <algorithm>

#include "core_fixture.h"
#include "frontend/host/state.h"
#include "frontend/host/redirect_file.h"

namespace {

using coretest::CoreTest;
using coretest::OutputCapture;
using coretest::ScratchDir;
using Args = std::vector<std::string>;

struct Parsed {
    CommandLine cl{};
    BOOL ok = FALSE;
    explicit Parsed(const char* line) { ok = ParseCommandLine(&cl, line); }
    ~Parsed() { FreeParsedCommandLine(&cl); }
    Args args() const {
        Args out;
        for (int i = 0; i < cl.argc; ++i) out.emplace_back(cl.argv[i]);
        return out;
    }
};

std::string RedirectName() { return redirect().redirectName ? redirect().redirectName : "<none>"; }

struct ParseCase {
    const char* line;
    WORD skippedBefore;
    Args args;
    WORD skippedAfter;
    WORD mode;
    std::string name;
};

TEST_F(CoreTest, ParseWordsAndRedirection) {
    const ParseCase cases[] = {
        {"", 1, {"VORK"}, 1, REDIRECT_NONE, "<none>"},
        {"    ", 1, {"VORK"}, 1, REDIRECT_NONE, "<none>"},
        {nullptr, 1, {"VORK"}, 1, REDIRECT_NONE, "<none>"},
        {"a  b", 1, {"VORK", "a", "b"}, 1, REDIRECT_NONE, "<none>"},
        {" a\tb ", 1, {"VORK", "a\tb"}, 1, REDIRECT_NONE, "<none>"},
        {"a b c d e f g", 1, {"VORK", "a", "b", "c", "d", "e", "f", "g"}, 1, REDIRECT_NONE, "<none>"},
        // The front end's own name as the first word.
        {"vork a b", 0, {"VORK", "a", "b"}, 1, REDIRECT_NONE, "<none>"},
        {"  VoRk", 0, {"VORK"}, 1, REDIRECT_NONE, "<none>"},
        {"vork vork", 0, {"VORK", "vork"}, 1, REDIRECT_NONE, "<none>"},
        {"x vork", 0, {"VORK", "x", "vork"}, 0, REDIRECT_NONE, "<none>"},
        {"vorkx a", 0, {"VORK", "vorkx", "a"}, 0, REDIRECT_NONE, "<none>"},
        {"vork a b", 1, {"VORK", "vork", "a", "b"}, 1, REDIRECT_NONE, "<none>"},
        // A text in double quotes is one word, the quotes left out; an unmatched quote runs
        // to the end of the line; quotes within a word join its parts.
        {"a \"b c\"", 1, {"VORK", "a", "b c"}, 1, REDIRECT_NONE, "<none>"},
        {"\"my a.bin\" \"my c.bin\"", 1, {"VORK", "my a.bin", "my c.bin"}, 1, REDIRECT_NONE, "<none>"},
        {"a \"b  c", 1, {"VORK", "a", "b  c"}, 1, REDIRECT_NONE, "<none>"},
        {"x\"y z\"w v", 1, {"VORK", "xy zw", "v"}, 1, REDIRECT_NONE, "<none>"},
        {"\"\" a", 1, {"VORK", "", "a"}, 1, REDIRECT_NONE, "<none>"},
        // Redirection: cut out of the line, however it is spaced.
        {"a b > out", 1, {"VORK", "a", "b"}, 1, REDIRECT_WRITE, "out"},
        {"a b >out", 1, {"VORK", "a", "b"}, 1, REDIRECT_WRITE, "out"},
        {"a b>out", 1, {"VORK", "a", "b"}, 1, REDIRECT_WRITE, "out"},
        {"a b>>out x", 1, {"VORK", "a", "b", "x"}, 1, REDIRECT_APPEND, "out"},
        {">> out a", 1, {"VORK", "a"}, 1, REDIRECT_APPEND, "out"},
        {"a >>>b", 1, {"VORK", "a"}, 1, 3, "b"},
        {"a >x>y", 1, {"VORK", "a"}, 1, REDIRECT_WRITE, "x>y"},
        {"a > out > second", 1, {"VORK", "a", ">", "second"}, 1, REDIRECT_WRITE, "out"},
        {"a \">\" b", 1, {"VORK", "a", ">", "b"}, 1, REDIRECT_NONE, "<none>"},
        // After a backslash, quotes no longer protect a '>'.
        {"c:\\x \"a>b\"", 1, {"VORK", "c:\\x", "a"}, 1, REDIRECT_WRITE, "b"},
        // A quoted name after '>' is one name, spaces included.
        {"a > \"x y\"", 1, {"VORK", "a"}, 1, REDIRECT_WRITE, "x y"},
        {"a >\"x y\" b", 1, {"VORK", "a", "b"}, 1, REDIRECT_WRITE, "x y"},
        {"a >> \"x y", 1, {"VORK", "a"}, 1, REDIRECT_APPEND, "x y"},
        {"a >", 1, {"VORK", "a"}, 1, REDIRECT_WRITE, ""},
        {"a\\>f", 1, {"VORK", "a\\"}, 1, REDIRECT_WRITE, "f"},
        {"a > \\f", 1, {"VORK", "a"}, 1, REDIRECT_WRITE, "\\f"},
        // Redirecting a line that starts with the name still drops the name.
        {"vork a >o", 0, {"VORK", "a"}, 1, REDIRECT_WRITE, "o"},
        // A word beginning with a single quote is never expanded.
        {"'?.c", 1, {"VORK", "'?.c"}, 1, REDIRECT_NONE, "<none>"},
    };
    for (const ParseCase& c : cases) {
        const std::string label = c.line ? c.line : "(null)";
        coretest::ResetStore();
        hostRun().sNameWordSkipped = c.skippedBefore;
        Parsed p(c.line);
        ASSERT_TRUE(p.ok) << label;
        EXPECT_EQ(p.args(), c.args) << label;
        EXPECT_EQ(p.cl.argv[p.cl.argc], nullptr) << label;
        EXPECT_EQ(hostRun().sNameWordSkipped, c.skippedAfter) << label;
        EXPECT_EQ(redirect().redirectMode, c.mode) << label;
        EXPECT_EQ(RedirectName(), c.name) << label;
    }
    EXPECT_TRUE(headless::MessageBoxes().empty());
}

TEST_F(CoreTest, ParseLeavesTheCallersLineAlone) {
    char line[] = "a b>out";
    hostRun().sNameWordSkipped = 1;
    Parsed p(line);
    EXPECT_STREQ(line, "a b>out");
    EXPECT_EQ(p.args(), (Args{"VORK", "a", "b"}));
}

// A folder with normal files, a hidden one and subfolders whose names match as well.
struct Fixture {
    ScratchDir dir;
    std::string root;
    Fixture() {
        root = dir.path.string();
        for (const char* name : {"a.c", "b.c", "c.c", "d.c", "e.c", "f.c", "Mixed.c", "note.txt", ".hidden.c"})
            dir.File(name, "x");
        dir.Dir("sub.c");
        dir.Dir("dir");
        dir.File("sub/x.c", "x");
        dir.File("sub/y.c", "x");
        dir.File("sub/.h.c", "x");
    }
};

// The names the DOS search gives for `pattern`, in its order.
Args Found(const std::string& pattern) {
    Args out;
    plat::dos::FindData found;
    for (int rc = plat::dos::FindFirst(pattern.c_str(), 0, &found); rc == 0; rc = plat::dos::FindNext(&found))
        out.push_back(found.name);
    return out;
}

TEST_F(CoreTest, WildcardsExpandToNormalFilesOnly) {
    Fixture f;
    const std::string r = f.root;
    hostRun().sNameWordSkipped = 1;
    {
        // Directory part with '/', expanded in the order of the search; the hidden file and the
        // folder sub.c are not produced.
        Parsed p(("x " + r + "/*.c y").c_str());
        ASSERT_TRUE(p.ok);
        Args expected{"VORK", "x"};
        for (const std::string& name : Found(r + "/*.c")) expected.push_back(r + "/" + name);
        expected.push_back("y");
        EXPECT_EQ(p.args(), expected);
        Args names(expected.begin() + 2, expected.end() - 1);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (Args{r + "/Mixed.c", r + "/a.c", r + "/b.c", r + "/c.c", r + "/d.c", r + "/e.c", r + "/f.c"}));
        EXPECT_EQ(p.cl.expandedCount, 7u);
        EXPECT_EQ(p.cl.argv[p.cl.argc], nullptr);
    }
    {
        // Backslash and '?' in a subfolder; the names keep the word's directory part as written.
        Parsed p((r + "\\sub\\?.c").c_str());
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.args(), (Args{"VORK", r + "\\sub\\x.c", r + "\\sub\\y.c"}));
    }
    {
        // A word that matches nothing is dropped; an ordinary word next to it is not.
        Parsed p((r + "/*.xyz plain " + r + "/nothere/*.c").c_str());
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.args(), (Args{"VORK", "plain"}));
        EXPECT_EQ(p.cl.expandedCount, 0u);
    }
    {
        // Quoted, the wildcard still expands (the quotes left out).
        Parsed p(("\"" + r + "/sub/?.c\"").c_str());
        EXPECT_EQ(p.args(), (Args{"VORK", r + "/sub/x.c", r + "/sub/y.c"}));
    }
}

TEST_F(CoreTest, WildcardsRelativeToTheCurrentDirectory) {
    Fixture f;
    std::string before;
    ASSERT_TRUE(plat::dos::GetCurrentDirectory(0, &before));
    ASSERT_EQ(plat::dos::ChangeDirectory(f.root.c_str()), 0);
    hostRun().sNameWordSkipped = 1;
    {
        Parsed p("sub\\*.c");
        EXPECT_EQ(p.args(), (Args{"VORK", "sub\\x.c", "sub\\y.c"}));
    }
    {
        std::string drive;
        ASSERT_TRUE(plat::dos::GetCurrentDirectory(0, &drive));
        const std::string word = drive.substr(0, 2) + "?.c";  // "C:?.c"
        Parsed p(word.c_str());
        Args expected{"VORK"};
        for (const char* name : {"a.c", "b.c", "c.c", "d.c", "e.c", "f.c"}) expected.push_back(drive.substr(0, 2) + name);
        EXPECT_EQ(p.args(), expected);
    }
    plat::dos::ChangeDirectory(before.c_str());
}

// A word that matches host names as written expands to them; only otherwise is it a DOS path.
TEST_F(CoreTest, WildcardsMatchHostNamesAsWrittenFirst) {
    ScratchDir dir;
    dir.File("back\\one.c");
    dir.File("back/two.c");
    std::string before;
    ASSERT_TRUE(plat::dos::GetCurrentDirectory(0, &before));
    ASSERT_EQ(plat::dos::ChangeDirectory(dir.path.c_str()), 0);
    hostRun().sNameWordSkipped = 1;
    EXPECT_EQ(Parsed("back\\*.c").args(), (Args{"VORK", "back\\one.c"}));
    EXPECT_EQ(Parsed("back\\t*.c").args(), (Args{"VORK", "back\\two.c"}));
    EXPECT_EQ(Parsed("back/*.c").args(), (Args{"VORK", "back/two.c"}));
    plat::dos::ChangeDirectory(before.c_str());
}

TEST_F(CoreTest, LongDirectoryPartExpandsLikeAnyOther) {
    ScratchDir dir;
    const std::string deep = std::string(40, 'd') + "/" + std::string(50, 'e');
    dir.File(deep + "/one.c", "x");
    const std::string word = dir.path.string() + "/" + deep + "/*.c";
    ASSERT_GT(word.size() - 4, 79u);
    hostRun().sNameWordSkipped = 1;
    Parsed p(word.c_str());
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.args(), (Args{"VORK", dir.path.string() + "/" + deep + "/one.c"}));
}

// Neither a wildcard that matches thousands of files nor a line of 64 KB or more is held to
// one 64 KB block.
TEST_F(CoreTest, ManyNamesAndLongLinesParse) {
    ScratchDir dir;
    constexpr int kFiles = 10000;
    for (int i = 0; i < kFiles; ++i) {
        std::string name = "f";
        name += std::to_string(i);
        std::FILE* f = std::fopen((dir.path / name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    hostRun().sNameWordSkipped = 1;
    {
        Parsed p((dir.path.string() + "/* last").c_str());
        ASSERT_TRUE(p.ok);
        ASSERT_EQ(p.cl.argc, kFiles + 2);
        EXPECT_EQ(p.cl.expandedCount, static_cast<uint32_t>(kFiles));
        EXPECT_EQ(std::string(p.cl.argv[1]), dir.path.string() + "/f0");
        EXPECT_STREQ(p.cl.argv[kFiles + 1], "last");
        EXPECT_EQ(p.cl.argv[p.cl.argc], nullptr);
    }
    {
        std::string line;
        for (int i = 0; i < 40000; ++i) line += "w ";
        line += "end";
        ASSERT_GT(line.size(), 65536u);
        Parsed p(line.c_str());
        ASSERT_TRUE(p.ok);
        ASSERT_EQ(p.cl.argc, 40002);
        EXPECT_STREQ(p.cl.argv[40000], "w");
        EXPECT_STREQ(p.cl.argv[40001], "end");
    }
    EXPECT_TRUE(headless::MessageBoxes().empty());
}

// Fails the n-th allocation of one parse for n = 1, 2, ... until the parse succeeds; each
// failure must report "Out Of Memory." and give nothing back, and the final parse must equal an
// undisturbed one.
TEST_F(CoreTest, OutOfMemoryAtEveryAllocationOfTheParse) {
    Fixture f;
    // Redirect name, more than five words, more than four expanded names.
    const std::string line = "p q r s t u " + f.root + "/?.c v >" + f.root + "/out";
    hostRun().sNameWordSkipped = 1;
    Args expected;
    {
        Parsed p(line.c_str());
        ASSERT_TRUE(p.ok);
        expected = p.args();
    }
    unsigned n = 1;
    for (;; ++n) {
        ASSERT_LT(n, 100u);
        coretest::ResetStore();
        headless::ClearMessageBoxes();
        OutputCapture out;
        plat::kernel::FailAllocationAfter(n);
        Parsed p(line.c_str());
        plat::kernel::FailAllocationAfter(0);
        const std::string printed = out.Stop();
        if (p.ok) {
            EXPECT_EQ(p.args(), expected);
            EXPECT_EQ(RedirectName(), f.root + "/out");
            EXPECT_TRUE(headless::MessageBoxes().empty());
            break;
        }
        EXPECT_EQ(p.cl.argv, nullptr) << "n=" << n;
        EXPECT_EQ(p.cl.argc, 0) << "n=" << n;
        EXPECT_EQ(p.cl.expandedNames, nullptr) << "n=" << n;
        ASSERT_EQ(headless::MessageBoxes().size(), 1u) << "n=" << n;
        EXPECT_EQ(headless::MessageBoxes()[0].text, "Out Of Memory.");
        EXPECT_EQ(headless::MessageBoxes()[0].caption, "RUNTIME ERROR");
        EXPECT_EQ(printed, "MessageFatalError 'Out Of Memory.'\n");
    }
    // The loop met every allocation: the line copy, the redirect name, the word array (5, 10
    // entries), the expanded array (5, 10, 15), six names and the name list (4, 8).
    EXPECT_EQ(n, 16u);
}

TEST_F(CoreTest, LineCopyFailureIsReportedAlone) {
    CommandLine cl{};
    OutputCapture out;
    plat::kernel::FailAllocationAfter(1);
    const BOOL copied = CopyCommandLine(&cl, "a b");
    plat::kernel::FailAllocationAfter(0);
    out.Stop();
    EXPECT_FALSE(copied);
    EXPECT_EQ(cl.lineCopy, nullptr);
    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(headless::MessageBoxes()[0].text, "Out Of Memory.");
    FreeParsedCommandLine(&cl);
    // Copy first, split later: the runner's order.
    ASSERT_TRUE(CopyCommandLine(&cl, "vork a"));
    hostRun().sNameWordSkipped = 0;
    ASSERT_TRUE(SplitCommandLine(&cl));
    EXPECT_EQ(cl.argc, 2);
    EXPECT_STREQ(cl.argv[1], "a");
    FreeExpandedNames(&cl);
    FreeParsedCommandLine(&cl);
    EXPECT_EQ(cl.lineCopy, nullptr);
    EXPECT_EQ(cl.argv, nullptr);
}

}  // namespace
