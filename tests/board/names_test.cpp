/*
 * Checks the two steps a player's name passes through: clean_name, which trims it and either keeps
 * it or refuses it whole, and escape_html, which makes text fit to stand in a page.
 */
#include "board/names.h"

#include <gtest/gtest.h>

namespace vorlix::board {
namespace {

TEST(BoardNames, are_trimmed_and_hold_only_letters_digits_and_a_few_marks) {
    struct Case {
        char const* raw;
        std::optional<std::string> kept;
    };
    // Twenty characters pass and twenty-one do not, counted as characters and not bytes. The × is
    // refused though it sits among the accented letters in Unicode, and so is malformed UTF-8: cut
    // short, overlong or a surrogate.
    Case const cases[] = {
        {"Léa", "Léa"},
        {"  Zoé_2.0-b  ", "Zoé_2.0-b"},
        {"Jean Pierre", "Jean Pierre"},
        {"ŒUVRE ÇA", "ŒUVRE ÇA"},
        {"12345678901234567890", "12345678901234567890"},
        {"éééééééééééééééééé é", "éééééééééééééééééé é"},
        {"éééééééééééééééééé éé", std::nullopt},
        {"123456789012345678901", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"<script>", std::nullopt},
        {"a&b", std::nullopt},
        {"tab\there", std::nullopt},
        {"new\nline", std::nullopt},
        {"x×y", std::nullopt},
        {"emoji😀", std::nullopt},
        {"\xC3", std::nullopt},
        {"over\xC0\xA9long", std::nullopt},
        {"\xED\xA0\x80", std::nullopt},
        {"\xFF", std::nullopt},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(clean_name(c.raw), c.kept);
    }
    // The length is given because a plain C string would end at the zero and pass as "nul".
    EXPECT_EQ(clean_name(std::string_view("nul\0x", 5)), std::nullopt);
}

TEST(BoardNames, html_escapes_every_character_that_could_open_markup) {
    EXPECT_EQ(escape_html(R"(<a href="x" onclick='y'>&</a>)"),
              "&lt;a href=&quot;x&quot; onclick=&#39;y&#39;&gt;&amp;&lt;/a&gt;");
    EXPECT_EQ(escape_html("Léa 2"), "Léa 2");
}

} // namespace
} // namespace vorlix::board
