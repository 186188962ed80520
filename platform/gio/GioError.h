// The text of a GLib error, for the facilities that talk over D-Bus (notify,
// secret, xdg).
#pragma once

#include <glib.h>

#include <string>
#include <string_view>

namespace plat::gio {

// "what: the error's message" (just "what" without an error); frees the error.
std::string TakeError(GError* error, std::string_view what);

}  // namespace plat::gio
