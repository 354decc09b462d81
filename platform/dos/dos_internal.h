// Shared by the DOS services: a DOS path resolved against the drive table.
#pragma once

#include <string>
#include <vector>

namespace dos {

struct ResolvedPath {
    int drive = 0;                    // 1 = A:
    std::vector<std::string> parts;   // below the drive's root, "." and ".." already applied
    std::string host;                 // the host path
};

// Resolves `dosPath` ("C:\a\b", "a/b", "\a", "D:x"); an empty path (or a bare "D:") is the
// current directory of its drive. False for a drive that no folder is mapped to.
bool Resolve(const std::string& dosPath, ResolvedPath* out);

}  // namespace dos
