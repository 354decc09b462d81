// The remembered face look-ups: the cache file is trusted only while everything it was made
// from is unchanged, and a start that uses it draws exactly what a start through fontconfig
// draws.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/face_cache.h"

namespace {

using plat::gdi::CachedFace;
using plat::gdi::FaceLookupCache;

struct TempFolder {
    std::string path;
    TempFolder() {
        char name[] = "/tmp/vork-face-cache-XXXXXX";
        if (mkdtemp(name)) path = name;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Sets a path's modification time to `seconds` after the epoch.
void SetMtime(const std::string& path, time_t seconds) {
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A configuration file, a configuration folder, a face file and a path that does not exist,
// in a fresh folder, with a cache made from them.
struct CacheFiles {
    TempFolder dir;
    std::string conf = dir.path + "/fonts.conf", confDir = dir.path + "/conf.d", face = dir.path + "/face.otb",
                absent = dir.path + "/user.conf", cacheFile = dir.path + "/cache/vork/faces";
    std::vector<std::string> inputs{conf, confDir, absent};
    CachedFace remembered{true, face, 2, "Some Face", true};

    CacheFiles() {
        EXPECT_FALSE(dir.path.empty());
        Write(conf, "<fontconfig/>\n");
        EXPECT_EQ(mkdir(confDir.c_str(), 0700), 0);
        Write(face, "not really a face");
        SetMtime(conf, 1000000);
        SetMtime(confDir, 1000000);
        SetMtime(face, 1000000);
        FaceLookupCache cache("ctx");
        EXPECT_FALSE(cache.Load(cacheFile));  // none yet
        cache.Add("match|16|400|rm|Some", remembered, inputs);
        cache.Add("match|16|400|rp|Missing", CachedFace{}, inputs);  // remembered as not found
        EXPECT_TRUE(cache.Save(cacheFile));
    }

    bool Loads(const std::string& context = "ctx") const {
        FaceLookupCache cache(context);
        bool valid = cache.Load(cacheFile);
        EXPECT_EQ(valid, cache.Find("match|16|400|rm|Some") != nullptr);
        return valid;
    }
};

TEST(FaceLookupCacheTest, AnUnchangedCacheGivesBackWhatWasRemembered) {
    CacheFiles f;
    FaceLookupCache cache("ctx");
    ASSERT_TRUE(cache.Load(f.cacheFile));
    ASSERT_NE(cache.Find("match|16|400|rm|Some"), nullptr);
    EXPECT_EQ(*cache.Find("match|16|400|rm|Some"), f.remembered);
    ASSERT_NE(cache.Find("match|16|400|rp|Missing"), nullptr);
    EXPECT_FALSE(cache.Find("match|16|400|rp|Missing")->found);
    EXPECT_EQ(cache.Find("match|16|400|rm|Other"), nullptr);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.dir.path + "/cache/vork"), {}), 1);
}

TEST(FaceLookupCacheTest, AnyChangeToWhatItWasMadeFromMakesItInvalid) {
    const std::vector<std::pair<const char*, std::function<void(CacheFiles&)>>> changes = {
        {"configuration file's mtime", [](CacheFiles& f) { SetMtime(f.conf, 1000001); }},
        {"configuration file rewritten, same mtime",
         [](CacheFiles& f) {
             Write(f.conf, "<fontconfig></fontconfig>\n");
             SetMtime(f.conf, 1000000);
         }},
        {"file added to a configuration folder", [](CacheFiles& f) { Write(f.confDir + "/99-new.conf", "x"); }},
        {"configuration file created where there was none", [](CacheFiles& f) { Write(f.absent, "x"); }},
        {"configuration file removed", [](CacheFiles& f) { std::filesystem::remove(f.conf); }},
        {"face file's mtime", [](CacheFiles& f) { SetMtime(f.face, 999999); }},
        {"face file's size, same mtime",
         [](CacheFiles& f) {
             Write(f.face, "another face");
             SetMtime(f.face, 1000000);
         }},
        {"face file removed", [](CacheFiles& f) { std::filesystem::remove(f.face); }},
    };
    for (const auto& [what, change] : changes) {
        CacheFiles f;
        ASSERT_TRUE(f.Loads()) << what;
        change(f);
        EXPECT_FALSE(f.Loads()) << what;
    }
    EXPECT_FALSE(CacheFiles().Loads("another locale"));
}

TEST(FaceLookupCacheTest, ADamagedFileIsNotUsed) {
    CacheFiles f;
    const std::string good = Read(f.cacheFile);
    const std::vector<std::pair<const char*, std::string>> damaged = {
        {"empty", ""},
        {"another header", "vork faces 2" + good.substr(good.find('\n'))},
        {"cut short in a line", good.substr(0, good.rfind('\t'))},
        {"a letter in a number", std::string(good).replace(good.find("input\t1\t") + 8, 1, "x")},
        {"an unknown record", good + "what\tever\n"},
        {"no inputs", "vork faces 1\ncontext\tctx\n"},
        {"binary noise", std::string("\x00\x01\xff\t\n\t", 6)},
    };
    for (const auto& [what, text] : damaged) {
        Write(f.cacheFile, text);
        EXPECT_FALSE(f.Loads()) << what;
    }
    // Whatever was there, a fresh cache is written over it and read back.
    FaceLookupCache cache("ctx");
    cache.Add("match|16|400|rm|Some", f.remembered, f.inputs);
    ASSERT_TRUE(cache.Save(f.cacheFile));
    EXPECT_TRUE(f.Loads());
}

TEST(FaceLookupCacheTest, NewInputsDropWhatWasRememberedUnderTheOldOnes) {
    CacheFiles f;
    FaceLookupCache cache("ctx");
    ASSERT_TRUE(cache.Load(f.cacheFile));
    SetMtime(f.conf, 2000000);
    cache.Add("match|28|400|rm|Some", f.remembered, f.inputs);
    EXPECT_EQ(cache.Find("match|16|400|rm|Some"), nullptr);
    EXPECT_NE(cache.Find("match|28|400|rm|Some"), nullptr);
}

TEST(FaceLookupCacheTest, ACacheThatCannotBeWrittenIsNoError) {
    CacheFiles f;
    FaceLookupCache cache("ctx");
    cache.Add("match|16|400|rm|Some", f.remembered, f.inputs);
    // The cache's folder would have to be made under a plain file.
    EXPECT_FALSE(cache.Save(f.face + "/vork/faces"));
    EXPECT_FALSE(cache.Save(""));
    // Text that does not fit the file's lines is not remembered.
    cache.Add("match|16|400|rm|Tab\there", f.remembered, f.inputs);
    EXPECT_EQ(cache.Find("match|16|400|rm|Tab\there"), nullptr);
}

// ---- Whole starts, in processes of their own ------------------------------------------------

// The probe program's output: its first line tells whether fontconfig was started, the others
// the face file and a hash of the pixels of every start-up font.
struct ProbeRun {
    bool fontconfig = false;
    std::string faces;
};

ProbeRun Probe(const std::string& cacheHome, const char* extraEnv = "") {
    const std::string probe = std::string(VORK_BINARY_DIR) + "/tests/face_lookup_probe";
    const std::string command = "env -u FONTCONFIG_FILE -u FONTCONFIG_PATH -u FONTCONFIG_SYSROOT " +
                                std::string(extraEnv) + " VORK_DISPLAY=headless XDG_CACHE_HOME='" + cacheHome +
                                "' '" + probe + "'";
    ProbeRun run;
    FILE* out = popen(command.c_str(), "r");
    if (!out) return run;
    std::string text;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
    EXPECT_EQ(pclose(out), 0) << command;
    const size_t eol = text.find('\n');
    EXPECT_NE(eol, std::string::npos) << text;
    run.fontconfig = text.rfind("fontconfig 1\n", 0) == 0;
    run.faces = text.substr(eol + 1);
    return run;
}

// Replaces field `field` (counted from 0) of the first line of the cache file that starts with
// `prefix` by `value`.
void EditCache(const std::string& file, const std::string& prefix, int field, const std::string& value) {
    std::istringstream in(Read(file));
    std::string out, line;
    bool done = false;
    while (std::getline(in, line)) {
        if (!done && line.rfind(prefix, 0) == 0) {
            size_t from = 0;
            for (int i = 0; i < field; ++i) from = line.find('\t', from) + 1;
            line.replace(from, line.find('\t', from) - from, value);
            done = true;
        }
        out += line + "\n";
    }
    ASSERT_TRUE(done) << prefix;
    Write(file, out);
}

TEST(FaceLookupStartTest, ARememberedStartDrawsWhatAFontconfigStartDraws) {
    TempFolder home;
    ASSERT_FALSE(home.path.empty());
    const std::string cacheFile = home.path + "/vork/faces";

    const ProbeRun first = Probe(home.path);
    EXPECT_TRUE(first.fontconfig);
    ASSERT_FALSE(first.faces.empty());
    ASSERT_TRUE(std::filesystem::exists(cacheFile));

    const ProbeRun second = Probe(home.path);
    EXPECT_FALSE(second.fontconfig) << "the remembered faces were not used";
    EXPECT_EQ(second.faces, first.faces);  // the same face files and the same pixels

    // A configuration file that changed since (its mtime is not the one remembered) and a face
    // file that changed: each start goes through fontconfig, draws the same and mends the cache.
    const std::vector<std::pair<std::string, int>> edits = {{"input\t1\t", 3}, {"face\t1\t", 5}};
    for (const auto& [prefix, field] : edits) {
        EditCache(cacheFile, prefix, field, "12345");
        const ProbeRun changed = Probe(home.path);
        EXPECT_TRUE(changed.fontconfig) << prefix;
        EXPECT_EQ(changed.faces, first.faces) << prefix;
        EXPECT_FALSE(Probe(home.path).fontconfig) << prefix << ": the cache was not written anew";
    }
}

TEST(FaceLookupStartTest, AConfigurationNamedInTheEnvironmentAlwaysGoesThroughFontconfig) {
    TempFolder home;
    ASSERT_FALSE(home.path.empty());
    // The system's own configuration, named: the same faces, found by fontconfig every time.
    const std::string named = "FONTCONFIG_FILE=/etc/fonts/fonts.conf";
    const ProbeRun first = Probe(home.path, named.c_str());
    const ProbeRun second = Probe(home.path, named.c_str());
    EXPECT_TRUE(first.fontconfig);
    EXPECT_TRUE(second.fontconfig);
    EXPECT_EQ(second.faces, first.faces);
    EXPECT_FALSE(std::filesystem::exists(home.path + "/vork"));
}

}  // namespace
