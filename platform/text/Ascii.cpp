/*
 * Case folding, trimming and prefix matching for ASCII names, done byte by byte so that UTF-8
 * sequences and other non-ASCII bytes keep their values.
 */
#include "platform/text/Ascii.h"

#include <cctype>

namespace plat {

namespace {
// The cast to unsigned char keeps bytes from 0x80 up out of the negative range that toupper and
// tolower must not be given.
char Up(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
char Low(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
bool Blank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

std::string AsciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Up(c);
  return out;
}

std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Low(c);
  return out;
}

std::string AsciiTrim(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && Blank(s[a])) ++a;
  while (b > a && Blank(s[b - 1])) --b;
  return std::string(s.substr(a, b - a));
}

// Only the first prefix.size() bytes are compared, so an empty prefix matches any string.
bool AsciiStartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (Up(s[i]) != Up(prefix[i])) return false;
  }
  return true;
}

}  // namespace plat
