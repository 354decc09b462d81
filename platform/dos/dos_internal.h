// Shared by the DOS services: DOS paths resolved against the drive table, and the rule that
// decides whether a name is a host name as written or a DOS path.
#pragma once

#include <string>

#include "platform/win16/dos.h"

namespace plat::dos {

// Reads `dosPath` ("C:\a\b", "a/b", "\a", "D:x") as a DOS path and returns its host path;
// an empty path (or a bare "D:") is the current directory of its drive. A ".." that would
// climb above the drive's root is dropped, as DOS does; every other ".." is kept for the file
// system to resolve. Empty for a drive that no folder is mapped to. With `ignoreCase`, a part
// that is not there as written stands for the one entry of its folder whose name matches it
// without regard to case (as DOS names are read); with none or several, it stays as written.
std::string Resolve(const std::string& dosPath, bool ignoreCase);

// The drive a name begins with ("D:...", 1 = A:), 0 when it begins with no drive letter.
int DriveOf(const std::string& name);
// A name that only a DOS path can mean: it holds a backslash or begins with a drive letter.
bool HasDosSyntax(const std::string& name);
// Something (a file, a folder, a link) has this name on the host, read as written.
bool ExistsAsWritten(const std::string& name);
bool IsDirectory(const std::string& host);
// The folder `host` (as the file system resolves it) is the root folder of a drive.
bool IsDriveRoot(const std::string& host);

// Names in the character set of names (CurrentNameCodePage) and on the file system.
// The code points of text in `set` (NAMES_HOST: each byte as itself).
std::u32string TextCodePoints(const std::string& text, NameCodePage set);
// The code points of a stored name: its UTF-8, or its bytes as Latin-1 when it is not UTF-8
// (NAMES_HOST: each byte as itself, as a pattern given in it is read).
std::u32string NameCodePoints(const std::string& hostName, NameCodePage set);
// The stored name that `part`, one part of a name in the set of names, stands for in the host
// folder `folder`: the first of its readings that exists there, else its UTF-8. "." and ".."
// stay themselves.
std::string HostPart(const std::string& folder, const std::string& part);
// HostPart, and where that names nothing in `folder`, the one entry there whose name matches
// it without regard to (ASCII) case; with none or several, HostPart's name.
std::string HostPartIgnoringCase(const std::string& folder, const std::string& part);
// A name as written on Linux (only '/' separates its parts), part by part as HostPart reads it
// from the working folder or the root.
std::string HostFormAsWritten(const std::string& text);

}  // namespace plat::dos
