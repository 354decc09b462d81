// A settings folder of the bench's own: XDG_CONFIG_HOME points into a new temporary folder
// while the bench runs, so the user's win.ini neither chooses the window's modes (a kept
// UTF-8 Text would make every figure one of that mode) nor keeps what the bench switches on.
// The folder goes when the bench ends.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace bench {

class OwnSettings {
public:
    OwnSettings() {
        char folder[] = "/tmp/bench-settings-XXXXXX";
        if (mkdtemp(folder)) {
            folder_ = folder;
            setenv("XDG_CONFIG_HOME", folder, 1);
        }
    }
    ~OwnSettings() {
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    OwnSettings(const OwnSettings&) = delete;
    OwnSettings& operator=(const OwnSettings&) = delete;

private:
    std::string folder_;
};

}  // namespace bench
