// The last comparison of the process: the files' names as given and as the host names them,
// and the range.
#include "compare/last_comparison.h"

#include "platform/rtl.h"

namespace tessarin {
namespace {

LastComparison sLast;

std::string PathOf(const char* name) {
    char path[4096];
    return rtl::regularFilePath(name, path, sizeof path) ? std::string(path) : std::string();
}

}  // namespace

const LastComparison& lastComparison() { return sLast; }

void RememberComparison(const char* masterName, const char* checkName, const CompareRange& range) {
    rtl::stackCheck();
    sLast.masterName = masterName;
    sLast.checkName = checkName;
    sLast.masterPath = PathOf(masterName);
    sLast.checkPath = PathOf(checkName);
    sLast.range = range;
    ++sLast.serial;
}

}  // namespace tessarin
