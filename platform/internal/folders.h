// Folders of the user's own that the platform keeps files in.
#pragma once

#include <string>

namespace plat {

// Creates the folder and the ones above it that are missing, private to the user; true when
// the folder is there now.
bool MakePrivateFolders(const std::string& folder);

}  // namespace plat
