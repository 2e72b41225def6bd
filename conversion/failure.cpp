/*
 * Words failures for display: file error codes become messages at construction, and a caught
 * exception becomes one string.
 */
#include "vellaro/failure.h"

#include <new>

namespace vellaro {
namespace {

std::string file_message(int code) {
    switch (code) {
        case 2:
            return "File not found";
        case 3:
            return "Invalid filename";
        case 4:
            return "Too many open files";
        case 5:
            return "File access denied";
        default:
            return "I/O error " + std::to_string(code);
    }
}

}  // namespace

FileFailure::FileFailure(int code, bool about_output)
    : Failure(file_message(code), about_output), code_(code) {}

// Rethrows the exception being handled to sort it by type, so call it only while one is being
// handled; otherwise the program terminates.
std::string current_failure_message() {
    try {
        throw;
    } catch (const Failure& failure) {
        return failure.message();
    } catch (const std::bad_alloc&) {
        return "Out of memory";
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return "Unknown failure";
    }
}

std::string with_full_stop(std::string_view message) {
    std::string shown(message);
    // Endings up to '.' in ASCII, such as '!' or ')', get no stop; the cast makes UTF-8 bytes
    // count as above it.
    if (!shown.empty() && static_cast<unsigned char>(shown.back()) > '.') shown += '.';
    return shown;
}

}  // namespace vellaro
