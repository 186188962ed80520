// The frame's part in the settings pages and the desktop: a view's options
// command opens its page and, from there, the general page; files named on
// the command line are imported with a report; the default-program question
// at the end of the splash.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>

#include "AppRunFixture.h"
#include "app/Application.h"
#include "app/Install.h"
#include "base/Language.h"
#include "editing/DialogWnd.h"
#include "pim/PimConnection.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Edit.h"
#include "platform/controls/ListView.h"
#include "platform/controls/Menu.h"
#include "platform/controls/MessageBox.h"
#include "platform/controls/SoftKeyBar.h"
#include "platform/device/Device.h"
#include "platform/fs/DeviceFs.h"
#include "platform/registry/Registry.h"
#include "platform/store/ItemCollection.h"
#include "platform/store/Tags.h"
#include "platform/testkit/Driver.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"
#include "platform/window/Messages.h"
#include "platform/window/Window.h"
#include "platform/xdg/Xdg.h"
#include "support/TempDir.h"
#include "views/View.h"

namespace ui = plat::ui;
namespace tk = plat::testkit;

namespace {

class Trace {
 public:
  void Add(const std::string& line) {
    std::lock_guard lock(mu_);
    lines_.push_back(line);
    cv_.notify_all();
  }
  bool WaitFor(const std::string& prefix) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, std::chrono::seconds(20), [&] {
      return std::any_of(lines_.begin(), lines_.end(),
                         [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    });
  }
  std::vector<std::string> With(const std::string& prefix) {
    std::lock_guard lock(mu_);
    std::vector<std::string> out;
    for (const auto& l : lines_)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
  // The position of the first line with the prefix; -1 when there is none.
  int Index(const std::string& prefix) {
    std::lock_guard lock(mu_);
    for (std::size_t i = 0; i < lines_.size(); ++i)
      if (lines_[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
    return -1;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> lines_;
};

// Whether a page (a dialog with its option list) is on screen.
bool PageShown() {
  std::istringstream tree(tk::DumpWindowTree());
  std::string line;
  bool dialog = false;
  while (std::getline(tree, line)) {
    if (line.rfind("DM:Dialog", 0) == 0) dialog = line.find(" hidden") == std::string::npos;
    if (dialog && line.find("op.lv") != std::string::npos) return true;
  }
  return false;
}

bool WaitPage() {
  tk::Driver driver;
  for (int i = 0; i < 300; ++i) {
    driver.WaitIdle();
    if (PageShown()) return true;
    plat::Thread::SleepReal(10);
  }
  return false;
}

std::string Text(std::uint32_t id) { return plat::ToUtf8(LoadText(id).View()); }

class ApplicationSettingsTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::device::Select(GetParam()));
    plat::fs::SetRoot(dir_.str());
    plat::registry::Reload();
    plat::device::SeedRegistry();
    ASSERT_NE(InstallProgramFiles(CeString(std::u16string_view(plat::fs::ProgramFilePath()))),
              InstallResult::Failed);
    plat::LocalTime t{2026, 12, 13, 10, 0, 0};
    ASSERT_TRUE(plat::Clock::Fix(t));
    ui::ResetForTests();
    ui::ClearMessageBoxLog();
    const auto& profile = plat::device::Current();
    ui::MakeScreen(profile.screenWidth, profile.screenHeight);
    SetAppTrace([this](const std::string& line) { trace_.Add(line); });
  }
  void TearDown() override {
    SetAppTrace(nullptr);
    FreeLanguageModule();
    plat::Clock::UseRealTime();
    ui::ResetForTests();
    plat::device::Select("ppc-480x640");
  }
  int RunApp(const std::u16string& line, AppRunOptions options, std::function<void(CApplication&)> drive) {
    return RunAppDriven(dir_.str(), line, std::move(options), drive);
  }
  // Runs the program with its script file (options.scriptPath); returns the routine's code.
  int RunScript(const std::u16string& line, AppRunOptions options) {
    auto app = std::make_unique<CApplication>();
    options.root = dir_.str();
    options.makeDisplay = false;
    const int code = app->Run(line, options);
    app.reset();
    return code;
  }
  dmtest::TempDir dir_;
  Trace trace_;
  tk::Driver driver_;
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Editions, ApplicationSettingsTest, ::testing::Values("ppc-240x320", "sp-240x320"));

TEST_P(ApplicationSettingsTest, OptionsCommandOpensTheViewsPageThenTheGeneralPage) {
  RunApp(u"goto agenda", {}, [&](CApplication& app) {
    ASSERT_TRUE(trace_.WaitFor("splash ended"));
    driver_.WaitIdle();
    ui::Post(app.MainWindow(), ui::msg::Command, 10003, 0);
    ASSERT_TRUE(WaitPage());  // the Agenda's page
    driver_.Key(ui::key::Down);
    driver_.Key(ui::key::Right);  // "Agenda.Days" one more
    driver_.Key(ui::key::Up);
    driver_.Key(ui::key::Return);  // further options
    ASSERT_TRUE(trace_.WaitFor("options page ended"));
    ASSERT_TRUE(WaitPage());  // the general page
    driver_.Key(ui::key::Back);
    ASSERT_TRUE(trace_.WaitFor("general settings ended"));
    EXPECT_EQ(app.Settings().Number(u"Agenda.Days"), 6u);
  });
  EXPECT_EQ(trace_.With("options page ended"), std::vector<std::string>{"options page ended 9600"});
  // Saved when the pages closed.
  std::string wide;
  for (char c : std::string("Agenda.Days=6\r")) wide += std::string{c, '\0'};
  EXPECT_NE(dir_.Read("Program Files/Daymire/daymire.dat").find(wide), std::string::npos);
}

TEST_P(ApplicationSettingsTest, AFileOnTheCommandLineIsImportedWithItsReport) {
  dir_.Write("in/party.ics",
             "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
             "BEGIN:VEVENT\r\nUID:party-1@test\r\nDTSTART:20261214T180000\r\nDTEND:20261214T200000\r\n"
             "SUMMARY:Garden party\r\nEND:VEVENT\r\n"
             "BEGIN:VTODO\r\nUID:cake-1@test\r\nSUMMARY:Bake a cake\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
  AppRunOptions options;
  options.importFiles = {(dir_.path() / "in" / "party.ics").string()};
  RunApp(u"", options, [&](CApplication&) {
    ASSERT_TRUE(trace_.WaitFor("import: "));
    driver_.WaitIdle();
    ui::AnswerMessageBox(ui::answer::Ok);
    driver_.WaitIdle();
  });
  const auto lines = trace_.With("import: ");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("party.ics: 2 items imported (1 appointments, 1 tasks, 0 contacts), 0 skipped"),
            std::string::npos)
      << lines[0];
  const auto boxes = ui::MessageBoxLog();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(plat::ToUtf8(boxes.back().caption), Text(18012));
  EXPECT_EQ(boxes.back().style & ui::mbstyle::IconMask, ui::mbstyle::IconInformation);
  // The queue is emptied; a second start imports nothing.
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "import.queue"));
}

