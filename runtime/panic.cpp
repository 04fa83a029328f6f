/*
 * Builds failure reports and writes them to the error stream. A report is a heading naming the
 * current thread's name and id and a source location, then the message. panic writes the report,
 * then throws Panic, which run_guarded_main catches without reporting again. panic_on_error puts a
 * fixed prefix before the error's debug text and goes through panic.
 */
#include "runtime/panic.h"

#include <cstdio>
#include <string>

#include "runtime/thread.h"

namespace runtime {

std::string failure_report_heading(std::source_location where) {
    std::string line = "thread '";
    line += current_thread_name();
    line += "' (";
    line += std::to_string(current_thread_id());
    line += ") panicked at ";
    line += where.file_name();
    line += ':';
    line += std::to_string(where.line());
    line += ':';
    line += std::to_string(where.column());
    line += ':';
    return line;
}

void write_error_line(std::string_view text) {
    // fwrite on a closed descriptor fails quietly; nothing else is attempted.
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void write_failure_report(std::string_view message, std::source_location where) {
    // The leading newline keeps the report off the end of any partial line already written to the
    // error stream.
    std::string report = "\n";
    report += failure_report_heading(where);
    report += '\n';
    report += message;
    write_error_line(report);
}

void panic(std::string_view message, std::source_location where) {
    write_failure_report(message, where);
    // The report is already written, so whoever catches Panic only needs to clean up, not report
    // again.
    throw Panic(std::string(message));
}

void panic_on_error(std::string_view error_debug, std::source_location where) {
    std::string message = "a result expected to succeed held an error: ";
    message += error_debug;
    panic(message, where);
}

}  // namespace runtime
