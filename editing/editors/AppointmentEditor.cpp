/*
 * Fills and drives the appointment editor's option rows. PrepareNew or PrepareExisting loads item_
 * and records the initial start, end and repeat state. BuildRows then builds the rows from item_.
 * After that, OnOptionChanged writes each row change back into item_ at once and moves the linked
 * start or end rows. shownStart_ and shownEnd_ hold the rows' last date and time, so each change
 * can be measured as a difference. SaveItem makes the final all-day and repeat adjustments before
 * it stores item_.
 */
#include "editing/editors/AppointmentEditor.h"

#include <cmath>

#include "editing/editors/EditorDialogs.h"
#include "editing/editors/RepeatChoices.h"
#include "platform/text/Print.h"
#include "platform/time/Clock.h"

namespace ui = plat::ui;

namespace {

constexpr std::uint32_t kTextNewTitle = 480, kTextEditTitle = 2411, kTextNone = 7000, kTextNoEntries = 7002,
                        kTextNoneChoice = 723, kTextAttendeeCount = 10100;
// The time rows under the date rows.
constexpr std::uint32_t kLabelStartTime = 24002, kLabelEndTime = 24003;
constexpr int kAppointmentIcon = 276;
constexpr std::uint32_t kMaxReminder = 44640;
constexpr std::uint32_t kDefaultReminder = 15;

// The window id's numeric value is reinterpreted as the handle type that the item wrapper's Open
// and Save calls take.
PimWindow AsPimWindow(ui::WindowId w) {
  return reinterpret_cast<PimWindow>(static_cast<std::uintptr_t>(w.value));
}

// The appointment reminder of the settings: minutes, or none when switched off.
bool SettingsReminder(const COptionStore* settings, std::uint32_t& minutes) {
  // minutes keeps the default of 15 whenever the settings give no duration, including when the
  // result is false.
  minutes = kDefaultReminder;
  if (!settings) return true;
  if (!settings->YesNo(u"Rmd.ApptOn", true)) return false;
  if (const auto* lead = dynamic_cast<const COptionDuration*>(settings->FindByKey(u"Rmd.Appt"))) {
    if (lead->IsNone()) return false;
    minutes = lead->GetValue();
  }
  return true;
}

}  // namespace

// ---- Opening ---------------------------------------------------------------

void CPIMDlg_AppointmentEditor::PrepareNew(double start, double end, const std::u16string& categories) {
  item_.Reset();
  item_.id = 0;
  if (IsNoDate(start)) {
    const double today = DayPart(plat::Clock::NowOle());
    // OLE dates count days, so 0.5 is 12:00 and 13/24 is 13:00 on the same day.
    start = today + 0.5;
    end = today + 13.0 / 24.0;
  } else if (IsNoDate(end) || end < start) {
    // An end that is missing, or earlier than the start, becomes one hour after the start. For
    // example, 45000.75 (18:00) gives an end of about 45000.7917 (19:00).
    end = start + 1.0 / 24.0;
  }
  item_.start = start;
  item_.end = end;
  std::uint32_t minutes = kDefaultReminder;
  const bool reminder = SettingsReminder(settings_, minutes);
  item_.SetFlag(kItemReminder, reminder);
  item_.reminderMinutes = minutes;
  if (!categories.empty()) item_.SetCategoryText(categories);
  isNew_ = true;
  // These initial values feed the all-day and custom-repeat restore in OnOptionChanged and the
  // moved-series check in SaveItem.
  initialStart_ = start;
  initialEnd_ = end;
  initialRecurring_ = false;
  initialAllDay_ = false;
}

bool CPIMDlg_AppointmentEditor::PrepareExisting(ui::WindowId parent, std::uint32_t id,
                                                double occurrenceStart) {
  // Any result other than 1 leaves isNew_ and the initial values as they were. EditExisting then
  // returns kEditorNotOpened.
  if (item_.Open(connection_, AsPimWindow(parent), id, 0, 0, occurrenceStart) != 1) return false;
  isNew_ = false;
  initialStart_ = item_.start;
  initialEnd_ = item_.end;
  initialRecurring_ = item_.HasFlag(kItemRecurring);
  initialAllDay_ = item_.HasFlag(kItemAllDay);
  return true;
}

