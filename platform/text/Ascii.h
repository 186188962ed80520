// Byte-text helpers for line-based exchange formats (iCalendar, vCard): names
// and parameters are ASCII, so case and blanks are ASCII's; other bytes pass
// through unchanged.
#pragma once

#include <string>
#include <string_view>

namespace plat {

std::string AsciiUpper(std::string_view s);
std::string AsciiLower(std::string_view s);
// Without the blanks and tabs at either end.
std::string AsciiTrim(std::string_view s);
bool AsciiStartsWithNoCase(std::string_view s, std::string_view prefix);

}  // namespace plat
