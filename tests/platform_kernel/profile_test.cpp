// Profile strings from a temporary win.ini, and the short-date fallback to the user's locale.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/kernel/kernel_internal.h"
#include "platform/win16.h"

namespace {

// The tests put a win.ini in a temporary folder of their own, point the profile functions at it
// with SetProfilePath, and check either what GetProfileString reads or the exact bytes
// WriteProfileString leaves. The profile path and LC_ALL belong to the whole process, so the
// fixture saves LC_ALL first, and afterwards restores it and resets the path before deleting the
// folder. Whenever a test changes the file directly, it sets the path again before using the
// profile functions. The locale test and the format table cover the fallback used when the file
// has no sShortDate.
class Profile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and is copied only afterwards.
        char pattern[] = "/tmp/vork-profile-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/win.ini";
        const char* lcAll = std::getenv("LC_ALL");
        // The text is copied because later setenv calls may invalidate the pointer. The flag is
        // kept apart because an unset variable and an empty one must be restored differently.
        savedLcAll_ = lcAll ? lcAll : "";
        hadLcAll_ = lcAll != nullptr;
    }
    void TearDown() override {
        plat::kernel::SetProfilePath("");
        if (hadLcAll_)
            setenv("LC_ALL", savedLcAll_.c_str(), 1);
        else
            unsetenv("LC_ALL");
        // With an error code, a failed removal does not throw out of the teardown.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    void Write(const std::string& text) {
        // The unnamed stream is closed at the end of this statement, so the text is on file before
        // the path is set.
        std::ofstream(path_, std::ios::binary) << text;
        plat::kernel::SetProfilePath(path_.c_str());
    }
    // The size may not exceed 64, the length of the buffer below. Each call also checks that the
    // returned count is the text length without its terminator. A list of keys cannot pass through
    // here, since its embedded nulls would cut the string short.
    std::string Get(const char* section, const char* key, const char* def = "DEF", int size = 64) {
        char out[64];
        const int n = GetProfileString(section, key, def, out, size);
        EXPECT_EQ(n, static_cast<int>(std::string(out).size()));
        return out;
    }

    std::string dir_, path_, savedLcAll_;
    bool hadLcAll_ = false;
};

TEST_F(Profile, SectionsAndKeysIgnoreCase) {
    Write("; a comment\n"
          "[Intl]\r\n"
          "  sShortDate = dd.MM.yy  \r\n"
          "iCountry=49\n"
          "[windows]\n"
          "device=\"  spaced  \"\n"
          "empty=\n"
          "long=abcdefghijklmnopqrstuvwxyz\n"
          "[INTL]\n"
          "sTime=:\n");
    struct Case {
        const char* section;
        const char* key;
        // The size includes the terminator: 6 leaves five characters of the long value, \"abcde\",
        // and 3 cuts even the default \"DEF\" to \"DE\".
        int size;
        std::string expected;
    } cases[] = {
        {"intl", "sshortdate", 64, "dd.MM.yy"},
        {"INTL", "SSHORTDATE", 64, "dd.MM.yy"},
        {"intl", "iCountry", 64, "49"},
        {"intl", "sTime", 64, ":"},  // a section named twice reads as one
        {"windows", "device", 64, "  spaced  "},
        {"windows", "empty", 64, ""},
        {"windows", "long", 6, "abcde"},
        {"windows", "missing", 64, "DEF"},
        {"nosection", "device", 64, "DEF"},
        {"windows", "missing", 3, "DE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(Get(c.section, c.key, "DEF", c.size), c.expected);
    }
    // A null key lists the section's keys.
    char list[64];
    const int n = GetProfileString("intl", nullptr, "", list, sizeof list);
    // Each name ends in a null, so the comparison needs explicit lengths: 11 + 9 + 6 = 26. The
    // names come from both [Intl] sections, in file order and as spelled there.
    EXPECT_EQ(std::string(list, n), std::string("sShortDate\0iCountry\0sTime\0", 26));
}

TEST_F(Profile, MissingFileGivesTheDefault) {
    plat::kernel::SetProfilePath((dir_ + "/none.ini").c_str());
    EXPECT_EQ(Get("windows", "device", "fallback"), "fallback");
    // A null default reads as an empty string.
    EXPECT_EQ(Get("windows", "device", nullptr), "");
}

TEST_F(Profile, ShortDateFallsBackToTheLocaleThenToTheDefault) {
    Write("[intl]\niCountry=1\n");
    setenv("LC_ALL", "C", 1);
    // The lower-case letters show the source: the C locale's picture has dd and yy, while the
    // caller's default has DD and YY.
    EXPECT_EQ(Get("intl", "sShortDate", "MM/DD/YY"), "MM/dd/yy");
    setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);  // no such locale
    EXPECT_EQ(Get("intl", "sShortDate", "MM/DD/YY"), "MM/DD/YY");
    // Other keys never consult the locale.
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(Get("intl", "sLongDate", "none"), "none");
}

