/*
 * Tests the handoff module, which turns phone numbers, mail addresses, message numbers and web
 * addresses into URIs and passes them to a sink, a trace callback or the desktop. A table of cases
 * checks how the URI builders percent-encode and when they refuse. A fixture installs a sink and a
 * trace in SetUp and removes both in TearDown, so later tests see neither. The last test clears
 * the display variables and turns headless on, to show that requests are reported rather than
 * started. It restores the environment before any assertion runs.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/handoff/Handoff.h"

namespace ho = plat::handoff;

namespace {

// One builder case: a name for the failure output, a pointer to one of the URI functions, the
// UTF-16 input and the expected ASCII URI. An empty expected string means the input is refused.
struct UriCase {
  const char* name;
  std::string (*build)(std::u16string_view);
  std::u16string input;
  std::string expected;
};

TEST(HandoffUri, AddressesAreEncodedSoTheyCannotAddFieldsOrParameters) {
  const UriCase cases[] = {
      {"plain mail", ho::MailUri, u"anna@example.org", "mailto:anna@example.org"},
      {"mail with & and ?", ho::MailUri, u"a&cc=x@evil.org?subject=hi",
       "mailto:a%26cc=x@evil.org%3Fsubject=hi"},
      {"mail with comma adds no recipient", ho::MailUri, u"a@x.org,b@y.org", "mailto:a@x.org%2Cb@y.org"},
      {"mail with % and #", ho::MailUri, u"100%@x.org#top", "mailto:100%25@x.org%23top"},
      {"mail with blank and accent", ho::MailUri, u" zoë b@x.org ", "mailto:zo%C3%AB%20b@x.org"},
      {"mail with a line break is refused", ho::MailUri, u"a@x.org\r\nBcc: b@y.org", ""},
      {"number keeps its marks", ho::TelUri, u"+49 (170) 123-45.6", "tel:+49%20(170)%20123-45.6"},
      {"number with # and ;", ho::TelUri, u"*100#;ext=1", "tel:*100%23%3Bext%3D1"},
      {"number with a shell word", ho::TelUri, u"1; rm -rf ~", "tel:1%3B%20rm%20-rf%20%7E"},
      {"empty number", ho::TelUri, u"   ", ""},
      {"text message", ho::SmsUri, u"+44 7700 900123", "sms:+44%207700%20900123"},
      {"web without scheme", ho::WebUri, u"www.example.org/a b", "http://www.example.org/a%20b"},
      {"web with https", ho::WebUri, u"HTTPS://example.org/?q=1&r=2", "HTTPS://example.org/?q=1&r=2"},
      {"web host and port", ho::WebUri, u"example.org:8080/x", "http://example.org:8080/x"},
      {"web of another scheme", ho::WebUri, u"javascript:alert(1)", ""},
      {"web file scheme", ho::WebUri, u"file:///etc/passwd", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.build(c.input), c.expected) << c.name;
}

class HandoffSink : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both callbacks capture this and append to the fixture's vectors, so TearDown has to reset
    // them before the fixture is destroyed, or later calls would write into a freed object.
    ho::SetSink([this](const ho::Result& r) { sunk.push_back(r); });
    ho::SetTrace([this](const ho::Result& r) { traced.push_back(ho::TraceLine(r)); });
  }
  void TearDown() override {
    ho::SetSink(nullptr);
    ho::SetTrace(nullptr);
  }
  std::vector<ho::Result> sunk;
  std::vector<std::string> traced;
};

// With a sink installed, every request returns kReported and reaches the sink in call order, with
// one trace line each.
TEST_F(HandoffSink, RequestsReachTheSinkAndTheTraceNeverTheDesktop) {
  EXPECT_EQ(ho::Dial(u"+49 170 1234567").outcome, ho::Outcome::kReported);
  EXPECT_EQ(ho::Mail(u"a?b@x.org").outcome, ho::Outcome::kReported);
  EXPECT_EQ(ho::Message(u"12345").outcome, ho::Outcome::kReported);
  EXPECT_EQ(ho::OpenWeb(u"example.org").outcome, ho::Outcome::kReported);
  ASSERT_EQ(sunk.size(), 4u);
  EXPECT_EQ(sunk[0].kind, ho::Kind::Dial);
  EXPECT_EQ(sunk[0].uri, "tel:+49%20170%201234567");
  EXPECT_EQ(sunk[1].uri, "mailto:a%3Fb@x.org");
  EXPECT_EQ(sunk[2].uri, "sms:12345");
  EXPECT_EQ(sunk[3].uri, "http://example.org");
  ASSERT_EQ(traced.size(), 4u);
  // A trace line is "handoff", then the kind, the URI and the outcome.
  EXPECT_EQ(traced[0], "handoff dial tel:+49%20170%201234567 reported");
}

// A refused request has an empty URI and never reaches the sink, but it is still traced with its
// reason. An empty number is refused as well.
TEST_F(HandoffSink, NothingToHandOnIsRefusedAndTraced) {
  const ho::Result r = ho::OpenWeb(u"javascript:alert(1)");
  EXPECT_EQ(r.outcome, ho::Outcome::kRefused);
  EXPECT_TRUE(r.uri.empty());
  EXPECT_TRUE(sunk.empty());
  ASSERT_EQ(traced.size(), 1u);
  EXPECT_EQ(traced[0], "handoff web - refused (not an http or https address)");
  EXPECT_EQ(ho::Dial(u"").outcome, ho::Outcome::kRefused);
}

// getenv pointers can be invalidated by a later setenv or unsetenv, so both values are copied into
// strings before the variables are changed.
TEST(HandoffDesktop, HeadlessOrWithoutADisplayNothingIsStarted) {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const std::string savedX = display ? display : "", savedW = wayland ? wayland : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  std::vector<std::string> traced;
  ho::SetTrace([&](const ho::Result& r) { traced.push_back(ho::TraceLine(r)); });
  // This test has no fixture and so no sink: with no display set, Dial is reported and traced with
  // "(no display)".
  const ho::Result r = ho::Dial(u"0301234");
  // A headless run reports even where a display is set.
  setenv("DISPLAY", ":99", 1);
  // Headless wins over a set DISPLAY: the mail is reported, not started.
  ho::SetHeadless(true);
  const ho::Result headless = ho::Mail(u"a@example.org");
  ho::SetHeadless(false);
  unsetenv("DISPLAY");
  ho::SetTrace(nullptr);
  // Only variables that existed are restored. The restore runs before the assertions, so a failing
  // ASSERT_EQ cannot return early and leave the environment changed.
  if (display) setenv("DISPLAY", savedX.c_str(), 1);
  if (wayland) setenv("WAYLAND_DISPLAY", savedW.c_str(), 1);
  EXPECT_EQ(r.outcome, ho::Outcome::kReported);
  EXPECT_EQ(headless.outcome, ho::Outcome::kReported);
  ASSERT_EQ(traced.size(), 2u);
  EXPECT_EQ(traced[0], "handoff dial tel:0301234 reported (no display)");
}

}  // namespace
