/*
 * Sets up the process before anything else, then hands run_command the arguments, the standard
 * streams and VELLARO_KERNEL, null when unset.
 */
#include <cstdlib>
#include <iostream>

#include "cli/command.h"
#include "cli/process_setup.h"

int main(int argc, char** argv) {
    vellaro::cli::ProcessSetup process;
    vellaro::cli::Console console{std::cout, std::cerr, std::cin, process.input_is_terminal()};
    return vellaro::cli::run_command(process.arguments(argc, argv), console,
                                     std::getenv("VELLARO_KERNEL"));
}
