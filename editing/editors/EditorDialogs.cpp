/*
 * Keeps the editors' one dialog table in a function-local static, which SetEditorDialogs replaces
 * whole and CurrentEditorDialogs hands out by reference. StandardEditorDialogs builds a table
 * whose entries forward to the program's own dialogs.
 */
#include "editing/editors/EditorDialogs.h"

#include "base/Language.h"
#include "editing/AttendeesPickerDlg.h"
#include "editing/SubjectLocationEditorDlg.h"
#include "editing/TextEditDlg.h"
#include "pim/AttendeeList.h"
#include "settings/pages/PickerOptionEditors.h"

namespace {
// Built on first use, so an empty table stands until SetEditorDialogs is called.
EditorDialogs& Table() {
  static EditorDialogs table;  // window thread only
  return table;
}
}  // namespace

void SetEditorDialogs(EditorDialogs dialogs) { Table() = std::move(dialogs); }
const EditorDialogs& CurrentEditorDialogs() { return Table(); }

EditorDialogs StandardEditorDialogs() {
  EditorDialogs d;
  d.subjectLocation = [](plat::ui::WindowId parent, std::u16string& text, const std::u16string& title, int mode) {
    return CSubjectLocationEditorDlg::Run(parent, text, title, mode);
  };
  d.text = [](plat::ui::WindowId parent, std::u16string& text, const std::u16string& title, bool multiLine) {
    return CTextEditDlg::Run(parent, text, title, multiLine);
  };
  // Edits a loaded copy of the list; any picker result but 1 returns 0 before WriteTo runs, and 1
  // needs WriteTo to succeed too.
  d.attendees = [](plat::ui::WindowId parent, std::vector<Attendee>& attendees) {
    AttendeeList list;
    list.Load(attendees);
    if (CAttendeesPickerDlg::Run(parent, &list) != 1) return 0;
    return list.WriteTo(attendees) ? 1 : 0;
  };
  d.categories = [](plat::ui::WindowId parent, std::u16string& categories) {
    // Categories reuse the single-line text editor, titled with language text 724.
    return CTextEditDlg::Run(parent, categories, std::u16string(LoadText(724).View()), false);
  };
  d.date = [](plat::ui::WindowId parent, const std::u16string& title, double& date, bool noneAllowed) {
    return PickDateWithSettings(parent, title, &date, noneAllowed);
  };
  return d;
}
