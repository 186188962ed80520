// CIconPickerDlg: one icon file from an icon set, shown as a grid of cells
// twice the icon size. The program's own set is the Icons folder itself;
// every sub-folder of it is a further set, chosen from the menu and
// remembered in "App.IconSet". A set without icons falls back to the Icons
// folder.
//
// Keys: Left and Right move along the row (wrapping within it), Up and Down
// by a row, the action key chooses. A tap on an icon chooses it at once.
// Choosing on a cell without an icon (or in an empty set) gives no icon, so
// whatever the caller had stays. Back cancels.
//
// Threads: the window thread.
#pragma once

#include <string>

#include "appearance/FileList.h"
#include "appearance/dialogs/PaneWindow.h"
#include "editing/DialogWnd.h"

class COptionStore;

inline constexpr std::uint32_t kCmdIconSetsHeading = 15000;
inline constexpr std::uint32_t kCmdIconSetOwn = 15001;
inline constexpr std::uint32_t kCmdIconSetFirst = 15002;  // + the set's index, to 15049
inline constexpr std::uint32_t kCmdIconSetsGet = 15050;

// The cells of the grid (computed when the grid is laid out).
struct IconGridGeometry {
  int iconSize = 16;
  int cell = 32;
  int columns = 1;
  int columnExtra = 0;  // added to every column when the leftover allows
  int width = 0;        // the grid's client width
  int visibleRows = 1;
  // The rectangle of a cell (grid client coordinates, top row = topRow).
  plat::ui::Rect Cell(int row, int column, int topRow) const;
};
// The icon size for a horizontal resolution: 22 at exactly 131, 16 below, 32 above.
int IconPickerIconSize(int dpiX);
IconGridGeometry LayoutIconGrid(int width, int height, int dpiX);

class CIconPickerDlg : public CDialogWnd {
 public:
  static constexpr int kGridId = 2000;

  // True when an icon was chosen; its device path in `path`.
  bool Run(plat::ui::WindowId owner, COptionStore* settings, const std::u16string& title, std::u16string& path);

  int SelectedIndex() const { return row_ * geo_.columns + column_; }
  int IconCount() const { return icons_.Count(); }
  const CFileList& Icons() const { return icons_; }
  const CFileListFolders& Sets() const { return sets_; }
  const IconGridGeometry& Geometry() const { return geo_; }
  plat::ui::WindowId Grid() const { return grid_; }
  int TopRow() const { return top_; }

  std::intptr_t OnInitDialog(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                             unsigned initFlags) override;
  void LayoutControls(plat::ui::WindowId w, const plat::ui::Rect& client) override;
  void OnSetFocus(plat::ui::WindowId losing) override;
  void OnCommand(plat::ui::WindowId w, std::uint32_t id, plat::ui::WindowId control,
                 std::uint32_t code) override;
  void OnInitMenuPopup(plat::ui::WindowId w, std::uintptr_t menu, int index, bool systemMenu) override;
  void OnHotKey(plat::ui::WindowId w, int id, std::uint32_t modifiers, std::uint32_t key) override;
  void Accept() override { Choose(); }

 private:
  using GridPane = CDialogPane<CIconPickerDlg>;
  friend struct CDialogPane<CIconPickerDlg>;
  // choice: -1 at opening, 0 the Icons folder, i + 1 the set i.
  void ShowSet(int choice);
  void SetOption(const std::u16string& value);
  int Rows() const;
  void MoveTo(int row, int column);
  bool Key(std::uint32_t key);
  void Tap(plat::ui::Point p);
  void Paint(plat::ui::WindowId w);
  void Choose();

  COptionStore* settings_ = nullptr;
  std::u16string iconsFolder_;
  CFileListFolders sets_;
  CFileListIcons icons_;
  IconGridGeometry geo_;
  int row_ = 0;
  int column_ = 0;
  int top_ = 0;
  std::u16string chosen_;
  GridPane pane_;
  plat::ui::WindowId grid_;
};
