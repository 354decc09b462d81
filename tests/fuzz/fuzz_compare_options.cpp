// The comparison command's arguments, as the front end's runner calls it (under an exit frame,
// its exit turned into a return), checked against the rules of its options: the banner comes
// first on standard error; too few or too many arguments, an option that does not begin with
// "-", a zero value and an unknown letter end with the usage text (after the message of the
// rightmost faulty option) and status 1; a file that cannot be opened is named as typed; a run
// that compared ends with the closing message and status 0.
//   input: the arguments after the program name, each ended by a line feed (at most 7).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "compare/tessarin.h"
#include "frontend/host/runner.h"
#include "tests/fixtures/tessarin_texts.h"
#include "platform/win16.h"

namespace {

std::string sOut, sErr;

int CaptureHook(int function, int handle, void* buffer, unsigned count) {
    if (function != rtl::DOS_WRITE || (handle != 1 && handle != 2)) return rtl::dosCall(function, handle, buffer, count);
    std::string& sink = handle == 1 ? sOut : sErr;
    sink.append(static_cast<const char*>(buffer), count);
    return static_cast<int>(count);
}

// Text mode wrote a CR before each LF: the text as the command wrote it.
std::string WithoutTextModeCR(const std::string& raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i)
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) out.push_back(raw[i]);
    return out;
}

using tessarin_texts::kUsage;

// The hexadecimal digits at the start of the text, as the option reads them; 0 when they do
// not fit in 64 bits.
uint64_t Hex(const char* p) {
    uint64_t v = 0;
    for (;; ++p) {
        const char c = *p >= 'A' && *p <= 'Z' ? static_cast<char>(*p + 32) : *p;
        unsigned digit;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else return v;
        if (v > (UINT64_MAX >> 4)) return 0;
        v = (v << 4) | digit;
    }
}

// A decimal count: white space, a sign, digits; 0 when it does not fit in 64 signed bits.
int64_t Decimal(const char* p) {
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    unsigned __int128 v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10u + static_cast<unsigned>(*p++ - '0');
        if (v > (static_cast<unsigned __int128>(1) << 64)) return 0;
    }
    if (negative ? v > (static_cast<unsigned __int128>(1) << 63) : v > INT64_MAX) return 0;
    return negative ? static_cast<int64_t>(0 - static_cast<uint64_t>(v)) : static_cast<int64_t>(v);
}

// What the options alone make the command write to standard output before it ends, or
// nothing when they are sound.
bool OptionError(const std::vector<std::string>& args, std::string* out) {
    const int argc = static_cast<int>(args.size()) + 1;
    if (argc < 3 || argc > 5) {
        *out = kUsage;
        return true;
    }
    for (int i = argc - 1; i >= 3; --i) {
        const std::string& o = args[static_cast<size_t>(i - 1)];
        if (o.empty() || o[0] != '-') {
            *out = kUsage;
            return true;
        }
        const char letter = o.size() > 1 && o[1] >= 'A' && o[1] <= 'Z' ? static_cast<char>(o[1] + 32) : (o.size() > 1 ? o[1] : 0);
        const char* value = o.c_str() + (o.size() > 1 ? 2 : 1);
        const char* message = nullptr;
        if (letter == 'b' && Hex(value) == 0) message = "Error for -b value.\n";
        else if (letter == 'e' && Hex(value) == 0) message = "Error for -e value.\n";
        else if (letter == 'c' && Decimal(value) == 0) message = "Error for -c value.\n";
        else if (letter != 'b' && letter != 'e' && letter != 'c') message = "Option invalid! Aborting.\n\n";
        if (message) {
            *out = std::string(message) + kUsage;
            return true;
        }
    }
    // With -c, an end bound (end + start + count, the leftmost of each letter) past 2^64 - 1.
    __int128 start = 0, end = 0, count = 0;
    for (int i = 3; i < argc; ++i) {
        const std::string& o = args[static_cast<size_t>(i - 1)];
        const char letter = o[1] >= 'A' && o[1] <= 'Z' ? static_cast<char>(o[1] + 32) : o[1];
        __int128& value = letter == 'b' ? start : letter == 'e' ? end : count;
        if (value == 0) value = letter == 'c' ? static_cast<__int128>(Decimal(o.c_str() + 2)) : static_cast<__int128>(Hex(o.c_str() + 2));
    }
    if (count != 0 && start + end + count > static_cast<__int128>(UINT64_MAX)) {
        *out = std::string("Error for -c value.\n") + kUsage;
        return true;
    }
    return false;
}

void Check(bool condition, const char* what, const std::vector<std::string>& args) {
    if (condition) return;
    std::string shown;
    for (const auto& a : args) shown += "[" + a + "] ";
    fuzzharness::Fail("comparison options " + shown + ": " + what + "\n--- stdout:\n" + sOut + "\n--- stderr:\n" + sErr);
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }
bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzharness::Init();
    fuzzharness::InstantKeys();
    // One thread: this target is about the options, not the scan.
    tessarin::scanGeometry().workers = -1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::Bytes in{data, size};
    std::vector<std::string> args;
    while (!in.empty() && args.size() < 7) {
        std::string arg = in.until('\n');
        arg = arg.c_str();  // an argument ends at its first zero byte, as in argv
        // Files are opened only inside the fixture: not by a host path or by climbing out.
        if (arg.find("..") != std::string::npos || arg.find('/') != std::string::npos) return 0;
        args.push_back(arg);
    }

    // Each argument in a block of its own size, as the parser makes them.
    std::vector<std::unique_ptr<char[]>> blocks;
    std::vector<char*> argv{const_cast<char*>("VORK")};
    for (const auto& a : args) {
        blocks.push_back(fuzzharness::ExactCopy(a));
        argv.push_back(blocks.back().get());
    }
    argv.push_back(nullptr);

    sOut.clear();
    sErr.clear();
    rtl::setIoHook(CaptureHook);
    int status = 0;
    Check(PushExitFrame() == 0, "no exit frame", args);
    const int caught = Catch(exitCapture().sCatchBuffer, [&] { status = tessarin::main(static_cast<int>(args.size()) + 1, argv.data()); });
    PopExitFrame();
    std::fflush(stdout);
    rtl::setIoHook(nullptr);
    fuzzharness::ReturnToFixture();
    sOut = WithoutTextModeCR(sOut);
    sErr = WithoutTextModeCR(sErr);

    Check(StartsWith(sErr, "\nTessarin 1.01 (Apr  7 1993)"), "the banner is not first on standard error", args);
    std::string expected;
    if (OptionError(args, &expected)) {
        Check(caught != 0, "a faulty argument list did not end through exit", args);
        Check(sOut == expected, "a faulty argument list did not write its message and the usage text", args);
        return 0;
    }
    Check(caught == 0, "sound options ended through exit", args);
    if (status == 0) {
        Check(EndsWith(sOut, "Thanks for using Tessarin."), "a finished comparison has no closing message", args);
    } else {
        Check(status == 1, "a run ended with a status other than 0 or 1", args);
        Check(sOut == "Master file " + args[0] + " not found.\n" || sOut == "Check file " + args[1] + " not found.\n" ||
                  StartsWith(sOut, "Read error in "),
              "a failed run did not name its file", args);
    }
    return 0;
}
