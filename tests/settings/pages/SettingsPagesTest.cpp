// The settings pages on both editions: every page's rows against the options
// they edit, the rules that tie rows together, and the date pictures, driven
// by keys on a headless screen.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "appearance/ColorScheme.h"
#include "base/Message.h"
#include "platform/controls/MessageBox.h"
#include "platform/controls/SoftKeyBar.h"
#include "platform/device/Device.h"
#include "platform/fs/DeviceFs.h"
#include "platform/locale/Locale.h"
#include "platform/testkit/Driver.h"
#include "platform/text/Print.h"
#include "platform/text/Utf.h"
#include "platform/window/Window.h"
#include "settings/SettingsStore.h"
#include "settings/pages/SettingsDlgApplication.h"
#include "settings/pages/SettingsDlgHourlyStatBar.h"
#include "settings/pages/SettingsDlgReminders.h"
#include "settings/pages/SettingsDlgTimeWindow.h"
#include "settings/pages/SettingsPage.h"
#include "settings/pages/SettingsPageServices.h"
#include "support/TempDir.h"
#include "views/DateTimeFormat.h"

namespace ui = plat::ui;
using ui::WindowId;

namespace {

// Turns the owner pointer's low 32 bits into a WindowId, so message boxes reach the platform's
// message-box log.
int BoxPresenter(MessageOwner owner, const std::u16string& text, const std::u16string& caption,
                 unsigned style) {
  return ui::ShowMessageBox(WindowId{static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(owner))},
                            text, caption, style);
}

class SettingsPagesTest : public ::testing::TestWithParam<const char*> {
 protected:
  // The file system root points at the test's temporary directory, so the settings files below are
  // created there. The locale is fixed so date pictures come out the same on every run. The
  // environment and the page services tell the settings and pages which edition runs. The screen
  // takes the selected profile's size, less the soft-key bar for the owner window.
  void SetUp() override {
    ASSERT_TRUE(plat::device::Select(GetParam()));
    plat::fs::SetRoot(dir.str());
    plat::locale::SetCurrentLocale("en-US");
    ui::ResetForTests();
    ui::ClearMessageBoxLog();
    SetMessagePresenter(BoxPresenter);
    CSettingsEnvironment env;
    env.pocketPc = !Keypad();
    env.datePicture = [](int type) {
      std::u16string p;
      BuildDatePicture(type, p, false, false);
      return p;
    };
    settings.SetUp(u"\\daymire.dat", u"1.0", env);
    colours.SetUp(u"\\daymirecolors.dat");
    SettingsPageServices s;
    s.settings = &settings;
    s.colours = &colours;
    s.pocketPc = !Keypad();
    SetSettingsPageServices(s);
    uiThread = std::make_unique<plat::testkit::UiThread>();
    uiThread->Call([this] {
      const auto& p = plat::device::Current();
      ui::MakeScreen(p.screenWidth, p.screenHeight);
      ui::DefineClass(ui::WindowClass{u"owner", ui::DefaultProc, 0xFFFFFF});
      ui::WindowParams params;
      params.className = u"owner";
      params.style = ui::style::Visible;
      params.rect = ui::Rect{0, 0, p.screenWidth, p.screenHeight - ui::SoftKeyBarHeight()};
      owner = ui::MakeWindow(params);
    });
  }
  // The page services are reset to an empty set, so no later test reaches this fixture's stores.
  void TearDown() override {
    uiThread.reset();
    SetSettingsPageServices({});
    SetMessagePresenter(nullptr);
    ui::ResetForTests();
    plat::device::Select("ppc-480x640");
  }
  // A prefix test: only "sp-" profiles count as keypad devices.
  bool Keypad() const { return std::string(GetParam()).rfind("sp-", 0) == 0; }

