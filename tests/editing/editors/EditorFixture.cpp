/*
 * Implements the editor fixture. SetUp points the file system at a temporary root, fixes the
 * clock, and loads the shipped language modules from that root. It then logs on to the store,
 * binds the reminder options to the settings, and installs fake row dialogs that log each call
 * under mu_. StartUi must run before Start, Finish or OnUi, because only StartUi creates the UI
 * thread and the owner window. Start runs a modal dialog on that thread and uses -100 as a "still
 * running" marker until Finish reads the real result. TearDown undoes the setup, stopping the UI
 * thread first.
 */
#include "EditorFixture.h"

#include "base/Language.h"
#include "base/Message.h"
#include "editing/editors/ItemEditors.h"
#include "platform/controls/MessageBox.h"
#include "platform/controls/SoftKeyBar.h"
#include "platform/device/Device.h"
#include "platform/fs/DeviceFs.h"
#include "platform/resources/StringTable.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"
#include "platform/time/Time.h"

namespace editortest {

namespace ui = plat::ui;

namespace {
// Turns the owner handle's pointer value into a window id, so the window system's box opens under
// the window the editors passed.
int BoxPresenter(MessageOwner owner, const std::u16string& text, const std::u16string& caption,
                 unsigned style) {
  return ui::ShowMessageBox(ui::WindowId{static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(owner))},
                            text, caption, style);
}
}  // namespace

void EditorTest::SetUp() {
  // The root must be set first, so the directories and module files below are created under the
  // test's own temporary folder.
  plat::fs::SetRoot(dir.str());
  plat::LocalTime now{};
  now.year = 2026;
  now.month = 3;
  now.day = 10;
  now.hour = 9;
  plat::Clock::Fix(now);
  ASSERT_TRUE(plat::fs::CreateDirectories(u"\\Program Files\\Daymire"));
  // Copies each shipped module onto the device file system, so LoadLanguageModule reads them from
  // the same place the program would.
  for (const auto& module : plat::resources::ShippedLanguageModules())
    ASSERT_TRUE(
        plat::fs::WriteFileAtomic(u"\\Program Files\\Daymire\\" + plat::FromUtf8(module.name), module.bytes));
  ASSERT_TRUE(LoadLanguageModule(u"\\Program Files\\Daymire\\", 0x0409));
  // Set before logon, so any question the store asks goes to the AnsweringPrompt. An empty answers
  // queue makes it return 0.
  SetPimPrompt(&prompt);
  conn = std::make_unique<CPimConnection>();
  ASSERT_TRUE(conn->Logon(nullptr, false, nullptr, 0, nullptr)) << conn->LogonStatus().message;

  // All four reminder options are bound to the same settings store, each under its own id and key,
  // so a test can change them before opening an editor.
  apptOn.InitYesNo(&settings, true, 1, u"Rmd.ApptOn", 0, true, false);
  apptLead.InitDuration(&settings, true, 2, u"Rmd.Appt", 0, 15, u"None", true, 0, 44640);
  taskOn.InitYesNo(&settings, true, 3, u"Rmd.TaskOn", 0, true, false);
  taskTime.InitTime(&settings, true, 4, u"Rmd.Task", 0, 480, u"None", true, 0);
  SetEditorServices({conn.get(), &settings});

  EditorDialogs dialogs;
  // Shared by every fake dialog. The fakes run on the UI thread while Calls() runs on the test
  // thread, hence the lock on mu_.
  auto record = [this](const char* which, const std::u16string& text, const std::u16string& title, int mode) {
    std::lock_guard lock(mu_);
    calls_.push_back({which, text, title, mode});
  };
  dialogs.subjectLocation = [this, record](ui::WindowId, std::u16string& text, const std::u16string& title,
                                           int mode) {
    record("subject", text, title, mode);
    // Only a result of 1 writes answerText back; any other result leaves the caller's text as it
    // was.
    if (answerResult == 1) text = answerText;
    return answerResult;
  };
  dialogs.text = [this, record](ui::WindowId, std::u16string& text, const std::u16string& title, bool multi) {
    record("text", text, title, multi ? 1 : 0);
    if (answerResult == 1) text = answerText;
    return answerResult;
  };
  dialogs.categories = [this, record](ui::WindowId, std::u16string& text) {
    record("categories", text, u"", 0);
    if (answerResult == 1) text = answerText;
    return answerResult;
  };
  dialogs.attendees = [this, record](ui::WindowId, std::vector<Attendee>& list) {
    // For attendees, mode records the list's size at the call. Answering 1 appends one attendee
    // named answerText with a fixed address.
    record("attendees", u"", u"", static_cast<int>(list.size()));
    if (answerResult == 1) list.push_back({CeString(answerText), CeString(u"a@example.org")});
    return answerResult;
  };
  dialogs.date = [this, record](ui::WindowId, const std::u16string& title, double& date, bool noneAllowed) {
    record("date", u"", title, noneAllowed ? 1 : 0);
    // The date fake works the other way round: result 0 writes answerDate, and any other result
    // leaves the date as it was.
    if (answerDateResult == 0) date = answerDate;
    return answerDateResult;
  };
  SetEditorDialogs(dialogs);
}

