/*
 * One separator character shared by the whole program, a full stop until set.
 */
#include "vellaro/decimal_separator.h"

namespace vellaro {
namespace {
char current_separator = '.';
}

char decimal_separator() noexcept {
    return current_separator;
}
void set_decimal_separator(char separator) noexcept {
    current_separator = separator;
}

}  // namespace vellaro
