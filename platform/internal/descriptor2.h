// Writing to the process's real descriptor 2, past any stream the console hook put in place:
// for what must reach the user when the pane cannot show it.
#pragma once

#include <cstddef>
#include <string_view>

namespace rtl {

// Writes all of the bytes to descriptor 2, again after an interrupted write; what cannot be
// written (a closed or broken descriptor) is dropped. errno is left as it was.
void writeToDescriptor2(const char* data, size_t size);
inline void writeToDescriptor2(std::string_view text) { writeToDescriptor2(text.data(), text.size()); }

}  // namespace rtl
