// Command-line parsing: redirection, words and wildcard expansion, giving the arguments that
// the hosted command's main receives.
#pragma once

#include <cstdint>

#include "platform/win16/types.h"

// One parsed command line. Everything in it is owned by it until FreeParsedCommandLine. The
// line copy and the two pointer arrays live in global memory, locked while they exist, so that
// neither a long line nor a wildcard that matches thousands of files is held to one 64 KB
// local block; the expanded names themselves are local-heap blocks.
struct CommandLine {
    char* lineCopy;        // private copy of the line; the words are cut out of it in place
    int argc;              // entries of argv before its null entry (at least 1 once parsed)
    char** argv;           // "VORK", then the words; argv[argc] is null
    char** expandedNames;  // the names made by wildcard expansion (argv points to them)
    uint32_t expandedCount;
    uint32_t expandedCapacity;
    HGLOBAL lineBlock;      // the blocks behind lineCopy, argv and expandedNames
    HGLOBAL argvBlock;
    HGLOBAL expandedBlock;
};

// The front end's name: argument 0 of every command line.
constexpr const char* COMMAND_NAME = "VORK";

// Makes cl->lineCopy from `line` (null counts as empty). On failure shows "Out Of Memory."
// with MessageFatalError and returns FALSE.
BOOL CopyCommandLine(CommandLine* cl, LPCSTR line);

// Turns cl->lineCopy into cl->argc and cl->argv:
// 1. The first '>' outside double quotes starts a redirection: the run of '>' (one means
//    write, two or more append), the spaces after it, and the file name up to the next space
//    outside double quotes are cut out of the line; sOutput's redirectMode and redirectName (a
//    copy, quotes left out) record it.
// 2. The line is split at spaces outside double quotes; a word's quotes are left out (a
//    quoted text is one word, spaces included; an unmatched quote runs to the end of the
//    line). Argument 0 is "VORK". While sNameWordSkipped is 0 a first word equal to "VORK"
//    (any case) is dropped and the flag becomes 1.
// 3. A word containing '*' or '?' that does not begin with a single quote is replaced by the
//    names of the normal files it matches, each behind the word's directory part; a word that
//    matches nothing is dropped.
// On running out of memory shows "Out Of Memory." with MessageFatalError and returns FALSE
// with argc 0 and argv null.
BOOL SplitCommandLine(CommandLine* cl);

// CopyCommandLine, then SplitCommandLine.
BOOL ParseCommandLine(CommandLine* cl, LPCSTR line);

// Frees the expanded names and their list.
void FreeExpandedNames(CommandLine* cl);
// Frees everything the parse made (also after a failed parse) and empties the record.
void FreeParsedCommandLine(CommandLine* cl);
