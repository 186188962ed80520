// Message boxes by string id (styles and answers: plat::ui::mbstyle and
// plat::ui::answer of platform/controls/MessageBoxStyle.h). Until the window system takes over (it installs
// its own presenter), a message is written to standard error as
// "<caption>: <text>" and answered with the box's default button.
#pragma once

#include <cstdint>
#include <string>

#include "base/CeString.h"
#include "platform/controls/MessageBoxStyle.h"

// The owner of a box: a window of the window layer, or null.
using MessageOwner = void*;

// Shows a box and returns the answer. Installed by the window layer.
using MessagePresenter = int (*)(MessageOwner owner, const std::u16string& text,
                                 const std::u16string& caption, unsigned style);
// Installs a presenter (null goes back to standard error). Set at start-up on
// the user-interface thread.
void SetMessagePresenter(MessagePresenter presenter);

// The box with a literal text and caption.
int ShowMessageText(MessageOwner owner, const std::u16string& text, const std::u16string& caption,
                    unsigned style);
// The box with the texts of string ids; caption id 0 gives "Daymire".
int ShowMessage(MessageOwner owner, std::uint32_t textId, std::uint32_t captionId, unsigned style);
// Two texts joined by a line break.
int ShowMessage(MessageOwner owner, std::uint32_t textId, std::uint32_t secondTextId,
                std::uint32_t captionId, unsigned style);
