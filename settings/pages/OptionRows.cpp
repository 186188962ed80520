/*
 * Keeps an option list's rows, owned through unique pointers, and finds them by position or by id.
 */
#include "settings/pages/OptionRows.h"

int OptionRowList::AddRow(int kind, COption* option, std::uint32_t id, std::u16string name,
                          const std::u16string* valueText, bool showArrow, bool useLongName) {
  auto row = std::make_unique<OptionRow>();
  row->id = id;
  row->kind = kind;
  row->option = option;
  row->name = std::move(name);
  if (valueText) {
    row->valueText = *valueText;
    row->hasValueText = true;
  }
  row->showArrow = showArrow;
  row->useLongName = useLongName;
  rows_.push_back(std::move(row));
  // The new row's index is this count minus one.
  return Count();
}

OptionRow* OptionRowList::RowAt(int index) const {
  return index >= 0 && index < Count() ? rows_[static_cast<std::size_t>(index)].get() : nullptr;
}

OptionRow* OptionRowList::FindRow(std::uint32_t id) const {
  for (const auto& row : rows_) {
    // The first row with the id wins; option rows added without an id all share 0.
    if (row->id == id) return row.get();
  }
  return nullptr;
}
