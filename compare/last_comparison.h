// The record of the last comparison, which the command keeps for a view of the bytes.
#pragma once

#include <cstdio>

#include "compare/tessarin.h"

namespace tessarin {

// Notes a comparison about to run over the two open files, named as given.
void RememberComparison(std::FILE* master, std::FILE* check, const char* masterName, const char* checkName,
                        const CompareRange& range);

}  // namespace tessarin
