/*
 * Shows the icons of one icon set in a scrolling grid and returns the full path of the one chosen.
 * Run records the icons folder, and OnInitDialog lists the sets found there in the menu and shows
 * the set named by App.IconSet. The grid tracks row_, column_ and top_ (the first visible row)
 * against an IconGridGeometry recomputed at each layout. MoveTo clamps and scrolls, Paint draws
 * only the visible rows, and Choose ends the dialog with the selected path. Switching set writes
 * App.IconSet at once, whether or not an icon is then chosen.
 */
#include "appearance/dialogs/IconPickerDlg.h"

#include <algorithm>

#include "appearance/ImageCache.h"
#include "base/DataFolders.h"
#include "base/Language.h"
#include "base/Message.h"
#include "base/Version.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Menu.h"
#include "platform/device/Device.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Dpi.h"
#include "platform/text/Utf.h"
#include "settings/OptionStore.h"

namespace ui = plat::ui;
namespace gdi = plat::gdi;

namespace {

// Caps the sets offered in the menu. It also bounds the id range that OnCommand and
// OnInitMenuPopup accept.
constexpr int kMaxSets = 48;

std::u16string Label(std::uint32_t id) { return std::u16string(LoadText(id).View()); }

int DpiX() { return plat::device::Current().dpiX; }

}  // namespace

// Exactly 131 dpi gives 22-pixel icons, lower gives 16 and higher gives 32. Each grid cell is
// twice the icon size.
int IconPickerIconSize(int dpiX) { return dpiX == 131 ? 22 : dpiX < 131 ? 16 : 32; }

IconGridGeometry LayoutIconGrid(int width, int height, int dpiX) {
  IconGridGeometry g;
  g.iconSize = IconPickerIconSize(dpiX);
  g.cell = 2 * g.iconSize;
  g.width = width;
  // Columns fit the width less a scroll bar. Leftover pixels become columnExtra only when each
  // column gets at least one. For example, width 200, a 16-pixel bar and 32-pixel cells give 184 /
  // 32 = 5 columns, with 24 left over, so 4 extra each.
  const int usable = std::max(0, width - ui::kScrollBarWidth);
  g.columns = std::max(1, usable / g.cell);
  const int leftover = usable - g.columns * g.cell;
  g.columnExtra = leftover >= g.columns ? leftover / g.columns : 0;
  g.visibleRows = std::max(1, height / g.cell);
  return g;
}

ui::Rect IconGridGeometry::Cell(int row, int column, int topRow) const {
  const int step = cell + columnExtra;
  const int left = column * step;
  // The last column stretches to the full width, so no strip is left outside every cell. Rows are
  // placed relative to topRow, so rows above it get negative tops.
  const int right = column == columns - 1 ? std::max(left + step, width) : left + step;
  const int top = (row - topRow) * cell;
  return ui::Rect{left, top, right, top + cell};
}

bool CIconPickerDlg::Run(ui::WindowId owner, COptionStore* settings, const std::u16string& title,
                         std::u16string& path) {
  settings_ = settings;
  iconsFolder_ = std::u16string(DataFolders().FolderPath(CDataFolders::kIcons).View());
  pane_.dlg = this;
  chosen_.clear();
  // A result of 1 with no path is treated as cancelled, and path keeps its value.
  if (DoModal(owner, kDialogTemplateCaptioned, title, true, 274) != 1 || chosen_.empty()) return false;
  path = chosen_;
  return true;
}

std::intptr_t CIconPickerDlg::OnInitDialog(ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                                           unsigned flags) {
  CDialogWnd::OnInitDialog(w, wparam, lparam, flags);
  sets_.Fill(iconsFolder_);
  auto popup = ui::Menu::Make();
  popup->Append(kCmdIconSetsHeading, Label(855), ui::menuflag::Grayed);
  popup->Append(kCmdIconSetOwn, kProgramTitle);
  // Menu entry i is set i. ShowSet is given i + 1, because choice 0 means the program's own icons.
  for (int i = 0; i < std::min(sets_.Count(), kMaxSets); ++i)
    popup->Append(kCmdIconSetFirst + static_cast<std::uint32_t>(i), sets_.Name(i));
  popup->Append(kCmdIconSetsGet, Label(860));
  popup->AppendSeparator();
  popup->Append(kCmdDialogCancel, Label(409));
  auto bar = ui::Menu::Make();
  bar->Append(kCmdDialogDone, Label(407));
  bar->AppendSubmenu(Label(462), popup);
  CreateMenuBar(w, bar);
  grid_ = MakePane(w, kGridId, &pane_);
  OnSize(w, 0, 0, 0);
  // -1 shows the set stored in App.IconSet, and writes the option only if that set yields no
  // icons.
  ShowSet(-1);
  ui::SetFocusTo(grid_);
  return 1;
}

