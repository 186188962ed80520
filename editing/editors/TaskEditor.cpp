/*
 * Edits one task through an option list whose rows are bound to a task wrapper. EditNew and
 * EditExisting first fill the wrapper (PrepareNew or PrepareExisting), then Run shows the dialog,
 * and PopulateOptions builds the rows from the wrapper. Each row change goes through
 * OnOptionChanged, which writes the wrapper at once, moves the rows tied to it, then reapplies the
 * read-only rules, marks the dialog changed and refreshes. BuildRows records the first dates,
 * reminder and repeat choice; OnOptionChanged uses them to restore a custom pattern, and SaveItem
 * uses the first repeat choice to decide whether to rewrite the pattern.
 */
#include "editing/editors/TaskEditor.h"

#include "editing/editors/EditorDialogs.h"
#include "editing/editors/RepeatChoices.h"
#include "platform/time/Clock.h"

namespace ui = plat::ui;

namespace {

constexpr std::uint32_t kTextNewTitle = 481, kTextEditTitle = 2410, kTextNone = 7000, kTextNoneChoice = 723;
constexpr std::uint32_t kLabelReminderTime = 915;  // the reminder's time row, under its date
constexpr int kTaskIcon = 275;
// Minutes after midnight, as every reminder time here is: 480 is 8:00.
constexpr std::uint32_t kDefaultTaskReminder = 480;

// PimWindow is a pointer type, so the numeric window id passes through uintptr_t to become one.
PimWindow AsPimWindow(ui::WindowId w) {
  return reinterpret_cast<PimWindow>(static_cast<std::uintptr_t>(w.value));
}

// Dates whose year falls outside 1900..2999 are shown as no date by BuildRows.
bool ValidYear(const plat::LocalTime& t) { return t.year >= 1900 && t.year <= 2999; }

// NoDate stays NoDate; any other date loses its time of day.
double WholeDayOr(double date) { return IsNoDate(date) ? NoDate : DayPart(date); }

// A value of a whole day or more is not a time of day, so it becomes noon: 1500 gives 720, 1439
// stays 1439.
std::uint32_t MinutesOrNoon(std::uint32_t minutes) { return minutes >= 1440 ? 720 : minutes; }

}  // namespace

// ---- Opening ---------------------------------------------------------------

std::uint32_t CPIMDlg_TaskEditor::DefaultReminderMinutes() const {
  // Without settings, or when "Rmd.Task" is missing, not a time option or set to none, the fixed
  // 8:00 is used.
  if (settings_) {
    if (const auto* t = dynamic_cast<const COptionTime*>(settings_->FindByKey(u"Rmd.Task"))) {
      if (!t->IsNone()) return MinutesOrNoon(t->GetValue());
    }
  }
  return kDefaultTaskReminder;
}

void CPIMDlg_TaskEditor::PrepareNew(double start, double due, const std::u16string& categories) {
  // Id 0 keeps the wrapper a new item for the store.
  item_.Reset();
  item_.id = 0;
  start = WholeDayOr(start);
  due = WholeDayOr(due);
  // Without a due date the start is dropped as well, so a task never has a start without a due
  // date.
  if (!IsNoDate(due)) {
    item_.SetStartDay(start);
    item_.SetDueDay(due);
    const bool remind = settings_ ? settings_->YesNo(u"Rmd.TaskOn", true) : true;
    // The reminder goes on the start day, or the due day when there is no start, at the default
    // time: start 45000 with 480 minutes gives 45000 + 480/1440 = 45000.3333.
    if (remind) item_.SetReminder((IsNoDate(start) ? due : start) + DefaultReminderMinutes() / 1440.0);
  }
  if (!categories.empty()) item_.SetCategoryText(categories);
  isNew_ = true;
}

bool CPIMDlg_TaskEditor::PrepareExisting(ui::WindowId parent, std::uint32_t id, double date) {
  // Open answers 1 on success; on failure isNew_ keeps its earlier value.
  if (item_.Open(connection_, AsPimWindow(parent), id, 0, 0, date) != 1) return false;
  isNew_ = false;
  return true;
}

