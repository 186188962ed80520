// Message boxes drawn by the platform: a caption, an icon of the given kind,
// the word-wrapped text, and the buttons on the soft keys (the first button on
// the left key; the second on the right key, or a menu of the second and
// third; on a touch screen a box of three answers also shows all three as
// buttons at its foot). Enter chooses the default button, Back and Esc the
// cancelling one (Cancel, No, or OK when that is the only button).
//
// For tests and scripts, every box is recorded, and an answer can be given to
// the open box or queued for the next one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/controls/MessageBoxStyle.h"
#include "platform/window/Window.h"

namespace plat::ui {

inline constexpr char16_t kMessageBoxClass[] = u"plat.MessageBox";

// Shows a modal message box owned by `owner` (may be none) and returns the
// answer. An empty caption shows "Error".
int ShowMessageBox(WindowId owner, const std::u16string& text, const std::u16string& caption,
                   std::uint32_t style);

// The buttons of a style, in order (answers).
std::vector<int> ButtonsOf(std::uint32_t style);
// The answer Back gives for a style.
int CancelAnswerOf(std::uint32_t style);

struct MessageBoxRecord {
  std::u16string text;
  std::u16string caption;
  std::uint32_t style = 0;
  int result = 0;  // 0 while open
};
// Boxes shown so far (oldest first) and forgetting them.
std::vector<MessageBoxRecord> MessageBoxLog();
void ClearMessageBoxLog();
// The open box (the innermost), or none.
WindowId OpenMessageBox();
// Answers the open box, or, when none is open, the next one to open (which
// then ends as soon as it has been shown). Any thread.
void AnswerMessageBox(int answer);
// Forgets the answers no box has taken yet and says how many there were.
std::size_t TakeUnusedAnswers();

}  // namespace plat::ui