void CIconPickerDlg::LayoutControls(ui::WindowId, const ui::Rect& client) {
  if (!grid_) return;
  ui::Place(grid_, client);
  geo_ = LayoutIconGrid(client.Width(), client.Height(), DpiX());
  // After a resize, the selection is pulled back inside the new row and column counts and scrolled
  // into view.
  MoveTo(std::min(row_, std::max(0, Rows() - 1)), std::min(column_, geo_.columns - 1));
}

void CIconPickerDlg::OnSetFocus(ui::WindowId) {
  if (grid_) ui::SetFocusTo(grid_);
}

void CIconPickerDlg::SetOption(const std::u16string& value) {
  if (!settings_) return;
  if (COption* o = settings_->FindByKey(u"App.IconSet")) o->FromVariant(COptionValue::Text(value));
}

// choice -1 shows the stored set, and 0 shows the program's own icons with the option cleared. Any
// n > 0 shows menu set n - 1 and stores its name.
void CIconPickerDlg::ShowSet(int choice) {
  std::u16string folder = iconsFolder_;
  if (choice < 0) {
    const std::u16string set = settings_ ? settings_->TextValue(u"App.IconSet") : std::u16string();
    if (!set.empty()) folder += set;
  } else if (choice == 0) {
    SetOption(u"");
  } else {
    folder = sets_.FullPath(choice - 1);
    SetOption(sets_.Name(choice - 1));
  }
  // Fill's result is used as the icon count. The fallback is skipped for the icons folder itself,
  // so an empty own folder leaves an empty grid.
  if (icons_.Fill(folder) == 0 && folder != iconsFolder_) {
    // A set without icons (or one that is gone) gives way to the program's own.
    icons_.Fill(iconsFolder_);
    SetOption(u"");
  }
  // Every set change returns to the top-left icon and the top of the grid.
  row_ = column_ = top_ = 0;
  if (grid_) ui::Invalidate(grid_);
}

int CIconPickerDlg::Rows() const {
  const int n = icons_.Count();
  // Rows are icons over columns, rounded up: 11 icons in 5 columns give 3 rows. There is at least
  // 1 row, so MoveTo's clamp has a valid range even with no icons.
  return std::max(1, n / geo_.columns + (n % geo_.columns ? 1 : 0));
}

void CIconPickerDlg::MoveTo(int row, int column) {
  row_ = std::clamp(row, 0, Rows() - 1);
  column_ = std::clamp(column, 0, geo_.columns - 1);
  if (row_ < top_) top_ = row_;
  // top_ scrolls only as far as needed to keep row_ among the visibleRows shown.
  if (row_ >= top_ + geo_.visibleRows) top_ = row_ - geo_.visibleRows + 1;
  if (grid_) ui::Invalidate(grid_);
}

bool CIconPickerDlg::Key(std::uint32_t key) {
  switch (key) {
    case ui::key::Right:
      // Left and Right wrap within the row, while Up and Down stop at the first and last row
      // through MoveTo's clamp. The last row may leave the selection on a cell past the last icon.
      MoveTo(row_, column_ + 1 >= geo_.columns ? 0 : column_ + 1);
      return true;
    case ui::key::Left:
      MoveTo(row_, column_ == 0 ? geo_.columns - 1 : column_ - 1);
      return true;
    case ui::key::Up:
      MoveTo(row_ - 1, column_);
      return true;
    case ui::key::Down:
      MoveTo(row_ + 1, column_);
      return true;
    case ui::key::Return:
      Choose();
      return true;
    default:
      return false;
  }
}

// A tap below the last row, or at negative coordinates, changes nothing. An x beyond the last
// column counts as the last column.
void CIconPickerDlg::Tap(ui::Point p) {
  const int step = geo_.cell + geo_.columnExtra;
  const int column = std::min(p.x / std::max(1, step), geo_.columns - 1);
  const int row = top_ + p.y / std::max(1, geo_.cell);
  const bool inside = p.x >= 0 && p.y >= 0 && row < Rows();
  if (!inside) return;  // outside every cell: the selection stays
  MoveTo(row, column);
  // A tap on an empty cell of the last row only moves the selection.
  if (SelectedIndex() < icons_.Count()) Choose();
}