// A file read whole that brought nothing in is a failure, not news.
TEST_P(ApplicationSettingsTest, AnImportThatBroughtNothingInIsReportedAsAnError) {
  dir_.Write("in/empty.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nEND:VCALENDAR\r\n");
  AppRunOptions options;
  options.importFiles = {(dir_.path() / "in" / "empty.ics").string()};
  RunApp(u"", options, [&](CApplication&) {
    ASSERT_TRUE(trace_.WaitFor("import: "));
    driver_.WaitIdle();
    ui::AnswerMessageBox(ui::answer::Ok);
    driver_.WaitIdle();
  });
  const auto lines = trace_.With("import: ");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("0 items imported"), std::string::npos) << lines[0];
  const auto boxes = ui::MessageBoxLog();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().style & ui::mbstyle::IconMask, ui::mbstyle::IconError);
}

// Import... from the menu: the program's own chooser (no portal headless),
// answered by keys alone; the report names the bad event's line and reason.
TEST_P(ApplicationSettingsTest, ImportFromTheMenuShowsTheReasonOfASkippedEvent) {
  dir_.Write("My Documents/mixed.ics",
             "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
             "BEGIN:VEVENT\r\nUID:good@test\r\nDTSTART:20261214T180000\r\nSUMMARY:Good\r\nEND:VEVENT\r\n"
             "BEGIN:VEVENT\r\nUID:bad@test\r\nDTSTART:20260230T090000\r\nSUMMARY:Bad\r\nEND:VEVENT\r\n"
             "END:VCALENDAR\r\n");
  dir_.Write("My Documents/notes.txt", "not offered");
  RunApp(u"goto tasks", {}, [&](CApplication& app) {
    ASSERT_TRUE(trace_.WaitFor("switch 8"));
    driver_.WaitIdle();
    ui::Post(app.MainWindow(), ui::msg::Command, ui::MakeParam(kCmdImport, 0), 0);
    driver_.WaitIdle();
    // "..", then the one calendar file (the text file is not offered).
    driver_.Key(ui::key::Down);
    driver_.Key(ui::key::Return);
    ASSERT_TRUE(trace_.WaitFor("import: "));
    driver_.WaitIdle();
    ui::AnswerMessageBox(ui::answer::Ok);
    driver_.WaitIdle();
  });
  const auto lines = trace_.With("import: ");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("mixed.ics: 1 items imported"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("Skipped: line 11, DTSTART: invalid date"), std::string::npos) << lines[0];
  const auto boxes = ui::MessageBoxLog();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().style & ui::mbstyle::IconMask, ui::mbstyle::IconWarning);
}

