// The command's entry point: banner, argument count, range options, the two files.
#include "compare/tessarin.h"

#include "compare/last_comparison.h"
#include "platform/rtl.h"

namespace tessarin {

using rtl::exit;
using rtl::fopen;
using rtl::stackCheck;

namespace {

const char kVersion[] = "1.01";
const char kBuildDate[] = "Apr  7 1993";
const char kNotice[] = " - byte comparison of two files";

// atol: leading white space, an optional sign, decimal digits up to the first other
// character; 0 (which the command rejects) when the value does not fit in 64 bits.
std::int64_t ParseDecimal(const char* text) {
    stackCheck();
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = false;
    if (*text == '-' || *text == '+') negative = *text++ == '-';
    const std::uint64_t most = negative ? std::uint64_t{1} << 63 : INT64_MAX;
    std::uint64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        const auto digit = static_cast<std::uint64_t>(*text - '0');
        if (value > (most - digit) / 10) return 0;
        value = value * 10 + digit;
    }
    return negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);
}

// The end bound of end + start + count: its 64 bits (two's complement below zero), whether
// it is below zero, and whether it fits at all.
struct EndBound {
    std::uint64_t value = 0;
    bool negative = false;
    bool fits = true;
};

EndBound SumEndBound(std::uint64_t end, std::uint64_t start, std::int64_t count) {
    EndBound bound;
    const std::uint64_t sum = end + start;
    const bool carry = sum < end;  // end + start is 2^64 + sum
    if (count > 0) {
        bound.value = sum + static_cast<std::uint64_t>(count);
        bound.fits = !carry && bound.value >= sum;
    } else {
        const std::uint64_t less = 0 - static_cast<std::uint64_t>(count);
        bound.value = sum - less;
        if (carry)
            bound.fits = sum < less;  // 2^64 + sum - less is below 2^64
        else
            bound.negative = sum < less;
    }
    return bound;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The two streams of one run; closed however the run ends, since a host runs the command
// many times in one process.
struct OpenFiles {
    std::FILE* master = nullptr;
    std::FILE* check = nullptr;
    ~OpenFiles() {
        if (check) std::fclose(check);
        if (master) std::fclose(master);
    }
};

// The run's status, once what it wrote has reached standard output: a write that failed
// there (a full disk, a closed pipe) makes the run a failure, said on standard error.
int WriteFailed() {
    stackCheck();
    std::fputs("Write error on standard output.\n", stderr);
    std::clearerr(stdout);
    return 1;
}

int Finish(int status) {
    stackCheck();
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return WriteFailed();
    return status;
}

}  // namespace

std::uint64_t parseHex(const char* text) {
    stackCheck();
    std::uint64_t result = 0;
    char c = Lower(*text);
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return 0;
    for (;;) {
        std::uint64_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<std::uint64_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<std::uint64_t>(c - 'a' + 10);
        else
            return result;
        if (result >> 60) return 0;  // more than 64 bits: rejected like no value
        result = (result << 4) + digit;
        c = Lower(*++text);
    }
}

namespace {

void WriteUsage() {
    std::fputs(" usage: Tessarin master.fil comp.fil [-bxxxx -exxxx -cxxx] [>fileout]\n", stdout);
    std::fputs(" -bhex Begin at hex address: xxxx (Default: 0)\n", stdout);
    std::fputs(" -ehex End compare at hex address: xxxx.\n", stdout);
    std::fputs(" -cdec Compare only dec xxxx bytes.\n", stdout);
    std::fputs(" An example for -b: Tessarin junk.exe junkold.exe -bFE30A\n", stdout);
    std::fputs(" An example for -e: Tessarin junk.exe junkold.exe -bca34 -eCA99\n", stdout);
}

}  // namespace

void printUsage() {
    stackCheck();
    WriteUsage();
    exit(Finish(1));
}

int printHelp() {
    WriteUsage();
    return Finish(0);
}

int printVersion() {
    // The package's version, then the command's own, as its banner gives it.
    std::printf("tessarin %s (Tessarin %s)\n", VORK_VERSION, kVersion);
    return Finish(0);
}

int main(int argc, char** argv) {
    stackCheck();
    // A host that runs the command many times keeps one standard output: a failure of an
    // earlier run is not this one's.
    std::clearerr(stdout);
    std::fprintf(stderr, "\nTessarin %s (%s)%s\n", kVersion, kBuildDate, kNotice);
    if (argc < 3 || argc > 5) printUsage();
    countLines(1);

    // The options are 64-bit values, scanned from the last one back; the first faulty one
    // ends the run, and of a letter given twice the leftmost value stays.
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::int64_t count = 0;
    for (int i = argc - 1; i >= 3; --i) {
        const char* option = argv[i];
        if (option[0] != '-') printUsage();
        const char letter = Lower(option[1]);
        const char* value = letter ? option + 2 : option + 1;
        if (letter == 'b') {
            start = parseHex(value);
            if (start == 0) {
                std::fputs("Error for -b value.\n", stdout);
                printUsage();
            }
        } else if (letter == 'e') {
            end = parseHex(value);
            if (end == 0) {
                std::fputs("Error for -e value.\n", stdout);
                printUsage();
            }
        } else if (letter == 'c') {
            count = ParseDecimal(value);
            if (count == 0) {
                std::fputs("Error for -c value.\n", stdout);
                printUsage();
            }
        } else {
            std::fputs("Option invalid! Aborting.\n\n", stdout);
            printUsage();
        }
    }

    // With -c the end bound is end + start + count, in full: a sum past 64 bits is rejected
    // like a -c value of 0, and one below zero compares the byte at the start alone.
    bool endNegative = false;
    if (count != 0) {
        const EndBound bound = SumEndBound(end, start, count);
        if (!bound.fits) {
            std::fputs("Error for -c value.\n", stdout);
            printUsage();
        }
        end = bound.value;
        endNegative = bound.negative;
    }

    OpenFiles files;
    files.master = fopen(argv[1], "rb");
    if (!files.master) {
        std::printf("Master file %s not found.\n", argv[1]);
        return Finish(1);
    }
    files.check = fopen(argv[2], "rb");
    if (!files.check) {
        std::printf("Check file %s not found.\n", argv[2]);
        return Finish(1);
    }

    const CompareRange range = MakeRange(start, end, endNegative);
    RememberComparison(argv[1], argv[2], range);
    std::uint64_t errorAt = 0;
    switch (compareFiles(files.master, files.check, range, &errorAt)) {
        case COMPARE_MASTER_READ_ERROR:
            std::printf("Read error in master file %s at %llX.\n", argv[1], static_cast<unsigned long long>(errorAt));
            return Finish(1);
        case COMPARE_CHECK_READ_ERROR:
            std::printf("Read error in check file %s at %llX.\n", argv[2], static_cast<unsigned long long>(errorAt));
            return Finish(1);
        case COMPARE_WRITE_ERROR:
            return WriteFailed();
        case COMPARE_DONE:
            break;
    }
    std::fputs("Thanks for using Tessarin.", stdout);
    return Finish(0);
}

}  // namespace tessarin
