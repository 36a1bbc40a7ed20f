#pragma once

// Numbers as text, the same on every platform.

#include <string>

namespace vorlix {

// A double as the shortest decimal text that reads back as the same value, with ".0" after
// a whole value and in exponent form below 1e-4 (other than 0) and from 1e16 up.
std::string format_shortest(double value);

} // namespace vorlix
