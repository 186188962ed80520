// The settings store's table: 173 options in order with their defaults, the
// device-dependent defaults, ids and labels, and a fresh file.
#include "settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/fs/DeviceFs.h"
#include "platform/locale/Locale.h"
#include "platform/text/Print.h"
#include "platform/text/Utf.h"
#include "support/TempDir.h"

namespace {

// One expected table entry. Rows with a null default skip the file-text check, and those values
// are checked in DefaultsThatDependOnTheDeviceAndData.
struct Row {
  const char16_t* key;
  const char16_t* fileDefault;  // null: depends on the device or other data
};

// Keys and defaults in table order.
const Row kRows[] = {
    {u"Cal.WeekOne", u"1"},
    {u"Cal.1stDayOfWeek", u"0"},
    {u"Cal.HrStatBegin", u"6"},
    {u"Cal.HrStatEnd", u"20"},
    {u"Cal.HrStatWorkBegin", u"8"},
    {u"Cal.HrStatWorkEnd", u"17"},
    {u"Cal.HrStatDivisions", u"1"},
    {u"Cal.PastAppts", u"1"},
    {u"Cal.ShowEvents", u"0"},
    {u"Icon.Reminder", u"1"},
    {u"Icon.Recurring", u"1"},
    {u"Icon.Attendees", u"1"},
    {u"Icon.Note", u"1"},
    {u"Icon.Conflict", u"1"},
    {u"Icon.Sensitivity", u"1"},
    {u"Icon.Priority", u"1"},
    {u"Icon.TeamTask", u"1"},
    {u"Icon.Hyperlink", u"1"},
    {u"CalTask.Sort1", u"4"},
    {u"CalTask.Order1", u"0"},
    {u"CalTask.Sort2", u"2"},
    {u"CalTask.Order2", u"1"},
    {u"CalTask.Sort3", u"1"},
    {u"CalTask.Order3", u"1"},
    {u"Rmd.TaskOn", u"1"},
    {u"Rmd.Task", u"480"},
    {u"Rmd.ApptOn", u"1"},
    {u"Rmd.Appt", u"15"},
    {u"Rmd.EventOn", u"1"},
    {u"Rmd.Event", u"1080"},
    {u"App.Font", nullptr},
    {u"App.SplashDelay", u"1500"},
    {u"App.Updates", u"0"},
    {u"App.Cleartype", u"1"},
    {u"App.ViewLast", u"3"},
    {u"App.ViewMenu", u"1"},
    {u"App.ViewStartup", u"0"},
    {u"App.ViewOrder", nullptr},
    {u"App.AsDefCalendar", u"0"},
    {u"App.AsDefContacts", u"0"},
    {u"App.AsDefTasks", u"0"},
    {u"App.TextColors", u"0"},
    {u"App.IndicatorColors", u"0"},
    {u"App.DatePickFocus", u"1"},
    {u"App.ApplyFilterOnNew", u"0"},
    {u"App.AutoSaveText", u"0"},
    {u"App.ApptSubj", nullptr},
    {u"App.ApptLocn", nullptr},
    {u"App.TaskSubj", nullptr},
    {u"App.PrvTextBold", u"0"},
    {u"App.PrvHdrBold", u"0"},
    {u"App.ConfirmOnDelete", u"1"},
    {u"App.PPCNavBar", nullptr},
    {u"App.PreviewSize", nullptr},
    {u"App.ImgNoItems", nullptr},
    {u"App.ImgApptPrv", nullptr},
    {u"App.ImgTaskPrv", nullptr},
    {u"App.InputModePref", u"7"},
    {u"App.InputModeLast", u"1"},
    {u"App.IconSet", u""},
    {u"App.Theme", u""},
    {u"App.Palette", u""},
    {u"App.UserTips", u"0"},
    {u"App.LegacyAddins", u"0"},
    {u"App.PPCKeyMod", u"0"},
    {u"Week.ContentSize", u"7"},
    {u"Week.DateSize", u"7"},
    {u"Week.TextBold", u"0"},
    {u"Week.DateBold", u"1"},
    {u"Week.Compressed", u"0"},
    {u"Week.Timeline", u"3"},
    {u"Week.WkNumbers", u"1"},
    {u"Week.Tasks", u"1"},
    {u"Week.CompletedTasks", u"1"},
    {u"Week.OverdueTasks", u"1"},
    {u"Week.UndatedTasks", u"1"},
    {u"Week.TodayAtTop", u"1"},
    {u"Week.TopDown", u"0"},
    {u"Week.TitleDate", nullptr},
    {u"Week.BoxDate", nullptr},
    {u"Week.NavByWeek", u"0"},
    {u"Week.DatePos", u"0"},
    {u"Week.Categories", u""},
    {u"Week.NoCategories", u"0"},
    {u"Agenda.Days", u"5"},
    {u"Agenda.TextSize", u"8"},
    {u"Agenda.DateSize", u"8"},
    {u"Agenda.TextBold", u"0"},
    {u"Agenda.DateBold", u"1"},
    {u"Agenda.Compressed", u"0"},
    {u"Agenda.Timeline", u"1"},
    {u"Agenda.Tasks", u"1"},
    {u"Agenda.CompletedTasks", u"1"},
    {u"Agenda.OverdueTasks", u"1"},
    {u"Agenda.UndatedTasks", u"1"},
    {u"Agenda.WrapAppts", u"1"},
    {u"Agenda.WrapTasks", u"1"},
    {u"Agenda.Date", nullptr},
    {u"Agenda.Categories", u""},
    {u"Agenda.NoCategories", u"0"},
    {u"Tasks.TextSize", u"8"},
    {u"Tasks.HeaderSize", u"8"},
    {u"Tasks.TextBold", u"0"},
    {u"Tasks.HeaderBold", u"1"},
    {u"Tasks.Wrap", u"1"},
    {u"Tasks.Compressed", u"0"},
    {u"Tasks.ShowDone", u"1"},
    {u"Tasks.EntryBar", u"0"},
    {u"Tasks.Grouping", u"11"},
    {u"Tasks.GroupOrder", u"0"},
    {u"Tasks.Sort1", u"4"},
    {u"Tasks.Order1", u"0"},
    {u"Tasks.Sort2", u"2"},
    {u"Tasks.Order2", u"1"},
    {u"Tasks.Sort3", u"1"},
    {u"Tasks.Order3", u"1"},
    {u"Tasks.Categories", u""},
    {u"Tasks.NoCategories", u"0"},
    {u"Tasks.CategoriesExp", u""},
    {u"Tasks.GroupExp", u"0"},
    {u"Month.Preview", u"1"},
    {u"Month.TextSize", u"7"},
    {u"Month.Days", u"0"},
    {u"Month.1stDayOfWeek", u"0"},
    {u"Month.Display", u"2"},
    {u"Month.Tasks", u"1"},
    {u"Month.CompletedTasks", u"1"},
    {u"Month.OverdueTasks", u"1"},
    {u"Month.UndatedTasks", u"1"},
    {u"Month.GoToView", u"2"},
    {u"Month.PrevPosn", nullptr},
    {u"Month.PrevIcons", u"1"},
    {u"Month.TitleDate", nullptr},
    {u"Month.WkNumbers", u"0"},
    {u"Month.SMTWRFS", u"0"},
    {u"Month.Categories", u""},
    {u"Month.NoCategories", u"0"},
    {u"Today.TextSize", u"8"},
    {u"Today.TextBold", u"0"},
    {u"Today.Timeline", u"1"},
    {u"Today.Compressed", u"0"},
    {u"Today.Tasks", u"1"},
    {u"Today.CompletedTasks", u"1"},
    {u"Today.OverdueTasks", u"1"},
    {u"Today.UndatedTasks", u"1"},
    {u"Today.WrapAppts", u"1"},
    {u"Today.WrapTasks", u"1"},
    {u"Today.Categories", u""},
    {u"Today.NoCategories", u"0"},
    {u"HourlyDay.Begin", u"0"},
    {u"HourlyDay.End", u"24"},
    {u"HourlyDay.WorkBegin", u"6"},
    {u"HourlyDay.WorkEnd", u"18"},
    {u"HourlyDay.Limit", u"1"},
    {u"HourlyDay.Resolution", u"30"},
    {u"HourlyDay.AltTimeZoneOn", u"0"},
    {u"HourlyDay.AltTimeZone", u"0"},
    {u"HourlyDay.Categories", u""},
    {u"HourlyDay.NoCategories", u"0"},
    {u"Contacts.TextSize", u"9"},
    {u"Contacts.TextBold", u"1"},
    {u"Contacts.PictureBar", u"1"},
    {u"Contacts.Categories", u""},
    {u"Contacts.NoCategories", u"0"},
    {u"Contacts.SmartSearch", u"0"},
    {u"Contacts.ExSrch1", u"1"},
    {u"Contacts.ExSrch2", u"3"},
    {u"Contacts.ExSrch3", u"0"},
    {u"Contacts.OneTouchDial", nullptr},
    {u"Contacts.Compressed", u"0"},
    {u"Search.TextSize", u"9"},
    {u"Search.TextBold", u"1"},
    {u"Search.Type", u"0"},
};

// Each test gets a temporary folder as the device root, holding apptbkg in jpg and gif and taskbkg
// in gif only, so the image defaults can be traced.
class SettingsTable : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::fs::SetRoot(dir.str());
    plat::locale::SetCurrentLocale("en-US");
    dir.Write("Images/apptbkg.jpg", "x");
    dir.Write("Images/apptbkg.gif", "x");
    dir.Write("Images/taskbkg.gif", "x");
  }
  // The text source makes labels "#<id>", except 1604, which is the "%d pt" format for text sizes.
  // It is installed before SetUp, which takes the file name, the version written to the header and
  // the environment.
  void Build(const CSettingsEnvironment& env) {
    store.SetTextSource([](int id) {
      if (id == 1604) return std::u16string(u"%d pt");
      return plat::PrintToString(u"#%d", id);
    });
    store.SetUp(u"\\daymire.dat", u"1.0.3688", env);
  }
  // Other environment fields keep their defaults here. datePicture returns "P<type>", so a date
  // default shows which picture type was chosen, and the font list puts Tahoma second.
  static CSettingsEnvironment Env() {
    CSettingsEnvironment env;
    env.imagesFolder = u"\\Images\\";
    env.datePicture = [](int type) { return plat::PrintToString(u"P%d", type); };
    env.fonts = {u"Courier", u"Tahoma"};
    return env;
  }
  dmtest::TempDir dir;
  CSettingsStore store;
};

