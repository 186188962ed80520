// The edit control: single-line (scrolled sideways to keep the caret in
// view) or multi-line (word-wrapped with the drawing layer's WrapText, so its
// line breaks equal those of wrapped drawing).
//
// Typing: typed characters replace the selection; Backspace and Delete remove
// the selection or one character; the arrows, Home and End move the caret and,
// with Shift held, stretch the selection; Ctrl+A selects all, Ctrl+C, Ctrl+X
// and Ctrl+V copy, cut and paste through the clipboard (Clipboard.h). Taps
// place the caret. Enter inserts a line break only in a multi-line edit with
// WantReturn. The caret and every removal keep a surrogate pair (a character
// outside the basic plane) and a "\r\n" line break whole; a limit never cuts
// a pair either.
//
// The Back key (when it reaches the edit) removes the character before the
// caret; with ExClearOnBackHold, holding it for kBackHoldMilliseconds of the
// device clock empties the edit.
//
// The capitalising edit: with capitalisation asked for, a small letter typed
// at the start of the text (first letter) or after a blank (every word)
// becomes a capital; the input mode (spell or predictive) and a one-shot shift
// are kept for the keypad's input method.
//
// Changes are announced to the parent as Command (control id, kEditChanged).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/gdi/Font.h"
#include "platform/window/Window.h"

namespace plat::ui {

inline constexpr char16_t kEditClass[] = u"plat.Edit";

namespace editstyle {
inline constexpr std::uint32_t Multiline = 0x0004;
// A password: each character shown as a bullet, never copied out (single line).
inline constexpr std::uint32_t Password = 0x0020;
inline constexpr std::uint32_t AutoVScroll = 0x0040;
inline constexpr std::uint32_t AutoHScroll = 0x0080;
inline constexpr std::uint32_t ReadOnly = 0x0800;
inline constexpr std::uint32_t WantReturn = 0x1000;
// Extended style: holding Back empties the edit.
inline constexpr std::uint32_t ExClearOnBackHold = 0x00100000u;
}  // namespace editstyle

inline constexpr std::uint32_t kBackHoldMilliseconds = 600;

// Messages of the edit control.
namespace editmsg {
// first and second parameter: std::size_t* start and end of the selection (either may be null);
// returns the caret offset.
inline constexpr std::uint32_t GetSelection = 0x00B0;
// first: the anchor, second: the caret (-1 for either: the end of the text);
// the anchor -1 alone (second 0) removes the selection, leaving the caret.
inline constexpr std::uint32_t SetSelection = 0x00B1;
inline constexpr std::uint32_t GetModify = 0x00B8;
inline constexpr std::uint32_t SetModify = 0x00B9;  // first: the modified flag
inline constexpr std::uint32_t GetLineCount = 0x00BA;
inline constexpr std::uint32_t ReplaceSelection =
    0x00C2;                                         // second: const char16_t* put in place of the selection
inline constexpr std::uint32_t LimitText = 0x00C5;  // first: the most code units (0 = no limit)
inline constexpr std::uint32_t Cut = 0x0300;
inline constexpr std::uint32_t Copy = 0x0301;
inline constexpr std::uint32_t Paste = 0x0302;
inline constexpr std::uint32_t Clear = 0x0303;  // removes the selection
// first: capsFirstLetter (bit 0) and capsEveryWord (bit 1).
inline constexpr std::uint32_t SetCapitalise = 0x0480;
inline constexpr std::uint32_t GetCapitalise = 0x0481;
// first: the input mode (inputmode::), second: the shift state (1 on).
inline constexpr std::uint32_t SetInputMode = 0x0482;
inline constexpr std::uint32_t GetInputMode = 0x0483;  // returns the mode; shift in bit 8
}  // namespace editmsg
inline constexpr std::uint32_t kEditChanged = 0x0300;

namespace inputmode {
inline constexpr int Spell = 0;  // multi-tap
inline constexpr int Predictive = 3;
}  // namespace inputmode

// Registers the class (done by MakeEdit too).
void DefineEditClass();
// A child edit control; `style` adds editstyle bits to the window styles.
WindowId MakeEdit(WindowId parent, const Rect& rect, int controlId, std::uint32_t style,
                  const std::u16string& text = {}, std::uint32_t exStyle = 0);
// The font of the edit (the interface font until set).
void SetEditFont(WindowId edit, gdi::FontPtr font);
// The height a one-line edit needs to show a whole line of its font
// (descenders included) inside its frame and margins.
int EditOneLineHeight(WindowId edit);
int EditLineCount(WindowId edit);
std::size_t EditCaret(WindowId edit);
// The selection as (start, end), start <= end; equal when nothing is selected.
std::pair<std::size_t, std::size_t> EditSelection(WindowId edit);
void EditSetSelection(WindowId edit, std::size_t anchor, std::size_t caret);
void EditSelectAll(WindowId edit);
// Puts text in place of the selection (the caret after it).
void EditReplaceSelection(WindowId edit, const std::u16string& text);
bool EditModified(WindowId edit);

// The offset one character before or after `at`: a surrogate pair and a
// "\r\n" count as one character.
std::size_t PreviousCharacter(std::u16string_view text, std::size_t at);
std::size_t NextCharacter(std::u16string_view text, std::size_t at);

}  // namespace plat::ui
