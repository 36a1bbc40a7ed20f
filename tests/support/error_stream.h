/*
 * Collects output in memory through open_memstream: text() flushes the stream and copies the
 * buffer, and lines() splits such a copy, so both can be called between writes.
 */
#pragma once

// A FILE* that keeps what is written to it, for code that reports to an error stream.

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorlix::testing {

class ErrorStream {
public:
    ErrorStream() : m_file(open_memstream(&m_buffer, &m_size)) {
        if (!m_file)
            throw std::runtime_error("cannot open a memory stream");
    }
    ~ErrorStream() {
        // Closing comes first, since fclose still uses the buffer that free releases.
        std::fclose(m_file);
        std::free(m_buffer);
    }
    ErrorStream(ErrorStream const&) = delete;
    ErrorStream& operator=(ErrorStream const&) = delete;

    std::FILE* file() const { return m_file; }
    std::string text() const {
        // The buffer pointer and size are current only after a flush.
        std::fflush(m_file);
        return std::string(m_buffer, m_size);
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> found;
        std::string const all = text();
        std::size_t start = 0;
        while (start < all.size()) {
            std::size_t const end = all.find('\n', start);
            found.push_back(all.substr(start, end - start));
            // "a\n\nb\n" gives "a", "" and "b": a final newline adds no empty line.
            start = end == std::string::npos ? all.size() : end + 1;
        }
        return found;
    }

private:
    // Declared before m_file, so that these initializers run before open_memstream is given their
    // addresses.
    char* m_buffer = nullptr;
    std::size_t m_size = 0;
    std::FILE* m_file;
};

} // namespace vorlix::testing