// Checks the count against kOptionCount and the 173 rows, each key in table order, each fixed
// default's file text, and that every option counts as default right after setup.
TEST_F(SettingsTable, EveryOptionInOrderWithItsDefault) {
  Build(Env());
  ASSERT_EQ(store.Count(), CSettingsStore::kOptionCount);
  ASSERT_EQ(std::size(kRows), 173u);
  for (int i = 0; i < store.Count(); ++i) {
    const COption* o = store.OptionAt(i);
    ASSERT_EQ(o->Key(), kRows[i].key) << i;
    if (kRows[i].fileDefault) {
      EXPECT_EQ(COptionStore::FileValue(*o), kRows[i].fileDefault) << plat::ToUtf8(o->Key());
    }
    EXPECT_TRUE(o->IsDefault()) << plat::ToUtf8(o->Key());
  }
}

TEST_F(SettingsTable, DefaultsThatDependOnTheDeviceAndData) {
  Build(Env());
  // Text defaults come from text ids (11200, 11202, 11201 shown as "#<id>"). ImgNoItems is empty
  // because the folder has no such image, and apptbkg prefers jpg over gif while taskbkg falls
  // back to gif.
  EXPECT_EQ(store.TextValue(u"App.ViewOrder"), u"2,1,3,6,8,9,11");
  EXPECT_EQ(store.TextValue(u"App.ApptSubj"), u"#11200");
  EXPECT_EQ(store.TextValue(u"App.ApptLocn"), u"#11202");
  EXPECT_EQ(store.TextValue(u"App.TaskSubj"), u"#11201");
  EXPECT_TRUE(store.YesNo(u"App.PPCNavBar"));
  EXPECT_FALSE(store.YesNo(u"Contacts.OneTouchDial"));
  EXPECT_EQ(store.Number(u"App.PreviewSize"), 9u);
  EXPECT_EQ(store.TextValue(u"App.ImgNoItems"), u"");
  EXPECT_EQ(store.TextValue(u"App.ImgApptPrv"), u"\\Images\\apptbkg.jpg");  // jpg before gif
  EXPECT_EQ(store.TextValue(u"App.ImgTaskPrv"), u"\\Images\\taskbkg.gif");
  EXPECT_EQ(store.TextValue(u"Week.TitleDate"), u"P0");
  EXPECT_EQ(store.TextValue(u"Week.BoxDate"), u"P23");
  EXPECT_EQ(store.TextValue(u"Agenda.Date"), u"P56");
  EXPECT_EQ(store.TextValue(u"Month.TitleDate"), u"P0");
  // The font default is Tahoma, the second of the two installed fonts, so the pick has two choices
  // with index 1 current.
  EXPECT_EQ(store.TextValue(u"App.Font"), u"Tahoma");
  auto* font = static_cast<COptionTextPick*>(store.FindByKey(u"App.Font"));
  EXPECT_EQ(font->GetChoiceCount(), 2);
  EXPECT_EQ(font->GetCurrentIndex(), 1);
  auto* prev = static_cast<COptionDword*>(store.FindByKey(u"Month.PrevPosn"));
  EXPECT_EQ(prev->GetChoiceCount(), 4);
  EXPECT_EQ(prev->GetValue(), 0u);
  // The startup view has eight choices: choice 0 labelled from id 2003, choice 1 value 2 labelled
  // "Today", and choice 7 value 11.
  auto* start = static_cast<COptionDword*>(store.FindByKey(u"App.ViewStartup"));
  ASSERT_EQ(start->GetChoiceCount(), 8);
  EXPECT_EQ(start->ChoiceText(0), u"#2003");
  EXPECT_EQ(start->ChoiceValue(1), 2u);
  EXPECT_EQ(start->ChoiceText(1), u"Today");
  EXPECT_EQ(start->ChoiceValue(7), 11u);
}

