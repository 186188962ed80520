/*
 * Opens the program's file chooser for picture files, titled with language text 803 and starting
 * in the given folder or else the pictures folder.
 */
#include "appearance/dialogs/PictureChooserDlg.h"

#include "base/Language.h"

namespace {
constexpr char16_t kPicturesFolder[] = u"\\My Documents\\My Pictures\\";
}  // namespace

CPictureChooserDlg::CPictureChooserDlg()
    : CFileChooserDlg(Mode::kOpenFile, {u"*.bmp", u"*.jpg", u"*.jpeg", u"*.gif", u"*.png"}) {}

bool CPictureChooserDlg::Run(plat::ui::WindowId owner, std::u16string& path, const std::u16string& start) {
  return CFileChooserDlg::Run(owner, std::u16string(LoadText(803).View()),
                              start.empty() ? kPicturesFolder : start, path);
}
