/*
 * Lets the user pick one colour from an 8-by-8 palette grid, with a swatch button below showing
 * the current colour. Run loads the built-in cells, then the palette named in App.Palette if there
 * is one, and opens on the cell nearest the initial colour. OnInitDialog builds the palette menu
 * from the theme folders holding palette.dat, and creates two panes whose handlers call back into
 * the dialog. LayoutControls recomputes the PaletteGeometry that painting and hit-testing both
 * read, and Select keeps selected_ and current_ in step.
 */
#include "appearance/dialogs/ColorPickerDlg.h"

#include <algorithm>

#include "appearance/Themes.h"
#include "base/DataFolders.h"
#include "base/Language.h"
#include "base/Message.h"
#include "base/Version.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Menu.h"
#include "platform/gdi/Dc.h"
#include "settings/OptionStore.h"

namespace ui = plat::ui;
namespace gdi = plat::gdi;

namespace {

std::u16string Label(std::uint32_t id) { return std::u16string(LoadText(id).View()); }

// No separator is added between the Themes folder path and the name, so FolderPath must return a
// path that ends in one.
std::u16string PaletteFile(const std::u16string& folder) {
  return std::u16string(DataFolders().FolderPath(CDataFolders::kThemes).View()) + folder + u"\\palette.dat";
}

// With no settings, or no App.Palette option, the choice is not remembered. The picker still works
// on the palette it loaded.
void SetPaletteOption(COptionStore* settings, const std::u16string& name) {
  if (!settings) return;
  if (COption* o = settings->FindByKey(u"App.Palette")) o->FromVariant(COptionValue::Text(name));
}

ui::Rect Shrunk(ui::Rect r, int by) { return ui::Rect{r.left + by, r.top + by, r.right - by, r.bottom - by}; }

}  // namespace

// Cells are numbered from 1, row by row. If kColumns is 8, cell 10 gives j = 9 / 8 = 1 and c = 9 %
// 8 = 1: the second cell of the second row.
ui::Rect PaletteGeometry::Cell(int number) const {
  const int j = (number - 1) / CColorPalette::kColumns;
  const int c = (number - 1) % CColorPalette::kColumns;
  const int left = x0 + 3 + c * columnStep;
  const int y = top + j * rowStep;
  return ui::Rect{left, y, left + cellWidth, y + cellHeight};
}

// This scans every cell in turn. A point in a gap between cells, or outside the grid, gives 0,
// which the tap handler ignores.
int PaletteGeometry::CellAt(ui::Point p) const {
  for (int n = 1; n <= CColorPalette::kCells; ++n) {
    const ui::Rect r = Cell(n);
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return n;
  }
  return 0;
}

// Eight cells and seven gaps fill the width, less a margin of S(3) on each side; each gap is r =
// S(3)/S(17) of a cell. With S(n) = n and width 199: w = 200, r ≈ 0.176, q = 194 / 9.235 ≈ 21.0.
// So cells are 21 wide and step 24. Rows work the same way, with gaps of S(3)/S(11).
PaletteGeometry LayoutPalette(int width, int height) {
  PaletteGeometry g;
  const double w = width + 1, h = height + 1;
  const int s3 = ui::Scaled(3);
  const double r = static_cast<double>(s3) / ui::Scaled(17);
  const double q = (w - 2 * s3) / (8 + 7 * r);
  g.cellWidth = std::max(1, static_cast<int>(q));
  g.columnStep = g.cellWidth + static_cast<int>(q * r);
  const double rv = static_cast<double>(s3) / ui::Scaled(11);
  const double qv = (h - 2 * s3) / (8 + 7 * rv);
  g.cellHeight = std::max(1, static_cast<int>(qv));
  g.rowStep = g.cellHeight + static_cast<int>(qv * rv);
  // This centres the grid. For width 199, 7 * 24 + 21 = 189, so x0 = (199 - 189 - 5) / 2 = 2, and
  // Cell puts cell 1 at x0 + 3 = 5.
  g.x0 = (0 + width - 7 * g.columnStep - g.cellWidth - 5) / 2;
  g.top = 3 + ui::Scaled(2);
  return g;
}

