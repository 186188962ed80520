// The edit control: single-line or multi-line (word-wrapped with the drawing
// layer's WrapText, so its line breaks equal those of wrapped drawing).
// Text through SetText/GetText messages or SetText/Text; the caret moves with
// the arrows, Home and End and with taps; typed characters insert, Backspace
// and Delete remove; Enter inserts a line break in a multi-line edit.
// Changes are announced to the parent as Command (control id, kEditChanged).
#pragma once

#include <cstdint>

#include "platform/gdi/Font.h"
#include "platform/window/Window.h"

namespace plat::ui {

inline constexpr char16_t kEditClass[] = u"plat.Edit";

namespace editstyle {
inline constexpr std::uint32_t Multiline = 0x0004;
inline constexpr std::uint32_t ReadOnly = 0x0800;
}  // namespace editstyle

// Messages of the edit control.
namespace editmsg {
inline constexpr std::uint32_t GetSelection = 0x00B0;   // returns the caret offset
inline constexpr std::uint32_t SetSelection = 0x00B1;   // first parameter: caret offset
inline constexpr std::uint32_t ReplaceSelection = 0x00C2;  // second: const char16_t* inserted at the caret
inline constexpr std::uint32_t GetLineCount = 0x00BA;
inline constexpr std::uint32_t LimitText = 0x00C5;      // first: the most code units (0 = no limit)
}  // namespace editmsg
inline constexpr std::uint32_t kEditChanged = 0x0300;

// Registers the class (done by MakeEdit too).
void DefineEditClass();
// A child edit control; `style` adds editstyle bits to the window styles.
WindowId MakeEdit(WindowId parent, const Rect& rect, int controlId, std::uint32_t style,
                  const std::u16string& text = {});
// The font of the edit (the interface font until set).
void SetEditFont(WindowId edit, gdi::FontPtr font);
int EditLineCount(WindowId edit);
std::size_t EditCaret(WindowId edit);

}  // namespace plat::ui
