// DOS services over a fixture folder mapped as drive D: through a temporary win.ini.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include <vector>

#include "platform/rtl.h"
#include "platform/win16.h"

namespace {

// Builds a throwaway folder for each fixture test, maps it as a drive through a profile file, and
// runs the DOS calls against real files. Dos makes the folder tree and DosNames adds names stored
// in different encodings; File writes a fixture file, Find runs a whole search and ReadAll opens
// by name. Drive numbers count from A = 1, and 0 means the current drive. The current drive, each
// drive's directory, the process's working folder and the set of names are shared by the whole
// process, so the fixtures set them up before each test and TearDown puts the working folder and
// the set back.
constexpr int D = 4, E = 5, C = 3;

// Gives an empty string when getcwd fails, so a comparison with an expected folder fails cleanly
// instead of reading an unset buffer.
std::string Cwd() {
    char buf[PATH_MAX];
    return getcwd(buf, sizeof buf) ? buf : "";
}

class Dos : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = Cwd();
        char pattern[] = "/tmp/vork-dos-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        char real[PATH_MAX];
        ASSERT_NE(realpath(pattern, real), nullptr);
        root_ = real;
        fixture_ = root_ + "/data";
        mkdir(fixture_.c_str(), 0755);
        for (const char* name : {"alpha.txt", "Beta.TXT", "gamma", ".hidden", "a1.c", "a22.c", "ro.txt"})
            File(name, "12345");
        chmod((fixture_ + "/ro.txt").c_str(), 0444);
        mkdir((fixture_ + "/sub").c_str(), 0755);
        File("sub/inner.c", "int x;\n");
        File("sub/x.c", "");
        mkdir((fixture_ + "/sub/deeper").c_str(), 0755);
        ASSERT_EQ(symlink("nowhere", (fixture_ + "/dangling").c_str()), 0);
        std::ofstream(root_ + "/win.ini") << "[drives]\nD=" << fixture_ << "\ne=" << root_
                                          << "/missing\n";
        plat::kernel::SetProfilePath((root_ + "/win.ini").c_str());
    }
    void TearDown() override {
        ASSERT_EQ(chdir(saved_.c_str()), 0);
        plat::kernel::SetProfilePath("");
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    void File(const std::string& name, const std::string& text) {
        std::ofstream(fixture_ + "/" + name) << text;
    }
    std::vector<std::string> Find(const std::string& pattern, unsigned attributes, int* error = nullptr) {
        std::vector<std::string> names;
        plat::dos::FindData data;
        int rc = plat::dos::FindFirst(pattern.c_str(), attributes, &data);
        if (error) *error = rc;
        while (rc == 0) {
            names.push_back(data.name);
            rc = plat::dos::FindNext(&data);
        }
        if (!names.empty()) {
            EXPECT_EQ(rc, plat::dos::ERR_NO_MORE_FILES);
        }
        return names;
    }

    std::string saved_, root_, fixture_;
};

using Names = std::vector<std::string>;

