/*
 * Builds the previews settings page, where three picture rows each tie a row id to a text option
 * holding a picture path and to a picture folder. AddTableRows leaves those rows out when there is
 * no picture chooser. RefreshPictureRows shows each existing picture's name. The row action runs
 * the chooser, and Reset Item on a picture row clears the stored path.
 */
#include "settings/pages/SettingsDlgPreviews.h"

#include "settings/OptionStore.h"
#include "settings/pages/SettingsPageServices.h"

namespace ui = plat::ui;

namespace {

// Links a row id to the key of the text option that holds the picture's path, and to the folder
// handed to the chooser.
struct PictureRow {
  std::uint32_t rowId;
  const char16_t* key;
  int folder;
};
constexpr PictureRow kPictureRows[] = {{kRowApptPicture, u"App.ImgApptPrv", kPictureFolderAppointment},
                                       {kRowTaskPicture, u"App.ImgTaskPrv", kPictureFolderTask},
                                       {kRowNoItemsPicture, u"App.ImgNoItems", kPictureFolderNoItems}};

// Returns nullptr for any row that is not a picture row.
const PictureRow* PictureRowOf(std::uint32_t rowId) {
  for (const PictureRow& p : kPictureRows)
    if (p.rowId == rowId) return &p;
  return nullptr;
}

}  // namespace

CSettingsDlg_Previews::CSettingsDlg_Previews() : CSettingsDlg_Page(*FindPageTable("previews")) {}

// Takes the text after the last slash or backslash, then cuts it at the first dot. For example,
// "a\\sun.set.jpg" gives "sun", and an empty path gives "".
std::u16string CSettingsDlg_Previews::PictureName(const std::u16string& path) {
  const std::size_t slash = path.find_last_of(u"\\/");
  std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find(u'.');
  if (dot != std::u16string::npos) name.resize(dot);
  return name;
}

void CSettingsDlg_Previews::AddTableRows() {
  const bool pictures = static_cast<bool>(PageServices().choosePicture);
  // The table's picture rows only with a chooser.
  PageTable kept = table_;
  std::erase_if(table_.rows, [&](const PageRow& r) { return !pictures && PictureRowOf(r.id); });
  CSettingsDlg_Page::AddTableRows();
  table_ = std::move(kept);
  // Run after the rows exist, because it looks the rows up by id.
  RefreshPictureRows();
}

void CSettingsDlg_Previews::RefreshPictureRows() {
  const SettingsPageServices& s = PageServices();
  for (const PictureRow& p : kPictureRows) {
    OptionRow* row = rows_.FindRow(p.rowId);
    if (!row) continue;
    const std::u16string path = s.settings->TextValue(p.key);
    // Without a fileExists service no file counts as existing, so the row shows the arrow instead
    // of a name.
    const bool exists = !path.empty() && s.fileExists && s.fileExists(path);
    row->valueText = exists ? PictureName(path) : std::u16string();
    row->hasValueText = exists;
    row->showArrow = !exists;
  }
  if (s.dropNoItemsPicture) s.dropNoItemsPicture();
  // Redraws only once the list has a window.
  if (list_.Window()) RedrawList();
}

void CSettingsDlg_Previews::OnRowAction(std::uint32_t rowId) {
  const PictureRow* p = PictureRowOf(rowId);
  const SettingsPageServices& s = PageServices();
  if (!p || !s.choosePicture) return;
  // When the chooser returns false, the rows are left unchanged.
  if (!s.choosePicture(window_, p->key, p->folder)) return;
  RefreshPictureRows();
}

void CSettingsDlg_Previews::OnCommand(ui::WindowId w, std::uint32_t id, ui::WindowId control,
                                      std::uint32_t code) {
  if (id == kCmdResetItem) {
    const OptionRow* row = list_.RowAtPosition(list_.SelectedIndex());
    if (const PictureRow* p = row ? PictureRowOf(row->id) : nullptr) {
      // Setting the path to an empty string makes the row show no name; the base page does not see
      // this command.
      if (auto* o = dynamic_cast<COptionText*>(SettingsOption(p->key))) o->SetValue(std::u16string());
      RefreshPictureRows();
      return;
    }
  }
  CSettingsDlg_Page::OnCommand(w, id, control, code);
}
