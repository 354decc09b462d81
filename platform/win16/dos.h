// DOS-style services over the host file system: paths, find first/next, drives and
// directories, free space. Drive C: is "/" unless win.ini [drives] maps letters to folders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::dos {

// The character set of the file names given to the DOS services and to the run-time library's
// fopen (and got back from a search or as a current directory): ANSI text (Windows-1252, what a
// window program's edit line holds) by default, OEM text, or the host's own bytes. A name in
// ANSI or OEM reaches the file system as UTF-8; a name there that is not UTF-8 is read as
// Latin-1 and found again byte for byte. A name in UTF-8 (beyond the 16-bit platform, for a
// window that shows UTF-8) reaches the file system as it is, and wildcards match its
// characters. The run-time library's setNameCodePage sets it.
enum NameCodePage { NAMES_HOST = 0, NAMES_OEM = 437, NAMES_ANSI = 1252, NAMES_UTF8 = 65001 };
void SetNameCodePage(NameCodePage codePage);
NameCodePage CurrentNameCodePage();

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
    // The name in the character set of names (CurrentNameCodePage): characters the set lacks
    // are '?', and then `nameComplete` is false.
    std::string name;
    bool nameComplete = true;
    std::string hostName;  // as the file system stores it
    // How much of the pattern is its folder in the reading that found the entries (the text
    // up to its last '/' read as written, or up to its last '\', '/' or ':' read as a DOS
    // path): that text followed by `name` (by `hostName` when `name` is not complete) names
    // the entry.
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
// ATTR_SUBDIR add those entries. Results come in byte order of their stored names, "." and
// ".." first. The pattern is text in the character set of names and matches a stored name by
// its characters (a `?` matches one, however many bytes it takes in UTF-8).
int FindFirst(const char* pattern, unsigned attributes, FindData* out);
int FindNext(FindData* data);

// A stored name in the character set `set`: UTF-8, or Latin-1 when it is not UTF-8, with '?'
// for every character the set lacks (control characters too); `complete` tells whether there
// was none. NAMES_HOST gives the name unchanged.
std::string NameInCodePage(const std::string& hostName, NameCodePage set, bool* complete = nullptr);

// Drives: 1 = A:, 3 = C:.
int GetDrive();
void SetDrive(int drive);  // an invalid drive leaves the current one
// The current directory of `drive` (0 = current) as "C:\dir\sub", in the character set of
// names; false for an invalid drive.
bool GetCurrentDirectory(int drive, std::string* out);
// The same with the folders' names in the character set `set` (for text shown in another set).
bool GetCurrentDirectory(int drive, std::string* out, NameCodePage set);
// 0, ERR_PATH_NOT_FOUND or ERR_INVALID_DRIVE. The folder the name reaches (see ToHostPath)
// becomes the current directory of the drive holding it: the drive the name gives, else the
// current drive, else the drive with the deepest folder. On the current drive the process's
// working folder follows.
int ChangeDirectory(const char* name);
// Makes the folder `name` (its parent must exist). 0 also when the folder is there already;
// else ERR_PATH_NOT_FOUND, ERR_ACCESS_DENIED or ERR_INVALID_DRIVE.
int MakeDirectory(const char* name);
// Renames a file, replacing a file of the new name. 0 on success, else a DOS error code.
int RenameFile(const char* from, const char* to);
// Free bytes on `drive` (0 = current), or -1 for an invalid drive.
int64_t DiskFree(int drive);

// The absolute host path of a name given to the file services; fopen, FindFirst and
// ChangeDirectory all go through it. A name that names something on the host as written is
// that thing (backslashes and colons are legal in host names; a relative name is taken from
// the working folder). Otherwise the name is read as a DOS path ("C:\dir\file", "dir\file",
// "c:notes" in drive C's current directory); ".." stays in the host path for the file system
// to resolve through symbolic links, and only stops at a drive's root. A name of nothing yet
// stays as written unless only a DOS path can mean it (a backslash, a drive letter). Empty
// for an empty name or a drive that no folder is mapped to. The name is text in the character
// set of names; each of its parts is the stored name it stands for (its UTF-8, else a Latin-1
// name, else the bytes as given), and a part of nothing yet is made in UTF-8.
std::string ToHostPath(const char* name);

// The DOS form ("D:\dir\file") of an absolute host path that lies under a drive mapped to a
// folder other than the root "/" (the drive with the deepest folder); empty for any other path.
std::string ToDosPath(const std::string& host);

}  // namespace plat::dos
