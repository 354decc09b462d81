// The built-in commands on a fixture folder: the command word, cd, dir (hidden files, a folder
// named like a pattern, long names, a file past 4 GiB, the date orders), type, quoted names, the
// drive command and the character-set conversion.
#include "run_fixture.h"
#include "frontend/host/state.h"
#include "frontend/host/runner.h"

namespace {

using namespace runtest;
namespace fs = std::filesystem;

const std::string kTime = "  03-05-23  10:20:30\n";
const std::string kOldTime = "  03-05-93  08:09:10\n";

// D:\work with files of every kind the listing treats differently.
struct Fixture : ScratchDrive {
    explicit Fixture(const std::string& shortDate = "MM/dd/yy") : ScratchDrive(shortDate) {
        WriteFile(work / "Alpha.TXT", "hello");
        WriteFile(work / "beta.c", "x\n");
        WriteFile(work / ".hidden", "h");
        WriteFile(work / "Sub" / "inner.txt", "in");
        WriteFile(work / "d*" / "inside.txt", "");
        WriteFile(work / "d1.txt", "1");
        WriteFile(work / "long_file_name_with_more_than_24_chars.txt", "");
        WriteFile(work / "old.txt", "old");
        // Sparse: 5 GiB of nothing.
        WriteFile(work / "big.bin", "");
        fs::resize_file(work / "big.bin", 5ull << 30);
        for (const char* name : {"Alpha.TXT", "beta.c", ".hidden", "Sub/inner.txt", "d*/inside.txt", "d1.txt",
                                 "long_file_name_with_more_than_24_chars.txt", "big.bin", "Sub", "d*"})
            SetTime(work / name, 2023, 3, 5, 10, 20, 30);
        SetTime(work / "old.txt", 1993, 3, 5, 8, 9, 10);
        SetTime(work, 2023, 3, 5, 10, 20, 30);
        SetTime(root, 2023, 3, 5, 10, 20, 30);
    }
};

// A command that records its arguments.
std::vector<std::string> sArguments;
int RecordArguments(int argc, char** argv) {
    sArguments.assign(argv, argv + argc);
    return 0;
}

TEST_F(RunTest, CommandWordFindsTheBuiltin) {
    const struct {
        const char* line;
        int16_t result;
    } cases[] = {
        {"cd", BUILTIN_CD},   {"CD", BUILTIN_CD},       {"Cd x", BUILTIN_CD},       {"cd\tx", BUILTIN_CD},
        {"dir", BUILTIN_DIR}, {"DIR *.c", BUILTIN_DIR}, {"cls", BUILTIN_CLS},       {"type a", BUILTIN_TYPE},
        {"cdx", 0},           {"directory", 0},         {" cd", 0},                 {"cd\\temp", 0},
        {"", 0},              {"c", 0},                 {"types", 0},               {"vork", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(FindBuiltin(c.line), c.result) << c.line;
    EXPECT_EQ(FindBuiltin(nullptr), 0);
}

TEST_F(RunTest, DirListsTheFolder) {
    Fixture f;
    const Lines head = {
        "Directory of *.*\n",
        ".                           <DIR>" + kTime,
        "..                          <DIR>" + kTime,
        "Alpha.TXT                       5" + kTime,
        "Sub                         <DIR>" + kTime,
        "beta.c                          2" + kTime,
        "big.bin                  5368709120" + kTime,
        "d*                          <DIR>" + kTime,
        "d1.txt                          1" + kTime,
        "long_file_name_with_more_than_24_chars.txt        0" + kTime,
        "old.txt                         3" + kOldTime,
        "\n",
    };
    EXPECT_EQ(RunLine("dir"), 0);
    Lines lines = StoredLines();
    ASSERT_EQ(lines.size(), head.size() + 1) << StoredText();
    const std::string totals = lines.back();
    lines.pop_back();
    EXPECT_EQ(lines, head);
    // The free space is the drive's own; everything else is fixed.
    const std::string prefix = "6 Files, 5368709131 Bytes total, ";
    EXPECT_EQ(totals.compare(0, prefix.size(), prefix), 0) << totals;
    const long long freeBytes = std::atoll(totals.c_str() + prefix.size());
    EXPECT_GT(freeBytes, 0) << totals;
    EXPECT_EQ(totals.substr(totals.size() - 12), " Bytes free\n") << totals;
}

TEST_F(RunTest, DirPatterns) {
    Fixture f;
    const std::string dots = ".                           <DIR>" + kTime + "..                          <DIR>" + kTime;
    const std::string none = "  No matching files found.\n\n";
    const struct {
        std::string line;
        std::string listing;  // everything before the totals
    } cases[] = {
        {"dir *.c", "Directory of *.c\nbeta.c                          2" + kTime},
        // A folder is listed inside, found without regard to case and shown as it is spelt.
        {"dir sub", "Directory of Sub\\*.*\n" + dots + "inner.txt                       2" + kTime},
        {"dir Sub\\", "Directory of Sub\\*.*\n" + dots + "inner.txt                       2" + kTime},
        // A folder whose name is a pattern is that folder when it comes first.
        {"dir d*", "Directory of d*\\*.*\n" + dots + "inside.txt                      0" + kTime},
        {"dir d?.txt", "Directory of d?.txt\nd1.txt                          1" + kTime},
        {"dir ..", "Directory of ..\\*.*\nwin.ini"},
        {"dir d:old.txt", "Directory of d:old.txt\nold.txt                         3" + kOldTime},
        {"dir .hidden", "Directory of .hidden\n" + none},
        {"dir nothing*.xyz", "Directory of nothing*.xyz\n" + none},
        // Two spaces: the pattern begins with a space.
        {"dir  *.c", "Directory of  *.c\n" + none},
        {"dir " + std::string(3000, 'x'), "Directory of " + std::string(3000, 'x') + "\n" + none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunLine(c.line), 0) << c.line;
        const std::string text = StoredText();
        EXPECT_EQ(text.compare(0, c.listing.size(), c.listing), 0) << c.line << "\n" << text;
    }
}

// A file past 4 GiB shows its true size also when the pattern was found as written on Linux,
// where a backslash is part of a name and not a separator.
TEST_F(RunTest, DirMeasuresALargeFileFoundAsWritten) {
    ScratchDrive drive;
    WriteFile(drive.work / "x\\big.bin", "");
    fs::resize_file(drive.work / "x\\big.bin", 5ull << 30);
    SetTime(drive.work / "x\\big.bin", 2023, 3, 5, 10, 20, 30);
    EXPECT_EQ(RunLine("dir x\\*.bin"), 0);
    const Lines lines = StoredLines();
    ASSERT_GE(lines.size(), 2u) << StoredText();
    EXPECT_EQ(lines[1], "x\\big.bin                5368709120" + kTime);
}

TEST_F(RunTest, DirDateFollowsTheShortDateSetting) {
    Fixture f;
    // Every field at its largest: the last day of December, just before midnight.
    WriteFile(f.work / "late.txt", "l");
    SetTime(f.work / "late.txt", 2009, 12, 31, 23, 59, 58);
    const struct {
        const char* setting;
        const char* old;
        const char* recent;
        const char* late;
    } cases[] = {
        {"MM/dd/yy", "03-05-93", "03-05-23", "12-31-09"},
        {"dd.MM.yy", "05-03-93", "05-03-23", "31-12-09"},
        {"yyyy-MM-dd", "93-03-05", "23-03-05", "09-12-31"},
        {"M/d/yyyy", "03-05-93", "03-05-23", "12-31-09"},
    };
    for (const auto& c : cases) {
        f.SetShortDate(c.setting);
        RunLine("dir old.txt");
        EXPECT_EQ(StoredLines().at(1), std::string("old.txt                         3  ") + c.old + "  08:09:10\n")
            << c.setting;
        RunLine("dir beta.c");
        EXPECT_EQ(StoredLines().at(1), std::string("beta.c                          2  ") + c.recent + "  10:20:30\n")
            << c.setting;
        RunLine("dir late.txt");
        EXPECT_EQ(StoredLines().at(1), std::string("late.txt                        1  ") + c.late + "  23:59:58\n")
            << c.setting;
    }
    // The order is read once and kept.
    f.SetShortDate("dd.MM.yy");
    EXPECT_STREQ(FormatFileDate(5, 3, 103), "05-03-03");
    f.SetShortDate("yy.MM.dd");
    sOutput.busy = 1;
    EXPECT_STREQ(FormatFileDate(5, 3, 93), "93-03-05");
    EXPECT_STREQ(FormatFileDate(31, 12, 199), "99-12-31");
}

TEST_F(RunTest, ChangeDirectory) {
    Fixture f;
    WriteFile(f.root / "other" / "x", "");
    const std::string work = "D:\\work";
    const struct {
        std::string line;
        Lines lines;
    } cases[] = {
        {"cd", {"Current directory is " + work + "\n", "\n"}},
        {"CD Sub", {"Directory changed to " + work + "\\Sub\n", "\n"}},
        {"Cd", {"Current directory is " + work + "\\Sub\n", "\n"}},
        {"cd ..", {"Directory changed to " + work + "\n", "\n"}},
        {"cd   \\work\\Sub  ", {"Directory changed to " + work + "\\Sub\n", "\n"}},
        {"cd d:\\work", {"Directory changed to " + work + "\n", "\n"}},
        {"cd nowhere", {"No such directory: nowhere \n", "\n"}},
        {"cd " + std::string(3000, 'y'), {"No such directory: " + std::string(3000, 'y') + " \n", "\n"}},
        {"cd \\other", {"Directory changed to D:\\other\n", "\n"}},
        {"cd \\work", {"Directory changed to " + work + "\n", "\n"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunLine(c.line), 0) << c.line;
        EXPECT_EQ(StoredLines(), c.lines) << c.line;
    }
    EXPECT_EQ(fs::current_path(), f.work);
}

TEST_F(RunTest, ChangeDirectoryOnAnotherDriveSelectsItEvenWhenItFails) {
    Fixture f;
    fs::create_directories(f.root / "e");
    WriteFile(f.root / "win.ini", "[drives]\nD=" + f.root.string() + "\nE=" + (f.root / "e").string() + "\n");
    plat::kernel::SetProfilePath((f.root / "win.ini").c_str());
    RunLine("cd e:\\temp");
    EXPECT_EQ(StoredLines(), (Lines{"No such directory: e:\\temp \n", "\n"}));
    EXPECT_EQ(plat::dos::GetDrive(), 5);
    RunLine("d:");
    EXPECT_EQ(StoredLines(), Lines{"Current drive is D:\n"});
}

TEST_F(RunTest, LinesThatAreNotBuiltinsReachTheCommand) {
    Fixture f;
    exitCapture().sCommandMain = RecordArguments;
    const struct {
        const char* line;
        std::vector<std::string> args;
    } cases[] = {
        {"cd\\temp", {"VORK", "cd\\temp"}},
        {" cd x", {"VORK", "cd", "x"}},
        {"cdx", {"VORK", "cdx"}},
        {"directory", {"VORK", "directory"}},
        {"ab:", {"VORK", "ab:"}},
    };
    for (const auto& c : cases) {
        sArguments.clear();
        EXPECT_EQ(RunLine(c.line), 0) << c.line;
        EXPECT_EQ(sArguments, c.args) << c.line;
    }
}

TEST_F(RunTest, TypePrintsTheFile) {
    Fixture f;
    const std::string longLine(600, 'a');
    WriteFile(f.work / "long.txt", longLine + "\nend\n");
    WriteFile(f.work / "crlf.txt", "a\r\nb\r\n");
    // Many blocks' worth of lines of every length, a long one among them, no final line feed.
    Lines many;
    std::string manyText;
    for (int i = 0; i < 12000; ++i) {
        const std::string line = std::to_string(i) + std::string(static_cast<size_t>(i % 37), '.') +
                                 (i == 7000 ? longLine : "") + (i == 11999 ? "" : "\n");
        many.push_back(line);
        manyText += line;
    }
    WriteFile(f.work / "many.txt", manyText);
    const struct {
        const char* line;
        Lines lines;
    } cases[] = {
        {"type many.txt", many},
        {"type Alpha.TXT", {"hello"}},
        {"TYPE beta.c   ", {"x\n"}},
        {"type long.txt", {longLine + "\n", "end\n"}},
        {"type crlf.txt", {"a\n", "b\n"}},
        {"type Sub\\inner.txt", {"in"}},
        {"type", {"Invalid number of parameters\n"}},
        {"type   ", {"Invalid number of parameters\n"}},
        {"type\tbeta.c", {"Invalid number of parameters\n"}},
        {"type Sub", {"Cannot open file: Sub\n"}},
        {"type missing.txt", {"Cannot open file: missing.txt\n"}},
        // A read that fails: said at the first byte that could not be read.
        {"type /proc/self/mem", {"Read error in /proc/self/mem at 0.\n"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunLine(c.line), 0) << c.line;
        EXPECT_EQ(StoredLines(), c.lines) << c.line;
    }
}

// A name in double quotes (as a dropped name with a blank comes, or typed so) is the name
// without them, for the built-ins and the command alike.
TEST_F(RunTest, QuotedNamesWithBlanksReachTheBuiltinsAndTheCommand) {
    Fixture f;
    WriteFile(f.work / "my a.bin", "first");
    WriteFile(f.work / "my dir" / "in it.txt", "inside");
    const struct {
        const char* line;
        Lines lines;
    } cases[] = {
        {"type \"my a.bin\"", {"first"}},
        {"type \"my dir\\in it.txt\"", {"inside"}},
        {"type \"no such file\"", {"Cannot open file: no such file\n"}},
        {"dir \"my dir\"", {}},  // checked below
        {"cd \"my dir\"", {"Directory changed to D:\\work\\my dir\n", "\n"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunLine(c.line), 0) << c.line;
        if (std::string(c.line).rfind("dir ", 0) == 0) {
            const Lines lines = StoredLines();
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines[0], "Directory of my dir\\*.*\n") << c.line;
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("in it.txt", 0) == 0; }))
                << c.line;
            continue;
        }
        EXPECT_EQ(StoredLines(), c.lines) << c.line;
    }
    ASSERT_EQ(plat::dos::ChangeDirectory("D:\\work"), 0);
    exitCapture().sCommandMain = RecordArguments;
    sArguments.clear();
    RunLine("\"my a.bin\" \"my dir\\in it.txt\" -b1");
    EXPECT_EQ(sArguments, (std::vector<std::string>{"VORK", "my a.bin", "my dir\\in it.txt", "-b1"}));
}

TEST_F(RunTest, DriveCommandAndCls) {
    Fixture f;
    const struct {
        const char* line;
        Lines lines;
    } cases[] = {
        {"d:", {"Current drive is D:\n"}},
        {"c:", {"Current drive is C:\n"}},
        {"q:", {"Current drive is C:\n"}},  // no such drive: the current one stays
        {"D:  ", {"Current drive is D:\n"}},
        {"cls", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunLine(c.line), 0) << c.line;
        EXPECT_EQ(StoredLines(), c.lines) << c.line;
    }
    char line[] = "cls";
    ConsoleOn console;
    EXPECT_EQ(RunBuiltin(line), BUILTIN_CLS);
    char drive[] = "d:";
    EXPECT_EQ(RunBuiltin(drive), BUILTIN_DRIVE);
    char other[] = "tessarin a b";
    EXPECT_EQ(RunBuiltin(other), BUILTIN_NONE);
}

// ---- Names that are not ASCII ------------------------------------------------------------------

const std::string kUmlautUtf8 = "\xC3\xBCmlaut.txt";   // ümlaut.txt, as stored
const std::string kCafeLatin1 = "caf\xE9.txt";          // café.txt, stored in Latin-1
const std::string kSnowUtf8 = "snow\xE2\x98\x83.txt";   // a snowman: in neither set

// D:\work with a UTF-8 name, a Latin-1 name, a name with a character neither set has, and a
// UTF-8 folder; the pane in the display mode given, for the life of the fixture.
struct NamesFixture : ScratchDrive {
    WORD savedMode;
    explicit NamesFixture(WORD mode) : savedMode(toggles().sCharSetMode) {
        toggles().sCharSetMode = mode;
        WriteFile(work / kUmlautUtf8, "same\n");
        WriteFile(work / "t.txt", "same\n");
        WriteFile(work / kCafeLatin1, "latin\n");
        WriteFile(work / kSnowUtf8, "snow\n");
        WriteFile(work / "d\xC3\xAFr" / "in.txt", "in\n");
    }
    ~NamesFixture() { toggles().sCharSetMode = savedMode; }
};

// The pane's set in each mode: how ü, é and ï are shown, and the ANSI text they are typed as.
struct ModeCase {
    WORD mode;
    const char* u;
    const char* e;
    const char* i;
};
constexpr ModeCase kModes[] = {
    {IDM_OEM, "\x81", "\x82", "\x8B"},
    {CHARSET_MODE_INITIAL, "\x81", "\x82", "\x8B"},
    {IDM_ANSI, "\xFC", "\xE9", "\xEF"},
    {IDM_COURIER, "\xFC", "\xE9", "\xEF"},
};

std::string Shown(const std::string& name) { return name + std::string(name.size() < 24 ? 24 - name.size() : 0, ' '); }

TEST_F(RunTest, DirAndCdShowNamesInThePanesSet) {
    for (const ModeCase& m : kModes) {
        SCOPED_TRACE(m.mode);
        NamesFixture f(m.mode);
        EXPECT_EQ(RunLine("dir *.txt"), 0);
        Lines lines = StoredLines();
        ASSERT_GE(lines.size(), 5u) << StoredText();
        EXPECT_EQ(lines[0], "Directory of *.txt\n");
        const std::string names[] = {std::string("caf") + m.e + ".txt", "snow?.txt", "t.txt",
                                     std::string(m.u) + "mlaut.txt"};
        for (int k = 0; k < 4; ++k) EXPECT_EQ(lines[1 + k].substr(0, 25), Shown(names[k]) + " ") << lines[1 + k];

        // The folder named in the edit line's text is listed, and shown in the pane's set.
        EXPECT_EQ(RunLine("dir d\xEFr"), 0);
        lines = StoredLines();
        ASSERT_GE(lines.size(), 4u) << StoredText();
        EXPECT_EQ(lines[0], std::string("Directory of d") + m.i + "r\\*.*\n");
        EXPECT_EQ(lines[3].substr(0, 25), Shown("in.txt") + " ");

        EXPECT_EQ(RunLine("cd d\xEFr"), 0);
        EXPECT_EQ(StoredLines(), (Lines{std::string("Directory changed to D:\\work\\d") + m.i + "r\n", "\n"}));
        EXPECT_EQ(RunLine("cd"), 0);
        EXPECT_EQ(StoredLines(), (Lines{std::string("Current directory is D:\\work\\d") + m.i + "r\n", "\n"}));
        EXPECT_EQ(RunLine("cd n\xEFx"), 0);
        EXPECT_EQ(StoredLines(), (Lines{std::string("No such directory: n") + m.i + "x \n", "\n"}));
    }
}

// What is typed in the edit line (ANSI text) opens the file whose name it spells, in every mode:
// type, the comparison, and a redirect file made with that name.
TEST_F(RunTest, TypedNamesOpenTheirFiles) {
    for (const ModeCase& m : kModes) {
        SCOPED_TRACE(m.mode);
        NamesFixture f(m.mode);
        EXPECT_EQ(RunLine("type \xFCmlaut.txt"), 0);
        EXPECT_EQ(StoredLines(), Lines{"same\n"});
        EXPECT_EQ(RunLine("type caf\xE9.txt"), 0);
        EXPECT_EQ(StoredLines(), Lines{"latin\n"});
        EXPECT_EQ(RunLine("type n\xE9.txt"), 0);
        EXPECT_EQ(StoredLines(), Lines{std::string("Cannot open file: n") + m.e + ".txt\n"});

        RunLine("\xFCmlaut.txt caf\xE9.txt >r\xE9sult.txt");
        EXPECT_EQ(StoredText().find("not found"), std::string::npos) << StoredText();
        EXPECT_NE(StoredText().find("Thanks for using Tessarin."), std::string::npos) << StoredText();
        EXPECT_NE(ReadFile(f.work / "r\xC3\xA9sult.txt").find("Location"), std::string::npos);
    }
}

// A wildcard hands the command every matching name: in the edit line's text where it can hold
// the name, else as the name is stored, so that a name shown with '?' still opens.
TEST_F(RunTest, WildcardsHandOnNamesTheCommandCanOpen) {
    NamesFixture f(IDM_OEM);
    exitCapture().sCommandMain = RecordArguments;
    sArguments.clear();
    EXPECT_EQ(RunLine("*.txt"), 0);
    EXPECT_EQ(sArguments, (std::vector<std::string>{"VORK", kCafeLatin1, kSnowUtf8, "t.txt", "\xFCmlaut.txt"}));
    EXPECT_EQ(RunLine("d\xEFr\\*.*"), 0);
    EXPECT_EQ(sArguments, (std::vector<std::string>{"VORK", "d\xEFr\\in.txt"}));

    exitCapture().sCommandMain = tessarin::main;
    RunLine("snow*.txt s?ow?.txt");
    EXPECT_NE(StoredText().find("Thanks for using Tessarin."), std::string::npos) << StoredText();
    RunLine("d\xEFr\\*.* d\xEFr\\in.txt");
    EXPECT_NE(StoredText().find("Thanks for using Tessarin."), std::string::npos) << StoredText();
}

TEST_F(RunTest, ConvertCharSetOnlyInTheAnsiModes) {
    const WORD saved = toggles().sCharSetMode;
    const struct {
        WORD mode;
        const char* shown;
    } cases[] = {
        {0, "\x82"}, {CHARSET_MODE_INITIAL, "\x82"}, {IDM_OEM, "\x82"}, {IDM_ANSI, "\xE9"}, {IDM_COURIER, "\xE9"},
    };
    for (const auto& c : cases) {
        toggles().sCharSetMode = c.mode;
        char oem[] = "\x82";
        EXPECT_STREQ(ConvertCharSet(FALSE, oem), c.shown) << c.mode;
        char ansi[] = "\xE9";
        EXPECT_STREQ(ConvertCharSet(TRUE, ansi), "\x82") << c.mode;
    }
    EXPECT_EQ(ConvertCharSet(FALSE, nullptr), nullptr);
    toggles().sCharSetMode = saved;
}

}  // namespace