  // Shows the page modally on the window thread and waits until it is idle.
  void Open(CSettingsDlg_Page& page) {
    // result keeps -100 until Show returns on the window thread.
    result = -100;
    uiThread->Async([this, &page] { result = page.Show(owner); });
    driver.WaitIdle();
  }
  // Back accepts the page; the end code then comes from Show.
  int Close() {
    driver.Key(ui::key::Back);
    driver.WaitIdle();
    return result.load();
  }
  // Waits for idle once after the last key, not after each key.
  void Keys(std::uint32_t key, int times) {
    for (int i = 0; i < times; ++i) driver.Key(key);
    driver.WaitIdle();
  }
  // The keys (or "#id" of text rows) of the page's rows in order.
  std::vector<std::string> RowKeys(CSettingsDlg_Page& page) {
    std::vector<std::string> keys;
    uiThread->Call([&] {
      for (int i = 0; i < page.List().Count(); ++i) {
        const OptionRow* r = page.List().RowAtPosition(i);
        // Option rows are named by their key; text rows, and options without a key, by "#" and the
        // row id.
        if (r->option && !r->option->Key().empty())
          keys.push_back(plat::ToUtf8(r->option->Key()));
        else
          keys.push_back("#" + std::to_string(r->id));
      }
    });
    return keys;
  }
  // Dereferences the lookup directly, so the key must exist in the settings store.
  COption& Opt(const char16_t* key) { return *settings.FindByKey(key); }
  bool Yes(const char16_t* key) { return settings.YesNo(key); }
  std::u16string Text(const char16_t* key) { return settings.TextValue(key); }

  dmtest::TempDir dir;
  CSettingsStore settings;
  CColorScheme colours;
  std::unique_ptr<plat::testkit::UiThread> uiThread;
  plat::testkit::Driver driver;
  WindowId owner;
  std::atomic<int> result{-100};
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Editions, SettingsPagesTest, ::testing::Values("ppc-240x320", "sp-240x320"));

// Each row of each table names an option the stores hold (a misspelt key
// would drop its row without a word), and the pages together reach every
// option a user sets.
TEST_P(SettingsPagesTest, EveryRowNamesAnOptionAndEveryUserOptionHasARow) {
  // Starts with keys the loop below does not list as table rows, so they count as reached.
  std::set<std::u16string> reached = {u"App.ViewOrder",  u"App.ImgApptPrv", u"App.ImgTaskPrv",
                                      u"App.ImgNoItems", u"Rmd.ApptOn",     u"Rmd.EventOn",
                                      u"Rmd.TaskOn"};
  for (const PageTable& table : PageTables()) {
    for (const PageRow& row : table.rows) {
      // Text rows edit no option. Colour rows are looked up in the colour scheme, all others in
      // the settings.
      if (row.kind == PageRow::Kind::kText) continue;
      const COptionStore& store =
          row.kind == PageRow::Kind::kColour ? static_cast<COptionStore&>(colours) : settings;
      const bool deviceOnly = row.when & (kOnlyTouch | kOnlyKeypad);
      // A row limited to one device is only checked where RowShown admits it on this edition.
      // Every row's key still counts as reached.
      if (!deviceOnly || CSettingsDlg_Page::RowShown(row))
        EXPECT_NE(store.FindByKey(row.key), nullptr) << table.name << ": " << plat::ToUtf8(row.key);
      reached.insert(row.key);
    }
  }
  // What no page shows: the program's own memory (last view, filters, input
  // mode, tips, theme and icon set chosen on their own pages, ...).
  const std::set<std::u16string> internal = {
      u"App.SplashDelay",     u"App.Updates",       u"App.ViewLast",   u"App.DatePickFocus",
      u"App.AutoSaveText",    u"App.ApptSubj",      u"App.ApptLocn",   u"App.TaskSubj",
      u"App.InputModeLast",   u"App.IconSet",       u"App.Theme",      u"App.Palette",
      u"App.UserTips",        u"App.LegacyAddins",  u"App.PPCKeyMod",  u"Icon.TeamTask",
      u"Icon.Hyperlink",      u"Week.Compressed",   u"Tasks.EntryBar", u"Tasks.CategoriesExp",
      u"Tasks.GroupExp",      u"Month.Days",        u"Month.GoToView", u"Month.SMTWRFS",
      u"Contacts.Compressed", u"App.InputModePref", u"App.PPCNavBar"};
  std::vector<std::string> missing;
  for (int i = 0; i < settings.Count(); ++i) {
    const std::u16string& key = settings.OptionAt(i)->Key();
    // Category filter keys are left out by their suffixes, and the hourly-day keys by their
    // prefix.
    const bool filter = key.ends_with(u".Categories") || key.ends_with(u".NoCategories");
    const bool hourly = key.starts_with(u"HourlyDay.");  // the hourly views are not built
    if (!reached.count(key) && !internal.count(key) && !filter && !hourly)
      missing.push_back(plat::ToUtf8(key));
  }
  // Comparing with an empty vector makes a failure print every key that has no row.
  EXPECT_EQ(missing, std::vector<std::string>{});
}

