#include "engine/core/app_name.h"

#include "engine/core/contract.h"

#include <optional>
#include <string>

namespace vorlix {

namespace {
// Built on first use rather than at load time, so nothing runs before main.
std::optional<std::string>& given_name() {
    static std::optional<std::string> name;
    return name;
}
} // namespace

void set_app_name(std::string_view name) {
    verify(!name.empty(), "The application's name is not empty.");
    auto& given = given_name();
    verify(!given || *given == name, "The application gives one name.");
    given = std::string(name);
}

std::string_view app_name() {
    auto const& given = given_name();
    verify(given.has_value(), "The application gives its name before the engine reads it.");
    return *given;
}

} // namespace vorlix
