#pragma once

// Restores an environment variable at the end of a test, whatever the test set it to.

#include <SDL.h>
#include <cstdlib>
#include <ctime>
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

// Local time is `zone` ("UTC0", "EST5") until the end of a test. The C library reads TZ
// again only at tzset, so both ends call it.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(char const* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        m_env.reset();
        tzset();
    }
    ScopedTimeZone(ScopedTimeZone const&) = delete;
    ScopedTimeZone& operator=(ScopedTimeZone const&) = delete;

private:
    std::optional<ScopedEnv> m_env{std::in_place, "TZ"};
};

} // namespace vorlix::testing
