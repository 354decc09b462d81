// The console program: the command with the process's own streams and terminal.
#include "compare/tessarin.h"
#include "platform/rtl.h"

int main(int argc, char** argv) {
    rtl::setupConsoleStreams();
    rtl::exit(tessarin::main(argc, argv));
}
