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

class Profile : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vork-profile-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/win.ini";
        const char* lcAll = std::getenv("LC_ALL");
        savedLcAll_ = lcAll ? lcAll : "";
        hadLcAll_ = lcAll != nullptr;
    }
    void TearDown() override {
        kernel::SetProfilePath("");
        if (hadLcAll_)
            setenv("LC_ALL", savedLcAll_.c_str(), 1);
        else
            unsetenv("LC_ALL");
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    void Write(const std::string& text) {
        std::ofstream(path_, std::ios::binary) << text;
        kernel::SetProfilePath(path_.c_str());
    }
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
    EXPECT_EQ(std::string(list, n), std::string("sShortDate\0iCountry\0sTime\0", 26));
}

TEST_F(Profile, MissingFileGivesTheDefault) {
    kernel::SetProfilePath((dir_ + "/none.ini").c_str());
    EXPECT_EQ(Get("windows", "device", "fallback"), "fallback");
    EXPECT_EQ(Get("windows", "device", nullptr), "");
}

TEST_F(Profile, ShortDateFallsBackToTheLocaleThenToTheDefault) {
    Write("[intl]\niCountry=1\n");
    setenv("LC_ALL", "C", 1);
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
    if (access((locales + "/de_DE.UTF-8").c_str(), F_OK) != 0)
        GTEST_SKIP() << "localedef or the de_DE locale source is not available";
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
    for (const Case& c : cases) EXPECT_EQ(kernel::ShortDateFromFormat(c.format), c.picture) << c.format;
}

}  // namespace
