#pragma once

// Diagnostic lines on standard output, each flushed at once so that a piped log follows
// the game live. Tests capture the lines instead. Errors go to standard error in one line
// each, all in the same form.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace vorlix {

void log_line(std::string_view line);

// The one line an error is told in: "<app_name()>: <message>" and a line break. Breaks inside the
// message become spaces, so that a script reading the error sees a single line.
std::string error_line(std::string_view message);
void report_error(std::string_view message, std::FILE* stream = stderr);

// While one exists, lines go into `lines` instead of standard output.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(LogCapture const&) = delete;
    LogCapture& operator=(LogCapture const&) = delete;

    std::vector<std::string> lines;

private:
    LogCapture* m_previous;
};

} // namespace vorlix
