// The store and its file: escaping, line parsing, broken files, keeping a
// damaged file aside.
#include "settings/OptionStore.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/fs/DeviceFs.h"
#include "platform/locale/Locale.h"
#include "platform/text/Utf.h"
#include "settings/SettingsStore.h"
#include "support/TempDir.h"

namespace {

// Builds UTF-16 little-endian bytes, low byte first, with an optional FF FE mark in front. For
// example u'A' (0x41) gives the bytes 0x41, 0x00.
std::string Utf16(std::u16string_view text, bool mark = true) {
  std::string out = mark ? "\xFF\xFE" : "";
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

TEST(ValueEscaping, RoundTripsEveryText) {
  const std::u16string cases[] = {u"",        u"a\r\nb\r\nc", u"a\r\n\r\nb", u"\r",         u"\n",   u"a\rb",
                                  u"a\nb",    u"||",          u"a||b",       u"|",          u"|~r",  u"x|\r\n",
                                  u"  lead",  u"trail \t",    u" ",          u"a = b",      u"|||~", u"~|~",
                                  std::u16string(u"nul\0x", 5), u"\\Program Files\\a.bmp"};
  for (const auto& text : cases) {
    std::u16string escaped = EscapeValue(text);
    // The escaped form holds no CR or LF, so any value fits on a single line of the file.
    EXPECT_EQ(escaped.find_first_of(u"\r\n"), std::u16string::npos);
    EXPECT_EQ(UnescapeValue(escaped), text) << plat::ToUtf8(escaped);
  }
  // The classic form: line pairs are "||".
  EXPECT_EQ(EscapeValue(u"one\r\ntwo\r\nthree"), u"one||two||three");
  EXPECT_EQ(UnescapeValue(u"one||two||three"), u"one\r\ntwo\r\nthree");
  EXPECT_EQ(EscapeValue(u"plain text"), u"plain text");
}

TEST(ValueEscaping, RandomTextsRoundTripThroughAStore) {
  // A fixed seed makes a failing round repeat on every run.
  std::mt19937 rng(7);
  // The alphabet mixes the escape characters |, ~, r and n with CR, LF, blanks, '=' and NUL, so
  // random texts hit the escaping's edge cases.
  const char16_t alphabet[] = {u'a', u'|', u'~', u'\r', u'\n', u' ', u'\t', u'=', u'r', u'n', 0, u'\u00e9'};
  COptionStore store;
  // Every text id resolves to an empty string.
  store.SetTextSource([](int) { return std::u16string(); });
  COptionText text;
  text.InitText(&store, true, 9999, u"T.Text", 0, std::nullopt, false, false);
  for (int round = 0; round < 2000; ++round) {
    std::u16string s;
    int n = static_cast<int>(rng() % 12);
    for (int i = 0; i < n; ++i) s += alphabet[rng() % std::size(alphabet)];
    text.SetValue(s);
    std::string bytes = store.SaveToBytes();
    // Overwritten before loading, so the check only passes if the value really came back from the
    // saved bytes.
    text.SetValue(u"other");
    store.LoadFromText(bytes);
    ASSERT_EQ(text.Value().value_or(u"?"), s) << round;
  }
}

class StoreFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store's file lives under a fresh temporary root for each test.
    plat::fs::SetRoot(dir.str());
    plat::locale::SetCurrentLocale("en-US");
    store.SetTextSource([](int) { return std::u16string(); });
    CSettingsEnvironment env;
    store.SetUp(u"\\daymire.dat", u"1.0", env);
  }
  void WriteFile(const std::string& bytes) { dir.Write("daymire.dat", bytes); }

  dmtest::TempDir dir;
  CSettingsStore store;
};

struct BrokenFile {
  const char* name;
  std::string bytes;
  std::uint32_t agendaDays;  // expected after Load (default 5)
  bool weekTextBold;         // default no
  bool loaded;
};