int CPIMDlg_AppointmentEditor::EditNew(ui::WindowId parent, double start, double end,
                                       const std::u16string& categories) {
  PrepareNew(start, end, categories);
  return Run(parent, kTextNewTitle, kAppointmentIcon);
}

int CPIMDlg_AppointmentEditor::EditExisting(ui::WindowId parent, std::uint32_t id, double occurrenceStart) {
  if (!PrepareExisting(parent, id, occurrenceStart)) return kEditorNotOpened;
  return Run(parent, kTextEditTitle, kAppointmentIcon);
}

// ---- Rows ------------------------------------------------------------------

void CPIMDlg_AppointmentEditor::PopulateOptions(ui::WindowId w, std::uintptr_t, std::intptr_t) {
  SetUpSoftKeys(w);
  BuildRows();
}

void CPIMDlg_AppointmentEditor::BuildRows() {
  const std::u16string none = Label(kTextNoneChoice);
  const bool allDay = item_.HasFlag(kItemAllDay);
  subject_.InitText(&texts_, false, kRowSubject, u"", 711, ShownText(item_.subject.View(), kTextNone), false,
                    false);
  subject_.SetOwnAction(true);
  location_.InitText(&texts_, false, kRowLocation, u"", 2407, ShownText(item_.location.View(), kTextNone),
                     false, false);
  location_.SetOwnAction(true);
  startDate_.InitDate(&texts_, false, kRowStartDate, u"", 518, kNoDate, none, false, u"", u"");
  // The date and time rows start empty here. ShowStart and ShowEnd below give them their values.
  startTime_.InitTime(&texts_, false, kRowStartTime, u"", 0, 0, none, false, 517);
  startTime_.SetName(Label(kLabelStartTime));
  endDate_.InitDate(&texts_, false, kRowEndDate, u"", 520, kNoDate, none, false, u"", u"");
  endTime_.InitTime(&texts_, false, kRowEndTime, u"", 0, 0, none, false, 519);
  endTime_.SetName(Label(kLabelEndTime));
  ShowStart(item_.start);
  double shownEnd = item_.end;
  // An all-day appointment ends at midnight after its last day: the row shows that last day.
  if (allDay && MinutePart(shownEnd) == 0 && DayPart(shownEnd) > DayPart(item_.start)) shownEnd -= 1.0;
  ShowEnd(shownEnd);
  // These baselines must be set after ShowStart and ShowEnd. Otherwise the first change would be
  // measured from 0.
  shownStart_ = RowsStart();
  shownEnd_ = RowsEnd();
  allDay_.InitYesNo(&texts_, false, kRowAllDay, u"", 2403, allDay, false);
  reminder_.InitDuration(&texts_, false, kRowReminder, u"", 2402, item_.reminderMinutes, none, true, 0,
                         kMaxReminder);
  // The duration row keeps reminderMinutes even when it shows none. Switching the reminder back on
  // therefore offers the old lead time.
  if (!item_.HasFlag(kItemReminder)) reminder_.SetNone(true);
  // initialRepeat_ decides whether the list offers the custom pattern. SaveItem also compares
  // against it to tell whether the repeat choice changed.
  initialRepeat_ = InitialRepeatChoice(item_.recurrence, item_.HasFlag(kItemRecurring));
  repeat_.InitList(&texts_, false, kRowRepeat, u"", 2401,
                   RepeatChoices(startDate_.GetValue(), initialRepeat_ == kRepeatCustom), initialRepeat_,
                   false);
  categories_.InitText(&texts_, false, kRowCategories, u"", 724, CategoriesText(item_), true, false);
  categories_.SetOwnAction(true);
  attendees_.InitText(&texts_, false, kRowAttendees, u"", 2406, AttendeeText(), true, false);
  attendees_.SetOwnAction(true);
  busy_.InitList(&texts_, false, kRowBusy, u"", 2404,
                 {{0, 445, {}}, {1, 447, {}}, {2, 444, {}}, {3, 446, {}}},
                 item_.busyStatus <= 3 ? item_.busyStatus : 2, true);
  sensitivity_.InitList(&texts_, false, kRowSensitivity, u"", 714,
                        {{0, 450, {}}, {1, 451, {}}, {2, 449, {}}, {3, 452, {}}},
                        item_.sensitivity <= 3 ? item_.sensitivity : 0, true);
  notes_.InitText(&texts_, false, kRowNotes, u"", 2405, ShownText(item_.notes.View(), kTextNone), true,
                  false);
  notes_.SetOwnAction(true);

  // The rows are freed first, so a second BuildRows call does not add a duplicate set. The order
  // of the adds below is the order shown.
  rows_.FreeRows();
  rows_.AddOptionRow(&subject_, kRowSubject);
  rows_.AddOptionRow(&location_, kRowLocation);
  rows_.AddOptionRow(&startDate_, kRowStartDate);
  rows_.AddOptionRow(&startTime_, kRowStartTime);
  rows_.AddOptionRow(&endDate_, kRowEndDate);
  rows_.AddOptionRow(&endTime_, kRowEndTime);
  rows_.AddOptionRow(&allDay_, kRowAllDay);
  rows_.AddOptionRow(&reminder_, kRowReminder);
  rows_.AddOptionRow(&repeat_, kRowRepeat);
  rows_.AddOptionRow(&categories_, kRowCategories);
  rows_.AddOptionRow(&attendees_, kRowAttendees);
  rows_.AddOptionRow(&busy_, kRowBusy);
  rows_.AddOptionRow(&sensitivity_, kRowSensitivity);
  rows_.AddOptionRow(&notes_, kRowNotes);
  // ApplyReadOnly runs last because it reads the all-day and repeat rows that were just set.
  ApplyReadOnly();
}

