/*
 * Checks the message shown after a file is imported. Its icon says whether anything was read, and
 * its text lists skipped and unstored entries, cut to kReportLines with a count of the rest. The
 * fixture installs the program files under a temporary root and loads module 0x0409, so the
 * compared texts come from that module.
 */
#include <gtest/gtest.h>

#include "app/ExchangeCommands.h"
#include "app/Install.h"
#include "base/Language.h"
#include "platform/controls/MessageBoxStyle.h"
#include "platform/fs/DeviceFs.h"
#include "platform/text/Utf.h"
#include "support/TempDir.h"

namespace ui = plat::ui;

namespace {

class ExchangeReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::fs::SetRoot(dir_.str());
    // Installed and UpToDate are both accepted; only a failed install stops the test.
    ASSERT_NE(InstallProgramFiles(CeString(u"\\Program Files\\Daymire\\Daymire.exe")), InstallResult::Failed);
    ASSERT_TRUE(LoadLanguageModule(CeString(u"\\Program Files\\Daymire\\"), 0x0409));
  }
  void TearDown() override { FreeLanguageModule(); }
  dmtest::TempDir dir_;
};

// Builds a report entry with an empty fourth field, which these checks do not read.
ImportSkip Skip(int line, const char* property, const char* reason) {
  return ImportSkip{line, property, reason, ""};
}

TEST_F(ExchangeReportTest, TheIconSaysWhetherAnythingCouldBeRead) {
  ImportFileReport unreadable;
  unreadable.readable = false;
  unreadable.error = "no such file";
  ImportFileReport clean;
  clean.appointments = 2;
  ImportFileReport mixed;
  mixed.appointments = 1;
  mixed.skipped = {Skip(8, "DTSTART", "date out of range")};
  ImportFileReport nothing;
  nothing.skipped = {Skip(3, "VEVENT", "no start")};
  nothing.failed = {Skip(9, "VTODO", "the store is busy")};
  // Icon rule traced by the cases: an unreadable file, or one with nothing imported, is an error.
  // Imports without problems are information, and imports with skipped lines are a warning.
  // Unstored entries are listed before skipped ones.
  const struct {
    const ImportFileReport* report;
    unsigned icon;
    const char16_t* part;
  } cases[] = {
      {&unreadable, ui::mbstyle::IconError, u"f.ics could not be imported: no such file"},
      {&clean, ui::mbstyle::IconInformation, u"f.ics: 2 items imported"},
      {&mixed, ui::mbstyle::IconWarning, u"\nSkipped: line 8, DTSTART: date out of range"},
      {&nothing, ui::mbstyle::IconError,
       u"\nNot stored: line 9, VTODO: the store is busy\nSkipped: line 3, VEVENT: no start"},
  };
  for (const auto& c : cases) {
    const ExchangeOutcome out = ImportReportMessage(u"f.ics", *c.report);
    // IconMask isolates the icon bits from the rest of the style.
    EXPECT_EQ(out.style & ui::mbstyle::IconMask, c.icon) << plat::ToUtf8(out.text);
    EXPECT_NE(out.text.find(c.part), std::u16string::npos) << plat::ToUtf8(out.text);
  }
}

TEST_F(ExchangeReportTest, ALongListShowsItsFirstLinesAndHowManyMore) {
  ImportFileReport r;
  r.tasks = 1;
  for (int i = 0; i < kReportLines + 3; ++i) r.skipped.push_back(Skip(10 + i, "DUE", "date out of range"));
  const ExchangeOutcome out = ImportReportMessage(u"f.ics", r);
  EXPECT_NE(out.text.find(u"line " + plat::FromUtf8(std::to_string(10 + kReportLines - 1))),
            std::u16string::npos);
  EXPECT_EQ(out.text.find(u"line " + plat::FromUtf8(std::to_string(10 + kReportLines))),
            std::u16string::npos);
  EXPECT_NE(out.text.find(u"... and 3 more"), std::u16string::npos) << plat::ToUtf8(out.text);
}

}  // namespace
