// CCategoryNameEditDlg: the name of a new category. A name holding ";" or ","
// is refused with a message and the dialog stays open.
#pragma once

#include "editing/TextEditDlg.h"

class CCategoryNameEditDlg : public CTextEditDlg {
 public:
  bool Validate(const std::u16string& text) override;
};
