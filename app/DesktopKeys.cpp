/*
 * Turns a few keys pressed while the main window is active into desktop shortcuts that are posted
 * to it as kMsgDesktopKey. The constructor installs Filter as the key filter and the destructor
 * removes it, so filtering lasts exactly as long as the object. Filter maps each key-down or
 * character through ShortcutOf and remembers the keys it took, so their key-ups are swallowed as
 * well.
 */
#include "app/DesktopKeys.h"

#include "platform/controls/Edit.h"

namespace ui = plat::ui;

CDesktopKeys::CDesktopKeys(ui::WindowId main) : main_(main) {
  ui::SetKeyFilter([this](const ui::Message& m) { return Filter(m); });
}

CDesktopKeys::~CDesktopKeys() { ui::SetKeyFilter(nullptr); }

DesktopShortcut CDesktopKeys::ShortcutOf(std::uint32_t key, bool control, char16_t typed, bool inTextBox) {
  // key 0 stands for a typed character: only '?' outside a text box means help. With Control held,
  // N, F, Q, Z and comma map even inside a text box; plain Delete is left to text boxes.
  if (key == 0) return typed == u'?' && !inTextBox ? DesktopShortcut::kHelp : DesktopShortcut::kNone;
  if (control) {
    switch (key) {
      case 'N': return DesktopShortcut::kNewItem;
      case 'F': return DesktopShortcut::kSearch;
      case 'Q': return DesktopShortcut::kQuit;
      case 'Z': return DesktopShortcut::kUndo;
      case ui::key::Comma: return DesktopShortcut::kOptions;
      default: return DesktopShortcut::kNone;
    }
  }
  if (key == ui::key::Help) return DesktopShortcut::kHelp;
  if (key == ui::key::Delete && !inTextBox) return DesktopShortcut::kDelete;
  return DesktopShortcut::kNone;
}

bool CDesktopKeys::Filter(const ui::Message& m) {
  const auto key = static_cast<std::uint32_t>(m.wparam);
  // A key-up is swallowed only when its key-down was taken, and it is forgotten then, even if the
  // main window is no longer active.
  if (m.id == ui::msg::KeyUp) return taken_.erase(key) > 0;
  if (!ui::Exists(main_) || ui::ActiveWindow() != main_ || !ui::IsEnabled(main_)) return false;
  const ui::WindowId focus = ui::FocusedWindow();
  const bool inTextBox = focus && ui::ClassName(focus) == ui::kEditClass;
  DesktopShortcut shortcut = DesktopShortcut::kNone;
  if (m.id == ui::msg::KeyDown)
    shortcut = ShortcutOf(key, ui::IsKeyDown(ui::key::Control), 0, inTextBox);
  else if (m.id == ui::msg::Char)
    shortcut = ShortcutOf(0, false, static_cast<char16_t>(m.wparam), inTextBox);
  if (shortcut == DesktopShortcut::kNone) return false;
  // Only key-downs are remembered; a character message has no key-up to pair with.
  if (m.id == ui::msg::KeyDown) taken_.insert(key);
  ui::Post(main_, kMsgDesktopKey, static_cast<std::uintptr_t>(shortcut), 0);
  return true;
}
