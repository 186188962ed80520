// Texts made into HTML: escaping and the page writer's formatter.
//
// Every text put into a page goes through EscapeHtml (or through Linkify,
// which escapes what it does not link), so no text can open an element or
// leave an attribute. Fill builds a piece of the page from a pattern that is
// always a constant of the program, never a text from an item: %s takes the
// next text as it is, %d the next number, %06x the next number as six
// lower-case hexadecimal digits, %% a percent sign; the result has no length
// limit.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

// "&", "<", ">", '"' and "'" as character references; everything else as it is.
std::u16string EscapeHtml(std::u16string_view text);
// Escaped, with every CR+LF and every remaining LF as "<br />".
std::u16string BreaksToHtml(std::u16string_view text);

using FillArg = std::variant<std::u16string_view, std::int64_t>;
// Appends the filled pattern to out. Placeholders without an argument stay empty.
void Fill(std::u16string& out, std::u16string_view pattern, std::initializer_list<FillArg> args);