double CPIMDlg_AppointmentEditor::RowsStart() const {
  return JoinDayAndMinutes(startDate_.GetValue(), static_cast<int>(startTime_.GetValue()));
}

double CPIMDlg_AppointmentEditor::RowsEnd() const {
  return JoinDayAndMinutes(endDate_.GetValue(), static_cast<int>(endTime_.GetValue()));
}

void CPIMDlg_AppointmentEditor::ShowStart(double when) {
  startDate_.SetValue(DayPart(when));
  startTime_.SetValue(static_cast<std::uint32_t>(MinutePart(when)));
}

void CPIMDlg_AppointmentEditor::ShowEnd(double when) {
  endDate_.SetValue(DayPart(when));
  endTime_.SetValue(static_cast<std::uint32_t>(MinutePart(when)));
}

// Both the baselines and the wrapper take the rows' current date and time together, so the next
// change is measured from the new state.
void CPIMDlg_AppointmentEditor::TakeRows() {
  shownStart_ = RowsStart();
  shownEnd_ = RowsEnd();
  item_.start = shownStart_;
  item_.end = shownEnd_;
}

void CPIMDlg_AppointmentEditor::RebuildRepeat() {
  std::uint32_t value = repeat_.GetValue();
  plat::LocalTime day;
  // The nth-weekday choice follows the new day's week of the month.
  if (value >= kRepeatNthFirst && value < kRepeatYearly && plat::FromOleDate(startDate_.GetValue(), day))
    value = NthChoiceForDay(day.day);
  // "Custom pattern" stands for the item's own pattern: offered only when it has one.
  repeat_.InitList(&texts_, false, kRowRepeat, u"", 2401,
                   RepeatChoices(startDate_.GetValue(), initialRepeat_ == kRepeatCustom), value, false);
}

void CPIMDlg_AppointmentEditor::ApplyReadOnly() {
  const bool occurrence = item_.isOccurrence;
  const bool allDay = allDay_.IsYes();
  // All-day locks both time rows. A custom pattern on a whole series locks both date rows. Editing
  // a single occurrence locks repeat, reminder, categories, attendees and sensitivity.
  startTime_.SetReadOnly(allDay);
  endTime_.SetReadOnly(allDay);
  const bool custom = repeat_.GetValue() == kRepeatCustom && !occurrence;
  startDate_.SetReadOnly(custom);
  endDate_.SetReadOnly(custom);
  repeat_.SetReadOnly(occurrence);
  reminder_.SetReadOnly(occurrence);
  categories_.SetReadOnly(occurrence);
  attendees_.SetReadOnly(occurrence);
  sensitivity_.SetReadOnly(occurrence);
}

