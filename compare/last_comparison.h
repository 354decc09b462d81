// The record of the last comparison, which the command keeps for a view of the bytes.
#pragma once

#include "compare/tessarin.h"

namespace tessarin {

// Notes a comparison about to run over the two files just opened, named as given.
void RememberComparison(const char* masterName, const char* checkName, const CompareRange& range);

}  // namespace tessarin
