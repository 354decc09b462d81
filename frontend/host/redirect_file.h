// The `>` and `>>` redirect file of a command line: its name and mode as the parsing took them,
// the open file, and the finished lines of the output written to it. The runner opens and
// closes it around the command; the capture hands it every finished line.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/win16.h"

// Output redirection of a command line.
constexpr WORD REDIRECT_NONE = 0;
constexpr WORD REDIRECT_WRITE = 1;   // ">": the file is written afresh
constexpr WORD REDIRECT_APPEND = 2;  // ">>" (or any value from 2 up): the file is appended to

struct RedirectFile {
    WORD redirectMode = REDIRECT_NONE;  // REDIRECT_NONE, REDIRECT_WRITE or REDIRECT_APPEND
    char* redirectName = nullptr;       // the file's name: a local-heap block owned here
    std::FILE* redirectFile = nullptr;  // the open file, or null
    bool redirectFailed = false;        // a write failed; nothing more is written to it
};
RedirectFile& redirect();

// Opens the redirect file ("w" for REDIRECT_WRITE, "a" otherwise); when it cannot be opened,
// redirectMode becomes REDIRECT_NONE and nothing is said.
void OpenRedirect();
// Writes one finished line (`length` bytes, its line feed included) to the open file. Lines
// go out in large pieces of whole lines; see FlushRedirect. When the file cannot take them all
// (a full disk), it is cut back to its last whole line and takes nothing more.
void RedirectLine(const char* text, std::size_t length);
// Puts every finished line written so far into the file itself. Called before anything waits
// (a key, the end of the run).
void FlushRedirect();
// True once after a write to the file failed (the file was cut back to its last whole line
// and takes nothing more): the run says so then, once.
bool RedirectFailureToSay();
// Flushes and closes the file. FALSE when a line could not be written to it.
BOOL CloseRedirect();
// Closes a file still open and frees the name: the redirection of the last run is forgotten
// before the next run takes its own.
void ForgetRedirect();
