// The colour scheme: its 54 colours, labels, file, themes and the event colour.
#include "appearance/ColorScheme.h"

#include <gtest/gtest.h>

#include "platform/fs/DeviceFs.h"
#include "platform/locale/Locale.h"
#include "platform/text/Print.h"
#include "support/TempDir.h"

namespace {

// Builds the bytes of a UTF-16 little-endian file: the byte-order mark, then the low byte and the
// high byte of each unit, so u"A=" becomes FF FE 41 00 3D 00.
std::string Utf16(std::u16string_view text) {
  std::string out = "\xFF\xFE";
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

class Scheme : public ::testing::Test {
 protected:
  // Each test gets its own device root and a fixed locale. Labels are just "#" plus the text id,
  // so label checks compare against ids. The event sink is installed after SetUp, so eventCalls
  // counts only the calls made by the test's own loads.
  void SetUp() override {
    plat::fs::SetRoot(dir.str());
    plat::locale::SetCurrentLocale("en-US");
    scheme.SetTextSource([](int id) { return plat::PrintToString(u"#%d", id); });
    scheme.SetUp(u"\\daymirecolors.dat");
    scheme.SetEventColourSink([this](std::uint32_t c) { eventColour = c; ++eventCalls; });
  }
  dmtest::TempDir dir;
  CColorScheme scheme;
  std::uint32_t eventColour = 0;
  int eventCalls = 0;
};

// Every key with its default as "00rrggbb", in table order.
const char* const kDefaults =
    "Appt=00254f81\r\nAppt.Busy=00ff6e6e\r\nAppt.Free=00ff9600\r\nAppt.Tentative=005470ff\r\n"
    "Appt.OutOfOffice=00e466ff\r\nAppt.TodayPast=00bcbcbc\r\nTask.Normal=00254f81\r\nTask.Overdue=00ff6e6e\r\n"
    "Task.Undated=00ff9600\r\nTask.Future=00e466ff\r\nTask.Complete=0064dc6f\r\nContact.Event=00254f81\r\n"
    "Opt.TitleBar1=00ff9600\r\nOpt.TitleBar2=00ffe4c6\r\nOpt.TitleBarTxt=00814c00\r\nTimeStat.Border=00000000\r\n"
    "TimeStat.Bkgd=00ffffff\r\nTimeStat.WorkHours=00ffe8a3\r\nTimeStat.Divisions=00254f81\r\n"
    "Week.BkgdSel=00ffcca3\r\nWeek.BkgdToday=00ffe8a3\r\nWeek.BkgdWkDay=00f0fdff\r\nWeek.BkgdWkEnd=008ccbf5\r\n"
    "Week.Border=00254f81\r\nWeek.Date=00f0fdff\r\nList.Bkgd=00fffcea\r\nList.HighlightBkgd=00ffcca3\r\n"
    "List.HighlightBox=00a48369\r\nList.Header=00254f81\r\nList.HeaderHighlight=00ffcca3\r\n"
    "List.HeaderBox=00254f81\r\nList.Date=00f0fdff\r\nList.DateHighlight=00a48369\r\nList.Separators=00d9d9d9\r\n"
    "Month.HeaderBkgd=00254f81\r\nMonth.Border=00254f81\r\nMonth.Bkgd=00f0fdff\r\nMonth.BkgdAlt=008ccbf5\r\n"
    "Month.BkgdSel=00ffcca3\r\nMonth.BkgdToday=00ffe8a3\r\nMonth.DateWeek=00254f81\r\nMonth.DateSat=00842d2d\r\n"
    "Month.DateSun=00842d2d\r\nMonth.DateSel=00814c00\r\nMonth.HeaderWeek=00f0fdff\r\nMonth.HeaderSat=00ffe27d\r\n"
    "Month.HeaderSun=00ffe27d\r\nPrv.Text=00254f81\r\nPrv.Headers=00812525\r\nPrv.Links=00812525\r\n"
    "Prv.Bkgd=00fffcea\r\nContacts.Name=00254f81\r\nContacts.Info=00254f81\r\nContacts.PicListBkgd=00254f81\r\n";

// With no file on disk LoadScheme returns false, yet all 54 defaults are in place and the event
// sink fires once. The file holds 00rrggbb while the value is 0x00bbggrr, so
// Contact.Event=00254f81 gives 0x00814F25.
TEST_F(Scheme, FreshStartWritesAllColoursInOrder) {
  EXPECT_FALSE(scheme.LoadScheme());
  EXPECT_EQ(eventCalls, 1);
  EXPECT_EQ(eventColour, 0x00814F25u);
  EXPECT_EQ(scheme.Count(), 54);
  ASSERT_TRUE(scheme.Save());
  std::u16string expected;
  // Widening each ASCII char of kDefaults builds the exact expected body, so the saved file must
  // be the byte-order mark followed by these lines and nothing else.
  for (const char* p = kDefaults; *p; ++p) expected += static_cast<char16_t>(*p);
  EXPECT_EQ(dir.Read("daymirecolors.dat"), Utf16(expected));  // no header lines
}

// Name is a prefix label, a colon and then LongName, while Appt has no prefix. Lookup by key
// ignores case, and an unknown key yields 0. ResetById(1002) restores only Appt.Tentative and
// leaves Appt.OutOfOffice at the value set just before.
TEST_F(Scheme, LabelsAndIds) {
  const COption* busy = scheme.FindByKey(u"Appt.Busy");
  EXPECT_EQ(busy->Name(), u"#1000: #444");
  EXPECT_EQ(busy->LongName(), u"#444");
  EXPECT_EQ(busy->Id(), 1000);
  EXPECT_EQ(scheme.FindByKey(u"Appt")->Name(), u"#668");
  EXPECT_EQ(scheme.FindByKey(u"Month.DateSat")->Name(), u"#1302: #4205 (Saturday)");
  EXPECT_EQ(scheme.FindByKey(u"Month.HeaderSun")->Name(), u"#1302: #4207 (Sunday)");
  EXPECT_EQ(scheme.FindByKey(u"Month.HeaderSun")->LongName(), u"#4207 (Sunday)");
  EXPECT_EQ(scheme.Colour(u"appt.free"), 0x000096FFu);
  EXPECT_EQ(scheme.Colour(u"No.Such"), 0u);
  scheme.SetFromText(u"Appt.Tentative", u"00000000");
  scheme.SetFromText(u"Appt.OutOfOffice", u"00000000");
  scheme.ResetById(1002);
  EXPECT_EQ(scheme.Colour(u"Appt.Tentative"), 0x00FF7054u);
  EXPECT_EQ(scheme.Colour(u"Appt.OutOfOffice"), 0u);
}

// The file mixes CRLF, LF and lone CR endings and pads one value with spaces, and those lines
// still load. Non-hex digits and "-1" are rejected and counted (2), and their keys keep their
// defaults. The unknown key No.Such is dropped without being counted. A file that partly loads
// still makes LoadScheme return true.
TEST_F(Scheme, PartialAndBrokenFilesKeepDefaults) {
  dir.Write("daymirecolors.dat",
            Utf16(u"Appt=00ff0000\r\nAppt.Busy=00zzzzzz\nList.Bkgd = 0000ff00 \rNo.Such=00123456\r\nPrv.Text=-1"));
  EXPECT_TRUE(scheme.LoadScheme());
  EXPECT_EQ(scheme.Colour(u"Appt"), 0x000000FFu);
  EXPECT_EQ(scheme.Colour(u"Appt.Busy"), 0x006E6EFFu);
  EXPECT_EQ(scheme.Colour(u"List.Bkgd"), 0x0000FF00u);
  EXPECT_EQ(scheme.Colour(u"Prv.Text"), 0x00814F25u);
  EXPECT_EQ(scheme.RejectedLines(), 2);
  // The damaged file is kept before the scheme is written over it.
  std::string before = dir.Read("daymirecolors.dat");
  ASSERT_TRUE(scheme.Save());
  // Saving over a file that had rejected lines first copies it byte for byte to the same name plus
  // ".bad".
  EXPECT_EQ(dir.Read("daymirecolors.dat.bad"), before);
  // substr(2) drops the byte-order mark, so the line is searched for inside the body.
  EXPECT_NE(dir.Read("daymirecolors.dat").find(Utf16(u"Appt=00ff0000\r\n").substr(2)), std::string::npos);
}

// A theme file replaces the whole scheme: keys it names take its values, and keys it omits go back
// to their defaults. The line Appt=zz does not stop the load, and an empty path fails. The scheme
// keeps its own path, and the event sink receives the theme's Contact.Event (00010203 read as
// 0x00030201).
TEST_F(Scheme, ThemeFileReplacesColoursAndPathComesBack) {
  scheme.SetFromText(u"Month.Bkgd", u"00000000");
  dir.Write("Themes/Dark/colors.dat", Utf16(u"Contact.Event=00010203\r\nAppt=zz\r\n"));
  EXPECT_FALSE(scheme.LoadColourFile(u""));
  ASSERT_TRUE(scheme.LoadColourFile(u"\\Themes\\Dark\\colors.dat"));
  EXPECT_EQ(scheme.Path(), u"\\daymirecolors.dat");
  EXPECT_EQ(scheme.Colour(u"Month.Bkgd"), 0x00FFFDF0u);  // not named: back to its default
  EXPECT_EQ(eventColour, 0x00030201u);
  // The theme's bad line does not mark the scheme's own file as damaged.
  EXPECT_FALSE(scheme.Damaged());
}

// A missing file, a file cut just after the byte-order mark and a file with no key=value line each
// fail. Each one leaves the colours set earlier, the path and the damage flag untouched.
TEST_F(Scheme, ColourFileThatDoesNotLoadLeavesColoursAsTheyWere) {
  scheme.SetFromText(u"Appt", u"00112233");
  dir.Write("Themes/Cut/colors.dat", std::string("\xFF\xFE", 2) + "A");
  dir.Write("Themes/Text/colors.dat", Utf16(u"hello there\r\n"));
  for (const char16_t* path : {u"\\Themes\\Missing\\colors.dat", u"\\Themes\\Cut\\colors.dat",
                               u"\\Themes\\Text\\colors.dat"}) {
    SCOPED_TRACE(std::string(path, path + std::char_traits<char16_t>::length(path)));
    EXPECT_FALSE(scheme.LoadColourFile(path));
    EXPECT_EQ(scheme.Colour(u"Appt"), 0x00332211u);
    EXPECT_EQ(scheme.Colour(u"Month.Bkgd"), 0x00FFFDF0u);
    EXPECT_EQ(scheme.Path(), u"\\daymirecolors.dat");
    EXPECT_FALSE(scheme.Damaged());
  }
}

}  // namespace
