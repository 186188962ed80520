// The clipboard for text. Without a backend it is kept in the process (the
// headless display, tests); the real window installs the desktop's clipboard
// as the backend while it runs.
//
// Threads: any thread; the in-process text is guarded by a lock.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace plat::ui {

struct ClipboardBackend {
  std::function<bool(const std::u16string& text)> set;
  std::function<std::optional<std::u16string>()> get;  // nullopt: no text there
};
// Installs a backend; one with an empty member returns to the in-process clipboard.
void SetClipboardBackend(ClipboardBackend backend);

// Puts text on the clipboard (empty text empties it); false when the backend refused.
bool SetClipboardText(const std::u16string& text);
// The clipboard's text; nullopt when it holds none.
std::optional<std::u16string> ClipboardText();
bool ClipboardHasText();

}  // namespace plat::ui
