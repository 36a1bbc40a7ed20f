#include "engine/platform/host.h"

#include "engine/core/contract.h"
#include "engine/fonts.h"

#include <filesystem>
#include <system_error>

namespace vorlix::host {

std::string face_file(fonts::FaceName const& face, std::string const& not_found) {
    // A browser has no fontconfig: the build packs the one face the game draws with.
    std::string family(face.family);
    std::erase(family, ' ');
    std::string const file = "/fonts/" + family + "-" + std::string(face.style) + ".ttf";
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        throw FatalError(not_found + ": not packed at " + file);
    return file;
}

} // namespace vorlix::host
