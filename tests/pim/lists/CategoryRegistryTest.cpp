// The category registry and "categoryinfo.dat": names that could break the
// file, colours and time windows, time-based exclusion, growth, icons.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pim/lists/ListsTestSupport.h"
#include "pim/PimTestSupport.h"
#include "pim/CategoryFilter.h"
#include "pim/CategoryRegistry.h"
#include "pim/DirectReader.h"
#include "platform/fs/DeviceFs.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"

namespace {

using liststest::AddTask;

// Paths of the category info file and of the directory where assigned icons are copied.
class CategoryRegistryTest : public pimtest::PimTest {
 protected:
  const std::u16string info = u"\\Program Files\\Daymire\\categoryinfo.dat";
  const std::u16string icons = u"\\Program Files\\Daymire\\Assigned";
};

// Reads the bytes as little-endian UTF-16; starting at 2 skips the byte-order mark, and i + 1 <
// size drops a trailing odd byte.
std::u16string Utf16Text(const std::string& bytes) {
  std::u16string out;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  return out;
}

TEST_F(CategoryRegistryTest, AwkwardNamesSurviveTheFileAndCannotPoseAsOtherKeys) {
  CCategoryRegistry reg;
  reg.Load(conn.get(), info, icons);
  const std::u16string names[] = {u"a=b",        u"  Leading",  u"x||y",    u"_event_ ", u"Work.Time",
                                  u"|~x_Event_", u"Work",       u"pipe|",   u"Plain"};
  // Names with '=', '|', '.', spaces, or that resemble the special keys are accepted as ordinary
  // names.
  for (const auto& n : names) ASSERT_GE(reg.Register(n, false), 0) << plat::ToUtf8(n);
  // Rejected: empty, blank, the special keys (matched without case), names holding a comma or a
  // line break, and "WORK", a case-only duplicate of "Work".
  for (const auto& bad : {u"", u"_Event_", u"_NOCATEGORIES_", u"a,b", u"line\r\nbreak", u"   ", u"WORK"})
    EXPECT_EQ(reg.Register(bad, false), -1) << plat::ToUtf8(bad);
  std::uint32_t colour = 0x00102030;
  // Colours count up from 0x00102030 in array order, so "Work", seventh, gets 0x00102036.
  for (const auto& n : names) reg.SetColour(n, colour++);
  reg.SetSpecialColour(CCategoryRegistry::kSpecialEvents, 0x01ABCDEF);
  // 7 is no special index; the file below still has just the two special lines.
  reg.SetSpecialColour(7, 0x123456);  // no such special entry: nothing
  TimeWindow w;
  w.weekdayValid = true;
  // Minutes after midnight: 480 is 08:00 and 1020 is 17:00.
  w.weekdayFrom = 480;
  w.weekdayTo = 1020;
  reg.SetTimeWindow(u"Work", w);
  reg.SetTimeWindow(u"a=b", w);
  ASSERT_TRUE(reg.SaveInfo());

  const auto bytes = plat::fs::ReadFile(info);
  ASSERT_TRUE(bytes);
  const std::u16string text = Utf16Text(*bytes);
  // The high byte is written first and then the three low bytes in reverse: 0x01ABCDEF appears as
  // 01efcdab and 0x00102036 as 00362010.
  EXPECT_EQ(text.rfind(u"_NoCategories_=ffffffff\r\n_Event_=01efcdab\r\n", 0), 0u);
  // The window goes on its own "Work.Time" line right after the colour, separate from the name
  // "Work.Time" registered above.
  EXPECT_NE(text.find(u"\r\nWork=00362010\r\nWork.Time=480,1020\r\n"), std::u16string::npos);
  // One line per entry: no name added a line of its own or a second "=".
  std::size_t lines = 0;
  for (std::size_t p = 0; (p = text.find(u"\r\n", p)) != std::u16string::npos; p += 2) ++lines;
  // Two special lines, nine names and two windows: no name added a line.
  EXPECT_EQ(lines, 2u + 9u + 2u);

  CCategoryRegistry again;
  again.Load(conn.get(), info, icons);  // the names are not in the store: nothing is taken
  for (const auto& n : names) again.Register(n, false);
  // ReadInfoBytes returns the 13 lines taken in, which restore each colour and both windows.
  EXPECT_EQ(again.ReadInfoBytes(*bytes), 2 + 9 + 2);
  colour = 0x00102030;
  for (const auto& n : names) {
    int i = -1;
    ASSERT_TRUE(again.Find(n, &i));
    CategoryEntry e;
    ASSERT_TRUE(again.Entry(i, e));
    EXPECT_EQ(e.colour, colour++) << plat::ToUtf8(n);
    EXPECT_EQ(e.window.enabled, n == u"Work" || n == u"a=b") << plat::ToUtf8(n);
  }
  CategoryEntry special;
  ASSERT_TRUE(again.Special(CCategoryRegistry::kSpecialEvents, special));
  EXPECT_EQ(special.colour, 0x01ABCDEFu);
  ASSERT_TRUE(again.Special(CCategoryRegistry::kSpecialUncategorised, special));
  // The uncategorised special was written as ffffffff and reads back as kNoColour.
  EXPECT_EQ(special.colour, kNoColour);
}

TEST_F(CategoryRegistryTest, LoadsTheStoreCategoriesSortedAndGrowsWhenFull) {
  // The task's category string supplies the three names the registry loads from the store.
  AddTask(*conn->GetStore(), u"t", NoDate, NoDate, false, u"zeta, Alpha, mid");
  CCategoryRegistry reg;
  EXPECT_TRUE(reg.Load(conn.get(), info, icons));
  ASSERT_EQ(reg.Count(), 3);
  CategoryEntry e;
  std::vector<std::u16string> order;
  for (int i = 0; i < 3; ++i) {
    reg.Entry(i, e);
    order.push_back(e.name);
  }
  EXPECT_EQ(order, (std::vector<std::u16string>{u"Alpha", u"mid", u"zeta"}));
  // Three entries start with room for 53; registering 120 more makes it grow.
  EXPECT_EQ(reg.Capacity(), 53);
  for (int i = 0; i < 120; ++i) ASSERT_GE(reg.Register(u"extra " + plat::FromUtf8(std::to_string(i)), false), 0) << i;
  EXPECT_EQ(reg.Count(), 123);
  EXPECT_GE(reg.Capacity(), 123);

  // Written to the store when asked.
  EXPECT_GE(reg.Register(u"Stored", true), 0);
  std::vector<CategoryRecord> table;
  ASSERT_TRUE(ReadCategoryTable(*conn->GetStore(), table, 127));
  bool found = false;
  for (const auto& r : table) found = found || r.name == u"Stored";
  EXPECT_TRUE(found);
  // Counting uses by name ignores case: "ALPHA" finds the task's "Alpha".
  EXPECT_EQ(CountCategoryUse(*conn->GetStore(), u"ALPHA"), 1);
  EXPECT_EQ(CountCategoryUse(*conn->GetStore(), u"Stored"), 0);
  // Deleted from the store by name without case; a second time finds nothing.
  EXPECT_TRUE(DeleteCategoryRecord(*conn->GetStore(), u"STORED"));
  ASSERT_TRUE(ReadCategoryTable(*conn->GetStore(), table, 127));
  for (const auto& r : table) EXPECT_NE(r.name, u"Stored");
  EXPECT_FALSE(DeleteCategoryRecord(*conn->GetStore(), u"Stored"));

  // Forgotten entries keep their place and drop out of the rows.
  reg.ForgetCategory(u"Alpha");
  ASSERT_TRUE(reg.EntryForRow(false, 0, e));
  EXPECT_EQ(e.name, u"mid");
  // With true the same entry is found two rows later.
  ASSERT_TRUE(reg.EntryForRow(true, 2, e));
  EXPECT_EQ(e.name, u"mid");
  EXPECT_FALSE(reg.EntryForRow(false, 500, e));
}

TEST_F(CategoryRegistryTest, TimeWindowsExcludeOutsideTheirRange) {
  CCategoryRegistry reg;
  // No store and no info file: only the names registered below exist.
  reg.Load(nullptr, u"", icons);
  reg.Register(u"Office", false);
  reg.SetTimeWindow(u"Office", ParseTimeWindow(u"480,1020"));
  reg.Register(u"Always", false);
  struct Case {
    // The window is set for weekdays only, so the Saturday case is excluded all day.
    int day, hour, minute;  // March 2026: the 10th is a Tuesday, the 14th a Saturday
    bool excluded;
  } cases[] = {{10, 17, 0, true}, {10, 7, 59, true}, {10, 8, 0, false}, {10, 16, 59, false}, {14, 12, 0, true}};
  for (const Case& c : cases) {
    plat::LocalTime t{};
    t.year = 2026;
    t.month = 3;
    t.day = c.day;
    t.hour = c.hour;
    t.minute = c.minute;
    // Fixing the clock is what ExcludedNow reads as the current time.
    plat::Clock::Fix(t);
    CCategoryItemsVariable out;
    // The count is the number of excluded categories: at most 1, since "Always" has no window.
    EXPECT_EQ(reg.ExcludedNow(out), c.excluded ? 1 : 0) << c.day << " " << c.hour << ":" << c.minute;
    // The set matches "office" to the registered "Office" without case.
    EXPECT_EQ(out.Contains(u"office"), c.excluded);
  }
}

TEST(CategoryTimeWindowText, ReadAndWritten) {
  struct Case {
    const char16_t* text;
    bool weekday, weekend;
    const char16_t* written;
  } cases[] = {
      {u"480,1020", true, false, u"480,1020"},
      {u"480,1020,600,900", true, true, u"480,1020,600,900"},
      {u",,600,900", false, true, u",,600,900"},
      {u"", false, false, u""},
      {u"abc", false, false, u""},
      {u"99999999999,5", false, false, u""},
      {u"480,5000", false, false, u""},
      {u"480", false, false, u""},
  };
  for (const Case& c : cases) {
    const TimeWindow w = ParseTimeWindow(c.text);
    EXPECT_EQ(w.weekdayValid, c.weekday) << plat::ToUtf8(c.text);
    EXPECT_EQ(w.weekendValid, c.weekend) << plat::ToUtf8(c.text);
    EXPECT_EQ(FormatTimeWindow(w), c.written) << plat::ToUtf8(c.text);
  }
}

TEST_F(CategoryRegistryTest, IconPathsAndAssignedIcons) {
  CCategoryRegistry reg;
  reg.Load(nullptr, info, icons);
  // Names that differ only in characters a file name cannot hold get files of their own.
  const std::pair<const char16_t*, const char16_t*> kFiles[] = {
      {u"Work", u"\\Work.ico"},          {u"a_b", u"\\a_b.ico"},
      {u"a/b", u"\\a~2fb.ico"},          {u"a:b", u"\\a~3ab.ico"},
      {u"a~2fb", u"\\a~7e2fb.ico"},      {u" a b", u"\\~20a b.ico"},
      {u"x:*?\"<>|\\", u"\\x~3a~2a~3f~22~3c~3e~7c~5c.ico"},
  };
  for (const auto& [name, file] : kFiles) EXPECT_EQ(reg.IconPath(name), icons + file);
  ASSERT_TRUE(plat::fs::WriteFileAtomic(u"\\slash.ico", "slash"));
  ASSERT_TRUE(plat::fs::WriteFileAtomic(u"\\colon.ico", "colon"));
  reg.Register(u"a/b", false);
  reg.Register(u"a:b", false);
  // Each name gets its own copy of its source file under its escaped file name.
  ASSERT_TRUE(reg.AssignIcon(u"a/b", u"\\slash.ico"));
  ASSERT_TRUE(reg.AssignIcon(u"a:b", u"\\colon.ico"));
  EXPECT_EQ(plat::fs::ReadFile(reg.IconPath(u"a/b")).value_or(""), "slash");
  EXPECT_EQ(plat::fs::ReadFile(reg.IconPath(u"a:b")).value_or(""), "colon");
  ASSERT_TRUE(reg.RemoveIcon(u"a/b"));
  // Removing the icon of "a/b" leaves the file of "a:b" in place.
  EXPECT_EQ(plat::fs::ReadFile(reg.IconPath(u"a:b")).value_or(""), "colon");

  struct Loader : CCategoryIconLoader {
    CategoryIcon LoadIcon(const std::u16string& path, int sizeClass) override {
      ++calls;
      lastSize = sizeClass;
      return std::make_shared<int>(sizeClass);
    }
    int calls = 0, lastSize = 0;
  } loader;
  reg.SetIconLoader(&loader);
  int index = -1;
  // The lookup ignores case.
  ASSERT_TRUE(reg.Find(u"A/B", &index));
  // No icon file yet: returns null without calling the loader, as calls stays 1 below.
  EXPECT_EQ(reg.IconFor(index, 16), nullptr);  // no file yet
  ASSERT_TRUE(plat::fs::WriteFileAtomic(u"\\source.ico", "icon bytes"));
  ASSERT_TRUE(reg.AssignIcon(u"a/b", u"\\source.ico"));
  EXPECT_EQ(plat::fs::ReadFile(icons + u"\\a~2fb.ico").value_or(""), "icon bytes");
  EXPECT_NE(reg.IconFor(index, 20), nullptr);
  // Size 20 was requested, but the loader is called with size class 16.
  EXPECT_EQ(loader.lastSize, 16);
  // 17 falls into the same class as 20, so the cached icon is reused and the loader is not called
  // again.
  reg.IconFor(index, 17);  // cached per size class
  EXPECT_EQ(loader.calls, 1);
  ASSERT_TRUE(reg.RemoveIcon(u"a/b"));
  EXPECT_FALSE(plat::fs::FileExists(icons + u"\\a~2fb.ico"));
  // Removing the file also drops the cached icon.
  EXPECT_EQ(reg.IconFor(index, 16), nullptr);
  ASSERT_TRUE(reg.AssignSpecialIcon(CCategoryRegistry::kSpecialEvents, u"\\source.ico"));
  // A special icon is stored under its key name.
  EXPECT_TRUE(plat::fs::FileExists(icons + u"\\_Event_.ico"));
  EXPECT_NE(reg.SpecialIconFor(CCategoryRegistry::kSpecialEvents, 32), nullptr);
}

TEST(CategoryFilterKinds, Table) {
  CCategoryItems none, work, both;
  work.Parse(u"Work");
  both.Parse(u"Home, Work");
  CCategoryItemsVariable set, empty;
  set.Parse(u"HOME");
  struct Case {
    int type;
    const CCategoryItemsBase* filter;
    bool none, work, both;
  } cases[] = {
      {0, &set, true, true, true},   {1, &set, true, false, false},  {2, &set, false, false, true},
      {4, &set, true, true, false},  {2, &empty, true, true, true},  {4, nullptr, true, true, true},
      {3, &set, false, false, false}, {-1, &set, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PassesCategoryFilter(none, c.type, c.filter), c.none) << c.type;
    EXPECT_EQ(PassesCategoryFilter(work, c.type, c.filter), c.work) << c.type;
    EXPECT_EQ(PassesCategoryFilter(both, c.type, c.filter), c.both) << c.type;
  }
}

TEST_F(CategoryRegistryTest, AnotherProcesssColourSurvivesTheProgramsSave) {
  CCategoryRegistry program;
  program.Load(conn.get(), info, icons);
  for (const char16_t* n : {u"Home", u"Work", u"Gym"}) ASSERT_GE(program.Register(n, false), 0);
  program.SetColour(u"Home", 0x00000011);
  program.SetColour(u"Work", 0x00000022);
  ASSERT_TRUE(program.SaveInfo());

  // A tool run while the program runs: it colours Work and Gym.
  {
    CCategoryRegistry tool;
    tool.Load(conn.get(), info, icons);
    for (const char16_t* n : {u"Home", u"Work", u"Gym"}) tool.Register(n, false);
    // Two special lines plus one per registered name, "Gym" included though it had no colour yet.
    ASSERT_EQ(tool.ReadInfoBytes(*plat::fs::ReadFile(info)), 2 + 3);
    tool.SetColour(u"Work", 0x00000033);
    tool.SetColour(u"Gym", 0x00000044);
    ASSERT_TRUE(tool.SaveInfo());
  }
  // The program changed Home only.
  program.SetColour(u"Home", 0x00000055);
  ASSERT_TRUE(program.SaveInfo());

  const std::u16string text = Utf16Text(*plat::fs::ReadFile(info));
  // 0x00000055 is written as 00550000: high byte first, then the low three bytes reversed.
  EXPECT_NE(text.find(u"\r\nHome=00550000\r\n"), std::u16string::npos) << plat::ToUtf8(text);
  EXPECT_NE(text.find(u"\r\nWork=00330000\r\n"), std::u16string::npos) << plat::ToUtf8(text);
  EXPECT_NE(text.find(u"\r\nGym=00440000\r\n"), std::u16string::npos) << plat::ToUtf8(text);
  CategoryEntry e;
  int index = -1;
  ASSERT_TRUE(program.Find(u"Gym", &index));
  ASSERT_TRUE(program.Entry(index, e));
  // The save also took the tool's "Gym" colour into the program's own entry.
  EXPECT_EQ(e.colour, 0x00000044u);  // taken in by the program as well
}

}  // namespace

