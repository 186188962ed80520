// The desktop keyboard's shortcuts in the main window's views, on top of the
// device keys: Ctrl+N (a new item of the view's kind), Ctrl+F (search),
// Delete (the selected item, after the usual question), Ctrl+Q (quit),
// Ctrl+comma (options), F1 or "?" (the keys help), Ctrl+Z (undo).
//
// CDesktopKeys looks at the keys on their way to the windows (the window
// system's key filter): only while the main window is the active, enabled
// window (no dialog, menu or message box in front); Delete and "?" only when
// no text box has the focus. A key it takes never reaches the view (its
// release neither) and is posted to the main window as kMsgDesktopKey with
// the shortcut's number, so what it starts runs in the ordinary message loop.
//
// Threads: the window thread.
#pragma once

#include <cstdint>
#include <set>

#include "platform/window/Window.h"

// Posted to the main window: wParam a DesktopShortcut.
inline constexpr std::uint32_t kMsgDesktopKey = 0x8230;

enum class DesktopShortcut : int { kNone = 0, kNewItem, kSearch, kDelete, kQuit, kOptions, kHelp, kUndo };

class CDesktopKeys {
 public:
  // Installs the filter for the main window; the destructor removes it.
  explicit CDesktopKeys(plat::ui::WindowId main);
  ~CDesktopKeys();
  CDesktopKeys(const CDesktopKeys&) = delete;
  CDesktopKeys& operator=(const CDesktopKeys&) = delete;

  // The shortcut of a key press (with Control held or not) or of a typed
  // character (key 0); kNone for any other.
  static DesktopShortcut ShortcutOf(std::uint32_t key, bool control, char16_t typed, bool inTextBox);

  // The filter: true when the message is taken.
  bool Filter(const plat::ui::Message& m);

 private:
  plat::ui::WindowId main_;
  std::set<std::uint32_t> taken_;  // keys taken whose release is still to come
};
