#pragma once

// Diagnostic lines on standard output, each flushed at once so that a piped log follows
// the game live. Tests capture the lines instead.

#include <string>
#include <string_view>
#include <vector>

namespace vorlix {

void log_line(std::string_view line);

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
