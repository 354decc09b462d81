// The front end's assertion check. Front-end code includes this header (through frontend/vork.h)
// and never <cassert>: a failed check shows the source name "vork", the line and the text of
// the expression in a task-modal "ASSERTION FAILURE" box and ends the application.
//
// The declarations are guarded; the macros are not, so including this header again restores
// them should a standard header have redefined assert in between.
#ifndef VORK_FRONTEND_ASSERT_DECLARATIONS
#define VORK_FRONTEND_ASSERT_DECLARATIONS

#include <cstddef>

#include "platform/win16/types.h"

// The source name that assertion reports give for the whole front end.
constexpr const char* ASSERT_SOURCE_NAME = "vork";
// Size of the buffer the report is formatted into.
constexpr std::size_t ASSERT_MESSAGE_SIZE = 82;

// Formats the report into `out`: "line %u in file '%s' -> '%s'" when the expression and the
// file name fit, "line %u in file '%s'" when only the file name fits, else "line %u".
// A null text counts as empty. Returns `out`.
char* FormatAssertionMessage(char* out, const char* expression, const char* file, WORD line);

// Beeps and shows the report in the task-modal "ASSERTION FAILURE" box; returns after OK.
void ShowAssertionFailure(const char* expression, const char* file, WORD line);

// ShowAssertionFailure, then FatalAppExit with "Warning: Memory may be corrupted.".
[[noreturn]] void reportAssertionFailure(const char* expression, const char* file, WORD line);

#endif

#undef assert
#define assert(expression) \
    ((expression) ? (void)0 : reportAssertionFailure(#expression, ASSERT_SOURCE_NAME, __LINE__))

// A check whose report gives a fixed line number instead of the line it stands on.
#undef assertAtLine
#define assertAtLine(expression, line) \
    ((expression) ? (void)0 : reportAssertionFailure(#expression, ASSERT_SOURCE_NAME, (line)))

// A check whose report gives `text` as the expression and a fixed line number: for a check
// whose condition had to be written differently from the text its report has always shown.
#undef assertReported
#define assertReported(condition, text, line) \
    ((condition) ? (void)0 : reportAssertionFailure((text), ASSERT_SOURCE_NAME, (line)))