TEST_F(Profile, ShortDateFromARealLocale) {
    // Build a German locale in the temporary folder; skip where the locale sources are missing.
    const std::string locales = dir_ + "/locales";
    const std::string cmd = "mkdir -p '" + locales + "' && localedef -i de_DE -f UTF-8 '" + locales +
                            "/de_DE.UTF-8' >/dev/null 2>&1";
    const int rc = std::system(cmd.c_str());  // may warn and still build it
    (void)rc;
    // The presence of the built locale decides, not the exit status, because localedef can report
    // warnings and still produce it.
    if (access((locales + "/de_DE.UTF-8").c_str(), F_OK) != 0)
        GTEST_SKIP() << "localedef or the de_DE locale source is not available";
    // The section exists but lacks the key, so the lookup has to go on to the locale.
    Write("[intl]\n");
    // In a child process: the C library keeps what it loaded from LOCPATH for good.
    EXPECT_EXIT(
        {
            setenv("LOCPATH", locales.c_str(), 1);
            setenv("LC_ALL", "de_DE.UTF-8", 1);
            const std::string picture = Get("intl", "sShortDate", "MM/DD/YY");
            std::fprintf(stderr, "picture %s\n", picture.c_str());
            _exit(picture == "dd.MM.yyyy" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "picture dd\\.MM\\.yyyy");
}

// Composite formats are expanded (%D gives MM/dd/yy), %e gives a single d, the E modifier is
// dropped, and text between the fields is copied, multi-byte characters included. A format with no
// numeric date field gives an empty picture.
TEST(ShortDate, FromStrftimeFormats) {
    struct Case {
        const char* format;
        const char* picture;
    } cases[] = {
        {"%m/%d/%y", "MM/dd/yy"}, {"%d/%m/%y", "dd/MM/yy"}, {"%d.%m.%Y", "dd.MM.yyyy"},
        {"%Y-%m-%d", "yyyy-MM-dd"}, {"%D", "MM/dd/yy"},     {"%F", "yyyy-MM-dd"},
        {"%e/%m/%Ey", "d/MM/yy"},   {"%Y年%m月%d日", "yyyy年MM月dd日"},
        {"%A %B", ""},              {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::kernel::ShortDateFromFormat(c.format), c.picture) << c.format;
}

}  // namespace

namespace {

// A file that cannot be opened reads as an empty string, so a missing file and an empty one look
// the same here.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each write changes the one line of its key and keeps comments, other sections, their order,
// the spelling of names and the file's line ends.
TEST_F(Profile, WritingChangesOnlyTheKeysLine) {
    struct Case {
        const char* name;
        // Null means that no file exists before the write, while an empty string makes an empty
        // file.
        const char* before;
        const char* section;
        const char* key;
        // A null value removes the key, and a null key together with a null value removes the
        // whole section.
        const char* value;
        const char* after;
    } cases[] = {
        {"no file yet", nullptr, "vork", "Width", "640", "[vork]\nWidth=640\n"},
        {"a new section goes at the end", "; mine\n[intl]\nsShortDate=dd.MM.yy\n", "vork", "X", "12",
         "; mine\n[intl]\nsShortDate=dd.MM.yy\n\n[vork]\nX=12\n"},
        {"a new key after the section's last entry", "[vork]\nWidth=1\n\n[drives]\nD=/mnt\n", "VORK", "Height", "2",
         "[vork]\nWidth=1\nHeight=2\n\n[drives]\nD=/mnt\n"},
        {"a key set again, its name as spelled", "[Vork]\r\n  width = 1 \r\n[x]\r\n", "vork", "WIDTH", "800",
         "[Vork]\r\nwidth=800\r\n[x]\r\n"},
        {"the first of a key named twice", "[vork]\nX=1\n[vork]\nX=2\n", "vork", "x", "3", "[vork]\nX=3\n[vork]\nX=2\n"},
        {"a last line without its end", "[vork]\nY=1", "vork", "Width", "5", "[vork]\nY=1\nWidth=5\n"},
        {"spaces kept by quotes", "", "windows", "device", " a ", "[windows]\ndevice=\" a \"\n"},
        {"a null value removes the key", "[vork]\nX=1\nY=2\n", "vork", "X", nullptr, "[vork]\nY=2\n"},
        {"a null key removes the section", "[a]\nk=1\n[vork]\nX=1\n\n[b]\n", "vork", nullptr, nullptr,
         "[a]\nk=1\n[b]\n"},
        {"a missing key removed: no change", "[vork]\nY=2\n", "vork", "X", nullptr, "[vork]\nY=2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file of the previous case must go, or the case without a file would start with one.
        std::filesystem::remove(path_);
        if (c.before) std::ofstream(path_, std::ios::binary) << c.before;
        plat::kernel::SetProfilePath(path_.c_str());
        // Removing a key that is not there also counts as success.
        EXPECT_TRUE(WriteProfileString(c.section, c.key, c.value));
        EXPECT_EQ(ReadAll(path_), c.after);
        // Removals leave nothing to read back. For the quoted case this shows that the quotes are
        // stripped again and the outer spaces stay.
        if (c.key && c.value) {
            EXPECT_EQ(Get(c.section, c.key), c.value);  // what was written reads back
        }
    }
}

TEST_F(Profile, WritingMakesTheFoldersAndReplacesTheFileWhole) {
    // Neither config nor vork exists yet, so the write has to make both.
    const std::string nested = dir_ + "/config/vork/win.ini";
    plat::kernel::SetProfilePath(nested.c_str());
    ASSERT_TRUE(WriteProfileString("vork", "Width", "700"));
    EXPECT_EQ(ReadAll(nested), "[vork]\nWidth=700\n");
    // Folders made on the way are open to their owner alone.
    EXPECT_EQ(std::filesystem::status(dir_ + "/config").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    // A link stays a link; the file it names is changed, with its permissions.
    const std::string real = dir_ + "/real.ini";
    std::ofstream(real) << "[intl]\n";
    // A mode of owner read and write, set explicitly, lets the later check tell a kept mode from a
    // default one.
    std::filesystem::permissions(real, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::create_symlink(real, path_);
    plat::kernel::SetProfilePath(path_.c_str());
    ASSERT_TRUE(WriteProfileString("vork", "X", "1"));
    EXPECT_TRUE(std::filesystem::is_symlink(path_));
    // The blank line before the new section is added by the write, as the file held only the
    // [intl] line.
    EXPECT_EQ(ReadAll(real), "[intl]\n\n[vork]\nX=1\n");
    EXPECT_EQ(std::filesystem::status(real).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // No temporary file stays behind.
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        EXPECT_NE(entry.path().filename().string().rfind(".win.ini", 0), 0u) << entry.path();
}

TEST_F(Profile, WritingThatCannotHappenChangesNothing) {
    Write("[vork]\nWidth=1\n");
    // Names and values the lines cannot hold.
    EXPECT_FALSE(WriteProfileString("vo]rk", "X", "1"));
    // The equals sign ends the name in a line, so X=Y=1 could not be read back as the key X=Y.
    EXPECT_FALSE(WriteProfileString("vork", "X=Y", "1"));
    // The line break would end the entry early and turn the rest of the value into a section
    // header.
    EXPECT_FALSE(WriteProfileString("vork", "X", "1\n[evil]"));
    EXPECT_FALSE(WriteProfileString("", "X", "1"));
    EXPECT_FALSE(WriteProfileString(nullptr, "X", "1"));
    EXPECT_EQ(ReadAll(path_), "[vork]\nWidth=1\n");
    // A folder that cannot be written: the file stays as it was.
    if (geteuid() != 0) {
        // The file can still be read, but nothing can be created in or renamed into the folder.
        // Root is left out because it is not bound by these permissions.
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_FALSE(WriteProfileString("vork", "Width", "2"));
        // Write permission must be back before the teardown, which could not empty the folder
        // without it.
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
        EXPECT_EQ(ReadAll(path_), "[vork]\nWidth=1\n");
    }
    // A profile path that is a folder, or under a file: FALSE, nothing made.
    plat::kernel::SetProfilePath(dir_.c_str());
    EXPECT_FALSE(WriteProfileString("vork", "Width", "2"));
    EXPECT_EQ(Get("vork", "Width"), "DEF");  // and reading it gives the default
    // win.ini is a regular file here, so nothing can exist beneath it, and the attempt must not
    // replace it with a folder.
    plat::kernel::SetProfilePath((path_ + "/win.ini").c_str());
    EXPECT_FALSE(WriteProfileString("vork", "Width", "2"));
    EXPECT_EQ(ReadAll(path_), "[vork]\nWidth=1\n");
}

}  // namespace
