/*
 * Tables of inputs and expected texts pin down three rules: which part of a path an extension is,
 * how failure codes and messages read and when they gain a full stop, and what is told of an
 * exception of another type. The tests share no state.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "vellaro/failure.h"
#include "vellaro/file_names.h"

namespace vellaro {
namespace {

TEST(ReplaceExtension, ReplacesOnlyAnExtensionOfTheLastName) {
    // The last name begins after a slash, a backslash or a colon, so the dots in "d.2004" and in
    // "a.b:c" start no extension. A leading dot does start one: ".profile" becomes ".tx2".
    const char* cases[][2] = {
        {"C:\\dati\\titolo.txt", "C:\\dati\\titolo.tx2"},
        {"C:\\d.2004\\titolo", "C:\\d.2004\\titolo.tx2"},
        {"/home/u/d.2004/titolo", "/home/u/d.2004/titolo.tx2"},
        {"/home/u/quotes.2004.csv", "/home/u/quotes.2004.tx2"},
        {"C:titolo", "C:titolo.tx2"},
        {"a.b:c", "a.b:c.tx2"},
        {"titolo.", "titolo.tx2"},
        {".profile", ".tx2"},
        {"", ".tx2"},
    };
    for (const auto& c : cases) EXPECT_EQ(replace_extension(c[0], ".tx2"), c[1]) << c[0];
}

TEST(FailureMessages, FileCodesAndTheFullStopRule) {
    EXPECT_STREQ(FileFailure(2).what(), "File not found");
    EXPECT_STREQ(FileFailure(3).what(), "Invalid filename");
    EXPECT_STREQ(FileFailure(4).what(), "Too many open files");
    EXPECT_STREQ(FileFailure(5).what(), "File access denied");
    EXPECT_STREQ(FileFailure(32).what(), "I/O error 32");
    EXPECT_EQ(FileFailure(112).code(), 112);

    // "già" ends in a byte outside ASCII and still gains its stop; an empty text gains none.
    const char* cases[][2] = {
        {"File not found", "File not found."},
        {"Il formato MetaStock ASCII non è supportato.",
         "Il formato MetaStock ASCII non è supportato."},
        {"I/O error 32", "I/O error 32."},
        {"", ""},
        {"ends with a dash -", "ends with a dash -"},
        {"ends with a quote'", "ends with a quote'"},
        {"ends with a slash/", "ends with a slash/."},
        {"già", "già."},
    };
    for (const auto& c : cases) EXPECT_EQ(with_full_stop(c[0]), c[1]);
}

// What a failure that is not the engine's own reads as.
TEST(FailureMessages, OfOtherExceptions) {
    // The message is asked for inside the handler, while the exception is still the current one.
    auto message_of = [](auto thrown) {
        try {
            throw thrown;
        } catch (...) {
            return current_failure_message();
        }
    };
    EXPECT_EQ(message_of(std::bad_alloc()), "Out of memory");
    EXPECT_EQ(message_of(Failure("Il file non ha un formato accettabile.")),
              "Il file non ha un formato accettabile.");
    EXPECT_EQ(message_of(std::runtime_error("disk on fire")), "disk on fire");
    EXPECT_EQ(message_of(42), "Unknown failure");
}

}  // namespace
}  // namespace vellaro
