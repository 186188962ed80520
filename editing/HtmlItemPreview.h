// The preview pages of an appointment and of a task: the content taken from
// the item (every text plain, as the item holds it; empty means absent) and
// the page each class writes into its viewer.
#pragma once

#include <string>
#include <vector>

#include "editing/HtmlPreviewDialog.h"

inline constexpr int kPreviewMaxIcons = 5;
// Characters of the notes a preview lays out; beyond them it says how many
// more there are (open the item to read them).
inline constexpr std::size_t kPreviewNotesChars = 32768;

// The part of notes a preview shows: all of them up to kPreviewNotesChars,
// else the first kPreviewNotesChars cut at a line end (or blank) near the end.
std::u16string_view PreviewNotesPart(std::u16string_view notes);

struct PreviewAttendee {
  std::u16string name;
  std::u16string address;
};

struct ApptPreviewContent {
  std::u16string subject;
  std::u16string recurrenceLabel, recurrence;
  std::u16string location;  // already "(...)"
  std::u16string when;
  std::u16string reminderLabel, reminder;
  std::u16string categoriesLabel, categories;
  std::u16string attendeesLabel;
  std::vector<PreviewAttendee> attendees;
  std::u16string busyLabel, busy;
  std::u16string notes;
  std::size_t notesLeftOut = 0;  // characters of the item's notes after `notes` (not shown)
  std::vector<std::u16string> icons;  // picture paths, at most kPreviewMaxIcons are shown
};

struct TaskPreviewContent {
  std::u16string subject;
  std::u16string recurrenceLabel, recurrence;
  std::u16string completedLabel, completed;
  std::u16string startLabel, start;
  std::u16string dueLabel, due;
  std::u16string categoriesLabel, categories;
  std::u16string reminderLabel, reminder;
  std::u16string notes;
  std::size_t notesLeftOut = 0;  // characters of the item's notes after `notes` (not shown)
  std::vector<std::u16string> icons;
};

class CHtmlApptPreview : public CHtmlPreviewDialog {
 public:
  ~CHtmlApptPreview() override = default;
  // Writes the page and shows it; false when there is no viewer.
  bool ShowAppointment(const ApptPreviewContent& content);
};

class CHtmlTaskPreview : public CHtmlPreviewDialog {
 public:
  ~CHtmlTaskPreview() override = default;
  bool ShowTask(const TaskPreviewContent& content);
};

// The page pieces the two classes share (they write into the viewer given).
namespace preview_page {
// Steps 1 to 4: clear, style sheet, document head, body and the head table.
void WriteHead(CHtmlPreviewDialog& v, bool appointment);
// A header row: label and value (both HTML already).
void WriteRow(CHtmlPreviewDialog& v, std::u16string_view label, std::u16string_view valueHtml);
// A subject row (linked).
void WriteSubject(CHtmlPreviewDialog& v, const std::u16string& subject);
void WriteIcons(CHtmlPreviewDialog& v, const std::vector<std::u16string>& icons);
// The rule under the head and the opening of the header table.
void WriteRule(CHtmlPreviewDialog& v);
void WriteRecurrence(CHtmlPreviewDialog& v, std::u16string_view label, std::u16string_view recurrence);
void WriteNotes(CHtmlPreviewDialog& v, const std::u16string& notes);
}  // namespace preview_page