std::u16string CPIMDlg_AppointmentEditor::AttendeeText() const {
  if (item_.attendees.empty()) return Label(kTextNoEntries);
  if (item_.attendees.size() == 1) {
    const Attendee& a = item_.attendees.front();
    // A single attendee shows the name, or the address when there is no name.
    return std::u16string(a.name.IsEmpty() ? a.address.View() : a.name.View());
  }
  return plat::PrintToString(Label(kTextAttendeeCount).c_str(), static_cast<int>(item_.attendees.size()));
}

// ---- Own actions -------------------------------------------------------------

bool CPIMDlg_AppointmentEditor::EditText(std::uint32_t rowId, char16_t key) {
  const auto& dialog = CurrentEditorDialogs().subjectLocation;
  // When no subject and location dialog is set up, the action does nothing and reports no change.
  if (!dialog) return false;
  const bool subject = rowId == kRowSubject;
  CeString& field = subject ? item_.subject : item_.location;
  // The edit starts from the current text together with the key that opened it.
  std::u16string text = StartText(field.View(), key);
  if (dialog(Window(), text, Label(subject ? 711 : 2407),
             subject ? kSubjectModeAppointment : kSubjectModeLocation) != 1)
    return false;
  if (subject)
    item_.SetSubject(text.c_str());
  else
    item_.SetLocation(text.c_str());
  (subject ? subject_ : location_).SetValue(ShownText(text, kTextNone));
  return true;
}

int CPIMDlg_AppointmentEditor::OnOptionAction(int, std::uint32_t rowId, char16_t key) {
  COption* option = RowOption(rowId);
  // A missing row or a read-only row ends the action without any edit. The result is 1 on every
  // path.
  if (!option || option->ReadOnly()) return 1;
  bool changed = false;
  switch (rowId) {
    case kRowSubject:
    case kRowLocation:
      changed = EditText(rowId, key);
      break;
    case kRowNotes:
      changed = EditNotes(item_, key);
      if (changed) notes_.SetValue(ShownText(item_.notes.View(), kTextNone));
      break;
    case kRowCategories:
      changed = EditCategories(item_);
      if (changed) categories_.SetValue(CategoriesText(item_));
      break;
    case kRowAttendees:
      if (const auto& dialog = CurrentEditorDialogs().attendees) {
        // The dialog works on a copy, so a cancelled dialog leaves item_.attendees as it was.
        std::vector<Attendee> list = item_.attendees;
        if (dialog(Window(), list) == 1) {
          item_.attendees = std::move(list);
          attendees_.SetValue(AttendeeText());
          changed = true;
        }
      }
      break;
    default:
      break;
  }
  // Only a real change marks the editor changed and redraws the list.
  if (changed) {
    MarkChanged();
    Refresh();
  }
  return 1;
}

// ---- Changes -------------------------------------------------------------------

