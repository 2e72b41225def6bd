#pragma once

#include <string>
#include <vector>

namespace vellaro::cli {

// What the command needs from the operating system: its arguments and its standard
// streams, set up for as long as this object lives.
class ProcessSetup {
  public:
    ProcessSetup();
    ~ProcessSetup();
    ProcessSetup(const ProcessSetup&) = delete;
    ProcessSetup& operator=(const ProcessSetup&) = delete;

    // The arguments after the program name, in UTF-8.
    std::vector<std::string> arguments(int argc, char** argv) const;
    // True when standard input is a terminal, where a question can be answered.
    bool input_is_terminal() const;

  private:
#ifdef _WIN32
    // The console's code pages, given back when the command ends.
    unsigned saved_input_code_page_ = 0;
    unsigned saved_output_code_page_ = 0;
#endif
};

}  // namespace vellaro::cli
