/*
 * Holds the 64 cells of the colour picker as colour references, filled from the built-in table and
 * optionally overwritten by a palette file. ReadFile only fetches the bytes; ReadBytes decodes
 * them as UTF-16LE, splits them into lines and stores each valid "cell=colour" line. Cell, Find
 * and BuiltIn all number cells from 1 and answer 0 for a number outside 1 to 64 or a colour not
 * found.
 */
#include "appearance/Palette.h"

#include <optional>
#include <string>

#include "platform/fs/DeviceFs.h"

namespace {

// Row by row, #RRGGBB.
constexpr std::uint32_t kBuiltIn[CColorPalette::kCells] = {
    0x000000, 0x262626, 0x4C4C4C, 0x737373, 0x999999, 0xD9D9D9, 0xE6E6E6, 0xFFFFFF,
    0x660000, 0x990000, 0xCC0000, 0xFF0000, 0xFF3333, 0xFF6666, 0xFF9999, 0xFFCCCC,
    0x006600, 0x009900, 0x00CC00, 0x00FF00, 0x33FF33, 0x66FF66, 0x99FF99, 0xCCFFCC,
    0x000066, 0x000099, 0x0000CC, 0x0000FF, 0x3333FF, 0x6666FF, 0x9999FF, 0xCCCCFF,
    0x660066, 0x990099, 0xCC00CC, 0xFF00FF, 0xFF33FF, 0xFF66FF, 0xFF99FF, 0xFFCCFF,
    0x006666, 0x009999, 0x00CCCC, 0x00FFFF, 0x33FFFF, 0x66FFFF, 0x99FFFF, 0xCCFFFF,
    0x663300, 0x994C00, 0xCC6600, 0xFF8000, 0xFF9933, 0xFFB266, 0xFFCC99, 0xFFE6CC,
    0x666600, 0x999900, 0xCCCC00, 0xFFFF00, 0xFFFF33, 0xFFFF66, 0xFFFF99, 0xFFFFCC,
};

// Swaps the red and blue bytes, turning 0xRRGGBB into 0x00BBGGRR: 0xFF8000 becomes 0x0080FF.
constexpr std::uint32_t ToColourRef(std::uint32_t rgb) {
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

// Strips only spaces and tabs; line breaks never reach here because ReadBytes splits on them
// first.
std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.remove_suffix(1);
  return s;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The cell number of a key: 1 to 64 in decimal, else 0.
int CellOfKey(std::u16string_view key) {
  // Keys longer than two characters are rejected, so "064" is not cell 64; "00" passes this check
  // but gives 0 and is rejected below.
  if (key.empty() || key.size() > 2) return 0;
  int n = 0;
  for (char16_t c : key) {
    if (c < u'0' || c > u'9') return 0;
    n = n * 10 + (c - u'0');
  }
  return n >= 1 && n <= CColorPalette::kCells ? n : 0;
}

bool ParseColour(std::u16string_view value, std::uint32_t& rgb) {
  // The prefix is dropped only when something follows it, so a bare "0x" reads as the digit 0 and
  // gives black.
  if (value.size() > 2 && value[0] == u'0' && (value[1] == u'x' || value[1] == u'X')) value.remove_prefix(2);
  std::uint32_t v = 0;
  int digits = 0;
  for (char16_t c : value) {
    const int d = HexDigit(c);
    // Reading stops at the first non-hex character, so "FF8000 orange" gives 0xFF8000.
    if (d < 0) break;
    v = (v << 4) | static_cast<std::uint32_t>(d);
    ++digits;
  }
  if (digits == 0) return false;
  // Extra leading digits shift out, so the last six digits win: "12FF8000" gives 0xFF8000.
  rgb = v & 0xFFFFFF;
  return true;
}

}  // namespace

void CColorPalette::SetBuiltIn() {
  for (int i = 0; i < kCells; ++i) cells_[static_cast<std::size_t>(i)] = ToColourRef(kBuiltIn[i]);
}

std::uint32_t CColorPalette::BuiltIn(int number) {
  return number >= 1 && number <= kCells ? ToColourRef(kBuiltIn[number - 1]) : 0;
}

std::uint32_t CColorPalette::Cell(int number) const {
  return number >= 1 && number <= kCells ? cells_[static_cast<std::size_t>(number - 1)] : 0;
}

// Compares colour references (0x00BBGGRR), not 0xRRGGBB values, and returns the lowest matching
// cell number.
int CColorPalette::Find(std::uint32_t colour) const {
  for (int i = 0; i < kCells; ++i)
    if (cells_[static_cast<std::size_t>(i)] == colour) return i + 1;
  return 0;
}

bool CColorPalette::ReadFile(std::u16string_view path) {
  std::optional<std::string> bytes = plat::fs::ReadFile(path);
  // A failed read returns false before ReadBytes runs, so the cells stay unchanged.
  return bytes && ReadBytes(*bytes);
}

bool CColorPalette::ReadBytes(std::string_view bytes) {
  if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
      static_cast<unsigned char>(bytes[1]) != 0xFE)
    return false;
  std::u16string text;
  // A trailing odd byte is dropped; each pair forms one code unit, low byte first.
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                  (static_cast<unsigned char>(bytes[i + 1]) << 8));
  std::size_t pos = 0;
  while (pos < text.size()) {
    // A CRLF ending leaves an empty line between CR and LF, which has no '=' and is skipped.
    std::size_t end = text.find_first_of(u"\r\n", pos);
    if (end == std::u16string::npos) end = text.size();
    const std::u16string_view line = std::u16string_view(text).substr(pos, end - pos);
    pos = end + 1;
    const std::size_t eq = line.find(u'=');
    if (eq == std::u16string_view::npos) continue;
    const int cell = CellOfKey(Trim(line.substr(0, eq)));
    std::uint32_t rgb = 0;
    // Lines with a bad key or no hex digit are skipped; when a cell is named twice, the later line
    // wins.
    if (cell == 0 || !ParseColour(Trim(line.substr(eq + 1)), rgb)) continue;
    cells_[static_cast<std::size_t>(cell - 1)] = ToColourRef(rgb);
  }
  // True even when no line matched, as long as the byte-order mark was there.
  return true;
}
