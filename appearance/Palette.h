// The colour picker's palette: 64 colours in 8 rows of 8 cells, numbered 1 to
// 64 row by row, built in or read from a palette file "palette.dat".
//
// A palette file is UTF-16LE text with a byte-order mark, one "key=value" line
// per cell: the key a cell number 1 to 64, the value the colour as a
// hexadecimal number 0xRRGGBB ("0x" optional) read up to the first character
// that is not a hexadecimal digit. Lines with another key, or without a digit,
// are ignored; cells the file does not name keep their colour.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

class CColorPalette {
 public:
  static constexpr int kCells = 64;
  static constexpr int kColumns = 8;

  CColorPalette() { SetBuiltIn(); }
  void SetBuiltIn();
  // Reads a palette file over the cells. False (cells unchanged) when the
  // file is missing, unreadable or has no byte-order mark.
  bool ReadFile(std::u16string_view path);
  // The same for the file's bytes.
  bool ReadBytes(std::string_view bytes);

  // Cell 1 to 64 as a colour reference (0x00BBGGRR); black outside.
  std::uint32_t Cell(int number) const;
  // The first cell (in number order) holding colour; 0 when none does.
  int Find(std::uint32_t colour) const;
  // The built-in colour of cell 1 to 64.
  static std::uint32_t BuiltIn(int number);

 private:
  std::array<std::uint32_t, kCells> cells_{};
};
