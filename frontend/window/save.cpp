// File > Save Output As. The name is asked for in the line over the command line; the store
// goes to a temporary file beside the target, which is renamed over it once every byte is
// written and the file is closed.
#include "frontend/window/save.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "frontend/host/linestore.h"
#include "frontend/window/pane.h"
#include "frontend/window/pane_message.h"
#include "frontend/window/prompt_line.h"
#include "frontend/host/state.h"

namespace {

constexpr const char* SAVE_LABEL = "Save as:";
constexpr int kTemporaryTries = 100;

// The name last saved to (or asked for), as typed.
char sSaveName[512] = "";
// Why a save asked for while a command ran failed: said in the pane once the run has ended, since
// until then the pane and its last line are the command's.
std::string sUnsaidFailure;

std::string Reason(int error) { return error ? std::strerror(error) : "The file could not be written"; }

// The name without blanks round it, and without the quotes a dropped name comes in.
std::string CleanName(const char* name) {
    std::string s = name ? name : "";
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.back())) s.pop_back();
    std::size_t first = 0;
    while (first < s.size() && blank(s[first])) ++first;
    s.erase(0, first);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return s;
}

// A fresh file beside `hostPath`, made only if no file has its name; null when none can be made.
std::FILE* OpenTemporary(const std::string& hostPath, std::string* temporary, int* error) {
    for (int i = 0; i < kTemporaryTries; ++i) {
        *temporary = hostPath + ".save" + std::to_string(i) + "~";
        errno = 0;
        if (std::FILE* f = std::fopen(temporary->c_str(), "wbx")) return f;
        *error = errno;
        if (*error != EEXIST) return nullptr;
    }
    return nullptr;
}

}  // namespace

std::string WriteStoreToFile(const std::string& hostPath) {
    std::string temporary;
    int error = 0;
    std::FILE* file = OpenTemporary(hostPath, &temporary, &error);
    if (!file) return Reason(error);
    bool written = true;
    errno = 0;
    for (uint32_t i = 0; i < sOutput.count && written; ++i) {
        const std::size_t length = sOutput.LineLength(i);
        written = std::fwrite(sOutput.lines[i], 1, length, file) == length;
    }
    if (written) written = std::fflush(file) == 0;
    error = errno;
    if (std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && std::rename(temporary.c_str(), hostPath.c_str()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        std::remove(temporary.c_str());
        return Reason(error);
    }
    return std::string();
}

LRESULT SaveCommand() {
    OpenPromptLine(PROMPT_SAVE, SAVE_LABEL, sSaveName, [] {
        char name[512];
        GetPromptText(name, sizeof name);
        if (SaveOutputAs(name)) ClosePromptLine();
    });
    return 0;
}

BOOL SaveOutputAs(LPCSTR typed) {
    const std::string name = CleanName(typed);
    std::snprintf(sSaveName, sizeof sSaveName, "%s", typed ? typed : "");
    if (name.empty()) {
        MessageBeep(0);
        return FALSE;
    }
    const std::string host = plat::dos::ToHostPath(name.c_str());
    std::string why = host.empty() ? "No folder is mapped to its drive" : WriteStoreToFile(host);
    if (why.empty()) return TRUE;
    // The reason first: a long name runs past the pane's right edge.
    const std::string message = "Cannot save the output (" + why + "): " + name;
    // While a command runs (it may be waiting at "-- more --"), what it has written so far is
    // saved; a failure beeps now and is said when the run has ended.
    if (sOutput.busy <= 0) {
        MessageBeep(0);
        sUnsaidFailure = message;
        return FALSE;
    }
    SayInPane(message);
    return FALSE;
}

void SayUnsaidSaveFailure() {
    if (sUnsaidFailure.empty() || sOutput.busy <= 0) return;
    const std::string message = std::move(sUnsaidFailure);
    sUnsaidFailure.clear();
    SayInPane(message);
}
