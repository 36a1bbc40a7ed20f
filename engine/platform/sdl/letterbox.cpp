/*
 * Scales a fixed-size picture into a target of another size, keeping its proportions and centring
 * it between black bars. layout works out the view and, for each direction, two tables: which
 * picture pixel a view pixel shows, and where each picture pixel starts in the view. present
 * refreshes the layout, then draws the whole picture or just the given areas through scale_area
 * and scale_row; to_picture uses the same tables to turn a pointer position back into a picture
 * pixel.
 */
#include "engine/platform/sdl/letterbox.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vorlix {

Letterbox::Letterbox(int picture_width, int picture_height)
    : m_picture_width(picture_width), m_picture_height(picture_height) {
    layout(picture_width, picture_height);
}

bool Letterbox::layout(int target_width, int target_height) {
    // A target may report no size; at least one pixel keeps the tables from being empty and the
    // divisions below from dividing by zero.
    target_width = std::max(target_width, 1);
    target_height = std::max(target_height, 1);
    if (target_width == m_target_width && target_height == m_target_height)
        return false;
    m_target_width = target_width;
    m_target_height = target_height;
    // The tighter direction decides: a 1280 x 720 picture in a 1920 x 1200 target scales by 1.5,
    // not 1.67, and gives a 1920 x 1080 view with bars of 60 rows above and below.
    m_scale = std::min(static_cast<double>(target_width) / m_picture_width,
                       static_cast<double>(target_height) / m_picture_height);
    int const width = std::clamp(static_cast<int>(std::lround(m_picture_width * m_scale)), 1, target_width);
    int const height =
        std::clamp(static_cast<int>(std::lround(m_picture_height * m_scale)), 1, target_height);
    m_view = {(target_width - width) / 2, (target_height - height) / 2, width, height};

    // Nearest neighbour: each target pixel shows the picture pixel under its centre.
    auto make_tables = [](int source, int shown, std::vector<int>& source_of, std::vector<int>& first_of) {
        source_of.resize(static_cast<std::size_t>(shown));
        for (int i = 0; i < shown; ++i)
            source_of[static_cast<std::size_t>(i)] =
                std::min(source - 1, static_cast<int>((i + 0.5) * source / shown));
        // One entry more than the picture has pixels, holding the end of the view, so that an area
        // reaching the picture's edge can look up its end as well.
        first_of.assign(static_cast<std::size_t>(source) + 1, shown);
        // Backwards, so that the lowest view pixel is written last and stays. Four pixels shown on
        // eight give starts 0, 2, 4, 6 and the end 8; four shown on two give 0, 0, 1, 1 and the
        // end 2, where pixels 0 and 2 have empty ranges.
        for (int i = shown - 1; i >= 0; --i)
            first_of[static_cast<std::size_t>(source_of[static_cast<std::size_t>(i)])] = i;
        // Picture pixels that no target pixel shows (when scaled down) start where the next does.
        for (int s = source - 1; s >= 0; --s)
            first_of[static_cast<std::size_t>(s)] =
                std::min(first_of[static_cast<std::size_t>(s)], first_of[static_cast<std::size_t>(s) + 1]);
    };
    make_tables(m_picture_width, width, m_source_column, m_first_column);
    make_tables(m_picture_height, height, m_source_row, m_first_row);
    // A whole number of view columns for each picture column (the same size, twice, three
    // times: 1280, 2560 and 3840 wide) is filled without the table.
    m_column_factor = 0;
    for (int factor = 1; factor <= 3; ++factor) {
        if (width == m_picture_width * factor)
            m_column_factor = factor;
    }
    return true;
}

// Takes target pixels of the latest layout. A point on the bars counts as the nearest edge of the
// picture.
Vector2 Letterbox::to_picture(int x, int y) const {
    int const column = std::clamp(x - m_view.x, 0, m_view.w - 1);
    int const row = std::clamp(y - m_view.y, 0, m_view.h - 1);
    return {static_cast<double>(m_source_column[static_cast<std::size_t>(column)]),
            static_cast<double>(m_source_row[static_cast<std::size_t>(row)])};
}

// The list returned is the member itself, refilled by the next call. Only a full present paints
// the bars, so partial areas count on an earlier full one at the same target size.
std::vector<Rect> const& Letterbox::present(SDL_Surface* picture, SDL_Surface* target,
                                            std::span<Rect const> areas, bool full) {
    m_shown.clear();
    layout(target->w, target->h);
    if (full) {
        SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
        scale_area(picture, target, {0, 0, m_picture_width, m_picture_height});
        m_shown.push_back({0, 0, target->w, target->h});
        return m_shown;
    }
    for (auto const& area : areas)
        scale_area(picture, target, area);
    return m_shown;
}

