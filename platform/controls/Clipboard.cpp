/*
 * Holds clipboard text in the process until a backend with both functions is installed, then
 * forwards to it. The backend is copied under the lock and called only after the lock is released.
 */
#include "platform/controls/Clipboard.h"

#include <mutex>

namespace plat::ui {

namespace {
std::mutex g_mu;
ClipboardBackend g_backend;
std::optional<std::u16string> g_text;
}  // namespace

void SetClipboardBackend(ClipboardBackend backend) {
  std::lock_guard lk(g_mu);
  if (backend.set && backend.get)
    g_backend = std::move(backend);
  else
    g_backend = {};
}

bool SetClipboardText(const std::u16string& text) {
  ClipboardBackend b;
  {
    std::lock_guard lk(g_mu);
    if (!g_backend.set) {
      if (text.empty())
        g_text.reset();
      else
        g_text = text;
      return true;
    }
    b = g_backend;
  }
  return b.set(text);
}

std::optional<std::u16string> ClipboardText() {
  ClipboardBackend b;
  {
    std::lock_guard lk(g_mu);
    if (!g_backend.get) return g_text;
    b = g_backend;
  }
  auto t = b.get();
  // Empty text from the backend reads as no text, as it does in the process.
  if (t && t->empty()) return std::nullopt;
  return t;
}

bool ClipboardHasText() { return ClipboardText().has_value(); }

}  // namespace plat::ui
