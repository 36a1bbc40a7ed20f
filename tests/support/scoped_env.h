#pragma once

// Restores an environment variable at the end of a test, whatever the test set it to.

#include <SDL.h>
#include <cstdlib>
#include <optional>
#include <string>

namespace vorlix::testing {

class ScopedEnv {
public:
    explicit ScopedEnv(char const* name) : m_name(name) {
        if (char const* value = SDL_getenv(name))
            m_value = value;
    }
    // Sets it to `value` (removes it for nullopt) until the end.
    ScopedEnv(char const* name, std::optional<std::string> const& value) : ScopedEnv(name) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_value)
            setenv(m_name, m_value->c_str(), 1);
        else
            unsetenv(m_name);
    }
    ScopedEnv(ScopedEnv const&) = delete;
    ScopedEnv& operator=(ScopedEnv const&) = delete;

private:
    char const* m_name;
    std::optional<std::string> m_value;
};

} // namespace vorlix::testing
