/*
 * Puts itself between the program and the system's file calls, to make chosen calls fail or
 * transfer less than asked. With the linker's --wrap option a call to read lands in __wrap_read,
 * which asks next() for a verdict and then fails, shortens or passes the call on to __real_read.
 * The plan and the counters live in one shared State: arm() fills it before the work under test,
 * disarm() ends the counting, and counted() tells how many calls of each kind were made.
 */
#include "call_faults.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>

extern "C" {
int __real_open(const char* path, int flags, ...);
int __real_openat(int folder, const char* path, int flags, ...);
ssize_t __real_read(int descriptor, void* data, size_t size);
ssize_t __real_write(int descriptor, const void* data, size_t size);
int __real_close(int descriptor);
int __real_fstat(int descriptor, struct stat* info);
int __real_flock(int descriptor, int operation);
int __real_ftruncate(int descriptor, off_t length);
int __real_rename(const char* from, const char* to);
int __real_renameat(int from_folder, const char* from, int to_folder, const char* to);
ssize_t __real_pread(int descriptor, void* data, size_t size, off_t offset);
}

namespace vellaro::faults::calls {
namespace {

// Entries of a plan beyond this many are left out by arm().
constexpr std::size_t most_injected = 4;

// The plan is written only while disarmed; the counters are shared with the engine's
// worker threads, and each call takes its number from them exactly once.
struct State {
    std::atomic<bool> armed{false};
    std::array<std::atomic<long>, call_kinds> calls{};
    std::array<Injected, most_injected> plan{};
    std::size_t planned = 0;
};

// Built at its first use, so a wrapped call made during start-up finds it ready.
State& state() {
    static State instance;
    return instance;
}

// As built by default it lets the call through; next() sets at most one of the two flags.
struct Verdict {
    bool fail = false;
    bool shorten = false;
    int error = 0;
};

// What the next call of this kind must do.
Verdict next(Call call) {
    State& s = state();
    // Calls made while disarmed take no number, so numbering starts at arm().
    if (!s.armed.load()) return {};
    // fetch_add gives the count before this call, hence the 1: the first call of a kind is number
    // 1.
    long number = s.calls[static_cast<std::size_t>(call)].fetch_add(1) + 1;
    for (std::size_t i = 0; i < s.planned; ++i) {
        const Injected& fault = s.plan[i];
        if (fault.call != call || fault.number != number) continue;
        // An error of 0 asks for a short transfer, which only read, write and pread heed; the
        // other kinds then run as usual. Of two entries for the same call the first wins.
        return Verdict{fault.error != 0, fault.error == 0, fault.error};
    }
    return {};
}

int failed(int error) {
    errno = error;
    return -1;
}

// The caller passes a mode only with these flags, and reading an argument that was not passed is
// undefined. O_TMPFILE spans several bits, O_DIRECTORY among them, so the whole mask is compared.
mode_t mode_argument(int flags, va_list arguments) {
    bool creates = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    return creates ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

// 5 becomes 2, but 1 stays 1: a read cut to 0 bytes would look like the end of the file.
size_t shortened(size_t size) {
    return size > 1 ? size / 2 : size;
}

}  // namespace

const char* call_name(Call call) {
    // Indexed by the value of Call, so the order must follow the enumeration.
    static constexpr const char* names[] = {"open",  "read",      "write",  "close", "fstat",
                                            "flock", "ftruncate", "rename", "pread"};
    return names[static_cast<std::size_t>(call)];
}

void arm(std::span<const Injected> plan) {
    State& s = state();
    // Calls that start from here on pass through uncounted while the plan and counters are
    // rewritten.
    s.armed.store(false);
    s.planned = 0;
    for (const Injected& fault : plan) {
        if (s.planned < most_injected) s.plan[s.planned++] = fault;
    }
    for (auto& count : s.calls) count.store(0);
    // Set last, so a thread that sees it also sees the new plan and the zeroed counters.
    s.armed.store(true);
}

// The counters keep their values, so counted() can be read afterwards.
void disarm() {
    state().armed.store(false);
}

Counts counted() {
    Counts counts{};
    for (std::size_t i = 0; i < call_kinds; ++i) counts[i] = state().calls[i].load();
    return counts;
}

}  // namespace vellaro::faults::calls

using vellaro::faults::calls::Call;
using vellaro::faults::calls::next;

extern "C" {

int __wrap_open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = vellaro::faults::calls::mode_argument(flags, arguments);
    va_end(arguments);
    auto verdict = next(Call::open);
    // The system never sees a call failed here, so no file is created or truncated, yet the call
    // has been counted.
    if (verdict.fail) return vellaro::faults::calls::failed(verdict.error);
    return __real_open(path, flags, mode);
}

int __wrap_openat(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = vellaro::faults::calls::mode_argument(flags, arguments);
    va_end(arguments);
    // Shares its numbers with open: an open followed by an openat are calls 1 and 2.
    auto verdict = next(Call::open);
    if (verdict.fail) return vellaro::faults::calls::failed(verdict.error);
    return __real_openat(folder, path, flags, mode);
}

ssize_t __wrap_read(int descriptor, void* data, size_t size) {
    auto verdict = next(Call::read);
    if (verdict.fail) return vellaro::faults::calls::failed(verdict.error);
    // The bytes read are real, only fewer, so the caller has to ask again for the rest.
    if (verdict.shorten) size = vellaro::faults::calls::shortened(size);
    return __real_read(descriptor, data, size);
}

ssize_t __wrap_write(int descriptor, const void* data, size_t size) {
    auto verdict = next(Call::write);
    if (verdict.fail) return vellaro::faults::calls::failed(verdict.error);
    if (verdict.shorten) size = vellaro::faults::calls::shortened(size);
    return __real_write(descriptor, data, size);
}

// Linux releases the descriptor even when close reports an error, EINTR included.
int __wrap_close(int descriptor) {
    auto verdict = next(Call::close);
    // The real close runs even when a failure is planned, or the descriptor would leak. It comes
    // before failed(), so it cannot overwrite the planned errno.
    int result = __real_close(descriptor);
    if (verdict.fail) return vellaro::faults::calls::failed(verdict.error);
    return result;
}

int __wrap_fstat(int descriptor, struct stat* info) {
    auto verdict = next(Call::fstat);
    if (verdict.fail) return vellaro::faults::calls::failed(verdict.error);
    return __real_fstat(descriptor, info);
}

int __wrap_flock(int descriptor, int operation) {
    auto verdict = next(Call::flock);
    if (verdict.fail) return vellaro::faults::calls::failed(verdict.error);
    return __real_flock(descriptor, operation);
}

int __wrap_ftruncate(int descriptor, off_t length) {
    auto verdict = next(Call::ftruncate);
    if (verdict.fail) return vellaro::faults::calls::failed(verdict.error);
    return __real_ftruncate(descriptor, length);
}

ssize_t __wrap_pread(int descriptor, void* data, size_t size, off_t offset) {
    auto verdict = next(Call::pread);
    if (verdict.fail) return vellaro::faults::calls::failed(verdict.error);
    if (verdict.shorten) size = vellaro::faults::calls::shortened(size);
    return __real_pread(descriptor, data, size, offset);
}

int __wrap_rename(const char* from, const char* to) {
    auto verdict = next(Call::rename);
    if (verdict.fail) return vellaro::faults::calls::failed(verdict.error);
    return __real_rename(from, to);
}

int __wrap_renameat(int from_folder, const char* from, int to_folder, const char* to) {
    // Counted together with rename; on a planned failure both names stay as they were.
    auto verdict = next(Call::rename);
    if (verdict.fail) return vellaro::faults::calls::failed(verdict.error);
    return __real_renameat(from_folder, from, to_folder, to);
}

}  // extern "C"
