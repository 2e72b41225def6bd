#pragma once

// <regex>, for the tests that match what a run says. g++ 12 under the sanitizers warns
// falsely there of an uninitialized std::function; clang has no such warning.

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
