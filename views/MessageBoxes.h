// The program's message boxes on the window system: the presenter the
// application installs for ShowMessage (base/Message.h), which shows the
// platform's modal box (so scripts and tests answer it like any other box),
// and the owner handle that ShowMessage and the PIM layer's questions take
// for a window.
#pragma once

#include <string>

#include "base/Message.h"
#include "platform/window/Window.h"

// The owner handle of a window (none: null).
MessageOwner MessageOwnerOf(plat::ui::WindowId window);
plat::ui::WindowId WindowOfMessageOwner(MessageOwner owner);

// Shows the box on the window system and returns the answer (plat::ui::answer::Yes ...).
// Input thread only (the box is modal).
int WindowMessagePresenter(MessageOwner owner, const std::u16string& text, const std::u16string& caption,
                           unsigned style);
