#pragma once

namespace vellaro {

// The Windows system error code that plainly corresponds to an errno value.
int windows_error_code(int errno_value) noexcept;

// Throws the FileFailure for the errno value.
[[noreturn]] void throw_system_error(int errno_value);

}  // namespace vellaro
