// The rows of an option list: option rows (an option, drawn as its name with
// its value) and text rows (a name, an optional value text and an arrow, for
// an action or another page). The page or editor that builds the list owns
// it; the window only points to it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class COption;

inline constexpr int kRowText = 0;
inline constexpr int kRowOption = 1;

struct OptionRow {
  std::uint32_t id = 0;
  int kind = kRowText;
  COption* option = nullptr;  // not owned
  std::u16string name;
  std::u16string valueText;
  bool hasValueText = false;
  bool showArrow = false;
  bool useLongName = false;
  // Computed by the list when it measures.
  bool valueFits = false;
  int valueWidth = 0;
};

class OptionRowList {
 public:
  // Appends a row; returns the new count.
  int AddRow(int kind, COption* option, std::uint32_t id, std::u16string name = {},
             const std::u16string* valueText = nullptr, bool showArrow = false, bool useLongName = false);
  int AddOptionRow(COption* option, std::uint32_t id = 0, bool useLongName = false) {
    return AddRow(kRowOption, option, id, {}, nullptr, false, useLongName);
  }
  int AddTextRow(std::uint32_t id, std::u16string name, bool showArrow) {
    return AddRow(kRowText, nullptr, id, std::move(name), nullptr, showArrow, false);
  }
  void FreeRows() { rows_.clear(); }
  OptionRow* RowAt(int index) const;
  OptionRow* FindRow(std::uint32_t id) const;
  int Count() const { return static_cast<int>(rows_.size()); }

 private:
  std::vector<std::unique_ptr<OptionRow>> rows_;
};
