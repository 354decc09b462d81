// Assertion reports.
#include "frontend/host/assert.h"

#include <cstdio>
#include <cstring>

#include "platform/win16.h"

namespace {

// The fixed text of the full format plus a five-digit line number.
constexpr std::size_t kFixedLength = 27;
constexpr std::size_t kLimit = 80;

}  // namespace

char* FormatAssertionMessage(char* out, const char* expression, const char* file, WORD line) {
    if (!expression) expression = "";
    if (!file) file = "";
    const std::size_t e = std::strlen(expression);
    const std::size_t f = std::strlen(file);
    const unsigned number = line;

    // The two shorter formats are the first 20 and the first 7 characters of the full one.
    if (e + f + kFixedLength < kLimit)
        std::snprintf(out, ASSERT_MESSAGE_SIZE, "line %u in file '%s' -> '%s'", number, file, expression);
    else if (f + kFixedLength < kLimit)
        std::snprintf(out, ASSERT_MESSAGE_SIZE, "line %u in file '%s'", number, file);
    else
        std::snprintf(out, ASSERT_MESSAGE_SIZE, "line %u", number);
    return out;
}

void ShowAssertionFailure(const char* expression, const char* file, WORD line) {
    char message[ASSERT_MESSAGE_SIZE];
    FormatAssertionMessage(message, expression, file, line);
    MessageBeep(0);
    MessageBox(0, message, "ASSERTION FAILURE", MB_OK | MB_ICONHAND | MB_TASKMODAL);
}

void reportAssertionFailure(const char* expression, const char* file, WORD line) {
    ShowAssertionFailure(expression, file, line);
    FatalAppExit(0, "Warning: Memory may be corrupted.");
}
