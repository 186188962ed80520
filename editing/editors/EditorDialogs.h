// The dialogs the item editors open from their own-action rows (subject,
// location, notes, categories, attendees, task dates), as one table the frame
// fills in. An entry left empty makes its row's action do nothing.
//
// Threads: the window thread only (set before an editor runs).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "editing/DatePickerDlg.h"
#include "pim/PimItem.h"
#include "platform/window/Window.h"

struct EditorDialogs {
  // 1 when the text was changed and accepted (written back), else 0.
  std::function<int(plat::ui::WindowId parent, std::u16string& text, const std::u16string& title, int mode)>
      subjectLocation;  // mode 0 appointment subject, 1 location, 2 task subject
  std::function<int(plat::ui::WindowId parent, std::u16string& text, const std::u16string& title,
                    bool multiLine)>
      text;
  // 1 when the list was changed and accepted.
  std::function<int(plat::ui::WindowId parent, std::vector<Attendee>& attendees)> attendees;
  // 1 when the item's categories (joined text) were changed.
  std::function<int(plat::ui::WindowId parent, std::u16string& categories)> categories;
  // The date picker: kPickDateChosen (written to date), kPickDateNone or kPickDateCancelled.
  std::function<int(plat::ui::WindowId parent, const std::u16string& title, double& date, bool noneAllowed)>
      date;
};

void SetEditorDialogs(EditorDialogs dialogs);  // the frame sets the real ones
// The program's own dialogs: the subject and location editor, the text
// editor, the attendee picker, the date picker; the categories are edited as
// their joined text in the text editor.
EditorDialogs StandardEditorDialogs();
const EditorDialogs& CurrentEditorDialogs();

// Modes of the subject/location dialog.
inline constexpr int kSubjectModeAppointment = 0;
inline constexpr int kSubjectModeLocation = 1;
inline constexpr int kSubjectModeTask = 2;