// Export... into the folder the chooser shows: both files, and where they went.
TEST_P(ApplicationSettingsTest, ExportFromTheMenuWritesTheCalendarAndTheContacts) {
  {
    CPimConnection c;
    ASSERT_TRUE(c.Logon(nullptr, false, nullptr, 0, nullptr));
    plat::store::Item contact, task;
    ASSERT_TRUE(c.GetStore()->CreateItem(plat::store::ItemKind::kContact, contact).ok());
    contact.SetText(plat::store::tag::kFileAs, u"Example, Ann");
    ASSERT_TRUE(c.GetStore()->SaveItem(contact).ok());
    ASSERT_TRUE(c.GetStore()->CreateItem(plat::store::ItemKind::kTask, task).ok());
    task.SetText(plat::store::tag::kSubject, u"Water the plants");
    ASSERT_TRUE(c.GetStore()->SaveItem(task).ok());
  }
  RunApp(u"goto agenda", {}, [&](CApplication& app) {
    ASSERT_TRUE(trace_.WaitFor("switch 1"));
    driver_.WaitIdle();
    for (int round = 0; round < 2; ++round) {
      ui::Post(app.MainWindow(), ui::msg::Command, ui::MakeParam(kCmdExport, 0), 0);
      driver_.WaitIdle();
      driver_.Key(ui::key::Return);  // "Save here", the first row
      ASSERT_TRUE(trace_.WaitFor("export: "));
      driver_.WaitIdle();
      ui::AnswerMessageBox(ui::answer::Ok);
      driver_.WaitIdle();
    }
  });
  const std::filesystem::path docs = dir_.path() / "My Documents";
  const std::string calendar = dir_.Read("My Documents/daymire-calendar.ics");
  EXPECT_NE(calendar.find("BEGIN:VCALENDAR"), std::string::npos);
  EXPECT_NE(calendar.find("SUMMARY:Water the plants"), std::string::npos);
  EXPECT_NE(dir_.Read("My Documents/daymire-contacts.vcf").find("Example"), std::string::npos);
  // A second export leaves the first files alone.
  EXPECT_TRUE(std::filesystem::exists(docs / "daymire-calendar-2.ics"));
  EXPECT_TRUE(std::filesystem::exists(docs / "daymire-contacts-2.vcf"));
  const auto lines = trace_.With("export: ");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find((docs / "daymire-calendar.ics").string()), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find((docs / "daymire-contacts.vcf").string()), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("1 tasks"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("1 contacts"), std::string::npos) << lines[0];
}

TEST_P(ApplicationSettingsTest, AnUnreadableFileIsReportedAsSuch) {
  AppRunOptions options;
  options.importFiles = {(dir_.path() / "gone.vcf").string()};
  RunApp(u"", options, [&](CApplication&) {
    ASSERT_TRUE(trace_.WaitFor("import: "));
    ui::AnswerMessageBox(ui::answer::Ok);
    driver_.WaitIdle();
  });
  const auto lines = trace_.With("import: ");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("gone.vcf could not be imported"), std::string::npos) << lines[0];
}