TEST_F(SettingsTable, SmartphoneWithPhoneOnAWideScreen) {
  // A phone device that is not a Pocket PC, with a 320x240 screen, 131 dpi and day before month.
  CSettingsEnvironment env = Env();
  env.pocketPc = false;
  env.hasPhone = true;
  env.verticalDpi = 131;
  env.screenWidth = 320;
  env.screenHeight = 240;
  env.monthBeforeDay = false;
  Build(env);
  // Compared with the default environment, the nav bar turns off, one-touch dial turns on, the
  // preview size goes from 9 to 11, and the date pictures move from 23 and 56 to 25 and 57.
  EXPECT_FALSE(store.YesNo(u"App.PPCNavBar"));
  EXPECT_TRUE(store.YesNo(u"Contacts.OneTouchDial"));
  EXPECT_EQ(store.Number(u"App.PreviewSize"), 11u);
  EXPECT_EQ(store.TextValue(u"Week.BoxDate"), u"P25");
  EXPECT_EQ(store.TextValue(u"Agenda.Date"), u"P57");
  // Month.PrevPosn drops from four choices to two, the first with value 2, and its default becomes
  // 3.
  auto* prev = static_cast<COptionDword*>(store.FindByKey(u"Month.PrevPosn"));
  ASSERT_EQ(prev->GetChoiceCount(), 2);
  EXPECT_EQ(prev->ChoiceValue(0), 2u);
  EXPECT_EQ(prev->GetValue(), 3u);
}

