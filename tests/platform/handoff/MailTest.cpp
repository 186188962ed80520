/*
 * Checks MailMessageText, which turns a MailDraft into MIME multipart text with a boundary the
 * caller chooses. It also checks ComposeMail and OpenFile in headless mode. Two helpers cut a
 * part's base64 body out of the message and decode it, so the tests compare decoded bytes rather
 * than encoded text. The ComposeTest fixture turns headless on and collects trace lines in SetUp.
 * TearDown clears the trace, the outbox and headless. A test that expects a mail to be written has
 * to set an outbox first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/handoff/Handoff.h"
#include "support/TempDir.h"

namespace ho = plat::handoff;

namespace {

// Decodes the base64 lines of a part (tests only).
std::string Unbase64(const std::string& text) {
  // Each alphabet character adds 6 bits to acc. Whenever 8 or more bits are pending, the top 8 of
  // them are emitted as a byte. Characters outside the alphabet, such as CR, LF and '=' padding,
  // are skipped, so padding adds no bytes. Four characters give 24 bits and three bytes; two
  // characters give 12 bits and one byte, and the 4 leftover bits are dropped.
  static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned acc = 0;
  int bits = 0;
  for (char c : text) {
    const std::size_t v = kAlphabet.find(c);
    if (v == std::string::npos) continue;
    acc = (acc << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

// The base64 text of the part that follows marker, up to the next boundary.
std::string PartAfter(const std::string& message, const std::string& marker) {
  // The marker is found among the part's headers. The code then skips to the blank line that ends
  // those headers and takes the text up to the next CRLF followed by "--", which is where the
  // boundary line starts.
  const std::size_t at = message.find(marker);
  if (at == std::string::npos) return {};
  const std::size_t start = message.find("\r\n\r\n", at) + 4;
  const std::size_t end = message.find("\r\n--", start);
  return Unbase64(message.substr(start, end - start));
}

TEST(MailMessage, IsAMultipartMessageWithBase64PartsAndSafeHeaders) {
  dmtest::TempDir dir;
  std::string binary;
  // 300 bytes that cycle through all 256 values, so every byte value has to survive the encoding.
  for (int i = 0; i < 300; ++i) binary += static_cast<char>(i & 0xFF);
  dir.Write("report.txt", "Device: sp-240x320\n");
  dir.Write("data.bin", binary);
  ho::MailDraft draft;
  draft.to = u"support@daymire.example";
  // The CRLF in the subject must not produce a Bcc header line; the expected Subject shows the
  // break turned into two blanks.
  draft.subject = u"Daymire Support Request\r\nBcc: someone@else.example";
  draft.body = u"Problem Description:\n\n\nDevice: café\n";
  draft.attachments = {(dir.path() / "report.txt").string(), (dir.path() / "data.bin").string(),
                       (dir.path() / "missing.dat").string()};
  draft.unixTime = 1797150000;  // 2026-12-13 08:20:00 UTC
  std::vector<std::string> skipped;
  // The third argument collects the paths of attachments that could not be read. The missing file
  // is listed there, and the message is still produced with the others.
  const std::string m = ho::MailMessageText(draft, "=_b_=", &skipped);

  EXPECT_EQ(m.find("\r\nBcc:"), std::string::npos);
  EXPECT_NE(m.find("Subject: Daymire Support Request  Bcc: someone@else.example\r\n"), std::string::npos);
  EXPECT_NE(m.find("To: support@daymire.example\r\n"), std::string::npos);
  EXPECT_NE(m.find("Date: Sun, 13 Dec 2026 08:20:00 +0000\r\n"), std::string::npos);
  EXPECT_NE(m.find("MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"=_b_=\"\r\n"), std::string::npos);
  // In the body, LF line ends become CRLF before encoding and the accented letter is UTF-8. The
  // attachments below keep their bytes unchanged, including the lone LF.
  EXPECT_EQ(PartAfter(m, "text/plain; charset=UTF-8"), "Problem Description:\r\n\r\n\r\nDevice: caf\xC3\xA9\r\n");
  EXPECT_EQ(PartAfter(m, "filename=\"report.txt\""), "Device: sp-240x320\n");
  EXPECT_EQ(PartAfter(m, "filename=\"data.bin\""), binary);
  EXPECT_EQ(skipped, std::vector<std::string>{(dir.path() / "missing.dat").string()});
  // The closing boundary carries a trailing "--".
  EXPECT_NE(m.rfind("--=_b_=--\r\n"), std::string::npos);
  // Every line is ended by CRLF and short enough for mail.
  std::size_t start = 0;
  while (start < m.size()) {
    const std::size_t end = m.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(end - start, 998u);
    EXPECT_EQ(m.substr(start, end - start).find('\n'), std::string::npos);
    start = end + 2;
  }
}

// A non-ASCII subject is written as a UTF-8 base64 encoded word. A draft with an empty recipient
// gets no To header at all.
TEST(MailMessage, ANonAsciiSubjectIsAnEncodedWord) {
  ho::MailDraft draft;
  draft.subject = u"Grüße";
  const std::string m = ho::MailMessageText(draft, "b");
  EXPECT_NE(m.find("Subject: =?UTF-8?B?R3LDvMOfZQ==?=\r\n"), std::string::npos);
  EXPECT_EQ(m.find("To:"), std::string::npos);
}

class ComposeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ho::SetHeadless(true);
    ho::SetTrace([this](const ho::Result& r) { lines_.push_back(ho::TraceLine(r)); });
  }
  void TearDown() override {
    ho::SetTrace(nullptr);
    // An empty outbox resets the setting, so the next test starts with none;
    // WithoutAnOutboxTheMailFailsVisibly depends on this.
    ho::SetOutbox("");
    ho::SetHeadless(false);
  }
  dmtest::TempDir dir_;
  std::vector<std::string> lines_;
};

// With headless on and an outbox set, ComposeMail writes one .eml file and returns its path in
// detail. The directory then holds only that file. The trace line carries the mailto URI and that
// path in parentheses.
TEST_F(ComposeTest, WithoutADisplayTheMailIsWrittenWholeIntoTheOutbox) {
  const std::string outbox = (dir_.path() / "Outbox").string();
  std::filesystem::create_directories(outbox);
  ho::SetOutbox(outbox);
  dir_.Write("daymire.dat", "[Settings]\n");
  ho::MailDraft draft;
  draft.to = u"support@daymire.example";
  draft.subject = u"Help";
  draft.attachments = {(dir_.path() / "daymire.dat").string()};
  const ho::Result r = ho::ComposeMail(draft);
  EXPECT_EQ(r.outcome, ho::Outcome::kReported);
  ASSERT_TRUE(std::filesystem::exists(r.detail)) << r.detail;
  EXPECT_EQ(std::filesystem::path(r.detail).parent_path(), outbox);
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(outbox)) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);  // no side file left
  EXPECT_EQ(files[0].extension(), ".eml");
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_EQ(lines_[0], "handoff mail mailto:support@daymire.example reported (" + r.detail + ")");

  // A second mail gets a file of its own.
  EXPECT_NE(ho::ComposeMail(draft).detail, r.detail);
}

// With no outbox (TearDown reset it to empty), composing ends in kFailed, not kReported.
TEST_F(ComposeTest, WithoutAnOutboxTheMailFailsVisibly) {
  ho::MailDraft draft;
  draft.subject = u"x";
  EXPECT_EQ(ho::ComposeMail(draft).outcome, ho::Outcome::kFailed);
}

// Only an absolute path to an existing regular file is reported. A relative name, a directory and
// a missing file are each refused. All four calls are traced, and the first line starts with
// "handoff file /" because the path is absolute.
TEST_F(ComposeTest, OnlyAnAbsolutePathOfARegularFileIsOpened) {
  dir_.Write("DaymireUpdate.cab", "package");
  EXPECT_EQ(ho::OpenFile((dir_.path() / "DaymireUpdate.cab").string()).outcome, ho::Outcome::kReported);
  EXPECT_EQ(ho::OpenFile("DaymireUpdate.cab").outcome, ho::Outcome::kRefused);
  EXPECT_EQ(ho::OpenFile(dir_.str()).outcome, ho::Outcome::kRefused);
  EXPECT_EQ(ho::OpenFile((dir_.path() / "missing.cab").string()).outcome, ho::Outcome::kRefused);
  ASSERT_EQ(lines_.size(), 4u);
  EXPECT_EQ(lines_[0].rfind("handoff file /", 0), 0u) << lines_[0];
}

}  // namespace
