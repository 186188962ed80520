/*
 * Runs the category manager as a modal dialog over a list pane that it draws itself. Run copies
 * the services, builds rows_ from the registry (and the given set's checks) and shows the dialog;
 * LayoutControls computes geo_, which Paint, Tap and Select all read together with rows_,
 * selected_ and top_. Menu commands change the registry entry of the selected row and repaint,
 * while Done writes the checked rows back into the set and ends the dialog with 1.
 */
#include "pim/dialogs/CategoryMgrDlg.h"

#include <algorithm>

#include "appearance/ImageCache.h"
#include "base/Language.h"
#include "base/Log.h"
#include "base/Message.h"
#include "pim/dialogs/CategoryNameEditDlg.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Menu.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Text.h"
#include "platform/text/Utf.h"

namespace ui = plat::ui;
namespace gdi = plat::gdi;

namespace {

std::u16string Label(std::uint32_t id) { return std::u16string(LoadText(id).View()); }

MessageOwner OwnerOf(ui::WindowId w) { return reinterpret_cast<MessageOwner>(static_cast<std::uintptr_t>(w.value)); }

// Strips spaces and tabs at both ends: "  Work\t" gives "Work", and an all-blank name gives an
// empty string.
std::u16string TrimBlanks(std::u16string s) {
  const std::size_t first = s.find_first_not_of(u" \t");
  if (first == std::u16string::npos) return {};
  const std::size_t last = s.find_last_not_of(u" \t");
  return s.substr(first, last - first + 1);
}

ui::Rect Square(int left, int top, int cell) { return ui::Rect{left, top, left + cell, top + cell}; }

ui::Rect Shrunk(ui::Rect r, int by) { return ui::Rect{r.left + by, r.top + by, r.right - by, r.bottom - by}; }

}  // namespace

// Lays out the columns left to right, one cell each. Example, where Scaled(n) is n and the icon
// size is 16: the cell is max(18, 18) = 18. With check boxes, checkLeft is 2, the swatch 20, the
// icon 38, the clock 56 and the text 78. A height of 100 gives 5 visible rows.
CategoryListGeometry LayoutCategoryList(int width, int height, bool withCheckBoxes) {
  CategoryListGeometry g;
  g.iconSize = SizeClass(ui::Scaled(16));
  g.cell = std::max(g.iconSize + ui::Scaled(2), ui::Scaled(18));
  g.rowHeight = g.cell;
  int x = ui::Scaled(2);
  if (withCheckBoxes) {
    g.checkLeft = x;
    x += g.cell;
  }
  g.swatchLeft = x;
  g.iconLeft = x + g.cell;
  g.clockLeft = x + 2 * g.cell;
  g.textLeft = x + 3 * g.cell + ui::Scaled(4);
  g.width = width;
  // At least one row, so Select's scrolling arithmetic works even in a very short pane.
  g.visibleRows = std::max(1, height / g.rowHeight);
  return g;
}

bool CCategoryMgrDlg::Run(ui::WindowId owner, int mode, const CategoryDialogServices& services,
                          CCategoryItemsBase* set, const std::u16string& subtitle) {
  // Without a registry there is nothing to list, and the call counts as not done.
  if (!services.registry) return false;
  // Any unknown mode falls back to managing, and the set is ignored in that mode.
  mode_ = mode == kCategoryChooseForItem || mode == kCategoryChooseFilter ? mode : kCategoryManage;
  services_ = services;
  set_ = mode_ == kCategoryManage ? nullptr : set;
  pane_.dlg = this;
  Fill();
  const std::uint32_t titleId = mode_ == kCategoryManage ? 804 : mode_ == kCategoryChooseForItem ? 4003 : 485;
  std::u16string title = Label(titleId);
  if (!subtitle.empty()) title += u" (" + subtitle + u")";
  // Only Done ends the dialog with 1; both cancel paths end it with 0.
  return DoModal(owner, kDialogTemplateCaptioned, title, true, 271) == 1;
}

void CCategoryMgrDlg::Fill() {
  CCategoryRegistry& reg = *services_.registry;
  // Names the item or filter carries that the registry does not know yet.
  if (set_)
    for (int i = 0; i < set_->Count(); ++i)
      if (set_->Name(i) && *set_->Name(i) && !reg.Find(set_->Name(i), nullptr)) reg.Register(set_->Name(i), false);
  rows_.clear();
  CategoryEntry e;
  // The special rows carry their index 0 or 1 and are never checked.
  if (mode_ == kCategoryManage)
    for (int which = 0; which < 2; ++which)
      if (reg.Special(which, e)) rows_.push_back(Row{which, e.name, false});
  for (int row = 0; reg.EntryForRow(false, row, e); ++row)
    rows_.push_back(Row{-1, e.name, set_ && set_->Contains(e.name)});
  // Keeps the previous selection in range after a refill; with no rows it becomes 0.
  selected_ = std::clamp(selected_, 0, std::max(0, static_cast<int>(rows_.size()) - 1));
}

