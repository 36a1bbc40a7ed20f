/*
 * Checks font lookup, sizing, measuring and rendering against the real DejaVu face, SDL_ttf and
 * fontconfig. Fixture tests run inside a live FontModule, which both the shared default font and
 * Font::create depend on; the last test manages modules itself to cover what happens after one
 * ends. Rendered surfaces are judged by scanning their pixels, either for the rows that hold ink
 * or for an exact color, and their sizes are compared with what the font measured beforehand.
 */
#include "engine/fonts.h"

#include "engine/core/contract.h"
#include "support/game_fixture.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace vorlix {
namespace {

constexpr Color white{255, 255, 255, 255};
constexpr Color red{255, 0, 0, 255};
constexpr Color blue{0, 0, 255, 255};

// The rows that hold ink (any pixel not fully transparent): first and one past the last.
struct InkRows {
    // Both stay -1 when no pixel has ink, so bottom - top is then 0, the same as no inked rows.
    int top = -1;
    int bottom = -1;
};
InkRows ink_rows(Surface const& surface) {
    InkRows rows;
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            if (surface.pixel(x, y).a != 0) {
                // Only the first inked row sets top, while bottom moves on with each later one.
                // Ink in rows 3 to 14 gives top 3 and bottom 15, so bottom - top is 12 rows; blank
                // rows in between, as under an accent, are counted too.
                if (rows.top < 0)
                    rows.top = y;
                rows.bottom = y + 1;
                break;
            }
        }
    }
    return rows;
}

// The match is exact, alpha included, so a letter's blended edge pixels do not count, only ones at
// full strength.
bool has_pixel(Surface const& surface, Color color) {
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            if (surface.pixel(x, y) == color)
                return true;
        }
    }
    return false;
}

class FontTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each one gets its own module, live from
    // before the test body until after it.
    fonts::FontModule font_module;
};

TEST_F(FontTest, the_default_face_is_dejavu_sans_bold_found_through_fontconfig) {
    TTF_Font* font = fonts::default_font().ttf();

    EXPECT_EQ(std::filesystem::path(font_module.face_file()).filename(), "DejaVuSans-Bold.ttf");
    EXPECT_EQ(fonts::find_face(fonts::default_face), font_module.face_file());
    EXPECT_STREQ(TTF_FontFaceFamilyName(font), "DejaVu Sans");
    EXPECT_STREQ(TTF_FontFaceStyleName(font), "Bold");
}

