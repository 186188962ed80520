// CPictureChooserDlg: a picture file (bmp, jpg, gif or png) chosen from the
// device's folders through the program's file chooser (CFileChooserDlg). It
// starts in "\My Documents\My Pictures" (or the nearest folder of that path
// that exists).
//
// Threads: the window thread.
#pragma once

#include <string>

#include "appearance/dialogs/FileChooserDlg.h"

class CPictureChooserDlg : public CFileChooserDlg {
 public:
  CPictureChooserDlg();

  // True when a picture was chosen (its device path in `path`). start: the
  // folder to open (empty: the pictures folder).
  bool Run(plat::ui::WindowId owner, std::u16string& path, const std::u16string& start = {});
};
