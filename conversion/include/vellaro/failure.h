#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vellaro {

// Every failure of a conversion is one of these: its message is what the user is shown.
class Failure : public std::runtime_error {
  public:
    explicit Failure(const std::string& message, bool about_output = false)
        : std::runtime_error(message),
          message_(std::make_shared<const std::string>(message)),
          about_output_(about_output) {}

    // The whole message, which what() gives too as long as it holds no NUL.
    const std::string& message() const noexcept { return *message_; }
    // A failure of the output file, which the command line names for it.
    bool about_output() const noexcept { return about_output_; }
    // The input line, counted from 1, whose text failed; 0 when no line is to blame. The
    // window and the command line say it beside the message.
    std::uint64_t line() const noexcept { return line_; }
    void set_line(std::uint64_t line) noexcept { line_ = line; }

  private:
    std::shared_ptr<const std::string> message_;  // shared, so that copies cannot throw
    bool about_output_;
    std::uint64_t line_ = 0;
};

// A failed file operation: carries the Windows-style system error code behind its message.
class FileFailure : public Failure {
  public:
    explicit FileFailure(int code, bool about_output = false);
    // One with a message of its own, where the system's would not say what happened.
    FileFailure(const std::string& message, int code) : Failure(message), code_(code) {}
    int code() const noexcept { return code_; }

  private:
    int code_;
};

// The message of the exception being handled: inside a catch block only.
std::string current_failure_message();

// The message as the error box shows it: a full stop is appended when the message is not
// empty and its last character's code is above that of '.'.
std::string with_full_stop(std::string_view message);

}  // namespace vellaro
