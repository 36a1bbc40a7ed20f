#pragma once

// The application's own name, as its data, settings and asset folders, its replay files'
// mark and the start of its error lines spell it. The engine names no application: the
// application gives its name once, at its start, before anything reads it.

#include <string_view>

namespace vorlix {

// Giving the same name again changes nothing; another name, or none, is a broken
// contract: folders and files made under one name must be found under it.
void set_app_name(std::string_view name);
// The name given; reading it before it was given is a broken contract.
std::string_view app_name();

} // namespace vorlix
