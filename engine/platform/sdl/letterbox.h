#pragma once

// Shows the game's fixed-size picture in a window of any size: scaled to fit, keeping its
// aspect ratio, centred between black bars, without smoothing. Only the areas that changed
// are scaled again. Pointer positions in the window map back to the picture.

#include "engine/core/rect.h"
#include "engine/core/vector2.h"

#include <cstdint>
#include <span>
#include <vector>

struct SDL_Surface;

namespace vorlix {

class Letterbox {
public:
    Letterbox(int picture_width, int picture_height);

    // Lays the picture out in a target of this size; true when the layout changed.
    bool layout(int target_width, int target_height);
    // Where the picture lies in the target.
    Rect const& view() const { return m_view; }
    double scale() const { return m_scale; }

    // A point of the target in picture pixels. A point on a bar maps to the nearest edge
    // of the picture, so a press there acts at the picture's edge.
    Vector2 to_picture(int x, int y) const;

    // Scales the given areas of `picture` (in picture pixels) into `target` and returns
    // the target's areas that changed. `full` paints the bars and the whole picture.
    std::vector<Rect> const& present(SDL_Surface* picture, SDL_Surface* target, std::span<Rect const> areas,
                                     bool full);

private:
    void scale_area(SDL_Surface* picture, SDL_Surface* target, Rect const& area);
    // Fills view columns [x0, x1) of one row, `to` pointing at x0, from a picture row.
    void scale_row(std::uint32_t const* row, std::uint32_t* to, int x0, int x1) const;

    int m_picture_width;
    int m_picture_height;
    int m_target_width = -1;
    int m_target_height = -1;
    double m_scale = 1;
    Rect m_view;
    // For each target column and row of the view, the picture column and row it shows.
    std::vector<int> m_source_column;
    std::vector<int> m_source_row;
    // For each picture column and row (and one past the end), the first view column and
    // row that shows it or a later one.
    std::vector<int> m_first_column;
    std::vector<int> m_first_row;
    // View columns per picture column when that is 1, 2 or 3 exactly; 0 otherwise.
    int m_column_factor = 0;
    std::vector<Rect> m_shown;
};

} // namespace vorlix
