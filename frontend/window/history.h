// The edit line's command history: the lines that ran, oldest first, kept between sessions in
// $XDG_STATE_HOME/vork/history (default ~/.local/state/vork/history), one line each.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// At most this many lines are kept.
constexpr int HISTORY_LIMIT = 500;
// A line longer than this (a start-up line of megabytes) runs but is not kept, so the history
// file stays small.
constexpr std::size_t HISTORY_LONGEST_LINE = 64 * 1024;

// A line that runs: kept (unless it is empty, longer than HISTORY_LONGEST_LINE or the same as
// the line before it) and added to
// the history file. Writing the file may fail; that loses only the history, never the run.
void HistoryAdd(const char* line);

// Browsing with Up and Down. Each call answers the text the edit line is to show, or false
// when there is nothing further that way. The text shown when browsing began is offered again
// past the newest line.
bool HistoryOlder(const std::string& current, std::string* out);
bool HistoryNewer(std::string* out);
// Browsing starts again from the newest line (a line ran, or the edit line was cleared).
void HistoryResetBrowse();

// The lines kept now, oldest first (read from the file on first use).
const std::vector<std::string>& HistoryLines();
// The history file's path; empty when neither XDG_STATE_HOME nor HOME is set.
std::string HistoryPath();
// Forgets the lines in memory, so that the next use reads the file again (for tests, which
// point XDG_STATE_HOME at a folder of their own).
void HistoryForget();