std::intptr_t CCategoryMgrDlg::OnInitDialog(ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                                            unsigned flags) {
  CDialogWnd::OnInitDialog(w, wparam, lparam, flags);
  auto popup = ui::Menu::Make();
  // When choosing a filter the popup offers no New and Delete, and Cancel takes their place.
  if (mode_ != kCategoryChooseFilter) {
    popup->Append(kCmdCategoryNew, Label(4001));
    popup->Append(kCmdCategoryDelete, Label(4002));
    popup->AppendSeparator();
  }
  popup->Append(kCmdCategoryIcon, Label(818));
  popup->Append(kCmdCategoryNoIcon, Label(819));
  popup->Append(kCmdCategoryColour, Label(820));
  popup->Append(kCmdCategoryNoColour, Label(821));
  popup->Append(kCmdCategoryTimeWindow, Label(1050));
  if (mode_ == kCategoryChooseFilter) {
    popup->AppendSeparator();
    popup->Append(kCmdDialogCancel, Label(409));
  }
  auto bar = ui::Menu::Make();
  bar->Append(kCmdDialogDone, Label(407));
  bar->AppendSubmenu(Label(462), popup);
  CreateMenuBar(w, bar);
  list_ = MakePane(w, kListId, &pane_);
  OnSize(w, 0, 0, 0);
  ui::SetFocusTo(list_);
  return 1;
}

void CCategoryMgrDlg::LayoutControls(ui::WindowId, const ui::Rect& client) {
  // Layout can be asked for before OnInitDialog has created the pane.
  if (!list_) return;
  ui::Place(list_, client);
  geo_ = LayoutCategoryList(client.Width(), client.Height(), mode_ != kCategoryManage);
  // Re-selecting scrolls top_ so the selection stays visible under the new row count.
  Select(selected_);
}

void CCategoryMgrDlg::OnSetFocus(ui::WindowId) {
  if (list_) ui::SetFocusTo(list_);
}

void CCategoryMgrDlg::Redraw() {
  if (list_) ui::Invalidate(list_);
}

void CCategoryMgrDlg::Select(int row) {
  if (rows_.empty()) {
    selected_ = top_ = 0;
    Redraw();
    return;
  }
  // Example: 5 visible rows, top_ 0, select 7: top_ becomes 3, so rows 3 to 7 show.
  selected_ = std::clamp(row, 0, static_cast<int>(rows_.size()) - 1);
  if (selected_ < top_) top_ = selected_;
  if (selected_ >= top_ + geo_.visibleRows) top_ = selected_ - geo_.visibleRows + 1;
  Redraw();
}

void CCategoryMgrDlg::Toggle(int row) {
  // Managing has no check boxes, so nothing toggles there.
  if (mode_ == kCategoryManage || row < 0 || row >= static_cast<int>(rows_.size())) return;
  rows_[static_cast<std::size_t>(row)].checked = !rows_[static_cast<std::size_t>(row)].checked;
  Redraw();
}

// Special rows are read by their index, with -1 as the registry index; other rows are looked up by
// name and fail when the name is no longer registered.
bool CCategoryMgrDlg::Entry(const Row& row, CategoryEntry& out, int* index) const {
  if (row.special >= 0) {
    if (index) *index = -1;
    return services_.registry->Special(row.special, out);
  }
  int i = -1;
  if (!services_.registry->Find(row.name, &i)) return false;
  if (index) *index = i;
  return services_.registry->Entry(i, out);
}

void CCategoryMgrDlg::Done() {
  if (set_) {
    // The set is rebuilt in list order, so unchecking a row removes that name.
    set_->Clear();
    for (const Row& r : rows_)
      if (r.checked) set_->Add(r.name);
  }
  EndDialogWith(1);
}