TEST_F(Dos, FindFirstNextPatternsAndMasks) {
    // Links that cannot be followed are entries of their own, system entries.
    ASSERT_EQ(symlink("loop2", (fixture_ + "/loop1").c_str()), 0);
    ASSERT_EQ(symlink("loop1", (fixture_ + "/loop2").c_str()), 0);
    plat::dos::SetDrive(D);
    ASSERT_EQ(plat::dos::GetDrive(), D);
    const unsigned all = plat::dos::ATTR_HIDDEN | plat::dos::ATTR_SYSTEM | plat::dos::ATTR_SUBDIR;
    struct Case {
        const char* pattern;
        unsigned attributes;
        Names expected;
    } cases[] = {
        {"*.*", 0, {"Beta.TXT", "a1.c", "a22.c", "alpha.txt", "gamma", "ro.txt"}},
        {"*", 0, {"Beta.TXT", "a1.c", "a22.c", "alpha.txt", "gamma", "ro.txt"}},
        {"*.*", plat::dos::ATTR_SUBDIR, {"Beta.TXT", "a1.c", "a22.c", "alpha.txt", "gamma", "ro.txt", "sub"}},
        {"*.*", plat::dos::ATTR_HIDDEN, {".hidden", "Beta.TXT", "a1.c", "a22.c", "alpha.txt", "gamma", "ro.txt"}},
        {"*.*", plat::dos::ATTR_SYSTEM,
         {"Beta.TXT", "a1.c", "a22.c", "alpha.txt", "dangling", "gamma", "loop1", "loop2", "ro.txt"}},
        {"loop?", plat::dos::ATTR_SYSTEM, {"loop1", "loop2"}},
        {"*.txt", 0, {"Beta.TXT", "alpha.txt", "ro.txt"}},
        {"A?.C", 0, {"a1.c"}},
        {"a??.c", 0, {"a1.c", "a22.c"}},
        {"?????", 0, {"gamma"}},
        {"gamma.*", 0, {"gamma"}},
        {"GAMMA", 0, {"gamma"}},
        {"sub", 0, {}},
        {"sub", plat::dos::ATTR_SUBDIR, {"sub"}},
        {"sub\\*.c", 0, {"inner.c", "x.c"}},
        {"sub/*.*", all, {".", "..", "deeper", "inner.c", "x.c"}},
        {"D:sub\\*.*", plat::dos::ATTR_SUBDIR, {".", "..", "deeper", "inner.c", "x.c"}},
        {"d:\\SUB\\*.*", 0, {"inner.c", "x.c"}},  // a DOS path's folder is found without regard to case
        {"data/../SUB/*.*", 0, {}},  // a Linux path's names stay exact
        {"sub\\deeper\\*.*", plat::dos::ATTR_SUBDIR, {".", ".."}},
        {"sub\\deeper\\..\\..\\a*.c", 0, {"a1.c", "a22.c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        int error = 0;
        Names found = Find(c.pattern, c.attributes, &error);
        EXPECT_EQ(found, c.expected);
        if (c.expected.empty()) {
            EXPECT_TRUE(error == plat::dos::ERR_NO_MORE_FILES || error == plat::dos::ERR_PATH_NOT_FOUND);
        }
    }
}

// The rules a DOS search follows over names of its own 8.3 form: "*." takes the names without
// an extension, and a `?` at the end of a name part also matches the padding of a shorter
// part; `?` never matches the dot.
TEST_F(Dos, WildcardsFollowDosRules) {
    // A folder of its own keeps the fixture's other names out of the expected lists.
    mkdir((fixture_ + "/wild").c_str(), 0755);
    for (const char* name : {"a", "ab", "abc", "a.c", "ab.c", "abc.c", "ab.cpp", "a.b.c", "x.txt", "noext"})
        File(std::string("wild/") + name, "");
    // "a?.c" takes "a.c", where the mark falls on padding, and "ab.c", but not "abc.c", whose name
    // part is too long. "a?b.c" finds nothing: its mark is not at the end of the part, so it needs
    // a real character, and "ab.c" has none to spare.
    struct Case {
        const char* pattern;
        Names expected;
    } cases[] = {
        {"*.", {"a", "ab", "abc", "noext"}},
        {"a*.", {"a", "ab", "abc"}},
        {"a?.c", {"a.c", "ab.c"}},
        {"a??.c", {"a.c", "ab.c", "abc.c"}},
        {"a?", {"a", "ab"}},
        {"a?.", {"a", "ab"}},
        {"a?.*", {"a", "a.b.c", "a.c", "ab", "ab.c", "ab.cpp"}},
        {"ab.c??", {"ab.c", "ab.cpp"}},
        {"a?c", {"abc"}},
        {"a?b.c", {}},
        {"?", {"a"}},
        {"*.c", {"a.b.c", "a.c", "ab.c", "abc.c"}},
        {"*.*", {"a", "a.b.c", "a.c", "ab", "ab.c", "ab.cpp", "abc", "abc.c", "noext", "x.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        // The drive and folder are spelled out, so this test does not depend on the current drive.
        EXPECT_EQ(Find("D:\\wild\\" + std::string(c.pattern), 0), c.expected);
    }
}

TEST_F(Dos, FindFailures) {
    plat::dos::SetDrive(D);
    struct Case {
        const char* pattern;
        int error;
    } cases[] = {
        {"*.xyz", plat::dos::ERR_NO_MORE_FILES},
        {"nodir\\*.*", plat::dos::ERR_PATH_NOT_FOUND},
        {"Q:*.*", plat::dos::ERR_PATH_NOT_FOUND},
        {"E:*.*", plat::dos::ERR_PATH_NOT_FOUND},  // mapped to a folder that is not there
        {"sub\\", plat::dos::ERR_NO_MORE_FILES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        plat::dos::FindData data;
        EXPECT_EQ(plat::dos::FindFirst(c.pattern, 0xFF, &data), c.error);
        EXPECT_EQ(plat::dos::FindNext(&data), plat::dos::ERR_NO_MORE_FILES);
    }
    // A dangling link is found as a system entry, by the link itself; a normal search leaves
    // it out.
    plat::dos::FindData data;
    EXPECT_EQ(plat::dos::FindFirst("dangling", 0, &data), plat::dos::ERR_NO_MORE_FILES);
    ASSERT_EQ(plat::dos::FindFirst("dangling", 0xFF, &data), 0);
    EXPECT_EQ(data.attrib & plat::dos::ATTR_SYSTEM, static_cast<unsigned>(plat::dos::ATTR_SYSTEM));
    EXPECT_EQ(data.size, 0u);
}

TEST_F(Dos, FoundEntriesCarrySizeDateTimeAndAttributes) {
    struct tm when = {};
    // struct tm counts years from 1900 and months from 0, so this is 5 March 1993, 14:30:22 local
    // time.
    when.tm_year = 93;
    when.tm_mon = 2;
    when.tm_mday = 5;
    when.tm_hour = 14;
    when.tm_min = 30;
    when.tm_sec = 22;
    // Lets mktime work out whether daylight saving time applies, so the hour comes back as
    // written.
    when.tm_isdst = -1;
    utimbuf times{mktime(&when), mktime(&when)};
    ASSERT_EQ(utime((fixture_ + "/alpha.txt").c_str(), &times), 0);
    when.tm_year = 70;  // before 1980: the earliest DOS date
    // mktime stored its own answer in this field, so it is set to "unknown" again for the new
    // year.
    when.tm_isdst = -1;
    times = {mktime(&when), mktime(&when)};
    ASSERT_EQ(utime((fixture_ + "/gamma").c_str(), &times), 0);

    plat::dos::FindData data;
    ASSERT_EQ(plat::dos::FindFirst("D:\\alpha.txt", 0, &data), 0);
    EXPECT_EQ(data.name, "alpha.txt");
    EXPECT_EQ(data.size, 5u);
    EXPECT_EQ(data.attrib, plat::dos::ATTR_NORMAL);
    // DOS packs the date as years since 1980, month and day: 1993 gives 13, so (13 << 9) | (3 <<
    // 5) | 5 = 6757.
    EXPECT_EQ(data.wrDate, (13 << 9) | (3 << 5) | 5);
    // The time keeps seconds in steps of two: 22 is stored as 11, and an odd second would lose
    // one.
    EXPECT_EQ(data.wrTime, (14 << 11) | (30 << 5) | 11);
    ASSERT_EQ(plat::dos::FindFirst("D:\\gamma", 0, &data), 0);
    // 1970 cannot be expressed, so the date is held at the lowest value, 1 January 1980, instead
    // of wrapping to a late year.
    EXPECT_EQ(data.wrDate, (0 << 9) | (1 << 5) | 1);

    ASSERT_EQ(plat::dos::FindFirst("D:\\ro.txt", 0, &data), 0);
    EXPECT_EQ(data.attrib, plat::dos::ATTR_RDONLY);
    ASSERT_EQ(plat::dos::FindFirst("D:\\sub", plat::dos::ATTR_SUBDIR, &data), 0);
    EXPECT_EQ(data.attrib, plat::dos::ATTR_SUBDIR);
    EXPECT_EQ(data.size, 0u);
    ASSERT_EQ(plat::dos::FindFirst("D:\\.hidden", plat::dos::ATTR_HIDDEN, &data), 0);
    EXPECT_EQ(data.attrib, plat::dos::ATTR_HIDDEN);
}

TEST_F(Dos, PathsFollowDrivesAndCurrentDirectories) {
    plat::dos::SetDrive(D);
    // Gives drive D a directory other than its root, so that "inner.c" and "D:x.c" lead to sub
    // while "\alpha.txt" still starts at the root.
    ASSERT_EQ(plat::dos::ChangeDirectory("sub"), 0);
    // An empty host path is the answer for a name that cannot be placed, such as one on an
    // unmapped drive. Drive C is the host's own root, so "C:\etc\hosts" becomes "/etc/hosts".
    struct Case {
        const char* dos;
        std::string host;
    } cases[] = {
        {"D:\\sub\\inner.c", fixture_ + "/sub/inner.c"},
        {"d:/sub/inner.c", fixture_ + "/sub/inner.c"},
        {"inner.c", fixture_ + "/sub/inner.c"},
        {"deeper\\..\\x.c", fixture_ + "/sub/deeper/../x.c"},  // the file system resolves ".."
        {"\\alpha.txt", fixture_ + "/alpha.txt"},
        {"/alpha.txt", fixture_ + "/alpha.txt"},
        {"D:x.c", fixture_ + "/sub/x.c"},
        {"D:\\..\\..\\gamma", fixture_ + "/gamma"},  // the root's parent is the root
        {"C:\\etc\\hosts", "/etc/hosts"},
        {"c:\\", "/"},
        {"Q:\\x", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::dos::ToHostPath(c.dos), c.host) << c.dos;
    // The current drive's directory is the working folder, so host-relative paths agree.
    EXPECT_EQ(Cwd(), fixture_ + "/sub");
}

std::string ReadAll(const std::string& name) {
    std::FILE* f = rtl::fopen(name.c_str(), "rb");
    if (!f) return "<none>";
    std::string text;
    // Kept as an int, so that the byte 0xFF is not taken for the end of the file.
    for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
    std::fclose(f);
    return text;
}

// One rule for every name, in fopen, find first/next and cd alike: a name that names something
// on the host as written is that; otherwise it is a DOS path, and ".." is resolved by the file
// system (through symbolic links).
TEST_F(Dos, NamesAsWrittenComeBeforeDosPaths) {
    plat::dos::SetDrive(D);
    // The backslash belongs to the name here: this is one file in the fixture folder, beside the
    // folder "back" with its own "slash.txt". The two texts show which of them a name reached.
    File("back\\slash.txt", "as written");
    mkdir((fixture_ + "/back").c_str(), 0755);
    File("back/slash.txt", "dos");
    File("back/other.txt", "other");
    // The link makes ".." telling: the parent of its target is sub, which holds inner.c.
    // Cancelling "lnk" against ".." as text would look in the fixture folder, where there is no
    // such file.
    ASSERT_EQ(symlink("sub/deeper", (fixture_ + "/lnk").c_str()), 0);
    // Placed above the fixture folder, so only drive C's current directory can lead to it.
    std::ofstream(root_ + "/notes") << "C notes";
    std::string rootDos = "C:" + root_;
    for (char& ch : rootDos)
        if (ch == '/') ch = '\\';
    // Moves C's directory without making C current, so "c:notes" finds the file while plain
    // "notes" is looked for on D and is not there.
    ASSERT_EQ(plat::dos::ChangeDirectory(rootDos.c_str()), 0);  // C:'s directory; D: stays current

    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"back\\slash.txt", "as written"},
        {"back/slash.txt", "dos"},
        {"back\\other.txt", "other"},
        {"lnk/../inner.c", "int x;\n"},
        {"lnk\\..\\inner.c", "int x;\n"},
        {"D:lnk\\..\\inner.c", "int x;\n"},
        {"c:notes", "C notes"},
        {"notes", "<none>"},
        {"/alpha.txt", "12345"},  // no /alpha.txt on the host: D:\alpha.txt
    };
    for (const Case& c : cases) EXPECT_EQ(ReadAll(c.name), c.text) << c.name;
    // Once a file of that very name exists in the working folder, the same string no longer means
    // drive C.
    File("c:notes", "D's own");
    EXPECT_EQ(ReadAll("c:notes"), "D's own");

    // A file to be made: a DOS path when only DOS can mean it, else as written.
    for (const char* name : {"c:made.txt", "back\\made.txt", "plain.txt"}) {
        std::FILE* f = rtl::fopen(name, "w");
        ASSERT_NE(f, nullptr) << name;
        std::fclose(f);
    }
    struct stat st;
    EXPECT_EQ(stat((root_ + "/made.txt").c_str(), &st), 0);
    EXPECT_EQ(stat((fixture_ + "/back/made.txt").c_str(), &st), 0);
    EXPECT_EQ(stat((fixture_ + "/plain.txt").c_str(), &st), 0);

    // One file carries the backslash in its own name and matches as written, so the folder "back"
    // is not searched at all. With "back\o*.txt" nothing matches as written, and the DOS reading
    // is used.
    EXPECT_EQ(Find("back\\*.txt", 0), (Names{"back\\slash.txt"}));
    EXPECT_EQ(Find("back\\o*.txt", 0), (Names{"other.txt"}));
    EXPECT_EQ(Find("lnk/../*.c", 0), (Names{"inner.c", "x.c"}));
    EXPECT_EQ(Find("lnk\\..\\*.c", 0), (Names{"inner.c", "x.c"}));
    plat::dos::FindData data;
    ASSERT_EQ(plat::dos::FindFirst("back\\*.txt", 0, &data), 0);
    // The length of the part of the pattern that names the folder. It is 0 for the match as
    // written, since the backslash belongs to the name, and 5 for "back\" in the search after it.
    EXPECT_EQ(data.folderLength, 0u);
    ASSERT_EQ(plat::dos::FindFirst("back\\o*.txt", 0, &data), 0);
    EXPECT_EQ(data.folderLength, 5u);

    ASSERT_EQ(plat::dos::ChangeDirectory("lnk\\.."), 0);
    std::string text;
    ASSERT_TRUE(plat::dos::GetCurrentDirectory(0, &text));
    // The directory is recorded under the folder the link led to, not under the path that was
    // typed.
    EXPECT_EQ(text, "D:\\sub");
    EXPECT_EQ(Cwd(), fixture_ + "/sub");
}

// A DOS-style name (a drive letter or backslashes) that is not there as written is the one
// file whose name matches it without regard to case, part by part; with two such names, or for
// a Linux path, the name stays exact. A file to be written is an existing match, else the name
// as written.
TEST_F(Dos, DosNamesAreFoundWithoutRegardToCase) {
    plat::dos::SetDrive(D);
    File("m.bin", "em");
    mkdir((fixture_ + "/Deep").c_str(), 0755);
    File("Deep/Inner.Txt", "inner");
    File("twice.txt", "lower");
    File("TWICE.txt", "upper");
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"D:\\M.BIN", "em"},
        {"\\m.BIN", "em"},
        {"deep\\inner.txt", "inner"},
        {"D:\\DEEP\\INNER.TXT", "inner"},
        {"D:\\twice.txt", "lower"},   // there as written
        {"D:\\Twice.txt", "<none>"},  // two names match
        {"M.BIN", "<none>"},            // a Linux path
        {"deep/inner.txt", "<none>"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadAll(c.name), c.text) << c.name;
    EXPECT_EQ(Find("D:\\DEEP\\*.TXT", 0), (Names{"Inner.Txt"}));
    ASSERT_EQ(plat::dos::ChangeDirectory("D:\\DEEP"), 0);
    EXPECT_EQ(Cwd(), fixture_ + "/Deep");
    ASSERT_EQ(plat::dos::ChangeDirectory("D:\\"), 0);
    // Writing: an existing match is written, else the name as written is made.
    for (const char* name : {"D:\\DEEP\\INNER.TXT", "D:\\DEEP\\NEW.TXT"}) {
        std::FILE* f = rtl::fopen(name, "w");
        ASSERT_NE(f, nullptr) << name;
        std::fputs("written", f);
        std::fclose(f);
    }
    EXPECT_EQ(ReadAll("D:\\Deep\\Inner.Txt"), "written");
    struct stat st;
    EXPECT_EQ(stat((fixture_ + "/Deep/NEW.TXT").c_str(), &st), 0);
}

TEST_F(Dos, EachDriveKeepsItsOwnCurrentDirectory) {
    plat::dos::SetDrive(D);
    ASSERT_EQ(plat::dos::ChangeDirectory("D:\\sub\\deeper"), 0);
    ASSERT_EQ(plat::dos::ChangeDirectory("C:\\tmp"), 0);  // another drive: no chdir
    EXPECT_EQ(Cwd(), fixture_ + "/sub/deeper");
    std::string text;
    ASSERT_TRUE(plat::dos::GetCurrentDirectory(0, &text));
    EXPECT_EQ(text, "D:\\sub\\deeper");
    // C answers with the directory it was given although it is not the current drive.
    ASSERT_TRUE(plat::dos::GetCurrentDirectory(C, &text));
    EXPECT_EQ(text, "C:\\tmp");

    plat::dos::SetDrive(C);
    EXPECT_EQ(plat::dos::GetDrive(), C);
    char real[PATH_MAX];
    // The temporary folder may itself be a link. The working folder shows the resolved path, while
    // the DOS path in the next check keeps the one that was given.
    EXPECT_EQ(Cwd(), realpath("/tmp", real));
    EXPECT_EQ(plat::dos::ToHostPath("x"), "/tmp/x");
    plat::dos::SetDrive(17);  // no such drive: nothing changes
    EXPECT_EQ(plat::dos::GetDrive(), C);
    plat::dos::SetDrive(E);  // mapped to a missing folder
    EXPECT_EQ(plat::dos::GetDrive(), C);
    // Coming back to D also restores the working folder to the directory D had when it was left.
    plat::dos::SetDrive(D);
    EXPECT_EQ(Cwd(), fixture_ + "/sub/deeper");

    ASSERT_EQ(plat::dos::ChangeDirectory(".."), 0);
    ASSERT_TRUE(plat::dos::GetCurrentDirectory(D, &text));
    EXPECT_EQ(text, "D:\\sub");
    // A lone backslash is the root of the current drive. It is the one directory reported with a
    // backslash at its end.
    ASSERT_EQ(plat::dos::ChangeDirectory("\\"), 0);
    ASSERT_TRUE(plat::dos::GetCurrentDirectory(D, &text));
    EXPECT_EQ(text, "D:\\");
    EXPECT_EQ(Cwd(), fixture_);

    // A file is no more a directory than a missing name is, so both give the path error; only an
    // unmapped letter gives the drive error.
    struct Failure {
        const char* path;
        int error;
    } failures[] = {
        {"nothere", plat::dos::ERR_PATH_NOT_FOUND},
        {"alpha.txt", plat::dos::ERR_PATH_NOT_FOUND},
        {"Q:\\", plat::dos::ERR_INVALID_DRIVE},
        {"", plat::dos::ERR_PATH_NOT_FOUND},
    };
    for (const Failure& f : failures) EXPECT_EQ(plat::dos::ChangeDirectory(f.path), f.error) << f.path;
    // None of the failed changes may have moved the directory, so it is still the root.
    ASSERT_TRUE(plat::dos::GetCurrentDirectory(D, &text));
    EXPECT_EQ(text, "D:\\");
    // Drive 17 is Q, which has no mapping.
    EXPECT_FALSE(plat::dos::GetCurrentDirectory(17, &text));
}

TEST_F(Dos, StartsOnTheDriveThatHoldsTheWorkingFolder) {
    // Has to come before the reload: the starting drive is worked out from the working folder at
    // that time.
    ASSERT_EQ(chdir((fixture_ + "/sub").c_str()), 0);
    plat::kernel::SetProfilePath((root_ + "/win.ini").c_str());  // reload the drive table
    EXPECT_EQ(plat::dos::GetDrive(), D);
    std::string text;
    ASSERT_TRUE(plat::dos::GetCurrentDirectory(0, &text));
    EXPECT_EQ(text, "D:\\sub");

    // Without a mapping the working folder is on C:.
    plat::kernel::SetProfilePath((root_ + "/none.ini").c_str());
    EXPECT_EQ(plat::dos::GetDrive(), C);
    ASSERT_TRUE(plat::dos::GetCurrentDirectory(0, &text));
    // On C the path runs from the host's root, so the expected text is the full host path with its
    // slashes turned round.
    std::string expected = "C:" + fixture_ + "/sub";
    for (char& ch : expected)
        if (ch == '/') ch = '\\';
    EXPECT_EQ(text, expected);
    // D has gone with its mapping, so the name has no host path.
    EXPECT_EQ(plat::dos::ToHostPath("D:\\x"), "");
}

// ---- Names in the program's character set -----------------------------------------------------

// The character sets' bytes of the fixture's names.
const std::string kUmlautUtf8 = "\xC3\xBCmlaut.txt";   // ümlaut.txt, as stored
// The byte E9 followed by a dot is not valid UTF-8, and that is what marks this name as Latin-1.
const std::string kCafeLatin1 = "caf\xE9.txt";          // café.txt, stored in Latin-1
const std::string kSnowUtf8 = "snow\xE2\x98\x83.txt";   // a snowman: in neither set
const std::string kFolderUtf8 = "d\xC3\xAFr";            // dïr

// Names as the file system holds them, read and written in the set of names in force.
class DosNames : public Dos {
protected:
    void SetUp() override {
        // Has to run first, since it makes the folder and the drive that the rest builds on.
        Dos::SetUp();
        mkdir((fixture_ + "/n").c_str(), 0755);
        File("n/" + kUmlautUtf8, "umlaut");
        File("n/" + kCafeLatin1, "latin-1");
        File("n/" + kSnowUtf8, "snow");
        // A character outside both sets, like the snowman, but with an extension of its own so
        // that "*.txt" does not find it.
        File("n/\xE3\x81\x82.jp", "");
        mkdir((fixture_ + "/n/" + kFolderUtf8).c_str(), 0755);
        // The same stored name as in the folder above but with other text, so a test can tell
        // which of the two was opened.
        File("n/" + kFolderUtf8 + "/" + kCafeLatin1, "inside");
        plat::dos::SetDrive(D);
        ASSERT_EQ(plat::dos::ChangeDirectory("\\n"), 0);
    }
    void TearDown() override {
        // The set of names is global, so it goes back to ANSI before the next test runs.
        plat::dos::SetNameCodePage(plat::dos::NAMES_ANSI);
        Dos::TearDown();
    }
};

TEST(DosNameConversion, StoredNamesInEachSet) {
    const struct {
        std::string stored;
        plat::dos::NameCodePage set;
        std::string shown;
        bool complete;
    } cases[] = {
        {kUmlautUtf8, plat::dos::NAMES_ANSI, "\xFCmlaut.txt", true},
        {kUmlautUtf8, plat::dos::NAMES_OEM, "\x81mlaut.txt", true},
        {kCafeLatin1, plat::dos::NAMES_ANSI, "caf\xE9.txt", true},  // not UTF-8: Latin-1
        {kCafeLatin1, plat::dos::NAMES_OEM, "caf\x82.txt", true},
        {"S\xC3\xA3o", plat::dos::NAMES_ANSI, "S\xE3o", true},
        {"S\xC3\xA3o", plat::dos::NAMES_OEM, "S?o", false},      // no ã in the OEM set
        {"\xE2\x82\xAC", plat::dos::NAMES_ANSI, "\x80", true},     // €
        {"\xE2\x95\x94", plat::dos::NAMES_OEM, "\xC9", true},      // a box corner
        {"\xE2\x95\x94", plat::dos::NAMES_ANSI, "?", false},
        {kSnowUtf8, plat::dos::NAMES_ANSI, "snow?.txt", false},
        {kSnowUtf8, plat::dos::NAMES_OEM, "snow?.txt", false},
        {"a\nb\x01", plat::dos::NAMES_OEM, "a?b?", false},        // control characters
        {"\xE2\x97\x99", plat::dos::NAMES_OEM, "?", false},         // the OEM glyph of the line feed byte
        {"\xC4\x28", plat::dos::NAMES_OEM, "\x8E(", true},           // broken UTF-8: Latin-1 Ä(
        {kSnowUtf8, plat::dos::NAMES_HOST, kSnowUtf8, true},
        {kSnowUtf8, plat::dos::NAMES_UTF8, kSnowUtf8, true},
    };
    for (const auto& c : cases) {
        bool complete = !c.complete;
        EXPECT_EQ(plat::dos::NameInCodePage(c.stored, c.set, &complete), c.shown) << c.stored << " " << c.set;
        EXPECT_EQ(complete, c.complete) << c.stored << " " << c.set;
    }
}

// A search matches names by their characters and gives each back in the set of names, with its
// stored name beside it.
TEST_F(DosNames, SearchesMatchAndShowCharacters) {
    struct Case {
        plat::dos::NameCodePage set;
        const char* pattern;
        Names expected;
    } cases[] = {
        {plat::dos::NAMES_ANSI, "*.txt", {"caf\xE9.txt", "snow?.txt", "\xFCmlaut.txt"}},
        {plat::dos::NAMES_OEM, "*.txt", {"caf\x82.txt", "snow?.txt", "\x81mlaut.txt"}},
        {plat::dos::NAMES_ANSI, "?mlaut.txt", {"\xFCmlaut.txt"}},       // one character, two bytes
        {plat::dos::NAMES_ANSI, "\xDCMLAUT.TXT", {"\xFCmlaut.txt"}},    // Ü: letters ignore case
        {plat::dos::NAMES_OEM, "\x81*", {"\x81mlaut.txt"}},
        {plat::dos::NAMES_ANSI, "caf\xE9.*", {"caf\xE9.txt"}},
        {plat::dos::NAMES_ANSI, "snow?.txt", {"snow?.txt"}},
        {plat::dos::NAMES_ANSI, "snow.txt", {}},
        {plat::dos::NAMES_ANSI, "d\xEFr\\*.txt", {"caf\xE9.txt"}},    // a UTF-8 folder as a DOS path
        {plat::dos::NAMES_OEM, "d\x8Br/*.txt", {"caf\x82.txt"}},        // ... and as written
        {plat::dos::NAMES_HOST, "*.txt", {kCafeLatin1, kSnowUtf8, kUmlautUtf8}},
        {plat::dos::NAMES_HOST, "\xC3\xBC*", {kUmlautUtf8}},
        {plat::dos::NAMES_HOST, "\xE3*.jp", {"\xE3\x81\x82.jp"}},
        {plat::dos::NAMES_HOST, "\xC3*.jp", {}},  // bytes, not letters: no case to ignore
        {plat::dos::NAMES_ANSI, "?.jp", {"?.jp"}},
        // UTF-8 names: as stored, and wildcards match characters.
        {plat::dos::NAMES_UTF8, "?mlaut.txt", {kUmlautUtf8}},
        {plat::dos::NAMES_UTF8, "?.jp", {"\xE3\x81\x82.jp"}},
        {plat::dos::NAMES_UTF8, "snow\xE2\x98\x83*", {kSnowUtf8}},
        {plat::dos::NAMES_UTF8, "d\xC3\xAFr/*.txt", {kCafeLatin1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " in " + std::to_string(c.set));
        plat::dos::SetNameCodePage(c.set);
        EXPECT_EQ(Find(c.pattern, 0), c.expected);
    }
    plat::dos::SetNameCodePage(plat::dos::NAMES_ANSI);
    plat::dos::FindData data;
    ASSERT_EQ(plat::dos::FindFirst("snow*", 0, &data), 0);
    EXPECT_EQ(data.hostName, kSnowUtf8);
    EXPECT_FALSE(data.nameComplete);
    ASSERT_EQ(plat::dos::FindFirst("caf*", 0, &data), 0);
    EXPECT_EQ(data.hostName, kCafeLatin1);
    EXPECT_TRUE(data.nameComplete);
}

// A name given in the set opens the file whose name it spells: stored in UTF-8, else in Latin-1
// (byte for byte), else the bytes given, which is how a stored name is handed through. A file
// to be made is made in UTF-8.
TEST_F(DosNames, NamesOpenTheFileTheySpell) {
    struct Case {
        plat::dos::NameCodePage set;
        std::string name;
        const char* text;
    } cases[] = {
        {plat::dos::NAMES_ANSI, "\xFCmlaut.txt", "umlaut"},
        {plat::dos::NAMES_OEM, "\x81mlaut.txt", "umlaut"},
        {plat::dos::NAMES_ANSI, "caf\xE9.txt", "latin-1"},
        {plat::dos::NAMES_OEM, "caf\x82.txt", "latin-1"},
        {plat::dos::NAMES_ANSI, "d:\\n\\caf\xE9.txt", "latin-1"},
        {plat::dos::NAMES_ANSI, "d\xEFr\\caf\xE9.txt", "inside"},      // UTF-8 folder, Latin-1 file
        {plat::dos::NAMES_OEM, "d\x8Br/caf\x82.txt", "inside"},
        {plat::dos::NAMES_ANSI, kSnowUtf8, "snow"},                      // handed through as stored
        {plat::dos::NAMES_ANSI, "d\xEFr\\" + kCafeLatin1, "inside"},
        {plat::dos::NAMES_ANSI, "snow?.txt", "<none>"},
        {plat::dos::NAMES_ANSI, kUmlautUtf8, "umlaut"},
        {plat::dos::NAMES_HOST, kUmlautUtf8, "umlaut"},
        {plat::dos::NAMES_HOST, "\xFCmlaut.txt", "<none>"},
    };
    for (const Case& c : cases) {
        plat::dos::SetNameCodePage(c.set);
        EXPECT_EQ(ReadAll(c.name), c.text) << c.name << " in " << c.set;
    }
    plat::dos::SetNameCodePage(plat::dos::NAMES_ANSI);
    // One plain name and one DOS path through a folder stored in UTF-8, so both ways of making a
    // file are covered.
    for (const char* name : {"n\xE9u.txt", "d\xEFr\\n\xE9u.txt"}) {
        std::FILE* f = rtl::fopen(name, "w");
        ASSERT_NE(f, nullptr) << name;
        std::fclose(f);
    }
    struct stat st;
    // The E9 given in ANSI was stored as C3 A9, the UTF-8 form of the same character.
    EXPECT_EQ(stat((fixture_ + "/n/n\xC3\xA9u.txt").c_str(), &st), 0);
    EXPECT_EQ(stat((fixture_ + "/n/" + kFolderUtf8 + "/n\xC3\xA9u.txt").c_str(), &st), 0);
}

TEST_F(DosNames, CurrentDirectoryInEachSet) {
    ASSERT_EQ(plat::dos::ChangeDirectory("d\xEFr"), 0);
    // The host sees the folder's stored UTF-8 name, while the DOS calls below give it in the set
    // of names.
    EXPECT_EQ(Cwd(), fixture_ + "/n/" + kFolderUtf8);
    std::string text;
    ASSERT_TRUE(plat::dos::GetCurrentDirectory(0, &text));
    EXPECT_EQ(text, "D:\\n\\d\xEFr");
    // The third argument picks the set for this one call and leaves the set in force alone.
    ASSERT_TRUE(plat::dos::GetCurrentDirectory(0, &text, plat::dos::NAMES_OEM));
    EXPECT_EQ(text, "D:\\n\\d\x8Br");
    // Steps out again so that the change made under OEM has to find the folder by its name, not
    // merely stay in it.
    ASSERT_EQ(plat::dos::ChangeDirectory(".."), 0);
    plat::dos::SetNameCodePage(plat::dos::NAMES_OEM);
    ASSERT_EQ(plat::dos::ChangeDirectory("D:\\n\\d\x8Br"), 0);
    // With no set given, the answer follows the one now in force.
    ASSERT_TRUE(plat::dos::GetCurrentDirectory(D, &text));
    EXPECT_EQ(text, "D:\\n\\d\x8Br");
}

TEST_F(Dos, FreeSpace) {
    EXPECT_GT(plat::dos::DiskFree(D), 0);
    // Drive 0 is whichever drive is current; the test does not choose one.
    EXPECT_GT(plat::dos::DiskFree(0), 0);
    EXPECT_EQ(plat::dos::DiskFree(17), -1);
    // E has a mapping, but its folder does not exist, so it fails just as the unmapped drive does.
    EXPECT_EQ(plat::dos::DiskFree(E), -1);
    // One past Z, the last letter a drive can have.
    EXPECT_EQ(plat::dos::DiskFree(27), -1);
}

}  // namespace