void EditorTest::TearDown() {
  // The UI thread is stopped before the presenter, dialogs, services and connection are cleared,
  // so no dialog still running can reach them.
  uiThread.reset();
  SetMessagePresenter(nullptr);
  SetEditorDialogs({});
  SetEditorServices({});
  conn.reset();
  SetPimPrompt(nullptr);
  plat::Clock::UseRealTime();
  ui::ResetForTests();
  // Puts the default edition back, so a test that never calls StartUi does not inherit the last
  // test's device.
  plat::device::Select("ppc-480x640");
}

void EditorTest::StartUi(const char* device) {
  ASSERT_TRUE(plat::device::Select(device));
  // Any device name starting with "sp-" counts as the keypad edition.
  smartphone_ = std::string(device).rfind("sp-", 0) == 0;
  ui::ResetForTests();
  ui::ClearMessageBoxLog();
  SetMessagePresenter(BoxPresenter);
  uiThread = std::make_unique<plat::testkit::UiThread>();
  uiThread->Call([this] {
    const auto& profile = plat::device::Current();
    ui::MakeScreen(profile.screenWidth, profile.screenHeight);
    ui::DefineClass(ui::WindowClass{u"owner", ui::DefaultProc, 0xFFFFFF});
    ui::WindowParams p;
    p.className = u"owner";
    p.style = ui::style::Visible;
    // The owner fills the screen except the soft key bar at the bottom. On a 240x320 screen it is
    // 240 wide and 320 minus the bar's height tall.
    p.rect = ui::Rect{0, 0, profile.screenWidth, profile.screenHeight - ui::SoftKeyBarHeight()};
    owner = ui::MakeWindow(p);
  });
}

void EditorTest::Start(std::function<int()> fn) {
  // Reset before the task is queued, so Result() reads -100 until fn returns.
  result_ = -100;
  uiThread->Async([this, fn] { result_ = fn(); });
  // Returns once the UI thread is idle, which means the dialog is either waiting in its modal loop
  // or has finished.
  driver.WaitIdle();
}

int EditorTest::Finish() {
  driver.WaitIdle();
  return result_.load();
}

void EditorTest::OnUi(const std::function<void()>& fn) { uiThread->Call(fn); }

double EditorTest::Date(int y, int m, int d, int hh, int mm) {
  plat::LocalTime t{};
  t.year = y;
  t.month = m;
  t.day = d;
  t.hour = hh;
  t.minute = mm;
  double out = 0;
  plat::ToOleDate(t, out);
  return out;
}

std::uint32_t EditorTest::SaveAppointment(const char16_t* subject, double start, double end,
                                          const RecurrenceInfo* pattern) {
  COutlookMobileAppointment a;
  a.SetSubject(subject);
  a.start = start;
  a.end = end;
  if (pattern) {
    a.recurrence = *pattern;
    // Both the pattern's own flag and the item's recurring flag are set; the pattern copy alone
    // carries whatever the caller passed.
    a.recurrence.recurring = true;
    a.SetFlag(kItemRecurring, true);
  }
  // EXPECT rather than ASSERT, so the id is still returned when the save fails.
  EXPECT_EQ(a.Save(conn.get(), nullptr, false), PimSaveResult::kSaved);
  return a.id;
}

RecurrenceInfo EditorTest::Weekly(std::uint32_t mask, int interval) {
  RecurrenceInfo r;
  r.recurring = true;
  r.type = 1;
  r.interval = interval;
  r.dayOfWeekMask = mask;
  // The series has no end date; the interval counts how often the weekly pattern repeats, with 1
  // meaning every time.
  r.noEndDate = true;
  return r;
}

std::vector<DialogCall> EditorTest::Calls() {
  std::lock_guard lock(mu_);
  // Drains the log, so each call of Calls() sees only the dialogs opened since the previous call.
  return std::exchange(calls_, {});
}

}  // namespace editortest