void CCategoryMgrDlg::NewCategory() {
  std::u16string name;
  CCategoryNameEditDlg edit;
  if (edit.RunDialog(window_, name, Label(4001), false) != 1) return;
  name = TrimBlanks(name);
  if (name.empty()) return;
  CCategoryRegistry& reg = *services_.registry;
  // Register fails for a name that already exists too; only a name that fails and is still unknown
  // is rejected.
  if (reg.Register(name, true) < 0 && !reg.Find(name, nullptr)) {
    LogFormat(u"Category manager: \"%s\" cannot be a category.", name.c_str());
    return;
  }
  // A name that is known already selects (and checks) its row.
  auto it = std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) {
    return r.special < 0 && plat::EqualNoCase(r.name, name);
  });
  if (it == rows_.end()) {
    CategoryEntry e;
    int index = -1;
    reg.Find(name, &index);
    reg.Entry(index, e);
    // The new row uses the registry's spelling of the name.
    rows_.push_back(Row{-1, e.name, false});
    it = rows_.end() - 1;
  }
  if (mode_ != kCategoryManage) it->checked = true;
  Select(static_cast<int>(it - rows_.begin()));
}

void CCategoryMgrDlg::DeleteCategory() {
  if (rows_.empty()) return;
  // A copy, because the row is erased below.
  const Row row = rows_[static_cast<std::size_t>(selected_)];
  if (row.special >= 0) return;
  // Without a use counter a category counts as unused.
  const int uses = services_.countUse ? services_.countUse(row.name) : 0;
  if (uses != 0) {
    ShowMessage(OwnerOf(window_), 4000, 724, ui::mbstyle::Ok | ui::mbstyle::IconError);
    return;
  }
  if (!services_.deleteRecord || !services_.deleteRecord(row.name)) return;  // the store refused: it stays
  services_.registry->ForgetCategory(row.name);
  rows_.erase(rows_.begin() + selected_);
  // Re-selecting at the same index moves the selection up when the last row was deleted.
  Select(selected_);
}

void CCategoryMgrDlg::ChooseIcon(bool remove) {
  if (rows_.empty()) return;
  const Row& row = rows_[static_cast<std::size_t>(selected_)];
  CCategoryRegistry& reg = *services_.registry;
  if (remove) {
    row.special >= 0 ? reg.RemoveSpecialIcon(row.special) : reg.RemoveIcon(row.name);
  } else {
    std::u16string path;
    // An empty path is treated like a cancelled picker.
    if (!services_.pickIcon || !services_.pickIcon(window_, row.name, path) || path.empty()) return;
    row.special >= 0 ? reg.AssignSpecialIcon(row.special, path) : reg.AssignIcon(row.name, path);
  }
  Redraw();
}

void CCategoryMgrDlg::ChooseColour(bool remove) {
  if (rows_.empty()) return;
  const Row& row = rows_[static_cast<std::size_t>(selected_)];
  CategoryEntry e;
  if (!Entry(row, e, nullptr)) return;
  std::uint32_t colour = kNoColour;
  if (!remove) {
    // The picker starts from the current colour's low 24 bits, or from 0 when the category has
    // none; removing writes kNoColour.
    colour = e.colour == kNoColour ? 0 : (e.colour & 0xFFFFFF);
    if (!services_.pickColour || !services_.pickColour(window_, row.name, colour)) return;
  }
  if (row.special >= 0)
    services_.registry->SetSpecialColour(row.special, colour);
  else
    services_.registry->SetColour(row.name, colour);
  Redraw();
}

void CCategoryMgrDlg::EditTimeWindow() {
  if (rows_.empty() || !services_.editTimeWindow) return;
  const Row& row = rows_[static_cast<std::size_t>(selected_)];
  CategoryEntry e;
  // Special rows have no time window.
  if (row.special >= 0 || !Entry(row, e, nullptr)) return;
  TimeWindow window = e.window;
  if (services_.editTimeWindow(window_, row.name, window)) services_.registry->SetTimeWindow(row.name, window);
  Redraw();
}

void CCategoryMgrDlg::OnCommand(ui::WindowId, std::uint32_t id, ui::WindowId, std::uint32_t) {
  switch (id) {
    case ui::kCommandOk:
    case kCmdDialogDone:
      Done();
      break;
    case ui::kCommandCancel:
    case kCmdDialogCancel:
      EndDialogWith(0);
      break;
    case kCmdCategoryIcon:
      ChooseIcon(false);
      break;
    case kCmdCategoryNoIcon:
      ChooseIcon(true);
      break;
    case kCmdCategoryColour:
      ChooseColour(false);
      break;
    case kCmdCategoryNoColour:
      ChooseColour(true);
      break;
    case kCmdCategoryTimeWindow:
      EditTimeWindow();
      break;
    case kCmdCategoryNew:
      if (mode_ != kCategoryChooseFilter) NewCategory();
      break;
    case kCmdCategoryDelete:
      if (mode_ != kCategoryChooseFilter) DeleteCategory();
      break;
    default:
      break;
  }
  // Focus goes back to the list after every command, including those that opened another dialog.
  if (list_) ui::SetFocusTo(list_);
}

