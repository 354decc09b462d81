// Shared pieces of the front-end core tests: capture of what reaches standard output, a store
// reset around every test, and a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "frontend/vork.h"
#include "frontend/host/state.h"
#include "frontend/host/redirect_file.h"
#include "frontend/window/pane.h"
#include "platform/headless.h"
#include "platform/win16.h"

namespace coretest {

// Standard output and error as the run-time library hands them to its low-level hook. With
// `feedStore` every piece is also offered to CaptureOutput, as the console layer would. The
// test framework prints through standard output too, so a test stops the capture before it
// checks anything.
struct OutputCapture {
    static inline std::string* sink = nullptr;
    static inline bool feed = false;
    std::string text;
    bool active = true;

    static int Hook(int function, int handle, void* buffer, unsigned count) {
        if (function != rtl::DOS_WRITE || (handle != 1 && handle != 2))
            return rtl::dosCall(function, handle, buffer, count);
        const char* bytes = static_cast<const char*>(buffer);
        for (unsigned i = 0; i < count; ++i)
            if (bytes[i] != '\r') sink->push_back(bytes[i]);
        if (feed) Pieces(bytes, count);
        return static_cast<int>(count);
    }

    // The pieces the console layer makes: the run before a CR or a TAB, and a line feed.
    static void Pieces(const char* bytes, unsigned count) {
        unsigned start = 0;
        for (unsigned i = 0; i < count; ++i) {
            const char c = bytes[i];
            if (c != '\r' && c != '\t' && c != '\n') continue;
            const WORD run = static_cast<WORD>(i - start);
            if (c == '\r') CaptureOutput(bytes + start, run, PIECE_TEXT);
            if (c == '\t') CaptureOutput(bytes + start, run, PIECE_TAB);
            if (c == '\n') {
                if (run) CaptureOutput(bytes + start, run, PIECE_TEXT);
                CaptureOutput(bytes + i + 1, 0, PIECE_NEWLINE);
            }
            start = i + 1;
        }
        if (start < count) CaptureOutput(bytes + start, static_cast<WORD>(count - start), PIECE_TEXT);
    }

    explicit OutputCapture(bool feedStore = false) {
        sink = &text;
        feed = feedStore;
        rtl::setIoHook(Hook);
    }
    ~OutputCapture() { Stop(); }
    // Ends the capture; everything written, carriage returns removed.
    std::string Stop() {
        if (active) {
            std::fflush(stdout);
            rtl::setIoHook(nullptr);
            sink = nullptr;
            feed = false;
            active = false;
        }
        return text;
    }
};

// A local-heap copy of `text`, as the parser makes redirect names.
inline char* LocalCopy(const std::string& text) {
    char* copy = static_cast<char*>(LocalAlloc(LPTR, static_cast<UINT>(text.size() + 1)));
    std::memcpy(copy, text.c_str(), text.size());
    return copy;
}

inline void ResetStore() {
    plat::kernel::FailAllocationAfter(0);
    ForgetRedirect();
    sOutput.Clear();
    sOutput.busy = 0;
    sOutput.lineEnded = 0;
    pane().maxTopLine = 0;
    pane().scrollSpan = 0;
    pane().scrollMin = 0;
    pane().paneWnd = 0;
    sOutput.keptLines = LINESTORE_KEPT_LINES;
    hostRun().VORKFrontEndVersion = 0;
}

inline std::vector<std::string> StoredLines() {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < sOutput.count; ++i) out.emplace_back(sOutput.lines[i]);
    return out;
}

// A fresh folder under the system's temporary folder, removed with the object.
struct ScratchDir {
    std::filesystem::path path;
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vork-core-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string File(const std::string& name, const std::string& content = "") const {
        const std::filesystem::path p = path / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }
    std::string Dir(const std::string& name) const {
        std::filesystem::create_directories(path / name);
        return (path / name).string();
    }
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStore();
        headless::ClearMessageBoxes();
    }
    void TearDown() override { ResetStore(); }
};

}  // namespace coretest
