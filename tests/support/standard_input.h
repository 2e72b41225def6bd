#pragma once

#include <string>

namespace vellaro::testing {

// The process's standard input is the file at `path`, its position at `offset`, for as
// long as this lives; then the one before is put back. A run given "-" reads it as a shell
// that had read the file up to there would hand it over.
class StandardInputFrom {
  public:
    StandardInputFrom(const std::string& path, long long offset);
    ~StandardInputFrom();
    StandardInputFrom(const StandardInputFrom&) = delete;
    StandardInputFrom& operator=(const StandardInputFrom&) = delete;

  private:
#ifdef _WIN32
    void* saved_;  // HANDLEs
    void* file_;
#else
    int saved_;
#endif
};

}  // namespace vellaro::testing
