// Shared by the DOS services: DOS paths resolved against the drive table, and the rule that
// decides whether a name is a host name as written or a DOS path.
#pragma once

#include <string>

namespace dos {

// Reads `dosPath` ("C:\a\b", "a/b", "\a", "D:x") as a DOS path and returns its host path;
// an empty path (or a bare "D:") is the current directory of its drive. A ".." that would
// climb above the drive's root is dropped, as DOS does; every other ".." is kept for the file
// system to resolve. Empty for a drive that no folder is mapped to.
std::string Resolve(const std::string& dosPath);

// The drive a name begins with ("D:...", 1 = A:), 0 when it begins with no drive letter.
int DriveOf(const std::string& name);
// A name that only a DOS path can mean: it holds a backslash or begins with a drive letter.
bool HasDosSyntax(const std::string& name);
// Something (a file, a folder, a link) has this name on the host, read as written.
bool ExistsAsWritten(const std::string& name);
bool IsDirectory(const std::string& host);
// The folder `host` (as the file system resolves it) is the root folder of a drive.
bool IsDriveRoot(const std::string& host);

}  // namespace dos