// Fills the view columns x0 up to but not including x1; `to` already points at column x0. With a
// whole factor, x0 and x1 come from the start table and are multiples of it, so the divided counts
// below leave no remainder.
void Letterbox::scale_row(std::uint32_t const* row, std::uint32_t* to, int x0, int x1) const {
    int const count = x1 - x0;
    std::uint32_t const* from = row + m_source_column[static_cast<std::size_t>(x0)];
    switch (m_column_factor) {
    case 1:
        std::memcpy(to, from, static_cast<std::size_t>(count) * 4);
        return;
    case 2:
        for (int i = 0; i < count / 2; ++i)
            to[2 * i] = to[2 * i + 1] = from[i];
        return;
    case 3:
        for (int i = 0; i < count / 3; ++i)
            to[3 * i] = to[3 * i + 1] = to[3 * i + 2] = from[i];
        return;
    default:
        for (int x = x0; x < x1; ++x)
            to[x - x0] = row[m_source_column[static_cast<std::size_t>(x)]];
    }
}

void Letterbox::scale_area(SDL_Surface* picture, SDL_Surface* target, Rect const& area) {
    Rect const clipped = area.clip({0, 0, m_picture_width, m_picture_height});
    if (clipped.empty())
        return;
    int const x0 = m_first_column[static_cast<std::size_t>(clipped.x)];
    int const x1 = m_first_column[static_cast<std::size_t>(clipped.right())];
    // The end is the start of the next picture pixel, so areas that touch in the picture touch in
    // the view too, with no gap or overlap.
    int const y0 = m_first_row[static_cast<std::size_t>(clipped.y)];
    int const y1 = m_first_row[static_cast<std::size_t>(clipped.bottom())];
    // Scaled down, a thin area may fall between the pixels shown and leaves nothing to draw.
    if (x0 >= x1 || y0 >= y1)
        return;
    Rect const shown{m_view.x + x0, m_view.y + y0, x1 - x0, y1 - y0};
    m_shown.push_back(shown);

    // Pixels are copied as whole 32-bit values below, so the colour masks must agree; alpha is not
    // compared.
    bool const same_pixels = picture->format->BytesPerPixel == 4 && target->format->BytesPerPixel == 4 &&
                             picture->format->Rmask == target->format->Rmask &&
                             picture->format->Gmask == target->format->Gmask &&
                             picture->format->Bmask == target->format->Bmask;
    if (!same_pixels) {
        // Another pixel layout (rare): SDL converts, the same nearest-neighbour way.
        SDL_Rect from{clipped.x, clipped.y, clipped.w, clipped.h};
        // SDL_BlitScaled may write the clipped rectangle back, so it gets copies.
        SDL_Rect to{shown.x, shown.y, shown.w, shown.h};
        SDL_BlitScaled(picture, &from, target, &to);
        return;
    }
    SDL_LockSurface(picture);
    SDL_LockSurface(target);
    auto const* source = static_cast<std::uint8_t const*>(picture->pixels);
    auto* destination = static_cast<std::uint8_t*>(target->pixels);
    auto const width = static_cast<std::size_t>(x1 - x0);
    std::uint32_t const* last_row = nullptr;
    // No picture row is -1, so the first row is always scaled and last_row is set before it is
    // copied from.
    int last_source_row = -1;
    for (int y = y0; y < y1; ++y) {
        int const source_row = m_source_row[static_cast<std::size_t>(y)];
        // The pitch counts bytes and may include padding, so the row is found in bytes before the
        // cast to pixels.
        auto* to_row = reinterpret_cast<std::uint32_t*>(
                           destination + static_cast<std::ptrdiff_t>(m_view.y + y) * target->pitch) +
                       m_view.x + x0;
        // Scaled up, neighbouring rows show the same picture row: scaled once, then copied.
        if (source_row == last_source_row) {
            std::memcpy(to_row, last_row, width * 4);
            continue;
        }
        auto const* from_row = reinterpret_cast<std::uint32_t const*>(
            source + static_cast<std::ptrdiff_t>(source_row) * picture->pitch);
        scale_row(from_row, to_row, x0, x1);
        last_row = to_row;
        last_source_row = source_row;
    }
    SDL_UnlockSurface(target);
    SDL_UnlockSurface(picture);
}

} // namespace vorlix
