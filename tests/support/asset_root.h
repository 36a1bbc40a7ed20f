#pragma once

// A temporary asset root for tests: the loader serves pictures from a fresh directory
// holding "sprites", "grounds" and "ui", with an empty cache; both are undone at the end.
// Tests write their own small pictures into it.

#include "engine/assets.h"
#include "engine/core/color.h"

#include <SDL.h>
#include <SDL_image.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vorlix::testing {

class TemporaryAssetRoot {
public:
    TemporaryAssetRoot() : m_root(make_directory()) {
        for (char const* folder : {"sprites", "grounds", "ui"})
            std::filesystem::create_directory(m_root / folder);
        assets::override_location_for_testing(m_root);
    }
    ~TemporaryAssetRoot() {
        assets::override_location_for_testing(std::nullopt);
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    TemporaryAssetRoot(TemporaryAssetRoot const&) = delete;
    TemporaryAssetRoot& operator=(TemporaryAssetRoot const&) = delete;

    std::filesystem::path const& root() const { return m_root; }
    std::filesystem::path file(std::string_view folder, std::string_view name) const {
        return m_root / folder / name;
    }

    // A width×height PNG filled with `color` (alpha included).
    void write_png(std::string_view folder, std::string_view name, int width, int height, Color color) const {
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(surface, nullptr) << SDL_GetError();
        SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, color.r, color.g, color.b, color.a));
        int const saved = IMG_SavePNG(surface, file(folder, name).c_str());
        SDL_FreeSurface(surface);
        ASSERT_EQ(saved, 0) << IMG_GetError();
    }

    void write_bytes(std::string_view folder, std::string_view name, std::string_view bytes) const {
        std::ofstream out(file(folder, name), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good());
    }

private:
    static std::filesystem::path make_directory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorlix-assets-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("Cannot make a temporary asset directory from " + pattern);
        return std::filesystem::canonical(pattern);
    }

    std::filesystem::path m_root;
};

} // namespace vorlix::testing
