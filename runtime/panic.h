// The failure report and the unwinding failure that carries it.
//
// A failure is reported where it happens, on the thread it happens on: an
// empty line, one line naming the thread and the failing step's source
// location, then the message. The report is written first and the failure
// then unwinds as a `runtime::Panic`, so that everything the failing code
// holds is released on the way out to the guard that catches it (the thread
// body's guard, or the program entry's guard, which turns it into status 101).
#pragma once

#include <exception>
#include <source_location>
#include <string>
#include <string_view>

namespace runtime {

// Thrown after the report has been written. Catch it only in a guard.
class Panic final : public std::exception {
public:
    explicit Panic(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// Writes the failure report for `message` at `where` and unwinds.
[[noreturn]] void panic(std::string_view message,
                        std::source_location where = std::source_location::current());

// Fails with the run time's text for a result that was expected to succeed
// and held an error, then ": " and the error's debug form.
[[noreturn]] void panic_on_error(std::string_view error_debug,
                                 std::source_location where = std::source_location::current());

// Writes the failure report without unwinding (used by guards that catch a
// foreign exception and by tests).
void write_failure_report(std::string_view message, std::source_location where);

// The report's line naming the thread and the location, without the line end.
std::string failure_report_heading(std::source_location where);

// Writes `text` to the error stream and flushes it. A missing or closed error
// stream drops the text silently.
void write_error_line(std::string_view text);

}  // namespace runtime