TEST_F(FontTest, a_face_fontconfig_does_not_have_exactly_is_not_taken_for_another) {
    struct Case {
        fonts::FaceName face;
        char const* message;
    };
    Case const cases[] = {
        {{"Vorlix Missing Face", "Bold", "fonts-vorlix"},
         "Cannot find the font Vorlix Missing Face Bold (Debian package fonts-vorlix)"},
        // Fontconfig would answer with DejaVu Sans in some other style.
        {{"DejaVu Sans", "Heavy Outline", "fonts-dejavu-core"},
         "Cannot find the font DejaVu Sans Heavy Outline (Debian package fonts-dejavu-core)"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            fonts::find_face(c.face);
            // Reached only when find_face returns instead of throwing, which would mean a
            // substitute face was accepted.
            ADD_FAILURE() << "found";
        } catch (FatalError const& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST_F(FontTest, requested_sizes_are_drawn_at_two_thirds_rounded) {
    struct Case {
        int requested;
        int point;
    };
    // Two thirds of 40 is 26.67, giving 27, and of 100 is 66.67, giving 67. The small sizes pin
    // the rounding: 1 gives 0.67 and so 1, not 0, while 2 gives 1.33 and also 1.
    Case const cases[] = {{24, 16}, {40, 27}, {1, 1}, {2, 1}, {3, 2}, {30, 20}, {100, 67}};
    for (auto const& c : cases)
        EXPECT_EQ(Font::point_size_for(c.requested), c.point) << "requested " << c.requested;

    EXPECT_EQ(fonts::default_font().requested_size(), fonts::default_font_size);
    EXPECT_EQ(fonts::default_font().point_size(), 16);
    auto const header = Font::create(40);
    EXPECT_EQ(header->requested_size(), 40);
    EXPECT_EQ(header->point_size(), 27);
    EXPECT_EQ(TTF_FontHeight(header->ttf()), header->height());
    EXPECT_CONTRACT_FAILURE(Font::create(0), "The font size must be positive.");
}

TEST_F(FontTest, the_games_fixed_layout_holds_its_texts) {
    struct Case {
        int requested;
        char const* text;
        // In pixels. From x 1161 to the edge of a 1280 wide window there are 119.
        int room; // the widest the text may be
        char const* where;
    };
    Case const cases[] = {
        {24, "PAS ASSEZ D'ENNEMIS", 210, "on a buy button"},
        {24, "ACHETER", 210, "on a buy button"},
        {24, "FERMER", 160, "on the close button"},
        {24, "ENEMY : 999", 1280 - 1161, "from x 1161 to the window's edge"},
        {24, "LIFE : 1", 1280 - 1161, "from x 1161 to the window's edge"},
        {24, "SCORE : 999999", 1280, "across the window"},
        {40, "BOSS SHOP", 400, "as the shop's header"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + c.where);
        auto const font = Font::create(c.requested);
        Rect const size = font->size_of(c.text);
        auto const rendered = font->render(c.text, white);

        EXPECT_LE(size.w, c.room);
        // Measuring and drawing must agree, so that layout code can place a text by size_of before
        // any picture of it exists.
        EXPECT_EQ(rendered->width(), size.w);
        EXPECT_EQ(rendered->height(), size.h);
    }
}

TEST_F(FontTest, accented_capitals_keep_their_accents) {
    Font& font = fonts::default_font();
    int const plain_top = ink_rows(*font.render("E", white)).top;
    struct Case {
        char const* text;
        char32_t glyph;
    };
    Case const cases[] = {{"É", U'É'}, {"È", U'È'}, {"Û", U'Û'}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        auto const rendered = font.render(c.text, white);
        InkRows const ink = ink_rows(*rendered);
        int min_x = 0, max_x = 0, min_y = 0, max_y = 0, advance = 0;
        // The metrics are relative to the baseline, so max_y - min_y is the glyph's full height.
        // An assertion, because after a failed call the zeros left here would make the height
        // check below meaningless.
        ASSERT_EQ(TTF_GlyphMetrics32(font.ttf(), c.glyph, &min_x, &max_x, &min_y, &max_y, &advance), 0);

        EXPECT_GE(rendered->height(), font.height());
        // The whole glyph, accent included, is in the picture: as many inked rows as the
        // glyph is tall, starting in the top rows, well above where a bare E starts.
        EXPECT_GE(ink.bottom - ink.top, max_y - min_y);
        // A blank picture, with top at -1, would pass this line; the row count above is what rules
        // it out.
        EXPECT_LE(ink.top, 1);
        EXPECT_GE(plain_top - ink.top, 2);
    }
    // Within a longer text too.
    auto const sentence = font.render("PIÈCES PÉNÉTRÉES | COÛTE", white);
    EXPECT_GE(sentence->height(), font.height());
    EXPECT_LE(ink_rows(*sentence).top, 1);
}

TEST_F(FontTest, a_text_is_drawn_on_its_background_or_on_transparency) {
    Font& font = fonts::default_font();
    struct Case {
        char const* name;
        std::optional<Color> background;
        Color corner;
    };
    Case const cases[] = {
        {"transparent", std::nullopt, Color{0, 0, 0, 0}},
        {"on blue", blue, blue},
    };
    auto const measured = font.size_of("A");
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const rendered = font.render("A", white, c.background);
        // Starts as a mode other than the expected one, so a query that fails cannot pass the
        // check below.
        SDL_BlendMode mode = SDL_BLENDMODE_NONE;
        SDL_GetSurfaceBlendMode(rendered->sdl(), &mode);

        EXPECT_EQ(rendered->rect(), measured);
        EXPECT_EQ(rendered->sdl()->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888));
        EXPECT_EQ(mode, SDL_BLENDMODE_BLEND);
        Color const corner = rendered->pixel(0, 0);
        EXPECT_EQ(corner.a, c.corner.a);
        // For the transparent case only the alpha is compared: the color stored in a fully
        // transparent pixel does not show.
        if (c.background) {
            EXPECT_EQ(corner, c.corner);
        }
        EXPECT_TRUE(has_pixel(*rendered, white));

        // Drawn over red: the background (or the red, where transparent) shows around
        // the letter, which stays white.
        auto canvas = Surface::create(rendered->width(), rendered->height());
        canvas->fill(red);
        canvas->blit(*rendered, 0, 0);
        EXPECT_EQ(canvas->pixel(0, 0), c.background ? *c.background : red);
        EXPECT_TRUE(has_pixel(*canvas, white));
    }
    // On a background each pixel must be opaque, the letter's smoothed edges included. The
    // assertion ends the test at the first pixel that is not.
    for (int y = 0; y < measured.h; ++y) {
        for (int x = 0; x < measured.w; ++x)
            ASSERT_EQ(font.render("A", white, blue)->pixel(x, y).a, 255) << x << "," << y;
    }
}

TEST_F(FontTest, an_empty_text_renders_to_no_width_at_the_font_height) {
    Font& font = fonts::default_font();
    // Drawing with and without a background must treat an empty text alike: a zero-width surface
    // comes back, not null or an error.
    for (auto const background : {std::optional<Color>{}, std::optional<Color>{blue}}) {
        auto const rendered = font.render("", white, background);
        EXPECT_EQ(rendered->width(), 0);
        EXPECT_EQ(rendered->height(), font.height());
    }
    EXPECT_EQ(font.size_of(""), (Rect{0, 0, 0, font.height()}));
}

TEST(FontModuleTest, fonts_that_outlive_the_module_are_closed_with_it) {
    // Declared outside the inner scope so that this reference keeps the Font object alive once the
    // module is gone.
    RefPtr<Font> survivor;
    {
        fonts::FontModule module;
        survivor = Font::create(40);
        EXPECT_NE(survivor->ttf(), nullptr);
        EXPECT_CONTRACT_FAILURE(fonts::FontModule another, "There is only one font module at a time.");
    }

    // The object can still be used, but its TTF_Font was closed with the module and the pointer
    // cleared, so nothing dangles.
    EXPECT_EQ(survivor->ttf(), nullptr);
    // SDL_ttf counts its initializations; zero shows that the module has given back its own.
    EXPECT_EQ(TTF_WasInit(), 0);
    EXPECT_CONTRACT_FAILURE(survivor->render("LIFE : 1", white), "Fonts need a live FontModule.");
    EXPECT_CONTRACT_FAILURE(fonts::default_font(), "Fonts need a live FontModule.");
    EXPECT_CONTRACT_FAILURE(Font::create(24), "Fonts need a live FontModule.");

    // A new module works again; the survivor stays closed.
    fonts::FontModule again;
    EXPECT_EQ(fonts::default_font().render("É", white)->height(), fonts::default_font().height());
    EXPECT_EQ(survivor->ttf(), nullptr);
}

} // namespace
} // namespace vorlix
