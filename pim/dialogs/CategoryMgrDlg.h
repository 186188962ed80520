// CCategoryMgrDlg: the category manager. Mode 0 manages the categories (the
// special entries "No Category" and "Contact Events" first, then every
// category); mode 1 chooses an item's categories and mode 2 a view's filter,
// both with a check box per category. The menu gives the selected category
// an icon, a colour and a time window, and (but when choosing a filter)
// creates and deletes categories; a category still in use is not deleted.
//
// A name in the given set that the registry does not know yet is registered
// first, so choosing never drops a category an item carries.
//
// Threads: the window thread.
#pragma once

#include <string>
#include <vector>

#include "appearance/dialogs/PaneWindow.h"
#include "editing/DialogWnd.h"
#include "pim/dialogs/CategoryDialogs.h"

inline constexpr std::uint32_t kCmdCategoryIcon = 12100;
inline constexpr std::uint32_t kCmdCategoryNoIcon = 12101;
inline constexpr std::uint32_t kCmdCategoryColour = 12102;
inline constexpr std::uint32_t kCmdCategoryNoColour = 12103;
inline constexpr std::uint32_t kCmdCategoryTimeWindow = 12104;
inline constexpr std::uint32_t kCmdCategoryNew = 12105;
inline constexpr std::uint32_t kCmdCategoryDelete = 12106;

// Where the parts of a row go (computed on resize, read by painting and taps).
struct CategoryListGeometry {
  int rowHeight = 18;
  int cell = 18;     // the square cells: check box, swatch, icon, clock
  int iconSize = 16;
  int checkLeft = -1;  // -1: no check box column
  int swatchLeft = 0;
  int iconLeft = 0;
  int clockLeft = 0;
  int textLeft = 0;
  int width = 0;
  int visibleRows = 1;
};
CategoryListGeometry LayoutCategoryList(int width, int height, bool withCheckBoxes);

class CCategoryMgrDlg : public CDialogWnd {
 public:
  static constexpr int kListId = 2000;

  struct Row {
    int special = -1;  // 0 or 1 for the special entries of mode 0
    std::u16string name;
    bool checked = false;
  };

  // True when the dialog ended with Done; in modes 1 and 2 the set then holds
  // the checked names in list order.
  bool Run(plat::ui::WindowId owner, int mode, const CategoryDialogServices& services, CCategoryItemsBase* set,
           const std::u16string& subtitle = {});

  const std::vector<Row>& Rows() const { return rows_; }
  int Selected() const { return selected_; }
  int TopRow() const { return top_; }
  const CategoryListGeometry& Geometry() const { return geo_; }
  plat::ui::WindowId List() const { return list_; }

  std::intptr_t OnInitDialog(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                             unsigned initFlags) override;
  void LayoutControls(plat::ui::WindowId w, const plat::ui::Rect& client) override;
  void OnSetFocus(plat::ui::WindowId losing) override;
  void OnCommand(plat::ui::WindowId w, std::uint32_t id, plat::ui::WindowId control,
                 std::uint32_t code) override;
  void Accept() override { Done(); }

 private:
  using ListPane = CDialogPane<CCategoryMgrDlg>;
  friend struct CDialogPane<CCategoryMgrDlg>;
  void Fill();
  void Select(int row);
  void Toggle(int row);
  void Done();
  void NewCategory();
  void DeleteCategory();
  void ChooseIcon(bool remove);
  void ChooseColour(bool remove);
  void EditTimeWindow();
  bool Entry(const Row& row, CategoryEntry& out, int* index) const;
  bool Key(std::uint32_t key);
  void Tap(plat::ui::Point p);
  void Paint(plat::ui::WindowId w);
  void Redraw();

  int mode_ = kCategoryManage;
  CategoryDialogServices services_;
  CCategoryItemsBase* set_ = nullptr;
  std::vector<Row> rows_;
  int selected_ = 0;
  int top_ = 0;
  CategoryListGeometry geo_;
  ListPane pane_;
  plat::ui::WindowId list_;
};
