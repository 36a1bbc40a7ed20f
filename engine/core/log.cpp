#include "engine/core/log.h"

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

LogCapture::LogCapture() : m_previous(s_capture) {
    s_capture = this;
}

LogCapture::~LogCapture() {
    s_capture = m_previous;
}

} // namespace vorlix