namespace {

using namespace std::string_literals;

class CategoryInfoDamageTest : public CategoryRegistryTest {};

TEST_F(CategoryInfoDamageTest, ADamagedFileIsKeptAsideBeforeTheSaveAndAnUnreadableOneIsLeftAlone) {
  const std::string good = "_NoCategories_=ff123456\r\n_Event_=00abcdef\r\n";
  std::string noise;
  // A fixed formula gives the same noise on every run.
  for (int i = 0; i < 3000; ++i) noise.push_back(static_cast<char>((i * 7919 + 13) % 251));
  const std::string cases[] = {
      noise,                                     // random bytes
      "\xFF\xFE" + noise,                        // a byte-order mark, then random bytes
      "",                                        // empty
      good.substr(0, 31),                        // cut inside a colour
      "\xFF\xFE_\0N\0o"s,                        // UTF-16 cut in a character
      std::string(1 << 20, 'x') + "\n" + good,  // one very long line before valid ones
  };
  ASSERT_TRUE(plat::fs::CreateDirectories(u"\\Program Files\\Daymire"));
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    // Removing the previous case's copy makes the .bad below belong to this case.
    plat::fs::DeleteFile(info + u".bad");
    ASSERT_TRUE(plat::fs::WriteFileAtomic(info, bytes));
    CCategoryRegistry reg;
    reg.Load(conn.get(), info, icons);
    reg.SetSpecialColour(CCategoryRegistry::kSpecialEvents, 0x00445566);
    // The save first moves the damaged file aside to .bad, byte for byte, then writes a new file.
    ASSERT_TRUE(reg.SaveInfo());
    EXPECT_EQ(plat::fs::ReadFile(info + u".bad"), bytes);
    CCategoryRegistry again;
    again.Load(conn.get(), info, icons);
    CategoryEntry e;
    ASSERT_TRUE(again.Special(CCategoryRegistry::kSpecialEvents, e));
    EXPECT_EQ(e.colour, 0x00445566u);
    // The file the save wrote reads whole: the next save keeps nothing aside.
    plat::fs::DeleteFile(info + u".bad");
    ASSERT_TRUE(again.SaveInfo());
    EXPECT_FALSE(plat::fs::FileExists(info + u".bad"));
  }
  // A second damaged file does not push out the first one kept aside.
  ASSERT_TRUE(plat::fs::WriteFileAtomic(info, noise));
  // A .bad already present is kept, and the new damaged file goes to .bad2.
  ASSERT_TRUE(plat::fs::WriteFileAtomic(info + u".bad", "first"));
  CCategoryRegistry reg;
  reg.Load(conn.get(), info, icons);
  ASSERT_TRUE(reg.SaveInfo());
  EXPECT_EQ(plat::fs::ReadFile(info + u".bad"), "first");
  EXPECT_EQ(plat::fs::ReadFile(info + u".bad2"), noise);

  // Setting the mode to 0 does not stop the superuser from reading, so the check runs only for
  // other users.
  if (geteuid() != 0) {  // the superuser reads every file
    const std::string path = plat::fs::ToLinuxPath(info);
    ASSERT_TRUE(plat::fs::WriteFileAtomic(info, good));
    ::chmod(path.c_str(), 0);
    CCategoryRegistry locked;
    locked.Load(conn.get(), info, icons);
    // An unreadable file makes the save fail and leaves the file as it was, with nothing moved
    // aside.
    EXPECT_FALSE(locked.SaveInfo());
    ::chmod(path.c_str(), 0644);
    EXPECT_EQ(plat::fs::ReadFile(info), good);
    EXPECT_FALSE(plat::fs::FileExists(info + u".bad3"));
  }
}

}  // namespace
