// DOS-style services over the host file system: paths, find first/next, drives and
// directories, free space. Drive C: is "/" unless win.ini [drives] maps letters to folders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dos {

// File attributes.
constexpr unsigned ATTR_NORMAL = 0x00;
constexpr unsigned ATTR_RDONLY = 0x01;
constexpr unsigned ATTR_HIDDEN = 0x02;
constexpr unsigned ATTR_SYSTEM = 0x04;
constexpr unsigned ATTR_VOLID = 0x08;
constexpr unsigned ATTR_SUBDIR = 0x10;
constexpr unsigned ATTR_ARCH = 0x20;

// DOS error codes.
constexpr int ERR_NONE = 0;
constexpr int ERR_FILE_NOT_FOUND = 2;
constexpr int ERR_PATH_NOT_FOUND = 3;
constexpr int ERR_ACCESS_DENIED = 5;
constexpr int ERR_INVALID_DRIVE = 15;
constexpr int ERR_NO_MORE_FILES = 18;

// One directory search. The record holds the search state; it needs no closing.
struct FindData {
    unsigned attrib = 0;
    uint16_t wrTime = 0;  // DOS time: hours << 11 | minutes << 5 | seconds / 2
    uint16_t wrDate = 0;  // DOS date: (year - 1980) << 9 | month << 5 | day
    uint32_t size = 0;
    std::string name;  // as the file system stores it
    // How much of the pattern is its folder in the reading that found the entries (the text
    // up to its last '/' read as written, or up to its last '\', '/' or ':' read as a DOS
    // path): that text followed by `name` names the entry.
    size_t folderLength = 0;
    // Search state.
    std::vector<FindData> pending;
    size_t next = 0;
};

// The pattern's folder follows ToHostPath's rule: read as written, when that folder exists
// and finds a match (or no DOS path can be meant), else as a DOS path.
// 0 on success (the first match in `out`), else a DOS error code: ERR_NO_MORE_FILES when
// nothing matches, ERR_PATH_NOT_FOUND for a missing folder or a drive with no folder.
// Mask 0 finds normal files (read-only ones included); ATTR_HIDDEN, ATTR_SYSTEM and
// ATTR_SUBDIR add those entries. Results come in byte order of their names, "." and ".." first.
int FindFirst(const char* pattern, unsigned attributes, FindData* out);
int FindNext(FindData* data);

// Drives: 1 = A:, 3 = C:.
int GetDrive();
void SetDrive(int drive);  // an invalid drive leaves the current one
// The current directory of `drive` (0 = current) as "C:\dir\sub"; false for an invalid drive.
bool GetCurrentDirectory(int drive, std::string* out);
// 0, ERR_PATH_NOT_FOUND or ERR_INVALID_DRIVE. The folder the name reaches (see ToHostPath)
// becomes the current directory of the drive holding it: the drive the name gives, else the
// current drive, else the drive with the deepest folder. On the current drive the process's
// working folder follows.
int ChangeDirectory(const char* name);
// Free bytes on `drive` (0 = current), or -1 for an invalid drive.
int64_t DiskFree(int drive);

// The absolute host path of a name given to the file services; fopen, FindFirst and
// ChangeDirectory all go through it. A name that names something on the host as written is
// that thing (backslashes and colons are legal in host names; a relative name is taken from
// the working folder). Otherwise the name is read as a DOS path ("C:\dir\file", "dir\file",
// "c:notes" in drive C's current directory); ".." stays in the host path for the file system
// to resolve through symbolic links, and only stops at a drive's root. A name of nothing yet
// stays as written unless only a DOS path can mean it (a backslash, a drive letter). Empty
// for an empty name or a drive that no folder is mapped to.
std::string ToHostPath(const char* name);

// The DOS form ("D:\dir\file") of an absolute host path that lies under a drive mapped to a
// folder other than the root "/" (the drive with the deepest folder); empty for any other path.
std::string ToDosPath(const std::string& host);

}  // namespace dos