TEST_P(SettingsPagesTest, ViewPageRowsInOrderWithFurtherOptionsFirst) {
  CSettingsDlg_Page page(*FindPageTable("search"));
  Open(page);
  // Without a colour list dialog the colours row is left out.
  EXPECT_EQ(RowKeys(page),
            (std::vector<std::string>{"#9109", "Search.TextSize", "Search.TextBold", "Search.Type",
                                      "List.Bkgd", "List.HighlightBkgd", "List.HighlightBox",
                                      "List.Separators", "List.Header", "List.Date"}));
  // Back accepts the page with 1.
  EXPECT_EQ(Close(), 1);
  // The further-options row ends the page with 9600.
  Open(page);
  // The further-options text row is selected first, and Return ends the page with kCmdMoreOptions
  // instead of 1.
  driver.Key(ui::key::Return);
  driver.WaitIdle();
  EXPECT_EQ(result.load(), kCmdMoreOptions);
}

TEST_P(SettingsPagesTest, GlobalPageRowsFollowTheEdition) {
  CSettingsDlg_Page page(*FindPageTable("global"));
  Open(page);
  const std::vector<std::string> keys = RowKeys(page);
  Close();
  const bool touch = !Keypad();
  // The touch edition shows App.PPCNavBar and the keypad edition App.InputModePref, never both.
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "App.PPCNavBar"), touch ? 1 : 0);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "App.InputModePref"), touch ? 0 : 1);
  EXPECT_EQ(keys.back(), "App.AsDefTasks");
  EXPECT_EQ(keys[4], "#9106");
}

TEST_P(SettingsPagesTest, GeneralPageOffersOnlyTheDialogsThatExist) {
  {
    CSettingsDlg_Application page;
    Open(page);
    // With no colour-list or themes service set, rows #9104 and #9117 are absent.
    EXPECT_EQ(RowKeys(page), (std::vector<std::string>{"#9000", "#9107", "#9100", "#9116"}));
    Close();
  }
  SettingsPageServices s = PageServices();
  std::atomic<int> colourLists{0};
  // Once both services exist, the two rows appear. Return on row 1 (#9104) calls the colour-list
  // service exactly once.
  s.showColourList = [&](WindowId, WindowId) { ++colourLists; };
  s.showThemes = [](WindowId) {};
  SetSettingsPageServices(s);
  CSettingsDlg_Application page;
  Open(page);
  EXPECT_EQ(RowKeys(page), (std::vector<std::string>{"#9000", "#9104", "#9117", "#9107", "#9100", "#9116"}));
  Keys(ui::key::Down, 1);
  driver.Key(ui::key::Return);
  driver.WaitIdle();
  EXPECT_EQ(colourLists.load(), 1);
  Close();
}

TEST_P(SettingsPagesTest, ACustomDatePictureSurvivesOpeningAndClosingThePage) {
  auto& date = dynamic_cast<COptionText&>(Opt(u"Agenda.Date"));
  // A custom picture that no picture type produces must survive a plain open and close, and also
  // one where the selection moves.
  date.SetValue(u"'Day' d 'of' MMMM");  // no picture type gives it
  for (int round = 0; round < 2; ++round) {
    CSettingsDlg_Page page(*FindPageTable("agenda"));
    Open(page);
    if (round == 1) Keys(ui::key::Down, 3);  // wander, change nothing
    EXPECT_EQ(Close(), 1);
    EXPECT_EQ(date.Value(), u"'Day' d 'of' MMMM");
  }
  // Choosing a picture writes it: the chooser is row 6; Right moves from the
  // first choice to the second (type 20).
  CSettingsDlg_Page page(*FindPageTable("agenda"));
  Open(page);
  // Row 6 is the date chooser; Right moves it from the first type to the second, and closing
  // writes that type's picture.
  Keys(ui::key::Down, 6);
  Keys(ui::key::Right, 1);
  Close();
  std::u16string second;
  ASSERT_TRUE(BuildDatePicture(CDatePictureChooser::Types(CDatePictureChooser::Table::kDayDates)[1], second,
                               false, false));
  EXPECT_EQ(date.Value(), second);
}