TEST_P(ApplicationSettingsTest, FirstStartAsksAboutDefaultProgramsAndNoLeavesTheRegistry) {
  const dmtest::TempDir xdgDir;
  ::setenv("XDG_DATA_HOME", (xdgDir.str() + "/data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (xdgDir.str() + "/config").c_str(), 1);
  AppRunOptions options;
  options.desktopIntegration = true;
  ui::AnswerMessageBox(ui::answer::No);  // for the question when it opens
  RunApp(u"goto today", options, [&](CApplication& app) {
    ASSERT_TRUE(trace_.WaitFor("default programs: "));
    EXPECT_FALSE(app.Settings().YesNo(u"App.AsDefCalendar"));
  });
  EXPECT_EQ(trace_.With("default programs: "), std::vector<std::string>{"default programs: no"});
  // The question came over the first view, not over the splash.
  EXPECT_GE(trace_.Index("switch 2"), 0);
  EXPECT_LT(trace_.Index("switch 2"), trace_.Index("default programs: "));
  EXPECT_EQ(plat::registry::GetText(plat::registry::Hive::LocalMachine,
                                    u"SOFTWARE\\Microsoft\\Shell\\Rai\\:MSCALENDAR", u"1"),
            u":MSPOUTLOOK calendar");
  EXPECT_FALSE(std::filesystem::exists(plat::xdg::MimeAppsPath()));
  // The settings file now exists with the three options off: no question next time.
  RunApp(u"goto today", options, [&](CApplication&) { ASSERT_TRUE(trace_.WaitFor("splash ended")); });
  EXPECT_EQ(trace_.With("default programs: ").size(), 1u);

  // Yes on a fresh device: the entries and the desktop's files are written.
  std::filesystem::remove(dir_.path() / "Program Files" / "Daymire" / "daymire.dat");
  ui::AnswerMessageBox(ui::answer::Yes);
  RunApp(u"goto today", options, [&](CApplication&) {
    ASSERT_TRUE(trace_.WaitFor("default programs: yes"));
    ui::AnswerMessageBox(ui::answer::Ok);  // the confirmation
    driver_.WaitIdle();
  });
  EXPECT_NE(
      plat::xdg::ReadFile(plat::xdg::MimeAppsPath()).value_or("").find("text/calendar=daymire.desktop;"),
      std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(plat::xdg::ApplicationsFolder() + "/daymire.desktop"));
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("XDG_CONFIG_HOME");
}

// The program started as main starts it, on the touch device of 192 dpi and
// the keypad device of 131 dpi: dialogs, menus, soft keys, option rows and
// message boxes follow the device's resolution; Esc cancels what Back accepts;
// a key that chooses a view does not also type into it.
class DeviceHandTest : public ApplicationSettingsTest {
 protected:
  // The first window of a class in the tree under w (w included), or none.
  static ui::WindowId Under(ui::WindowId w, const std::u16string& cls) {
    if (ui::ClassName(w) == cls) return w;
    for (ui::WindowId c : ui::Children(w))
      if (ui::WindowId f = Under(c, cls)) return f;
    return {};
  }
  static ui::WindowId Find(const std::u16string& cls) {
    for (ui::WindowId t : ui::TopLevelWindows())
      if (ui::WindowId f = Under(t, cls)) return f;
    return {};
  }
  static int Dpi() { return plat::device::Current().dpiY; }
  // Within 10 % of the expected size at the device's dpi.
  static void ExpectNear(int measured, double expected, const char* what) {
    EXPECT_NEAR(measured, expected, expected * 0.1) << what << " at " << Dpi() << " dpi";
  }
  static std::size_t Appointments() {
    CPimConnection c;
    EXPECT_TRUE(c.Logon(nullptr, false, nullptr, 0, nullptr));
    plat::store::ItemCollection all;
    EXPECT_TRUE(c.GetFolderItems(plat::store::kFolderCalendar, nullptr, false, all));
    return all.Count();
  }
};

INSTANTIATE_TEST_SUITE_P(Editions, DeviceHandTest, ::testing::Values("ppc-480x640", "sp-240x320"));

TEST_P(DeviceHandTest, DialogsMenusSoftKeysRowsAndBoxesFollowTheDevicesDpi) {
  const double pointPx = Dpi() / 72.0;    // one point in pixels
  const double designPx = Dpi() / 96.0;   // one design pixel
  // A file that brings nothing in: the import's box shows at start.
  dir_.Write("in/empty.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nEND:VCALENDAR\r\n");
  AppRunOptions options;
  options.importFiles = {(dir_.path() / "in" / "empty.ics").string()};
  RunApp(u"goto agenda", options, [&](CApplication& app) {
    ASSERT_TRUE(trace_.WaitFor("import: "));
    ASSERT_TRUE(driver_.WaitIdle());
    // The box: a caption of a 9-point bold line, margins and a 32-pixel icon beside the text.
    const ui::WindowId box = ui::OpenMessageBox();
    ASSERT_TRUE(box);
    EXPECT_GE(ui::WindowRect(box).Height(), 0.9 * (9 * pointPx + (6 + 8 + 32 + 8) * designPx)) << "box";
    ASSERT_TRUE(driver_.Key(ui::key::Escape));
    EXPECT_FALSE(ui::OpenMessageBox());
    // The soft-key bar; its labels, the menus and the boxes write in the 9-point interface font.
    const ui::WindowId bar = Find(ui::kSoftKeyBarClass);
    ASSERT_TRUE(bar);
    ExpectNear(ui::WindowRect(bar).Height(), 26 * designPx, "soft-key bar");
    ExpectNear(-ui::ControlsFont(9)->Desc().height, 9 * pointPx, "interface text");
    // A menu of eight commands: each row at least its 9-point line.
    ASSERT_TRUE(driver_.Key(ui::key::SoftRight));
    const ui::WindowId menu = Find(ui::kMenuClass);
    ASSERT_TRUE(menu);
    EXPECT_GE(ui::WindowRect(menu).Height(), 8 * 9 * pointPx) << "menu";
    ASSERT_TRUE(driver_.Key(ui::key::Escape));
    EXPECT_FALSE(Find(ui::kMenuClass));
    // The editor: its title strip and its option rows.
    ui::Post(app.MainWindow(), ui::msg::Command, kCmdNewAppointment, 0);
    ASSERT_TRUE(WaitPage());
    const ui::WindowId strip = Find(kTitleStripClass);
    ASSERT_TRUE(strip);
    ExpectNear(ui::WindowRect(strip).Height(), 22 * designPx, "title strip");
    const ui::WindowId list = Find(u"op.lv");  // the editor's option list
    ASSERT_TRUE(list);
    const int row = ui::ListRowHeight(list);
    EXPECT_GE(row, 9 * pointPx) << "option row";
    EXPECT_LE(row, 2 * 9 * pointPx) << "option row";
    ASSERT_TRUE(driver_.Key(ui::key::Escape));
  });
}

// New Appointment with a subject, its start-date picker opened and moved on
// a week, then left by a key twice: Esc cancels the picker and the editor
// (nothing stored); Back accepts both (the appointment is stored a week on).
TEST_P(DeviceHandTest, EscCancelsThePickerAndTheEditorWhereBackAcceptsThem) {
  for (const std::uint32_t leave : {ui::key::Escape, ui::key::Back}) {
    RunApp(u"goto agenda", {}, [&](CApplication& app) {
      ASSERT_TRUE(driver_.WaitIdle());
      ui::Post(app.MainWindow(), ui::msg::Command, kCmdNewAppointment, 0);
      ASSERT_TRUE(WaitPage());
      ASSERT_TRUE(driver_.Type(u"Te"));  // the subject editor, opened by the first letter
      ASSERT_TRUE(driver_.Key(ui::key::SoftLeft));
      ASSERT_TRUE(driver_.Key(ui::key::Down));
      ASSERT_TRUE(driver_.Key(ui::key::Down));
      ASSERT_TRUE(driver_.Key(ui::key::Return));  // the start date's picker
      ASSERT_TRUE(driver_.Key(ui::key::Down));    // a week on
      ASSERT_TRUE(driver_.Key(leave));
      ASSERT_TRUE(driver_.Key(leave));
    });
    EXPECT_EQ(Appointments(), leave == ui::key::Escape ? 0u : 1u) << leave;
  }
  CPimConnection c;
  ASSERT_TRUE(c.Logon(nullptr, false, nullptr, 0, nullptr));
  plat::store::ItemCollection all;
  ASSERT_TRUE(c.GetFolderItems(plat::store::kFolderCalendar, nullptr, false, all));
  const plat::store::Item* stored = all.At(1);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->Text(plat::store::tag::kSubject), u"Te");
  constexpr int kSundayAWeekOn = 46376;  // 2026-12-20, a week after the clock's day
  EXPECT_EQ(static_cast<int>(stored->Date(plat::store::tag::kStart)), kSundayAWeekOn);
}

// The view selection chosen by a digit key that carries its text (as the
// window delivers it): Search opens with an empty box; typed afterwards, the
// text arrives.
TEST_P(DeviceHandTest, TheKeyThatChoosesAViewDoesNotTypeIntoIt) {
  RunApp(u"goto agenda", {}, [&](CApplication&) {
    ASSERT_TRUE(driver_.WaitIdle());
    ASSERT_TRUE(driver_.Key(ui::key::SoftLeft));  // the view selection
    ASSERT_TRUE(driver_.Type(u"7"));              // Search
    const ui::WindowId view = Find(u"DM:Search");
    ASSERT_TRUE(view);
    const ui::WindowId box = Under(view, ui::kEditClass);
    ASSERT_TRUE(box);
    EXPECT_EQ(ui::Text(box), u"");
    ASSERT_TRUE(driver_.Type(u"7"));
    EXPECT_EQ(ui::Text(box), u"7");
  });
}

TEST_P(ApplicationSettingsTest, EverySoundEventOfAHeadlessRunReachesTheTrace) {
  // Open tasks fill the Agenda, so the script's hold lands on a task row.
  {
    CPimConnection pim;
    ASSERT_TRUE(pim.Logon(nullptr, false, nullptr, 0, nullptr));
    for (int i = 1; i <= 16; ++i) {
      plat::store::Item task;
      ASSERT_TRUE(pim.CreateStoreItem(plat::store::ItemKind::kTask, task).ok());
      task.SetText(plat::store::tag::kSubject, plat::FromUtf8("Task " + std::to_string(i)));
      ASSERT_TRUE(pim.GetStore()->SaveItem(task).ok());
    }
  }
  AppRunOptions options;
  options.headless = true;
  // "refresh" and "load" sent to the running program: the information beep each.
  RunApp(u"goto agenda", options, [&](CApplication&) {
    ASSERT_TRUE(trace_.WaitFor("splash ended"));
    for (const char16_t* verb : {u"refresh", u"load"}) {
      CApplication helper;
      AppRunOptions forward;
      forward.root = dir_.str();
      forward.makeDisplay = false;
      EXPECT_EQ(helper.Run(verb, forward), 0);
    }
    ASSERT_TRUE(trace_.WaitFor("colours reloaded"));
    ASSERT_TRUE(trace_.WaitFor("settings reloaded"));
  });
  // The example script: a hold, Mark Complete, a task completed in the Tasks view.
  options.scriptPath = DM_RESOURCE_DIR "/examples/sounds.script";
  EXPECT_EQ(RunScript(u"goto agenda", options), 1);
  // The keypad device has no touch screen: its script's hold touches nothing.
  std::vector<std::string> heard{"sound dialog-information", "sound dialog-information", "sound dialog-question",
                                 "sound dialog-warning", "sound complete"};
  if (!plat::device::Current().hasStylus) heard.erase(heard.begin() + 2);
  EXPECT_EQ(trace_.With("sound "), heard);
}

TEST_P(ApplicationSettingsTest, AFailingScriptEndsTheRunWithItsOwnCode) {
  struct Case {
    const char* name;
    const char* script;
  };
  const Case cases[] = {
      {"unknown command", "wait-idle\nfrobnicate\n"},
      {"answer no box took", "wait-idle\nanswer ok\n"},
      {"no box in time", "wait-box 1\n"},
      {"missing file", nullptr},
  };
  for (const Case& c : cases) {
    AppRunOptions options;
    options.headless = true;
    options.scriptPath = (dir_.path() / "steps.script").string();
    std::filesystem::remove(options.scriptPath);
    if (c.script) dir_.Write("steps.script", c.script);
    EXPECT_EQ(RunScript(u"goto agenda", options), kExitScriptFailed) << c.name;
  }
  // A script that runs to its end: the usual answer.
  AppRunOptions options;
  options.headless = true;
  options.scriptPath = (dir_.path() / "steps.script").string();
  dir_.Write("steps.script", "wait-idle\nkey down\n");
  EXPECT_EQ(RunScript(u"goto agenda", options), 1);
}
