// Runs the command in this process with both streams captured through the I/O hook, exit
// turned into a return through the exit hook, and keys from a key source the test controls.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "compare/tessarin.h"
#include "platform/rtl.h"
#include "tests/fixtures/tessarin_texts.h"

namespace harness {

struct Run {
    int status = -1;
    bool exited = false;  // ended through rtl::exit rather than by returning
    std::string out;      // standard output, CR LF turned back into LF
    std::string err;      // standard error, likewise
    std::string log;      // both in the order written; standard error text inside [[ ]]
    int keysRead = 0;
    bool bareLineFeed = false;  // some LF reached the hook without its CR
};

struct RunOptions {
    bool stdoutFails = false;            // every write to standard output fails, as on a full disk
    std::function<void(int)> onKey;      // called with the number of each key read (1, 2, ...)
};

// Runs tessarin::main with "tessarin" and `args` as its arguments.
Run RunCommand(const std::vector<std::string>& args, const RunOptions& options = {});

// Sets the comparison's geometry for the life of the object.
struct GeometryScope {
    explicit GeometryScope(const tessarin::ScanGeometry& g) : saved(tessarin::scanGeometry()) { tessarin::scanGeometry() = g; }
    ~GeometryScope() { tessarin::scanGeometry() = saved; }
    tessarin::ScanGeometry saved;
};

// Threads of this process now.
int ThreadCount();

// A folder of its own below the system's temporary folder, removed at the end.
struct TempDir {
    std::filesystem::path path;
    TempDir();
    ~TempDir();
    std::string Write(const std::string& name, const std::string& bytes) const;
};

// The comparison as one byte of each file at a time: the output it writes for a run of [start,
// end] (end 0: to the end of the shorter), in the log form of Run, pauses included, and the
// line count it leaves in `count`. `cut`: the comparison ends in a read error where the
// shorter file ends, with no word of the lengths.
std::string ByteAtATime(const std::string& m, const std::string& c, std::int64_t start, std::int64_t end,
                        std::int16_t& count, bool cut = false);

// What the command wrote after its banner, in the log form.
std::string AfterBanner(const Run& run);

// Strips the banner line(s) from standard error text.
std::string WithoutBanner(const std::string& err);

using tessarin_texts::kBanner;
using tessarin_texts::kUsage;

}  // namespace harness