// Every case writes a fresh file and loads it. A later case with no valid Agenda.Days still
// expects 5 after an earlier one loaded 3, so each Load starts from defaults. Rejected values
// (abc, -2, 8, NUL) leave the default; a later duplicate wins only if it parses; keys match
// regardless of case and surrounding blanks; a trailing odd byte or a half-written key is dropped.
TEST_F(StoreFile, BrokenFilesLoadWhatIsValid) {
  std::string longLine(20000, 'x');
  const BrokenFile cases[] = {
      {"empty", "", 5, false, true},
      {"mark only", "\xFF\xFE", 5, false, true},
      {"classic", Utf16(u"Agenda.Days=3\r\nWeek.TextBold=1\r\n"), 3, true, true},
      {"LF only", Utf16(u"Agenda.Days=3\nWeek.TextBold=1"), 3, true, true},
      {"CR only", Utf16(u"Agenda.Days=3\rWeek.TextBold=1\r"), 3, true, true},
      {"no mark UTF-16", Utf16(u"Agenda.Days=3\r\nWeek.TextBold=1\r\n", false), 3, true, true},
      {"UTF-8", "Agenda.Days=3\r\nWeek.TextBold=1\r\n", 3, true, true},
      {"UTF-8 mark", "\xEF\xBB\xBF" "Agenda.Days=3\nWeek.TextBold=1\n", 3, true, true},
      {"truncated mid character", Utf16(u"Week.TextBold=1\r\nAgenda.Days=3").append("\x34"), 3, true, true},
      {"truncated mid line", Utf16(u"Week.TextBold=1\r\nAgenda.Da"), 5, true, true},
      {"wrong types", Utf16(u"Agenda.Days=abc\r\nWeek.TextBold=yes\r\n"), 5, false, true},
      {"negative", Utf16(u"Agenda.Days=-2\r\nWeek.TextBold=1\r\n"), 5, true, true},
      {"out of range", Utf16(u"Agenda.Days=8\r\nWeek.TextBold=1\r\n"), 5, true, true},
      {"NUL bytes", Utf16(std::u16string(u"Agenda.Days=\0\0\r\nWeek.TextBold=1\r\n", 33)), 5, true, true},
      {"duplicates: later wins", Utf16(u"Agenda.Days=2\r\nAgenda.Days=6\r\n"), 6, false, true},
      {"duplicate broken later", Utf16(u"Agenda.Days=2\r\nAgenda.Days=zz\r\n"), 2, false, true},
      {"unknown keys and no equals", Utf16(u"Foo.Bar=1\r\njunk\r\n=\r\nAgenda.Days=4\r\n"), 4, false, true},
      {"case and blanks", Utf16(u"  agenda.DAYS \t=  6 \r\n"), 6, false, true},
      {"over-long line", Utf16(plat::FromUtf8(longLine + "=1\r\nAgenda.Days=" + longLine + "\r\nAgenda.Days=2\r\n")), 2,
       false, true},
      {"binary noise", std::string("\x01\x02\x03\xff\x00\x80\x81=\x00", 9), 5, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(c.bytes);
    EXPECT_EQ(store.Load(), c.loaded);
    EXPECT_EQ(store.Number(u"Agenda.Days"), c.agendaDays);
    EXPECT_EQ(store.YesNo(u"Week.TextBold"), c.weekTextBold);
    // App.SplashDelay appears in no case, so it keeps its default of 1500.
    EXPECT_EQ(store.Number(u"App.SplashDelay"), 1500u);  // untouched options keep defaults
  }
}

TEST_F(StoreFile, MissingFileIsAFirstRun) {
  // With no file, Load returns false but the store is not marked damaged; Save then creates the
  // file.
  EXPECT_FALSE(store.Load());
  EXPECT_FALSE(store.Damaged());
  EXPECT_TRUE(store.Save());
  EXPECT_TRUE(store.Load());
}

TEST_F(StoreFile, SplashDelayInLowerCaseWithBlanks) {
  WriteFile(Utf16(u"app.splashdelay = 0\r\n"));
  EXPECT_TRUE(store.Load());
  EXPECT_EQ(store.Number(u"App.SplashDelay"), 0u);
}

TEST_F(StoreFile, ForeignDeviceLineAndHeaderAreIgnored) {
  // The header lines and a device line from another device are ignored, and they do not count as
  // damage.
  WriteFile(Utf16(u"Application=Daymire\r\nVersion=0.9\r\nDevice=Other|Phone\r\nAgenda.Days=2\r\n"));
  EXPECT_TRUE(store.Load());
  EXPECT_FALSE(store.Damaged());
  EXPECT_EQ(store.Number(u"Agenda.Days"), 2u);
}

TEST_F(StoreFile, AllBitsSetIsWrittenMinusOne) {
  // The all-bits value is written as -1.
  ASSERT_TRUE(store.SetFromText(u"Tasks.GroupExp", u"4294967295"));
  store.SetDeviceLine(u"PocketPC");
  ASSERT_TRUE(store.Save());
  std::u16string text = plat::FromUtf8("");
  std::string bytes = dir.Read("daymire.dat");
  EXPECT_NE(bytes.find(Utf16(u"Tasks.GroupExp=-1\r\n", false)), std::string::npos);
  // The saved file starts with the header: application, version and the device line set above.
  EXPECT_EQ(bytes.rfind(Utf16(u"Application=Daymire\r\nVersion=1.0\r\nDevice=PocketPC\r\n"), 0), 0u);
  // Set to 0 so that the check after Load can only pass if the file's -1 was read back.
  ASSERT_TRUE(store.SetFromText(u"Tasks.GroupExp", u"0"));
  EXPECT_TRUE(store.Load());
  EXPECT_EQ(store.Number(u"Tasks.GroupExp"), 0xFFFFFFFFu);
}

TEST_F(StoreFile, SubjectListsRoundTripThroughTheFile) {
  // "||" in text input becomes CRLF pairs.
  ASSERT_TRUE(store.SetFromText(u"App.ApptSubj", u"Lunch||Meeting||Call"));
  EXPECT_EQ(store.TextValue(u"App.ApptSubj"), u"Lunch\r\nMeeting\r\nCall");
  // A value holding a literal "||", an empty line and a lone LF must still round-trip.
  static_cast<COptionText*>(store.FindByKey(u"App.ApptLocn"))->SetValue(u"Room\r\n\r\n||1\n");
  ASSERT_TRUE(store.Save());
  EXPECT_NE(dir.Read("daymire.dat").find(Utf16(u"App.ApptSubj=Lunch||Meeting||Call\r\n", false)), std::string::npos);
  EXPECT_TRUE(store.Load());
  EXPECT_EQ(store.TextValue(u"App.ApptSubj"), u"Lunch\r\nMeeting\r\nCall");
  EXPECT_EQ(store.TextValue(u"App.ApptLocn"), u"Room\r\n\r\n||1\n");
}

TEST_F(StoreFile, DamagedFileIsKeptAsideBeforeItIsReplaced) {
  const std::string broken = Utf16(u"Agenda.Days=3\r\nWeek.TextBold=maybe\r\n");
  WriteFile(broken);
  EXPECT_TRUE(store.Load());
  EXPECT_TRUE(store.Damaged());
  // Only the Week.TextBold line is rejected; Agenda.Days=3 loads.
  EXPECT_EQ(store.RejectedLines(), 1);
  ASSERT_TRUE(store.Save());
  // Save keeps the original bytes aside under .bad before writing the new file, and then clears
  // Damaged.
  EXPECT_EQ(dir.Read("daymire.dat.bad"), broken);
  EXPECT_FALSE(store.Damaged());
  // The file written in its place keeps the valid value.
  EXPECT_TRUE(store.Load());
  EXPECT_EQ(store.Number(u"Agenda.Days"), 3u);
  EXPECT_FALSE(store.Damaged());
  // A second damaged file does not replace the first kept copy.
  WriteFile(std::string("\xFF\xFE") + "A");
  store.Load();
  EXPECT_TRUE(store.Damaged());
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(dir.Read("daymire.dat.bad"), broken);
  // The second damaged file goes to .bad2, so the first copy stays as it was.
  EXPECT_EQ(dir.Read("daymire.dat.bad2"), std::string("\xFF\xFE") + "A");
}

TEST_F(StoreFile, UnreadableFileIsNeverOverwritten) {
  WriteFile(Utf16(u"Agenda.Days=3\r\n"));
  // Removes all permissions so that reading fails.
  std::filesystem::permissions(dir.path() / "daymire.dat", std::filesystem::perms::none);
  // Rights that read the file anyway make the test meaningless, so it is skipped.
  if (plat::fs::ReadFile(u"\\daymire.dat")) GTEST_SKIP() << "running with rights that read any file";
  EXPECT_FALSE(store.Load());
  EXPECT_TRUE(store.Damaged());
  // Save still succeeds and keeps the unreadable file aside as .bad.
  ASSERT_TRUE(store.Save());
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "daymire.dat.bad"));
}

