/*
 * Sends diagnostic lines to the newest live LogCapture, else to standard output; errors go to
 * their stream even during a capture.
 */
#include "engine/core/log.h"

#include "engine/core/app_name.h"

#include <cstdio>

namespace vorlix {

namespace {
LogCapture* s_capture = nullptr;
}

void log_line(std::string_view line) {
    if (s_capture) {
        s_capture->lines.emplace_back(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string error_line(std::string_view message) {
    // Stripped first, or trailing breaks would become trailing spaces below.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.remove_suffix(1);
    // Throws ContractViolation if no name was given yet.
    std::string line(app_name());
    line += ": ";
    for (char const c : message)
        line += c == '\n' || c == '\r' ? ' ' : c;
    line += '\n';
    return line;
}

void report_error(std::string_view message, std::FILE* stream) {
    std::string const line = error_line(message);
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
}

// Captures nest: each keeps the one before, so destroy them in reverse order.
LogCapture::LogCapture() : m_previous(s_capture) {
    s_capture = this;
}

LogCapture::~LogCapture() {
    s_capture = m_previous;
}

} // namespace vorlix
