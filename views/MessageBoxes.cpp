/*
 * Turns a window id into the opaque owner handle that the message layer passes around, by storing
 * the id's value in the pointer, and turns it back. The presenter shows the platform's message box
 * for an owner and returns its answer.
 */
#include "views/MessageBoxes.h"

#include <cstdint>

#include "platform/controls/MessageBox.h"

MessageOwner MessageOwnerOf(plat::ui::WindowId window) {
  return reinterpret_cast<MessageOwner>(static_cast<std::uintptr_t>(window.value));
}

plat::ui::WindowId WindowOfMessageOwner(MessageOwner owner) {
  return plat::ui::WindowId{static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(owner))};
}

int WindowMessagePresenter(MessageOwner owner, const std::u16string& text, const std::u16string& caption,
                           unsigned style) {
  plat::ui::WindowId window = WindowOfMessageOwner(owner);
  // An owner window that has been destroyed is replaced by the empty id, so the box is never given
  // a dead window as its parent.
  if (window && !plat::ui::Exists(window)) window = plat::ui::WindowId{};
  return plat::ui::ShowMessageBox(window, text, caption, style);
}