TEST_F(StoreFile, FailedWriteReportsFailure) {
  // The folder does not exist, and Save does not create it.
  store.SetPath(u"\\No Such Folder\\daymire.dat");
  EXPECT_FALSE(store.Save());
}

TEST_F(StoreFile, StoreWithoutIdentityHasNoHeaderAndWritesOnlyChangesWithoutWriteAll) {
  COptionStore plain;
  plain.SetTextSource([](int) { return std::u16string(); });
  COptionDword a, b;
  a.InitRange(&plain, true, 1, u"A.One", 0, 0, 10, 1, true);
  b.InitRange(&plain, true, 2, u"B.Two", 0, 0, 10, 2, true);
  b.SetValue(5);
  // Without SetUp the store writes no header, and only b is written because a still holds its
  // default of 1.
  EXPECT_EQ(plain.SaveToBytes(), Utf16(u"B.Two=5\r\n"));
  plain.SetWriteAll(1);
  // SetWriteAll(1) writes every option, defaults included.
  EXPECT_EQ(plain.SaveToBytes(), Utf16(u"A.One=1\r\nB.Two=5\r\n"));
  EXPECT_EQ(plain.FindById(2), &b);
  // Key lookup ignores case, and an empty key finds nothing.
  EXPECT_EQ(plain.FindByKey(u"b.two"), &b);
  EXPECT_EQ(plain.FindByKey(u""), nullptr);
  EXPECT_EQ(plain.OptionAt(2), nullptr);
  EXPECT_FALSE(plain.AddOption(nullptr));
  plain.ResetById(2);
  // ResetById puts b back to its default of 2.
  EXPECT_EQ(b.GetValue(), 2u);
  // With no path set, both Load and Save fail.
  EXPECT_FALSE(plain.Load());  // no path
  EXPECT_FALSE(plain.Save());
}

}  // namespace