TEST_F(SettingsTable, SmallScreenHasTwoPreviewPositions) {
  // With a 176x220 screen, only the screen size differs from Env(); the two preview positions hold
  // values 1 then 0.
  CSettingsEnvironment env = Env();
  env.screenWidth = 176;
  env.screenHeight = 220;
  Build(env);
  auto* prev = static_cast<COptionDword*>(store.FindByKey(u"Month.PrevPosn"));
  ASSERT_EQ(prev->GetChoiceCount(), 2);
  EXPECT_EQ(prev->ChoiceValue(0), 1u);
  EXPECT_EQ(prev->ChoiceValue(1), 0u);
}

TEST_F(SettingsTable, IdsInlineAndLabels) {
  Build(Env());
  // Several options share one id (1100, 1200, 1301, 3849, 3850), and options sharing an id can
  // differ in Inline, as Week.Timeline and Today.Timeline do.
  struct { const char16_t* key; int id; bool inl; } cases[] = {
      {u"Cal.WeekOne", 9999, true},        {u"Cal.1stDayOfWeek", 1100, true}, {u"Month.1stDayOfWeek", 1100, true},
      {u"App.Font", 1000, true},           {u"Agenda.TextSize", 1200, true}, {u"Week.ContentSize", 1200, true},
      {u"Week.Timeline", 1200, false},     {u"Today.Timeline", 1200, true},  {u"Rmd.TaskOn", 1301, false},
      {u"Rmd.ApptOn", 1301, true},         {u"Tasks.Grouping", 3849, true},  {u"CalTask.Sort2", 3849, true},
      {u"Tasks.GroupOrder", 3850, true},   {u"Tasks.Order3", 3850, true},    {u"App.ViewMenu", 9998, true},
      {u"HourlyDay.AltTimeZone", 9999, false}, {u"Tasks.Categories", 9999, false}, {u"App.Theme", 9999, false},
      {u"App.LegacyAddins", 9999, false},  {u"Agenda.DateSize", 9999, true}};
  for (auto& c : cases) {
    const COption* o = store.FindByKey(c.key);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->Id(), c.id) << plat::ToUtf8(c.key);
    EXPECT_EQ(o->Inline(), c.inl) << plat::ToUtf8(c.key);
  }
  // Tasks.Order1's name is its label text after two spaces.
  EXPECT_EQ(store.FindByKey(u"Tasks.Order1")->Name(), u"  #726");
  EXPECT_EQ(store.FindByKey(u"Tasks.Sort1")->Name(), u"#718");
  // Text sizes go through the "%d pt" format of id 1604.
  EXPECT_EQ(store.FindByKey(u"Week.ContentSize")->ValueText(), u"7 pt");
  EXPECT_EQ(store.FindByKey(u"Month.TextSize")->GetChoiceCount(), 4);
  // Hour values are shown as times; hour 24 wraps to midnight.
  EXPECT_EQ(store.FindByKey(u"HourlyDay.End")->ValueText(), u"12:00 AM");  // hour 24: midnight
  EXPECT_EQ(store.FindByKey(u"Cal.HrStatBegin")->ValueText(), u"6:00 AM");
  // The time-zone option takes its choice count from a range, 100000 choices.
  EXPECT_EQ(store.FindByKey(u"HourlyDay.AltTimeZone")->GetChoiceCount(), 100000);
  EXPECT_EQ(store.FindByKey(u"Rmd.Appt")->ValueText(), u"15 #500");
  // ResetById with a shared id resets the first option with it.
  store.SetFromText(u"Cal.1stDayOfWeek", u"1");
  store.SetFromText(u"Month.1stDayOfWeek", u"6");
  // Only Cal.1stDayOfWeek, the first of the two options with id 1100, goes back to 0;
  // Month.1stDayOfWeek keeps 6.
  store.ResetById(1100);
  EXPECT_EQ(store.Number(u"Cal.1stDayOfWeek"), 0u);
  EXPECT_EQ(store.Number(u"Month.1stDayOfWeek"), 6u);
}

