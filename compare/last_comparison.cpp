// The last comparison of the process: the files' names as given and as the host names them,
// and the range.
#include "compare/last_comparison.h"

#include "platform/rtl.h"

namespace tessarin {
namespace {

LastComparison sLast;

std::string PathOf(std::FILE* file) {
    char path[4096];
    return rtl::regularFilePath(file, path, sizeof path) ? std::string(path) : std::string();
}

}  // namespace

const LastComparison& lastComparison() { return sLast; }

void RememberComparison(std::FILE* master, std::FILE* check, const char* masterName, const char* checkName,
                        const CompareRange& range) {
    rtl::stackCheck();
    sLast.masterName = masterName;
    sLast.checkName = checkName;
    sLast.masterPath = PathOf(master);
    sLast.checkPath = PathOf(check);
    sLast.range = range;
    ++sLast.serial;
}

}  // namespace tessarin
