/*
 * Turns a submitted player name into one fit to store, or refuses it, and escapes text for HTML.
 * clean_name trims spaces, then decodes the bytes to code points so that length and allowed
 * characters are judged per character, not per byte. The original bytes are what it returns, and
 * escaping is left to the moment a page is built.
 */
#include "board/names.h"

#include <cstdint>
#include <vector>

namespace vorlix::board {

namespace {

// The code points of `text`, or none when it is not well-formed UTF-8 (overlong forms,
// surrogates and values past U+10FFFF included).
std::optional<std::vector<char32_t>> decode_utf8(std::string_view text) {
    std::vector<char32_t> points;
    std::size_t i = 0;
    while (i < text.size()) {
        auto const lead = static_cast<unsigned char>(text[i]);
        int length = 0;
        char32_t point = 0;
        if (lead < 0x80) {
            length = 1;
            point = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            point = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            point = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            point = lead & 0x07;
        } else {
            return std::nullopt;
        }
        // Checked before the continuation bytes are read, so a sequence cut off at the end of the
        // text cannot index past it.
        if (i + static_cast<std::size_t>(length) > text.size())
            return std::nullopt;
        for (int k = 1; k < length; ++k) {
            auto const next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            // Six bits per continuation byte: C3 A9 starts as 3, then 3 << 6 | 0x29 gives 0xE9, é.
            point = (point << 6) | (next & 0x3F);
        }
        // Indexed by length, the smallest value that needs that many bytes: C0 AF decodes to 0x2F,
        // below 0x80, and is refused as overlong.
        static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < least[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return std::nullopt;
        points.push_back(point);
        i += static_cast<std::size_t>(length);
    }
    return points;
}

// Latin letters, with the accents of the languages written with them (Latin-1 Supplement,
// Latin Extended-A and B), but not × and ÷.
bool is_letter(char32_t c) {
    if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'))
        return true;
    return c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7;
}

bool is_allowed(char32_t c) {
    return is_letter(c) || (c >= U'0' && c <= U'9') || c == U' ' || c == U'-' || c == U'_' || c == U'.';
}

} // namespace

std::optional<std::string> clean_name(std::string_view raw) {
    std::size_t first = raw.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return std::nullopt;
    std::string_view const trimmed = raw.substr(first, raw.find_last_not_of(' ') - first + 1);
    auto const points = decode_utf8(trimmed);
    if (!points || points->empty() || points->size() > max_name_characters)
        return std::nullopt;
    // An accent sent as a separate combining mark, such as U+0301, lies past 0x24F and is refused.
    for (char32_t const c : *points)
        if (!is_allowed(c))
            return std::nullopt;
    return std::string(trimmed);
}

// One pass over the input, so the & of an entity just written is not escaped again: a&b becomes
// a&amp;b.
std::string escape_html(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char const c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

} // namespace vorlix::board
