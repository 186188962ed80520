/*
 * Checks the append-only log. LogText, LogFormat and LogException add time-stamped lines to a file
 * in the program folder; the first entry creates the file with a "log created." line, and the file
 * moves to a ".old" copy when the next entry would reach kLogRotateSize bytes. SetUp roots the
 * device file system in a temporary folder, creates the program folder and fixes the clock so
 * every stamp is known; TearDown restores real time and the default language. Tests cover rotation
 * counted in bytes under a multi-byte code page, the line-length cut, unwritable files and
 * concurrent writers.
 */
#include "base/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/device/Device.h"
#include "platform/fs/DeviceFs.h"
#include "platform/time/Clock.h"
#include "support/TempDir.h"

namespace {

constexpr const char* kStamp = "[03/11/2024 09:37:05]";

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::fs::SetRoot(dir_.str());
    plat::fs::CreateDirectories(u"\\Program Files\\Daymire");
    plat::Clock::Fix(*plat::ParseIsoLocal("2024-03-11T09:37:05"));
  }
  void TearDown() override {
    plat::Clock::UseRealTime();
    plat::device::SetLanguage(0);
  }
  std::string Log() const { return dir_.Read("Program Files/Daymire/Quorvel.log"); }
  std::string Old() const { return dir_.Read("Program Files/Daymire/Quorvel.log.old"); }
  void SetLog(const std::string& bytes) const { dir_.Write("Program Files/Daymire/Quorvel.log", bytes); }

  dmtest::TempDir dir_;
};

TEST_F(LogTest, FirstEntryCreatesTheLogWithOneStamp) {
  EXPECT_EQ(CLogFile::DefaultPath(), u"\\Program Files\\Daymire\\Quorvel.log");
  // DefaultPath keeps the folder of the given path and puts the log file name in it, so a path
  // with no folder gives the root.
  EXPECT_EQ(CLogFile::DefaultPath(u""), u"\\Quorvel.log");
  EXPECT_EQ(CLogFile::DefaultPath(u"Daymire.exe"), u"\\Quorvel.log");
  ASSERT_TRUE(LogText(u"first"));
  // The fixed clock moves by 2000, which shows as two seconds in the next stamp.
  plat::Clock::Advance(2000);
  ASSERT_TRUE(LogFormat(u"second %d %s", 2, u"x"));
  EXPECT_EQ(Log(), std::string(kStamp) + "\tlog created.\r\n" + kStamp + "\tfirst\r\n" +
                       "[03/11/2024 09:37:07]\tsecond 2 x\r\n");
}

TEST_F(LogTest, ExceptionEntryNamesModuleLineAndCode) {
  ASSERT_TRUE(LogException(5, u"%s\tFile:%s Line %d", u"Exception thrown.", u".\\Views\\CView_Contacts", 822));
  ASSERT_TRUE(LogException(0x80004005u, u"%s\tFile:%s Line %d", u"Exception Thrown",
                           u".\\HTML Preview Control\\HtmlViewer", 17));
  const std::string log = Log();
  EXPECT_NE(log.find(std::string(kStamp) +
                     "\t[EXCEPTION] Exception thrown.\tFile:.\\Views\\CView_Contacts Line 822 -- "
                     "Exception Error: 5\r\n\r\n"),
            std::string::npos)
      << log;
  // The code is written as a signed 32-bit decimal, so 0x80004005 appears as -2147467259, and each
  // exception entry ends with an empty line.
  EXPECT_NE(log.find("Line 17 -- Exception Error: -2147467259\r\n\r\n"), std::string::npos) << log;
}