// A nonzero result from Find is taken as an exact match and wins at once. Otherwise the cell with
// the smallest squared RGB distance wins. Ties go to the lower cell, since only a strictly smaller
// distance replaces best.
int CellOfColour(const CColorPalette& palette, std::uint32_t colour) {
  // The top byte is dropped here and from each cell, so a colour that differs only there still
  // matches.
  colour &= 0xFFFFFF;
  if (const int exact = palette.Find(colour)) return exact;
  const auto channel = [](std::uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
  int best = 1;
  // -1 marks that no cell has been measured yet. The largest possible distance, 3 * 255 * 255 =
  // 195075, fits in a long.
  long bestDistance = -1;
  for (int cell = 1; cell <= CColorPalette::kCells; ++cell) {
    const std::uint32_t c = palette.Cell(cell) & 0xFFFFFF;
    long distance = 0;
    for (int shift : {0, 8, 16}) {
      const long d = channel(c, shift) - channel(colour, shift);
      distance += d * d;
    }
    if (bestDistance < 0 || distance < bestDistance) {
      best = cell;
      bestDistance = distance;
    }
  }
  return best;
}

int CColorPickerDlg::Run(ui::WindowId owner, COptionStore* settings, std::uint32_t initial,
                         const std::u16string& title, int titleIconId) {
  settings_ = settings;
  palette_.SetBuiltIn();
  const std::u16string chosen = settings ? settings->TextValue(u"App.Palette") : std::u16string();
  if (!chosen.empty()) palette_.ReadFile(PaletteFile(chosen));  // a missing or refused file keeps the built-in cells
  // selected_ and current_ start apart. The grid opens on the nearest cell, while the button keeps
  // the exact initial colour until a cell is selected.
  selected_ = CellOfColour(palette_, initial);
  current_ = initial;
  gridPane_.dlg = this;
  buttonPane_.dlg = this;
  // Any result other than 1 is reported as 0, including closing by Back, cancel or the system.
  return DoModal(owner, kDialogTemplateCaptioned, title, true, titleIconId) == 1 ? 1 : 0;
}

std::intptr_t CColorPickerDlg::OnInitDialog(ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                                            unsigned flags) {
  CDialogWnd::OnInitDialog(w, wparam, lparam, flags);
  auto popup = ui::Menu::Make();
  popup->Append(kCmdPaletteAbout, Label(22020));
  popup->Append(kCmdPaletteBuiltIn, kProgramTitle);
  // Folder i becomes command id kCmdPaletteFirst + i. OnCommand bounds these ids by the same
  // list's size.
  paletteFolders_ = ThemeFolders(u"palette.dat");
  for (std::size_t i = 0; i < paletteFolders_.size(); ++i)
    popup->Append(kCmdPaletteFirst + static_cast<std::uint32_t>(i), paletteFolders_[i]);
  popup->AppendSeparator();
  popup->Append(kCmdDialogCancel, Label(409));
  auto bar = ui::Menu::Make();
  bar->Append(kCmdDialogDone, Label(407));
  bar->AppendSubmenu(Label(462), popup);
  CreateMenuBar(w, bar);
  grid_ = MakePane(w, kGridId, &gridPane_, u"Palette");
  button_ = MakePane(w, kButtonId, &buttonPane_);
  OnSize(w, 0, 0, 0);
  ui::SetFocusTo(grid_);
  return 1;
}

void CColorPickerDlg::LayoutControls(ui::WindowId, const ui::Rect& client) {
  if (!grid_ || !button_) return;
  const ui::Size screen = ui::ScreenSize();
  // The button is half the smaller screen side wide, and centred. Its bottom sits S(2) * S(2) -
  // S(2) above the client bottom, which is 2 pixels when S(2) = 2.
  const int buttonWidth = std::min(screen.cx, screen.cy) / 2;
  const int s2 = ui::Scaled(2);
  const int bottom = client.bottom - (s2 * s2 - s2);
  const int left = (client.left + client.right - buttonWidth) / 2;
  const ui::Rect button{left, bottom - ui::Scaled(20), left + buttonWidth, bottom};
  ui::Place(button_, button);
  // The grid takes the space above the button, S(4) in from each side. LayoutPalette then fits the
  // cells to exactly this size.
  const ui::Rect grid{client.left + ui::Scaled(4), client.top + s2, client.right - ui::Scaled(4), button.top - s2};
  ui::Place(grid_, grid);
  geo_ = LayoutPalette(grid.Width(), grid.Height());
  ui::Invalidate(grid_);
}

void CColorPickerDlg::OnSetFocus(ui::WindowId) {
  if (grid_) ui::SetFocusTo(grid_);
}

void CColorPickerDlg::Select(int number) {
  // Clamping keeps any number within 1 to kCells. The button then shows the selected cell's
  // colour, dropping an initial colour that matched no cell exactly.
  selected_ = std::clamp(number, 1, CColorPalette::kCells);
  current_ = palette_.Cell(selected_);
  if (grid_) ui::Invalidate(grid_);
  if (button_) ui::Invalidate(button_);
}

bool CColorPickerDlg::GridKey(std::uint32_t key) {
  switch (key) {
    case ui::key::Left:
      // Left stops at cell 1, while Right wraps from the last cell to cell 1. Up and Down do
      // nothing on the first and last rows, but still report the key as handled.
      Select(std::max(1, selected_ - 1));
      return true;
    case ui::key::Right:
      Select(selected_ >= CColorPalette::kCells ? 1 : selected_ + 1);
      return true;
    case ui::key::Up:
      if (selected_ > CColorPalette::kColumns) Select(selected_ - CColorPalette::kColumns);
      return true;
    case ui::key::Down:
      if (selected_ <= CColorPalette::kCells - CColorPalette::kColumns) Select(selected_ + CColorPalette::kColumns);
      return true;
    case ui::key::Return:
      // Return accepts current_: the last selected cell's colour, or the initial colour if no cell
      // was selected.
      EndDialogWith(1);
      return true;
    default:
      return false;
  }
}

void CColorPickerDlg::PaintGrid(ui::WindowId w) {
  ui::PaintScope paint(w);
  gdi::Dc& dc = paint.dc();
  const ui::Rect client = ui::ClientRect(w);
  dc.FillRect(client, gdi::kWhite);
  const int s1 = ui::Scaled(1);
  for (int n = 1; n <= CColorPalette::kCells; ++n) {
    const ui::Rect r = geo_.Cell(n);
    dc.FillRect(r, gdi::kBlack);
    dc.FillRect(Shrunk(r, s1), palette_.Cell(n));
  }
  // The selection is drawn over its cell grown by S(4), so it covers part of the gaps painted
  // before it. Outward in, there is 1 pixel of white, a highlight ring S(1) + 1 wide, 1 more pixel
  // of white, and the cell colour inside.
  ui::Rect r = geo_.Cell(selected_);
  r = Shrunk(r, -ui::Scaled(4));
  dc.FillRect(r, gdi::kWhite);
  r = Shrunk(r, 1);
  dc.FillRect(r, ui::kHighlightColor);
  r = Shrunk(r, s1 + 1);
  dc.FillRect(r, gdi::kWhite);
  dc.FillRect(Shrunk(r, 1), palette_.Cell(selected_));
}

void CColorPickerDlg::PaintButton(ui::WindowId w) {
  ui::PaintScope paint(w);
  gdi::Dc& dc = paint.dc();
  ui::Rect r = ui::ClientRect(w);
  const int s1 = ui::Scaled(1);
  // A black border of S(1), then a white ring of S(1), then current_ filling the rest.
  dc.FillRect(r, gdi::kBlack);
  r = Shrunk(r, s1);
  dc.FillRect(r, gdi::kWhite);
  dc.FillRect(Shrunk(r, s1), current_);
}

std::intptr_t CColorPickerDlg::GridPane::PaneProc(ui::WindowId w, std::uint32_t m, std::uintptr_t wp,
                                                  std::intptr_t lp) {
  switch (m) {
    case ui::msg::Paint:
      dlg->PaintGrid(w);
      return 0;
    case ui::msg::EraseBackground:
      // Paint fills the whole client area itself, so background erasing is skipped.
      return 1;
    case ui::msg::GetDialogCode:
      return 1;
    case ui::msg::KeyDown:
      if (dlg->GridKey(static_cast<std::uint32_t>(wp))) return 0;
      break;
    case ui::msg::LButtonDown: {
      ui::SetFocusTo(w);
      // A tap on a gap only takes focus. A tap on a cell selects it and accepts it at once.
      const int cell = dlg->geo_.CellAt(PanePoint(lp));
      if (cell > 0) {
        dlg->Select(cell);
        dlg->EndDialogWith(1);
      }
      return 0;
    }
    default:
      break;
  }
  return DefaultPane(w, m, wp, lp);
}

std::intptr_t CColorPickerDlg::ButtonPane::PaneProc(ui::WindowId w, std::uint32_t m, std::uintptr_t wp,
                                                    std::intptr_t lp) {
  if (m == ui::msg::Paint) {
    dlg->PaintButton(w);
    return 0;
  }
  if (m == ui::msg::EraseBackground) return 1;
  if (m == ui::msg::LButtonDown) {
    dlg->EndDialogWith(1);  // the button takes the colour it shows
    return 0;
  }
  return DefaultPane(w, m, wp, lp);
}

void CColorPickerDlg::OnCommand(ui::WindowId w, std::uint32_t id, ui::WindowId, std::uint32_t) {
  if (id == ui::kCommandOk || id == kCmdDialogDone) {
    EndDialogWith(1);
  } else if (id == ui::kCommandCancel || id == kCmdDialogCancel) {
    EndDialogWith(0);
  } else if (id == kCmdPaletteAbout) {
    ShowMessage(reinterpret_cast<MessageOwner>(static_cast<std::uintptr_t>(w.value)), 22021, 0,
                ui::mbstyle::Ok | ui::mbstyle::IconInformation);
  } else if (id == kCmdPaletteBuiltIn) {
    // The built-in entry clears App.Palette and reloads the built-in cells. The selection jumps to
    // cell 1 and its colour.
    SetPaletteOption(settings_, u"");
    palette_.SetBuiltIn();
    Select(1);
  } else if (id >= kCmdPaletteFirst && id < kCmdPaletteFirst + paletteFolders_.size()) {
    const std::u16string& name = paletteFolders_[id - kCmdPaletteFirst];
    // A palette that fails to read is not remembered in App.Palette. Cell 1 is selected either
    // way.
    if (palette_.ReadFile(PaletteFile(name))) SetPaletteOption(settings_, name);
    Select(1);
  }
}

void CColorPickerDlg::OnHotKey(ui::WindowId, int, std::uint32_t modifiers, std::uint32_t key) {
  // Back cancels the picker: no colour is taken.
  if ((modifiers & ui::kHotKeyUp) && key == ui::key::Back) EndDialogWith(0);
}