namespace {

TEST_F(StoreFile, UnreadableFilesAreKeptAsideWhole) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"random bytes", std::string("\x9c\x01\xf3\x7f\x00\x80\x81\x45\xd2\x11\xee\x02\x90\x33", 14)},
      {"text without one known line", Utf16(u"Foo.Bar=1\r\nnothing here\r\n")},
      {"cut short in a line", Utf16(u"Application=Daymire\r\nAgenda.Days=3\r\nWeek.TextBo")},
      {"cut short in a value", Utf16(u"Application=Daymire\r\nAgenda.Days=3")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case removes the previous copy so that .bad holds this case's bytes.
    std::filesystem::remove(dir.path() / "daymire.dat.bad");
    WriteFile(c.bytes);
    store.Load();
    EXPECT_TRUE(store.Damaged());
    ASSERT_TRUE(store.Save());
    // Whatever the bytes, the kept copy is the whole file, and the file written in its place loads
    // without damage.
    EXPECT_EQ(dir.Read("daymire.dat.bad"), c.bytes);
    EXPECT_TRUE(store.Load());
    EXPECT_FALSE(store.Damaged());
  }
}

// Two stores on one file: the program's, and a tool's that changes an option
// while the program runs.
class SharedFile : public StoreFile {
 protected:
  void SetUp() override {
    StoreFile::SetUp();
    tool.SetTextSource([](int) { return std::u16string(); });
    CSettingsEnvironment env;
    tool.SetUp(u"\\daymire.dat", u"1.0", env);
    // Both stores start from this file: Agenda.Days 2 and Week.TextBold 1.
    WriteFile(Utf16(u"Application=Daymire\r\nVersion=1.0\r\nAgenda.Days=2\r\nWeek.TextBold=1\r\n"));
    ASSERT_TRUE(store.Load());
  }
  // The tool's whole run: read, set, write.
  void ToolSets(const char16_t* key, const char16_t* value) {
    // The tool reads the file, sets one option and writes it back.
    ASSERT_TRUE(tool.Load());
    ASSERT_TRUE(tool.SetFromText(key, value));
    ASSERT_TRUE(tool.Save());
  }
  CSettingsStore tool;
};

