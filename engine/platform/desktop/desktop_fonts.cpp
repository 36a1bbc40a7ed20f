/*
 * Asks fontconfig for the font nearest to a family and style, and accepts the answer only if its
 * own names match the face. The file path is handed back as a string of its own, and both
 * failures, no configuration or no exact match, end in a FatalError that starts with the caller's
 * text.
 */
#include "engine/platform/host.h"

#include "engine/core/contract.h"
#include "engine/fonts.h"

#include <fontconfig/fontconfig.h>
#include <string_view>

namespace vorlix::host {

namespace {

// One property can hold several values, such as a name in more than one language, so each index is
// tried until fontconfig reports no further value. Case is ignored.
bool has_string(FcPattern* pattern, char const* object, std::string_view wanted) {
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, object, i, &value) == FcResultMatch; ++i) {
        if (FcStrCmpIgnoreCase(value, reinterpret_cast<FcChar8 const*>(std::string(wanted).c_str())) == 0)
            return true;
    }
    return false;
}

// Fontconfig falls back to its nearest font; only the very face asked for will do, not
// its condensed cousin nor another family.
bool is_face(FcPattern* match, fonts::FaceName const& face) {
    FcChar8* unused = nullptr;
    // A full name, when present, decides alone; family and style are compared only for a font
    // without one.
    if (FcPatternGetString(match, FC_FULLNAME, 0, &unused) == FcResultMatch)
        return has_string(match, FC_FULLNAME, fonts::face_title(face));
    return has_string(match, FC_FAMILY, face.family) && has_string(match, FC_STYLE, face.style);
}

} // namespace

std::string face_file(fonts::FaceName const& face, std::string const& not_found) {
    // A configuration of our own, released when done, rather than fontconfig's global one.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        throw FatalError(not_found + ": fontconfig cannot load its configuration");
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY,
                       reinterpret_cast<FcChar8 const*>(std::string(face.family).c_str()));
    FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<FcChar8 const*>(std::string(face.style).c_str()));
    // Matching expects a pattern completed by the configuration's substitutions and then the
    // defaults, in that order.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    std::string file;
    FcChar8* path = nullptr;
    // The path belongs to the match, so it is copied before the match is destroyed.
    if (match && is_face(match, face) && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
        file = reinterpret_cast<char const*>(path);
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    if (file.empty())
        throw FatalError(not_found);
    return file;
}

} // namespace vorlix::host