TEST_F(SettingsTable, FreshFileHasHeaderAndEveryLineInOrder) {
  // Save writes UTF-16 little-endian after an FF FE mark. Every line ends in CR LF: three header
  // lines (application, version, device), then one "key=value" line per option in table order.
  Build(Env());
  store.SetDeviceLine(u"Pocket PC");
  ASSERT_TRUE(store.Save());
  std::string bytes = dir.Read("daymire.dat");
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  // Each pair of bytes after the mark is joined low byte first into one UTF-16 unit.
  std::u16string text((bytes.size() - 2) / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                    (static_cast<unsigned char>(bytes[3 + 2 * i]) << 8));
  std::vector<std::u16string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(u"\r\n", pos);
    ASSERT_NE(end, std::u16string::npos) << "every line ends with CR LF";
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  ASSERT_EQ(lines.size(), 3u + 173u);
  EXPECT_EQ(lines[0], u"Application=Daymire");
  EXPECT_EQ(lines[1], u"Version=1.0.3688");
  EXPECT_EQ(lines[2], u"Device=Pocket PC");
  // Only the key before '=' is compared; values are checked in EveryOptionInOrderWithItsDefault.
  for (size_t i = 0; i < 173; ++i) EXPECT_EQ(lines[3 + i].substr(0, lines[3 + i].find(u'=')), kRows[i].key);

  // Values set survive a save and a load; a broken line keeps every other value.
  ASSERT_TRUE(store.SetFromText(u"Agenda.Days", u"3"));
  ASSERT_TRUE(store.SetFromText(u"Week.Categories", u"Work,Home"));
  ASSERT_TRUE(store.Save());
  // A second store with empty label texts reads the saved file: both changed values come back, and
  // the file is not reported damaged.
  CSettingsStore again;
  again.SetTextSource([](int) { return std::u16string(); });
  again.SetUp(u"\\daymire.dat", u"1.0.3688", Env());
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.Number(u"Agenda.Days"), 3u);
  EXPECT_EQ(again.TextValue(u"Week.Categories"), u"Work,Home");
  EXPECT_FALSE(again.Damaged());
}

}  // namespace

