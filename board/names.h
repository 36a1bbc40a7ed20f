#pragma once

// The names players put on their runs: what the board accepts, and how it shows them.

#include <optional>
#include <string>
#include <string_view>

namespace vorlix::board {

inline constexpr int max_name_characters = 20;

// The name trimmed of its spaces at both ends, when it holds 1 to 20 characters, each a
// letter (accented or not), a digit, a space, '-', '_' or '.'; none otherwise (bad UTF-8,
// control characters, anything else).
std::optional<std::string> clean_name(std::string_view raw);

// Text made safe inside an HTML page, in an element or a quoted attribute.
std::string escape_html(std::string_view text);

} // namespace vorlix::board
