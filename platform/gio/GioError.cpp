/*
 * Builds "what: message" from a label and an optional GLib error, and frees the error.
 */
#include "platform/gio/GioError.h"

namespace plat::gio {

std::string TakeError(GError* error, std::string_view what) {
  std::string text(what);
  if (error) {
    if (error->message && *error->message) {
      text += ": ";
      text += error->message;
    }
    g_error_free(error);
  }
  return text;
}

}  // namespace plat::gio