namespace {

// The views read options on their load and paint threads while the window
// thread changes them (filter commands write "Agenda.Categories" and
// "Agenda.Tasks"). Under ThreadSanitizer this shows any unguarded access.
TEST_F(SettingsTable, OptionsReadOnOtherThreadsWhileTheyChange) {
  // One reader thread reads a text, a yes/no with a fallback of true, and the whole store as
  // bytes, while this thread keeps changing two options.
  Build(Env());
  std::atomic<bool> stop{false};
  std::atomic<int> readsSeen{0};
  std::thread reader([&] {
    while (!stop.load()) {
      const std::u16string text = store.TextValue(u"Agenda.Categories");
      // A read may only see the empty default or one of the two texts written, never a mix of
      // them.
      EXPECT_TRUE(text.empty() || text == u"Work, Home" || text == u"Birthdays") << plat::ToUtf8(text);
      store.YesNo(u"Agenda.Tasks", true);
      store.SaveToBytes();
      readsSeen.fetch_add(1);
    }
  });
  // The loop runs at least 2000 times and keeps going until the reader has finished 100 rounds, so
  // reads and writes overlap.
  for (int i = 0; i < 2000 || readsSeen.load() < 100; ++i) {
    ASSERT_TRUE(store.SetFromText(u"Agenda.Categories", i % 2 ? u"Work, Home" : u"Birthdays"));
    ASSERT_TRUE(store.SetFromText(u"Agenda.Tasks", i % 2 ? u"1" : u"0"));
  }
  // The reader is stopped and joined before the last check, so that final write and read race with
  // nothing.
  stop.store(true);
  reader.join();
  ASSERT_TRUE(store.SetFromText(u"Agenda.Categories", u"Birthdays"));
  EXPECT_EQ(store.TextValue(u"Agenda.Categories"), u"Birthdays");
}

}  // namespace
