#pragma once

// Broken preconditions stop the program. They throw so that the entry point can report
// the message and exit cleanly, and so that tests can check them without dying.

#include <stdexcept>
#include <string>

namespace vorlix {

class ContractViolation : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Failures of the outside world (a missing picture, no font, no display).
class FatalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void contract_failure(std::string const& message);

inline void verify(bool condition, char const* message) {
    if (!condition)
        contract_failure(message);
}

} // namespace vorlix