TEST_F(SharedFile, AnotherProcesssChangeSurvivesTheProgramsSave) {
  ToolSets(u"Agenda.Days", u"4");
  // The program changed something else meanwhile.
  ASSERT_TRUE(store.SetFromText(u"App.SplashDelay", u"0"));
  // Save reads the file again and writes only the options the program changed, so the tool's
  // Agenda.Days stays.
  ASSERT_TRUE(store.Save());
  ASSERT_TRUE(tool.Load());
  EXPECT_EQ(tool.Number(u"Agenda.Days"), 4u);        // the tool's change
  EXPECT_EQ(tool.Number(u"App.SplashDelay"), 0u);    // the program's change
  EXPECT_TRUE(tool.YesNo(u"Week.TextBold"));         // untouched by both
  // After its save the program holds the tool's value as well.
  EXPECT_EQ(store.Number(u"Agenda.Days"), 4u);       // the program took it in
}

TEST_F(SharedFile, TheProgramsOwnChangeOfTheSameOptionIsWrittenLast) {
  ToolSets(u"Agenda.Days", u"4");
  ASSERT_TRUE(store.SetFromText(u"Agenda.Days", u"6"));
  ASSERT_TRUE(store.Save());
  ASSERT_TRUE(tool.Load());
  // For an option both sides changed, the program's value is written last and wins.
  EXPECT_EQ(tool.Number(u"Agenda.Days"), 6u);
}

TEST_F(SharedFile, AnOptionSetBackToItsDefaultElsewhereStaysThere) {
  ToolSets(u"Week.TextBold", u"0");
  // The program never changed Week.TextBold, so its save does not write back the 1 it loaded.
  ASSERT_TRUE(store.Save());
  ASSERT_TRUE(tool.Load());
  EXPECT_FALSE(tool.YesNo(u"Week.TextBold"));
  EXPECT_EQ(tool.Number(u"Agenda.Days"), 2u);
}

TEST_F(SharedFile, AFileDamagedUnderTheProgramIsKeptAsideNotTakenIn) {
  const std::string noise("\x01\x02\x03\xff\x00", 5);
  // The file is replaced with noise after the program loaded it.
  WriteFile(noise);
  ASSERT_TRUE(store.Save());
  // Save keeps the noise aside as .bad and writes the program's values, so the tool reads
  // Agenda.Days 2 and no damage.
  EXPECT_EQ(dir.Read("daymire.dat.bad"), noise);
  ASSERT_TRUE(tool.Load());
  EXPECT_FALSE(tool.Damaged());
  EXPECT_EQ(tool.Number(u"Agenda.Days"), 2u);
}

}  // namespace