TEST_F(LogTest, RotatesWhenTheEntryReachesTheLimit) {
  const std::string entry = std::string(kStamp) + "\tentry\r\n";  // 30 bytes
  const std::string previous = "older copy\r\n";
  dir_.Write("Program Files/Daymire/Quorvel.log.old", previous);

  // One byte short of the limit: appended.
  const std::string below(kLogRotateSize - entry.size() - 1, 'a');
  SetLog(below);
  ASSERT_TRUE(LogText(u"entry"));
  // below plus entry is one byte short of the limit, so the entry is appended and the old copy
  // stays untouched.
  EXPECT_EQ(Log(), below + entry);
  EXPECT_EQ(Old(), previous);

  // Exactly reaching it: the log moves to ".old" (replacing it) and starts again.
  const std::string reaching(kLogRotateSize - entry.size(), 'b');
  SetLog(reaching);
  ASSERT_TRUE(LogText(u"entry"));
  // Here the sum equals the limit, so the file is moved before writing; the new file holds the
  // creation line, then the entry.
  EXPECT_EQ(Old(), reaching);
  EXPECT_EQ(Log(), std::string(kStamp) + "\tlog created.\r\n" + entry);
}

TEST_F(LogTest, MultiByteCodePageCountsBytes) {
  plat::device::SetLanguage(0x0411);  // Japanese device: code page 932
  ASSERT_EQ(plat::device::Current().codePage, 932u);
  const std::u16string text(100, u'\u65e5');                 // 100 characters, 200 bytes in 932
  // The 21-character stamp, a tab, the text and CRLF: 224 bytes but only 124 characters.
  const std::size_t lineBytes = std::string(kStamp).size() + 1 + 200 + 2;
  const std::size_t lineChars = std::string(kStamp).size() + 1 + 100 + 2;

  // Below the limit by characters, at it by bytes: rotates.
  const std::string filler(kLogRotateSize - lineBytes, 'c');
  ASSERT_LT(filler.size() + lineChars, kLogRotateSize);
  SetLog(filler);
  ASSERT_TRUE(LogText(text.c_str()));
  EXPECT_EQ(Old(), filler);
  const std::string log = Log();
  // Every byte of the converted line is written, ending the line properly.
  EXPECT_EQ(log.size(), std::string(kStamp).size() + 15 + lineBytes);
  EXPECT_EQ(log.substr(log.size() - 4), "\x93\xfa\r\n");
}

TEST_F(LogTest, LongLinesAreCutButKeepTheirLineEnd) {
  const std::u16string longText(5000, u'x');
  ASSERT_TRUE(LogText(longText.c_str()));
  ASSERT_TRUE(LogText(u"next"));
  std::istringstream lines(Log());
  std::string line;
  std::vector<std::string> all;
  while (std::getline(lines, line)) all.push_back(line);
  // The cut keeps CRLF, so there are exactly three lines: the creation line, the long entry cut to
  // kLogLineMax bytes, and the next entry.
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[1].size() + 1, kLogLineMax);  // getline drops the LF, keeps the CR
  EXPECT_EQ(all[1].back(), '\r');
  EXPECT_EQ(all[2], std::string(kStamp) + "\tnext\r");
}

TEST_F(LogTest, UnwritableLogIsSkippedQuietly) {
  CLogFile log;
  EXPECT_FALSE(log.Open(u"\\No Such Folder\\Quorvel.log"));
  // Write on a log that failed to open returns false.
  EXPECT_FALSE(log.Write(u"lost"));
  std::filesystem::remove_all(dir_.path() / "Program Files");
  // With the program folder gone, the log cannot be created and the call reports false.
  EXPECT_FALSE(LogText(u"lost"));
  // A null format gives false.
  EXPECT_FALSE(LogFormat(nullptr));
}

TEST_F(LogTest, EntriesFromThreadsNeverInterleave) {
  constexpr int kThreads = 4, kEntries = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kEntries; ++i) LogFormat(u"thread %d entry %d %s", t, i, u"payload-payload-payload");
    });
  }
  for (auto& th : threads) th.join();
  std::istringstream lines(Log());
  std::string line;
  int count = 0;
  const std::regex shape(R"(\[03/11/2024 09:37:05\]\t(log created\.|thread \d entry \d+ payload-payload-payload)\r)");
  while (std::getline(lines, line)) {
    EXPECT_TRUE(std::regex_match(line, shape)) << line;
    ++count;
  }
  // 4 threads times 50 entries plus the one creation line makes 201 lines, each matching the
  // pattern, so no entry was split or merged.
  EXPECT_EQ(count, kThreads * kEntries + 1);
}

}  // namespace