int CPIMDlg_TaskEditor::EditNew(ui::WindowId parent, double start, double due,
                                const std::u16string& categories) {
  PrepareNew(start, due, categories);
  return Run(parent, kTextNewTitle, kTaskIcon);
}

int CPIMDlg_TaskEditor::EditExisting(ui::WindowId parent, std::uint32_t id, double date) {
  // A failed open never shows the dialog.
  if (!PrepareExisting(parent, id, date)) return kEditorNotOpened;
  return Run(parent, kTextEditTitle, kTaskIcon);
}

// ---- Rows ------------------------------------------------------------------

void CPIMDlg_TaskEditor::PopulateOptions(ui::WindowId w, std::uintptr_t, std::intptr_t) {
  SetUpSoftKeys(w);
  BuildRows();
}

void CPIMDlg_TaskEditor::BuildRows() {
  const std::u16string none = Label(kTextNoneChoice);
  // The same rule as PrepareNew holds when reading: a start date is shown only together with a due
  // date.
  double startRow =
      ValidYear(item_.startDateTime) && !IsNoDate(item_.startDate) ? DayPart(item_.startDate) : NoDate;
  double dueRow = ValidYear(item_.dueDateTime) && !IsNoDate(item_.dueDate) ? DayPart(item_.dueDate) : NoDate;
  if (IsNoDate(dueRow)) startRow = NoDate;
  // A reminder counts only if its flag is set and its time is a real, positive date.
  const bool hasReminder =
      item_.HasFlag(kItemReminder) && !IsNoDate(item_.reminderTime) && item_.reminderTime > 0;
  // These first values let a custom repeat pattern be restored in OnOptionChanged.
  initialStart_ = startRow;
  initialDue_ = dueRow;
  initialReminder_ = hasReminder ? item_.reminderTime : NoDate;
  initialReminderMinutes_ =
      hasReminder ? MinutesOrNoon(MinutePart(item_.reminderTime)) : DefaultReminderMinutes();

  subject_.InitText(&texts_, false, kRowSubject, u"", 711, ShownText(item_.subject.View(), kTextNone), false,
                    false);
  subject_.SetOwnAction(true);
  // Stored importance above 2 is shown as the middle choice, 1.
  importance_.InitList(&texts_, false, kRowImportance, u"", 712, {{0, 475, {}}, {1, 474, {}}, {2, 473, {}}},
                       item_.importance <= 2 ? item_.importance : 1, true);
  status_.InitList(&texts_, false, kRowStatus, u"", 2404, {{1, 526, {}}, {0, 454, {}}},
                   item_.HasFlag(kItemComplete) ? 1 : 0, true);
  start_.InitDate(&texts_, false, kRowStartDate, u"", 518, startRow, none, true, u"", u"");
  start_.SetOwnAction(true);
  due_.InitDate(&texts_, false, kRowDueDate, u"", 522, dueRow, none, true, u"", u"");
  due_.SetOwnAction(true);
  initialRepeat_ = InitialRepeatChoice(item_.recurrence, item_.HasFlag(kItemRecurring));
  offerCustom_ = initialRepeat_ == kRepeatCustom;
  // The list starts empty; RebuildRepeat fills its choices from start_ and due_, so both must be
  // set up before it runs.
  repeat_.InitList(&texts_, false, kRowRepeat, u"", 2401, {}, initialRepeat_, false);
  RebuildRepeat();
  reminderDate_.InitDate(&texts_, false, kRowReminderDate, u"", 2402,
                         hasReminder ? DayPart(item_.reminderTime) : NoDate, none, true, u"", u"");
  reminderDate_.SetOwnAction(true);
  reminderTime_.InitTime(&texts_, false, kRowReminderTime, u"", 0, initialReminderMinutes_, u" ", true, 915);
  reminderTime_.SetName(Label(kLabelReminderTime));
  if (!hasReminder) LockReminderTime();
  categories_.InitText(&texts_, false, kRowCategories, u"", 724, CategoriesText(item_), true, false);
  categories_.SetOwnAction(true);
  // Sensitivity above 3 is shown as 0.
  sensitivity_.InitList(&texts_, false, kRowSensitivity, u"", 714,
                        {{0, 450, {}}, {1, 451, {}}, {2, 449, {}}, {3, 452, {}}},
                        item_.sensitivity <= 3 ? item_.sensitivity : 0, true);
  notes_.InitText(&texts_, false, kRowNotes, u"", 2405, ShownText(item_.notes.View(), kTextNone), true,
                  false);
  notes_.SetOwnAction(true);

  // Rows are added in display order; ApplyReadOnly comes last because it reads repeat_ and
  // reminderDate_.
  rows_.FreeRows();
  rows_.AddOptionRow(&subject_, kRowSubject);
  rows_.AddOptionRow(&importance_, kRowImportance);
  rows_.AddOptionRow(&status_, kRowStatus);
  rows_.AddOptionRow(&start_, kRowStartDate);
  rows_.AddOptionRow(&due_, kRowDueDate);
  rows_.AddOptionRow(&repeat_, kRowRepeat);
  rows_.AddOptionRow(&reminderDate_, kRowReminderDate);
  rows_.AddOptionRow(&reminderTime_, kRowReminderTime);
  rows_.AddOptionRow(&categories_, kRowCategories);
  rows_.AddOptionRow(&sensitivity_, kRowSensitivity);
  rows_.AddOptionRow(&notes_, kRowNotes);
  ApplyReadOnly();
}

