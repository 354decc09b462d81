// The console program: the command with the process's own streams and terminal.
#include <cstring>

#include "compare/tessarin.h"
#include "platform/rtl.h"

int main(int argc, char** argv) {
    rtl::setupConsoleStreams();
    // The names on the command line come from the host as its file system spells them.
    rtl::setNameCodePage(rtl::NAMES_HOST);
    // A lone --help or --version is the usual question to a program; every other argument list,
    // any other word beginning with "-" among it, is the command's.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) rtl::exit(tessarin::printHelp());
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) rtl::exit(tessarin::printVersion());
    rtl::exit(tessarin::main(argc, argv));
}
