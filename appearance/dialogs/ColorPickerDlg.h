// CColorPickerDlg: one colour from a palette of 8 x 8 cells (built in, or a
// theme folder's "palette.dat" chosen from the menu and remembered in
// "App.Palette"), with a button below that shows the current colour.
//
// Keys in the grid: Left and Right step through the cells (Right after the
// last goes to the first, Left stops at the first), Up and Down move by a row,
// the action key chooses. A tap on a cell chooses it at once. Back cancels.
//
// Threads: the window thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "appearance/Palette.h"
#include "appearance/dialogs/PaneWindow.h"
#include "editing/DialogWnd.h"

class COptionStore;

inline constexpr std::uint32_t kCmdPaletteAbout = 15100;
inline constexpr std::uint32_t kCmdPaletteBuiltIn = 15101;
inline constexpr std::uint32_t kCmdPaletteFirst = 15102;  // + the palette folder's index, to 15149

// Where the cells of the grid are (grid client coordinates), computed when
// the grid is laid out, read by painting and hit-testing.
struct PaletteGeometry {
  int cellWidth = 0;
  int cellHeight = 0;
  int columnStep = 0;
  int rowStep = 0;
  int x0 = 0;
  int top = 0;
  // The rectangle of cell 1 to 64.
  plat::ui::Rect Cell(int number) const;
  // The cell at a point, 0 between cells.
  int CellAt(plat::ui::Point p) const;
};
// The layout of a grid of width x height pixels (S(n): n design pixels).
PaletteGeometry LayoutPalette(int width, int height);
// The palette's cell (1 to 64) of a colour (the high byte ignored), else the
// cell nearest to it: the picker opens on it.
int CellOfColour(const CColorPalette& palette, std::uint32_t colour);

class CColorPickerDlg : public CDialogWnd {
 public:
  static constexpr int kGridId = 1001;
  static constexpr int kButtonId = 1000;

  // 1 with the chosen colour in `colour`, 0 when cancelled. settings holds
  // "App.Palette" (may be null: the built-in palette).
  int Run(plat::ui::WindowId owner, COptionStore* settings, std::uint32_t initial, const std::u16string& title,
          int titleIconId = 273);
  std::uint32_t Colour() const { return current_; }
  int Selected() const { return selected_; }
  const CColorPalette& Palette() const { return palette_; }
  const PaletteGeometry& Geometry() const { return geo_; }
  plat::ui::WindowId Grid() const { return grid_; }
  plat::ui::WindowId Button() const { return button_; }

  std::intptr_t OnInitDialog(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                             unsigned initFlags) override;
  void LayoutControls(plat::ui::WindowId w, const plat::ui::Rect& client) override;
  void OnSetFocus(plat::ui::WindowId losing) override;
  void OnCommand(plat::ui::WindowId w, std::uint32_t id, plat::ui::WindowId control,
                 std::uint32_t code) override;
  void OnHotKey(plat::ui::WindowId w, int id, std::uint32_t modifiers, std::uint32_t key) override;
  void Accept() override { EndDialogWith(1); }

 private:
  struct GridPane : CPaneHandler {
    CColorPickerDlg* dlg = nullptr;
    std::intptr_t PaneProc(plat::ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) override;
  };
  struct ButtonPane : CPaneHandler {
    CColorPickerDlg* dlg = nullptr;
    std::intptr_t PaneProc(plat::ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) override;
  };
  void Select(int number);
  void PaintGrid(plat::ui::WindowId w);
  void PaintButton(plat::ui::WindowId w);
  bool GridKey(std::uint32_t key);

  COptionStore* settings_ = nullptr;
  CColorPalette palette_;
  std::vector<std::u16string> paletteFolders_;
  int selected_ = 1;
  std::uint32_t current_ = 0;
  PaletteGeometry geo_;
  GridPane gridPane_;
  ButtonPane buttonPane_;
  plat::ui::WindowId grid_;
  plat::ui::WindowId button_;
};