void CPIMDlg_TaskEditor::LockReminderTime() {
  // The row is reset, shown as none and locked, in that order.
  reminderTime_.ResetToDefault();
  reminderTime_.SetNone(true);
  reminderTime_.SetReadOnly(true);
}

void CPIMDlg_TaskEditor::RebuildRepeat() {
  // Choices are built around the start row, else the due row, else today.
  double reference = start_.GetValue();
  if (IsNoDate(reference)) reference = due_.GetValue();
  if (IsNoDate(reference)) reference = DayPart(plat::Clock::NowOle());
  std::uint32_t value = repeat_.GetValue();
  plat::LocalTime day;
  // An nth-weekday choice (kRepeatNthFirst up to, not including, kRepeatYearly) is recomputed from
  // the reference day of the month, so the choice follows a moved date.
  if (value >= kRepeatNthFirst && value < kRepeatYearly && plat::FromOleDate(reference, day))
    value = NthChoiceForDay(day.day);
  repeat_.InitList(&texts_, false, kRowRepeat, u"", 2401, RepeatChoices(reference, offerCustom_), value,
                   false);
}

void CPIMDlg_TaskEditor::ApplyReadOnly() {
  const std::uint32_t choice = repeat_.GetValue();
  // With no repeat, all date rows and the status are editable and the status shows the item's
  // completion flag.
  if (choice == kRepeatNone) {
    start_.SetReadOnly(false);
    due_.SetReadOnly(false);
    status_.SetReadOnly(false);
    reminderDate_.SetReadOnly(false);
    status_.SetValue(item_.HasFlag(kItemComplete) ? 1 : 0);
  } else {
    start_.SetReadOnly(true);
    due_.SetReadOnly(true);
    // A custom pattern keeps its status editable and unchanged; every other repeat locks the
    // status as not complete.
    if (choice != kRepeatCustom) {
      status_.SetReadOnly(true);
      status_.SetValue(0);
    }
  }
  // The reminder time is editable only while a reminder date is set.
  reminderTime_.SetReadOnly(IsNoDate(reminderDate_.GetValue()));
}

// ---- Own actions -------------------------------------------------------------

double CPIMDlg_TaskEditor::PickerStart(std::uint32_t rowId) const {
  const double start = start_.GetValue(), due = due_.GetValue(), reminder = reminderDate_.GetValue();
  const double today = DayPart(plat::Clock::NowOle());
  // Each picker opens on its own row's date first, then falls back: start uses due, reminder,
  // today; due uses reminder, today; the reminder row uses start, due, today.
  switch (rowId) {
    case kRowStartDate:
      return !IsNoDate(start) ? start : !IsNoDate(due) ? due : !IsNoDate(reminder) ? reminder : today;
    case kRowDueDate:
      return !IsNoDate(due) ? due : !IsNoDate(reminder) ? reminder : today;
    default:
      return !IsNoDate(reminder) ? reminder : !IsNoDate(start) ? start : !IsNoDate(due) ? due : today;
  }
}

