// The command's entry point: banner, argument count, range options, the two files.
#include "compare/tessarin.h"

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
// character; the value wraps as a 32-bit number.
std::int32_t ParseDecimal(const char* text) {
    stackCheck();
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = false;
    if (*text == '-' || *text == '+') negative = *text++ == '-';
    std::uint32_t value = 0;
    while (*text >= '0' && *text <= '9') value = value * 10u + static_cast<std::uint32_t>(*text++ - '0');
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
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

std::uint32_t parseHex(const char* text) {
    stackCheck();
    std::uint32_t result = 0;
    char c = Lower(*text);
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return 0;
    for (;;) {
        std::uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        else
            return result;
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
    std::fputs("tessarin " VORK_VERSION "\n", stdout);
    return Finish(0);
}

int main(int argc, char** argv) {
    stackCheck();
    // A host that runs the command many times keeps one standard output: a failure of an
    // earlier run is not this one's.
    std::clearerr(stdout);
    std::fprintf(stderr, "\nTessarin %s (%s)%s\n", kVersion, kBuildDate, kNotice);
    if (argc < 3 || argc > 5) printUsage();
    ++lineCount;

    // The options are 32-bit values, scanned from the last one back; the first faulty one
    // ends the run, and of a letter given twice the leftmost value stays.
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::int32_t count = 0;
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

    // -b and -e are the unsigned 32-bit offsets they name. The -c sum wraps as a 32-bit
    // number, and a bound made with it that has the top bit set counts as negative: then only
    // the byte at the start is compared.
    std::int64_t endBound = end;
    if (count != 0) endBound = static_cast<std::int32_t>(end + start + static_cast<std::uint32_t>(count));

    switch (compareFiles(files.master, files.check, start, endBound)) {
        case COMPARE_MASTER_READ_ERROR:
            std::printf("Read error in master file %s.\n", argv[1]);
            return Finish(1);
        case COMPARE_CHECK_READ_ERROR:
            std::printf("Read error in check file %s.\n", argv[2]);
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