void CPIMDlg_AppointmentEditor::OnOptionChanged(int, std::uint32_t rowId) {
  const bool occurrence = item_.isOccurrence;
  switch (rowId) {
    case kRowStartDate: {
      // Moving the start date moves the end date by the same number of days. For example, a start
      // moved from day 45000 to 45003 adds 3 to the end date.
      const double days = DayPart(RowsStart()) - DayPart(shownStart_);
      if (days != 0) endDate_.SetValue(endDate_.GetValue() + days);
      TakeRows();
      if (!occurrence) RebuildRepeat();
      break;
    }
    case kRowStartTime: {
      // The end keeps its distance: moved as a date and time, across midnight if need be.
      const long long minutes = std::llround((RowsStart() - shownStart_) * 1440.0);
      if (minutes != 0)
        ShowEnd(JoinDayAndMinutes(DayPart(shownEnd_), MinutePart(shownEnd_) + static_cast<int>(minutes)));
      TakeRows();
      break;
    }
    case kRowEndDate: {
      const double days = DayPart(RowsEnd()) - DayPart(shownEnd_);
      // The end date may move freely while the end stays after the start. Only an end earlier than
      // the start pulls the start date back by the same days.
      if (days != 0 && RowsEnd() < RowsStart()) {
        // The start goes back as far as the end did.
        startDate_.SetValue(startDate_.GetValue() + days);
        if (!occurrence) RebuildRepeat();
      }
      TakeRows();
      break;
    }
    case kRowEndTime: {
      const double end = RowsEnd();
      // An end time earlier than the start sets the start to that end, which leaves a zero-length
      // appointment.
      if (end < RowsStart()) {
        // The day is compared before ShowStart overwrites the start date row.
        const bool dayChanged = DayPart(end) != startDate_.GetValue();
        ShowStart(end);
        if (dayChanged && !occurrence) RebuildRepeat();
      }
      TakeRows();
      break;
    }
    case kRowAllDay:
      if (item_.HasFlag(kItemAllDay) != allDay_.IsYes()) item_.SetFlag(kItemAllDay, allDay_.IsYes());
      break;
    case kRowReminder:
      // Switching the reminder off only clears the flag. reminderMinutes keeps its last value.
      if (reminder_.IsNone()) {
        if (item_.HasFlag(kItemReminder)) item_.SetFlag(kItemReminder, false);
      } else {
        item_.SetFlag(kItemReminder, true);
        item_.reminderMinutes = reminder_.GetValue();
      }
      break;
    case kRowRepeat:
      // Choosing custom again, for an item that had a custom pattern, restores the initial start
      // and end. This matters because the custom pattern locks the date rows.
      if (initialRepeat_ == kRepeatCustom && repeat_.GetValue() == kRepeatCustom) {
        ShowStart(initialStart_);
        double end = initialEnd_;
        if (initialAllDay_ && MinutePart(end) == 0 && DayPart(end) > DayPart(initialStart_)) end -= 1.0;
        ShowEnd(end);
        TakeRows();
      }
      break;
    case kRowBusy:
      if (item_.busyStatus != busy_.GetValue()) item_.busyStatus = busy_.GetValue();
      break;
    case kRowSensitivity:
      if (item_.sensitivity != sensitivity_.GetValue()) item_.sensitivity = sensitivity_.GetValue();
      break;
    // Rows not handled here return without marking the editor changed.
    default:
      return;
  }
  // The reminder time is the start minus the lead time in days. For example, a 15-minute lead
  // before 45000.5 gives 45000.5 - 15/1440, which is about 45000.4896.
  if (item_.HasFlag(kItemReminder)) item_.reminderTime = item_.start - item_.reminderMinutes / 1440.0;
  ApplyReadOnly();
  MarkChanged();
  Refresh();
}

// ---- Saving ----------------------------------------------------------------------

PimSaveResult CPIMDlg_AppointmentEditor::SaveItem() {
  if (allDay_.IsYes()) {
    // All-day uses the start day at midnight and the midnight after the end row's day. This
    // reverses the one-day subtraction in BuildRows: an end row of 45001 gives 45002.0.
    item_.start = startDate_.GetValue();
    item_.end = endDate_.GetValue() + 1.0;
  } else {
    item_.start = RowsStart();
    item_.end = RowsEnd();
  }
  if (!item_.isOccurrence) {
    const std::uint32_t choice = repeat_.GetValue();
    // A series moved to another day is written on its new day.
    const bool moved = choice != kRepeatNone && choice != kRepeatCustom && !isNew_ &&
                       DayPart(item_.start) != DayPart(initialStart_);
    // The repeat pattern is rewritten only when the choice changed or the series moved to another
    // day. An unchanged pattern is left as stored.
    if (choice != initialRepeat_ || moved) ApplyRepeatChoice(item_, choice, item_.start);
  }
  // The reminder time is worked out again because the start may have just been set by the all-day
  // rule.
  if (item_.HasFlag(kItemReminder)) item_.reminderTime = item_.start - item_.reminderMinutes / 1440.0;
  return item_.Save(connection_, AsPimWindow(Window()), false);
}