int CPIMDlg_TaskEditor::OnOptionAction(int rowIndex, std::uint32_t rowId, char16_t key) {
  COption* option = RowOption(rowId);
  // Read-only or unknown rows do nothing but still report the action as handled.
  if (!option || option->ReadOnly()) return 1;
  bool changed = false;
  switch (rowId) {
    case kRowSubject:
      // With no subject dialog installed, the row does nothing.
      if (const auto& dialog = CurrentEditorDialogs().subjectLocation) {
        std::u16string text = StartText(item_.subject.View(), key);
        if (dialog(Window(), text, Label(711), kSubjectModeTask) == 1) {
          item_.subject = CeString(text);
          subject_.SetValue(ShownText(text, kTextNone));
          changed = true;
        }
      }
      break;
    case kRowNotes:
      changed = EditNotes(item_, key);
      if (changed) notes_.SetValue(ShownText(item_.notes.View(), kTextNone));
      break;
    case kRowCategories:
      changed = EditCategories(item_);
      if (changed) categories_.SetValue(CategoriesText(item_));
      break;
    case kRowStartDate:
    case kRowDueDate:
    case kRowReminderDate:
      if (const auto& dialog = CurrentEditorDialogs().date) {
        auto* row = static_cast<COptionDate*>(option);
        double date = PickerStart(rowId);
        const int answer = dialog(Window(), option->Name(), date, row->NoneAllowed());
        // A chosen date goes through OnOptionChanged, which marks the change and refreshes itself,
        // so this branch returns before the shared MarkChanged below.
        if (answer == kPickDateChosen && !IsNoDate(date)) {
          row->SetValue(DayPart(date));
          OnOptionChanged(rowIndex, rowId);
        } else if (answer == kPickDateNone && (rowId != kRowReminderDate || !IsNoDate(row->GetValue()))) {
          row->SetValue(NoDate);
          OnOptionChanged(rowIndex, rowId);
        }
      }
      return 1;
    default:
      break;
  }
  if (changed) {
    MarkChanged();
    Refresh();
  }
  return 1;
}

// ---- Changes -------------------------------------------------------------------