bool CCategoryMgrDlg::Key(std::uint32_t key) {
  switch (key) {
    case ui::key::Up:
      Select(selected_ - 1);
      return true;
    case ui::key::Down:
      Select(selected_ + 1);
      return true;
    case ui::key::Return:
    case ui::key::Space:
      Toggle(selected_);
      return true;
    default:
      // Unhandled keys return false and are left to the pane.
      return false;
  }
}

void CCategoryMgrDlg::Tap(ui::Point p) {
  // Example: row height 18, top_ 2, a tap at y 40 gives row 2 + 2 = 4.
  const int row = top_ + p.y / std::max(1, geo_.rowHeight);
  if (p.y < 0 || row >= static_cast<int>(rows_.size())) return;
  Select(row);
  // The check box (or a second tap on the selected row) checks and unchecks.
  if (geo_.checkLeft >= 0 && p.x >= geo_.checkLeft && p.x < geo_.checkLeft + geo_.cell) Toggle(row);
}

void CCategoryMgrDlg::Paint(ui::WindowId w) {
  ui::PaintScope paint(w);
  gdi::Dc& dc = paint.dc();
  const ui::Rect client = ui::ClientRect(w);
  dc.FillRect(client, gdi::kWhite);
  dc.SelectFont(ui::ControlsFont(9, false));
  dc.SetBkMode(gdi::BkMode::Transparent);
  // One row beyond visibleRows is drawn so that a partly visible last row is not left blank.
  for (int row = top_; row < static_cast<int>(rows_.size()) && row < top_ + geo_.visibleRows + 1; ++row) {
    const Row& r = rows_[static_cast<std::size_t>(row)];
    const int y = (row - top_) * geo_.rowHeight;
    const bool selected = row == selected_;
    const gdi::ColorRef ink = selected ? gdi::kWhite : gdi::kBlack;
    if (selected) dc.FillRect(ui::Rect{0, y, client.right, y + geo_.rowHeight}, ui::kHighlightColor);
    CategoryEntry e;
    int index = -1;
    const bool known = Entry(r, e, &index);
    // Returns false for a null icon so the caller can draw an empty frame in its place.
    auto drawCentred = [&](const gdi::IconPtr& icon, int size, int left) {
      if (!icon) return false;
      dc.DrawIcon(*icon, left + (geo_.cell - size) / 2, y + (geo_.rowHeight - size) / 2);
      return true;
    };
    auto emptyFrame = [&](int left) { dc.FrameRect(Shrunk(Square(left, y, geo_.cell), ui::Scaled(3)), ink); };
    if (geo_.checkLeft >= 0 && services_.images) {
      int size = 0;
      const int index = CImageCache::IconIndex(r.checked ? u"checkboxX" : u"checkbox");
      const gdi::IconPtr box = services_.images->Icon(index, geo_.iconSize, &size);
      drawCentred(box, size, geo_.checkLeft);
    }
    const ui::Rect swatch = Shrunk(Square(geo_.swatchLeft, y, geo_.cell), ui::Scaled(3));
    dc.FrameRect(swatch, ink);
    // A white ring, then a black ring, then the colour, so that any colour stands out on either
    // background.
    if (known && e.colour != kNoColour) {
      dc.FillRect(Shrunk(swatch, 1), gdi::kWhite);
      dc.FillRect(Shrunk(swatch, 2), gdi::kBlack);
      dc.FillRect(Shrunk(swatch, 3), e.colour & 0xFFFFFF);
    }
    CategoryIcon icon = r.special >= 0 ? services_.registry->SpecialIconFor(r.special, geo_.iconSize)
                                        : services_.registry->IconFor(index, geo_.iconSize);
    if (!icon || !services_.categoryIcon || !drawCentred(services_.categoryIcon(icon), geo_.iconSize, geo_.iconLeft))
      emptyFrame(geo_.iconLeft);
    // Only category rows have a clock column; it shows the clock icon only when the time window is
    // enabled.
    if (r.special < 0) {
      int size = 0;
      gdi::IconPtr clock;
      if (known && e.window.enabled && services_.images)
        clock = services_.images->Icon(CImageCache::IconIndex(u"clock"), geo_.iconSize, &size);
      if (!drawCentred(clock, size, geo_.clockLeft)) emptyFrame(geo_.clockLeft);
    }
    dc.SetTextColor(ink);
    dc.DrawText(r.name, ui::Rect{geo_.textLeft, y, client.right - ui::Scaled(4), y + geo_.rowHeight},
                gdi::TextFlags::SingleLine | gdi::TextFlags::VCenter | gdi::TextFlags::EndEllipsis);
  }
}

