// Text measuring and the one word-wrap routine.
//
// WrapText decides every soft line break the program shows: Dc::DrawText with
// TextFlags::WordBreak draws the lines it returns, and the multi-line edit
// control lays its text out with it, so a text measured by one is broken the
// same way by the other. Offsets are UTF-16 code units into the given text.
//
// All functions are safe to call from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/Font.h"
#include "platform/gdi/Types.h"

namespace plat::gdi {

// Flags of Dc::DrawText (combine with |).
namespace TextFlags {
constexpr unsigned Left = 0x0000;
constexpr unsigned Center = 0x0001;       // horizontally centred
constexpr unsigned Right = 0x0002;
constexpr unsigned Top = 0x0000;
constexpr unsigned VCenter = 0x0004;      // vertically centred (single line: the line; wrapped: the block)
constexpr unsigned Bottom = 0x0008;
constexpr unsigned WordBreak = 0x0010;    // wrap at the rectangle's width (WrapText)
constexpr unsigned SingleLine = 0x0020;   // line breaks in the text are not honoured
constexpr unsigned NoClip = 0x0100;       // do not clip to the rectangle
constexpr unsigned CalcRect = 0x0400;     // measure only: the rectangle's right/bottom are set, nothing drawn
constexpr unsigned EndEllipsis = 0x8000;  // a line too wide ends in "..."
}  // namespace TextFlags

// One line of wrapped text.
struct TextLine {
  std::size_t start = 0;   // first code unit of the line
  std::size_t length = 0;  // code units of the line, without the line break ("\r\n", "\n", "\r")
  int width = 0;           // pixel width of the line without trailing blanks
  bool hardBreak = false;  // the line ends in a line break of the text
};

// Breaks a text into lines no wider than `width` pixels: at blanks and other
// break opportunities, inside a word only when the word alone is too wide, and
// at every line break in the text. An empty text is one empty line; width <= 0
// means no wrapping (lines only at line breaks).
std::vector<TextLine> WrapText(const Font& font, std::u16string_view text, int width);

// Width and height of a single line (line breaks not honoured). The height is
// the font's height even for an empty text.
Size MeasureText(const Font& font, std::u16string_view text);

// Caret positions: x of every code-unit boundary 0..text.size() of a single line
// (inside a surrogate pair or a cluster, the position of the cluster start).
std::vector<int> CaretPositions(const Font& font, std::u16string_view text);

// The code-unit offset nearest to pixel x in a single line (0..text.size()).
std::size_t OffsetAtX(const Font& font, std::u16string_view text, int x);

// The number of code units of the longest beginning of a single line that is
// at most `width` pixels wide (never ending inside a surrogate pair).
std::size_t FitCount(const Font& font, std::u16string_view text, int width);

// The longest beginning of the text that fits `width` with "..." appended, or
// the text itself when it fits; an empty string when not even "..." fits.
std::u16string EllipsizeEnd(const Font& font, std::u16string_view text, int width);

// The height wrapped text needs at `width`: the number of WrapText lines times
// the font's height, the measure Dc::DrawText's CalcRect reports.
int WrappedTextHeight(const Font& font, std::u16string_view text, int width);

}  // namespace plat::gdi
