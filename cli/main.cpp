#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command.h"

int main(int argc, char** argv) {
    // A closed pipe on the output is reported as a failed write, not a silent exit.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    vellaro::cli::Console console{std::cout, std::cerr, std::cin, ::isatty(STDIN_FILENO) == 1};
    return vellaro::cli::run_command(arguments, console);
}