TEST_P(SettingsPagesTest, DateChooserShowsTheSampleDateOfEachType) {
  // The sample's day is moved past 12 so day and month differ.
  plat::LocalTime t{2026, 12, 3, 0, 0, 0};
  double d = 0;
  ASSERT_TRUE(plat::ToOleDate(t, d));
  EXPECT_EQ(CDatePictureChooser::SampleDate(d + 0.5), d + 12);
  // A day past 12 is already unambiguous, so the 13th is returned as it is.
  t.day = 13;
  ASSERT_TRUE(plat::ToOleDate(t, d));
  EXPECT_EQ(CDatePictureChooser::SampleDate(d), d);
  CDatePictureChooser chooser;
  auto* week = dynamic_cast<COptionText*>(&Opt(u"Week.TitleDate"));
  ASSERT_TRUE(chooser.Init(week, CDatePictureChooser::Table::kTitleDates, u"Title", d));
  ASSERT_EQ(chooser.Option().GetChoiceCount(), 12);
  std::u16string picture;
  BuildDatePicture(5, picture, false, false);
  // Each choice text is the sample date formatted with that type's picture; type 5 is checked
  // here.
  EXPECT_EQ(chooser.Option().ChoiceText(5), FormatDate(d, picture, false, false));
  // Nothing has been chosen, so WriteBack writes nothing and returns false.
  EXPECT_FALSE(chooser.WriteBack());  // nothing chosen: nothing written
}

TEST_P(SettingsPagesTest, TaskRowsAreReadOnlyWhileTasksAreOff) {
  // Turning tasks off before the page opens makes the four task rows read-only, while the
  // appointment wrap row stays editable.
  dynamic_cast<COptionYesNo&>(Opt(u"Agenda.Tasks")).SetValue(0);
  CSettingsDlg_Page page(*FindPageTable("agenda"));
  Open(page);
  for (const char16_t* k :
       {u"Agenda.CompletedTasks", u"Agenda.OverdueTasks", u"Agenda.UndatedTasks", u"Agenda.WrapTasks"})
    EXPECT_TRUE(Opt(k).ReadOnly()) << plat::ToUtf8(k);
  EXPECT_FALSE(Opt(u"Agenda.WrapAppts").ReadOnly());
  // "Agenda.Tasks" is row 11; cycling it on frees the rows.
  Keys(ui::key::Down, 11);
  Keys(ui::key::Right, 1);
  EXPECT_TRUE(Yes(u"Agenda.Tasks"));
  EXPECT_FALSE(Opt(u"Agenda.CompletedTasks").ReadOnly());
  // A read-only row does not cycle.
  Keys(ui::key::Left, 1);  // tasks off again
  Keys(ui::key::Up, 1);    // Agenda.WrapTasks
  const bool wrap = Yes(u"Agenda.WrapTasks");
  Keys(ui::key::Right, 1);
  EXPECT_EQ(Yes(u"Agenda.WrapTasks"), wrap);
  Close();
}

TEST_P(SettingsPagesTest, WrapAndCompressedTasksAreNeverBothOn) {
  // The test starts with wrap on and compressed off.
  dynamic_cast<COptionYesNo&>(Opt(u"Tasks.Wrap")).SetValue(1);
  dynamic_cast<COptionYesNo&>(Opt(u"Tasks.Compressed")).SetValue(0);
  CSettingsDlg_Page page(*FindPageTable("tasks"));
  Open(page);
  // Turning on compressed (row 7) turns wrap off. Turning wrap (row 6) back on turns compressed
  // off.
  Keys(ui::key::Down, 7);  // Tasks.Compressed
  Keys(ui::key::Right, 1);
  EXPECT_TRUE(Yes(u"Tasks.Compressed"));
  EXPECT_FALSE(Yes(u"Tasks.Wrap"));
  Keys(ui::key::Up, 1);  // Tasks.Wrap
  Keys(ui::key::Right, 1);
  EXPECT_TRUE(Yes(u"Tasks.Wrap"));
  EXPECT_FALSE(Yes(u"Tasks.Compressed"));
  Close();
}