void CPIMDlg_TaskEditor::OnOptionChanged(int, std::uint32_t rowId) {
  switch (rowId) {
    case kRowImportance:
      if (item_.importance != importance_.GetValue()) item_.importance = importance_.GetValue();
      break;
    case kRowSensitivity:
      if (item_.sensitivity != sensitivity_.GetValue()) item_.sensitivity = sensitivity_.GetValue();
      break;
    case kRowStatus: {
      const bool complete = status_.GetValue() != 0;
      if (complete != item_.HasFlag(kItemComplete)) {
        item_.SetFlag(kItemComplete, complete);
        // Unchecking complete also clears the completion date.
        if (!complete) item_.SetDateCompleted(NoDate);
      }
      break;
    }
    case kRowStartDate: {
      const double start = start_.GetValue();
      // Clearing the start leaves the due date as it is.
      if (IsNoDate(start)) {
        item_.SetStartDay(NoDate);
        RebuildRepeat();
        break;
      }
      const double due = due_.GetValue();
      if (IsNoDate(item_.startDate)) {
        // A first start date pulls a missing or earlier due date up to it.
        if (IsNoDate(due) || due < start) due_.SetValue(start);
      } else if (DayPart(item_.startDate) != start) {
        // Moving the start moves the due date and reminder by the same days: start 10 to 13 gives
        // 3, so due 15 becomes 18 and reminder 12 becomes 15.
        const double days = start - DayPart(item_.startDate);
        due_.SetValue(IsNoDate(due) ? start : due + days);
        if (!IsNoDate(reminderDate_.GetValue())) {
          reminderDate_.SetValue(reminderDate_.GetValue() + days);
          item_.SetReminderDate(reminderDate_.GetValue());
        }
      }
      item_.SetStartDay(start_.GetValue());
      item_.SetDueDay(due_.GetValue());
      RebuildRepeat();
      break;
    }
    case kRowDueDate: {
      const double due = due_.GetValue();
      // Without a due date there is no start either, matching PrepareNew.
      if (IsNoDate(due)) {
        start_.SetValue(NoDate);
      } else if (!IsNoDate(start_.GetValue())) {
        if (due < start_.GetValue()) start_.SetValue(due);
      } else if (!IsNoDate(item_.dueDate) && !IsNoDate(reminderDate_.GetValue()) &&
                 DayPart(item_.dueDate) != due) {
        reminderDate_.SetValue(reminderDate_.GetValue() + (due - DayPart(item_.dueDate)));
        item_.SetReminderDate(reminderDate_.GetValue());
      }
      item_.SetStartDay(start_.GetValue());
      item_.SetDueDay(due_.GetValue());
      if (IsNoDate(due)) {
        // No due date, no reminder: the rows say so too.
        reminderDate_.SetValue(NoDate);
        LockReminderTime();
      }
      RebuildRepeat();
      break;
    }
    case kRowRepeat:
      // Only returning to the custom pattern it started with restores the first dates and
      // reminder; other choices change nothing until SaveItem.
      if (initialRepeat_ == kRepeatCustom && repeat_.GetValue() == kRepeatCustom) {
        start_.SetValue(initialStart_);
        due_.SetValue(initialDue_);
        reminderDate_.SetValue(IsNoDate(initialReminder_) ? NoDate : DayPart(initialReminder_));
        if (IsNoDate(initialReminder_)) {
          LockReminderTime();
        } else {
          reminderTime_.SetValue(initialReminderMinutes_);
        }
        item_.SetStartDay(initialStart_);
        item_.SetDueDay(initialDue_);
        // The wrapper takes the reminder the rows show.
        item_.SetReminder(initialReminder_);
      }
      break;
    case kRowReminderDate: {
      const double day = reminderDate_.GetValue();
      if (IsNoDate(day)) {
        item_.SetReminder(NoDate);
        LockReminderTime();
        break;
      }
      reminderTime_.SetReadOnly(false);
      // An existing reminder keeps its time of day on a new date; otherwise the default time
      // applies. Day 45000 with 480 minutes gives 45000.3333.
      const std::uint32_t minutes =
          item_.HasFlag(kItemReminder) && !IsNoDate(item_.reminderTime)
              ? MinutesOrNoon(static_cast<std::uint32_t>(MinutePart(item_.reminderTime)))
              : DefaultReminderMinutes();
      reminderTime_.SetValue(minutes);  // clears none
      item_.SetReminder(day + minutes / 1440.0);
      break;
    }
    case kRowReminderTime:
      // Setting the time to none while a date is set falls back to the first reminder minutes.
      if (reminderTime_.IsNone()) {
        if (!IsNoDate(reminderDate_.GetValue()))
          item_.SetReminder(reminderDate_.GetValue() + initialReminderMinutes_ / 1440.0);
      } else {
        if (IsNoDate(reminderDate_.GetValue())) break;  // locked: no reminder to move
        item_.SetReminder(reminderDate_.GetValue() + reminderTime_.GetValue() / 1440.0);
      }
      break;
    default:
      // Unknown rows skip the read-only pass and the change mark.
      return;
  }
  // Any handled change can alter the repeat or reminder date, so the locks are recomputed each
  // time.
  ApplyReadOnly();
  MarkChanged();
  Refresh();
}

// ---- Saving ----------------------------------------------------------------------

PimSaveResult CPIMDlg_TaskEditor::SaveItem() {
  const std::uint32_t choice = repeat_.GetValue();
  // The pattern is rewritten only when the repeat choice differs from the one read, so an
  // untouched series is saved as it was.
  if (choice != initialRepeat_) {
    // The pattern starts on the start date, or on the due date of a task without one.
    double on = !IsNoDate(item_.startDate) ? item_.startDate : item_.dueDate;
    if (IsNoDate(on)) on = DayPart(plat::Clock::NowOle());
    ApplyRepeatChoice(item_, choice, on);
  }
  return item_.Save(connection_, AsPimWindow(Window()), false);
}