void CIconPickerDlg::Choose() {
  // A cell without an icon chooses nothing: the caller keeps what it had.
  chosen_ = icons_.FullPath(SelectedIndex());
  EndDialogWith(1);
}

void CIconPickerDlg::Paint(ui::WindowId w) {
  ui::PaintScope paint(w);
  gdi::Dc& dc = paint.dc();
  dc.FillRect(ui::ClientRect(w), gdi::kWhite);
  const int inset = gdi::ScaleForDpi(1, DpiX()) + 1;
  // One row beyond visibleRows is drawn, so a partly visible bottom row is painted as well.
  for (int row = top_; row < std::min(Rows(), top_ + geo_.visibleRows + 1); ++row) {
    for (int column = 0; column < geo_.columns; ++column) {
      const ui::Rect r = geo_.Cell(row, column, top_);
      // The selected cell gets a 2-pixel black frame inset by a DPI-scaled pixel plus one. It is
      // drawn even when the cell holds no icon.
      if (row == row_ && column == column_) {
        const ui::Rect frame{r.left + inset, r.top + inset, r.right - inset, r.bottom - inset};
        dc.FrameRect(frame, gdi::kBlack);
        dc.FrameRect(ui::Rect{frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1}, gdi::kBlack);
      }
      const int index = column + row * geo_.columns;
      if (index >= icons_.Count()) continue;
      plat::gdi::IconPtr icon;
      const std::u16string path = icons_.FullPath(index);
      // Each visible icon is loaded from its file at every paint. A file that fails to load leaves
      // its cell blank.
      if (LoadIconFile(path.c_str(), geo_.iconSize, 0, true, &icon) != kIconFileOk || !icon) continue;
      // The icon is centred in its cell, or set at the cell's top-left when the cell is smaller
      // than the icon.
      const int x = r.Width() >= geo_.iconSize ? r.left + (r.Width() - geo_.iconSize) / 2 : r.left;
      const int y = r.Height() >= geo_.iconSize ? r.top + (r.Height() - geo_.iconSize) / 2 : r.top;
      dc.DrawIcon(*icon, x, y);
    }
  }
}

void CIconPickerDlg::OnCommand(ui::WindowId w, std::uint32_t id, ui::WindowId, std::uint32_t) {
  if (id == ui::kCommandOk || id == kCmdDialogDone) {
    Choose();
  } else if (id == ui::kCommandCancel || id == kCmdDialogCancel) {
    EndDialogWith(0);
  } else if (id == kCmdIconSetsGet) {
    ShowMessage(reinterpret_cast<MessageOwner>(static_cast<std::uintptr_t>(w.value)), 857, 0,
                ui::mbstyle::Ok | ui::mbstyle::IconInformation);
  } else if (id == kCmdIconSetOwn) {
    ShowSet(0);
  } else if (id >= kCmdIconSetFirst && id < kCmdIconSetFirst + static_cast<std::uint32_t>(std::min(sets_.Count(), kMaxSets))) {
    ShowSet(static_cast<int>(id - kCmdIconSetFirst) + 1);
  }
}

void CIconPickerDlg::OnInitMenuPopup(ui::WindowId, std::uintptr_t menu, int, bool) {
  if (!menu) return;
  auto* m = reinterpret_cast<ui::Menu*>(menu);
  // The stored set's entry is checked, or the program's own entry when the option is empty or
  // names no listed set. Names compare without case.
  const std::u16string set = settings_ ? settings_->TextValue(u"App.IconSet") : std::u16string();
  std::uint32_t checked = kCmdIconSetOwn;
  for (int i = 0; i < std::min(sets_.Count(), kMaxSets); ++i)
    if (!set.empty() && plat::EqualNoCase(sets_.Name(i), set)) checked = kCmdIconSetFirst + static_cast<std::uint32_t>(i);
  // Every id from the own entry up to kCmdIconSetFirst + kMaxSets is set checked or unchecked, so
  // a mark from an earlier opening does not stay.
  for (std::uint32_t id = kCmdIconSetOwn; id < kCmdIconSetFirst + kMaxSets; ++id) m->Check(id, id == checked);
}

void CIconPickerDlg::OnHotKey(ui::WindowId, int, std::uint32_t modifiers, std::uint32_t key) {
  // Only Back on key-up cancels, and then no path is returned.
  if ((modifiers & ui::kHotKeyUp) && key == ui::key::Back) EndDialogWith(0);
}