TEST_P(SettingsPagesTest, HourlyBarHoursKeepTheirOrder) {
  auto hour = [&](const char16_t* k) -> COptionDword& { return dynamic_cast<COptionDword&>(Opt(k)); };
  // The begin hours start at 8 and the end hours at 20 and 19.
  hour(u"Cal.HrStatBegin").SetValue(8);
  hour(u"Cal.HrStatWorkBegin").SetValue(8);
  hour(u"Cal.HrStatEnd").SetValue(20);
  hour(u"Cal.HrStatWorkEnd").SetValue(19);
  CSettingsDlg_HourlyStatBar page;
  Open(page);
  // Raising begin from 8 to 9 drags work begin up to 9, so work begin never comes before begin.
  Keys(ui::key::Right, 1);  // begin 9: the work begin follows
  EXPECT_EQ(settings.Number(u"Cal.HrStatBegin"), 9u);
  EXPECT_EQ(settings.Number(u"Cal.HrStatWorkBegin"), 9u);
  // Work end (row 3) goes from 19 to 20 and then to 21. At 21 it passes the end of 20, so the end
  // follows to 21.
  Keys(ui::key::Down, 3);  // work end 20, then 21: the end follows
  Keys(ui::key::Right, 2);
  EXPECT_EQ(settings.Number(u"Cal.HrStatWorkEnd"), 21u);
  EXPECT_EQ(settings.Number(u"Cal.HrStatEnd"), 21u);
  // The preview band sits below the list, inset by a tenth on each side.
  const ui::Rect preview = [&] {
    ui::Rect r;
    uiThread->Call([&] { r = page.Preview(); });
    return r;
  }();
  EXPECT_GT(preview.Height(), 0);
  // The preview is inset by a tenth of the screen width, which is 24 pixels on a 240-wide screen,
  // within one pixel.
  EXPECT_NEAR(preview.left, plat::device::Current().screenWidth / 10, 1);
  Close();
}

TEST_P(SettingsPagesTest, ReminderSwitchesFollowTheLeadTimes) {
  dynamic_cast<COptionYesNo&>(Opt(u"Rmd.ApptOn")).SetValue(0);
  dynamic_cast<COptionYesNo&>(Opt(u"Rmd.TaskOn")).SetValue(1);
  CSettingsDlg_Reminders page;
  Open(page);
  auto& appt = dynamic_cast<COptionDuration&>(Opt(u"Rmd.Appt"));
  auto& task = dynamic_cast<COptionTime&>(Opt(u"Rmd.Task"));  // a time of day
  EXPECT_TRUE(appt.IsNone());
  EXPECT_FALSE(task.IsNone());
  // The values are changed directly on the UI thread, not by keys. Closing the page then sets each
  // switch from whether its lead time is none.
  uiThread->Call([&] {
    appt.SetValue(30);  // a lead time chosen
    task.ResetToDefault();
    task.SetNone(true);  // none chosen
  });
  Close();
  EXPECT_TRUE(Yes(u"Rmd.ApptOn"));
  EXPECT_FALSE(Yes(u"Rmd.TaskOn"));
}

TEST_P(SettingsPagesTest, TimeWindowRowsAndTheirRules) {
  TimeWindow w;
  w.enabled = true;
  w.weekdayValid = true;
  // The times are in minutes: 540 to 1020. The page shows and steps them in hours.
  w.weekdayFrom = 9 * 60;  // minutes after midnight; the page shows hours
  w.weekdayTo = 17 * 60;
  CSettingsDlg_TimeBasedCategoryFiltering page(w);
  result = -100;
  // The time window page is shown with its own title argument, not through Open.
  uiThread->Async([&] { result = page.Show(owner, u"Work"); });
  driver.WaitIdle();
  std::vector<std::uint32_t> ids;
  bool weekendHoursLocked = false;
  uiThread->Call([&] {
    for (int i = 0; i < page.List().Count(); ++i) ids.push_back(page.List().RowAtPosition(i)->id);
    weekendHoursLocked = page.List().OptionOfRow(5)->ReadOnly();
  });
  // The rows' ids in display order.
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{100, 200, 300, 301, 201, 302, 303, 400}));
  // Row 5 (id 302) is read-only because no weekend range is set.
  EXPECT_TRUE(weekendHoursLocked);  // the weekend range does not count
  Keys(ui::key::Down, 2);
  // Row 2 (weekday from) moves 9 hours, from 9 to 18. The weekday end of 17 would fall before it,
  // so it is pushed to 18 as well: both become 1080 minutes.
  Keys(ui::key::Right, 9);  // from 9 to 18: the to follows
  EXPECT_EQ(page.Result().weekdayFrom, 18 * 60);
  EXPECT_EQ(page.Result().weekdayTo, 18 * 60);
  // Row 0 (id 100) toggles the window off.
  Keys(ui::key::Up, 2);
  Keys(ui::key::Right, 1);  // the window off
  driver.Key(ui::key::Back);
  driver.WaitIdle();
  EXPECT_EQ(result.load(), 1);
  // The result keeps the weekday range valid, but the weekend stays invalid with its end at 0.
  const TimeWindow out = page.Result();
  EXPECT_FALSE(out.enabled);
  EXPECT_TRUE(out.weekdayValid);
  EXPECT_FALSE(out.weekendValid);
  EXPECT_EQ(out.weekendTo, 0);
}
