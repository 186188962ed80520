// CSettingsDlg_Page: a settings page made from a table (PageTable): its title
// and icon, its menu, its rows in display order, and the rules that tie rows
// together. View pages start with the further-options row and end with the
// colours row; date rows are shown as picture choosers (DatePictureChooser.h).
//
// Rules:
//   - dependent rows: while a switch option is off, the rows of its list are
//     read-only; applied when the page is made, after the switch changes and
//     after the page is reset;
//   - exclusive pairs: turning one option on turns the other off.
//
// Pages with more behaviour derive from it and override OnRowAction,
// OnRowChanged and OnEnded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "settings/pages/DatePictureChooser.h"
#include "settings/pages/SettingsDlgBase.h"

inline constexpr std::uint32_t kRowColours = 9112;

// Conditions of a row (bits): shown only on a touch device, only on a keypad
// device, only with a phone, not on an East Asian user interface.
inline constexpr unsigned kOnlyTouch = 1, kOnlyKeypad = 2, kNeedsPhone = 4, kNotEastAsian = 8;

struct PageRow {
  enum class Kind { kOption, kColour, kText, kDayDate, kTitleDate };
  Kind kind = Kind::kOption;
  const char16_t* key = u"";  // the option (kOption, kColour, date choosers)
  std::uint32_t id = 0;       // the row id
  int stringId = 0;           // the name of text rows and date choosers
  unsigned when = 0;          // conditions
};

struct PageRule {
  const char16_t* switchKey;
  std::vector<const char16_t*> dependents;  // read-only while the switch is off
};

struct PageTable {
  const char* name = "";  // short name for tools and scripts ("agenda", "global" ...)
  int titleId = 0;
  int iconId = -1;
  bool withMore = false;
  unsigned menuFlags = 0;
  bool viewPage = false;  // the further-options row first, the colours row last
  std::vector<PageRow> rows;
  std::vector<PageRule> dependents;
  std::vector<std::pair<const char16_t*, const char16_t*>> exclusive;
};

class CSettingsDlg_Page : public CSettingsDlg_Base {
 public:
  explicit CSettingsDlg_Page(const PageTable& table) : table_(table) {}

  // Runs the page; returns what it ended with (1 done, 9600 further options),
  // 0 when it could not be prepared, -1 when the dialog could not be made.
  virtual int Show(plat::ui::WindowId parent);

  void PopulateOptions(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam) override;
  int OnOptionAction(int rowIndex, std::uint32_t rowId, char16_t key) override;
  void OnOptionChanged(int rowIndex, std::uint32_t rowId) override;
  void OnCommand(plat::ui::WindowId w, std::uint32_t id, plat::ui::WindowId control,
                 std::uint32_t code) override;

  const PageTable& Table() const { return table_; }
  // Whether a row of the table is shown on this device.
  static bool RowShown(const PageRow& row);
  // Applies the dependent-row rules to the options.
  void ApplyDependents();

 protected:
  // Prepares page-local options before the page is shown; false ends Show with 0.
  virtual bool Prepare();
  // Adds the rows of the table (between the further-options and colours rows).
  virtual void AddTableRows();
  virtual void OnRowAction(std::uint32_t rowId) {}
  virtual void OnRowChanged(COption* option, std::uint32_t rowId) {}
  // After the page has ended (in any way), before Show returns.
  virtual void OnEnded(int result) {}
  COption* SettingsOption(const char16_t* key) const;
  void RedrawList();

  PageTable table_;
  std::vector<std::unique_ptr<CDatePictureChooser>> choosers_;
};

// Runs a page of the table by its short name (nullptr when unknown).
const PageTable* FindPageTable(const std::string& name);
const std::vector<PageTable>& PageTables();
