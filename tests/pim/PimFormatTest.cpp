/*
 * Checks ParsePimDate against a table of date texts. Each case sets whether "none" or an empty
 * text is allowed, whether parsing succeeds, and the exact reason text on refusal. The test then
 * confirms two more things: the last accepted moment parses to a real date, and "none" parses to
 * the no-date value.
 */
#include "pim/PimFormat.h"

#include <gtest/gtest.h>

#include "platform/time/Time.h"

namespace {

TEST(PimFormat, DateArgumentsSayWhatIsWrong) {
  struct Case {
    const char* text;
    bool allowNone;
    bool ok;
    const char* why;  // the reason given when refused
  };
  const Case cases[] = {
      {"2026-03-10T09:30", false, true, ""},
      {"2026-03-10", false, true, ""},
      {"4500-12-31T23:59", false, true, ""},
      {"none", true, true, ""},
      {"", true, true, ""},
      {"none", false, false, "needs a date (YYYY-MM-DDTHH:MM)"},
      {"4501-01-01T00:00", false, false, "'4501-01-01T00:00' is too late: the last date stored is 4500-12-31"},
      {"9999-06-01", true, false, "'9999-06-01' is too late: the last date stored is 4500-12-31"},
      {"2026-02-30", false, false, "'2026-02-30' is not a valid date and time"},
      {"0099-01-01", false, false, "'0099-01-01' is out of the range of dates (years 100 to 4500)"},
      {"10.3.2026", false, false, "takes YYYY-MM-DD or YYYY-MM-DDTHH:MM"},
      {"2026-03-10 09:30", false, false, "takes YYYY-MM-DD or YYYY-MM-DDTHH:MM"},
      {"2026-03-10T24:00", false, false, "'2026-03-10T24:00' is not a valid date and time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case starts with d at -1 and why empty, so a success must leave why empty and a refusal
    // must fill it with exactly the listed reason; SCOPED_TRACE names the failing input.
    double d = -1;
    std::string why;
    EXPECT_EQ(ParsePimDate(c.text, c.allowNone, d, why), c.ok);
    EXPECT_EQ(why, c.why);
  }
  double d = 0;
  std::string why;
  // 4500-12-31T23:59 is the last moment accepted, yet it must not read as the no-date value;
  // "none" with allowNone must.
  ASSERT_TRUE(ParsePimDate("4500-12-31T23:59", false, d, why));
  EXPECT_FALSE(IsNoDate(d));
  ASSERT_TRUE(ParsePimDate("none", true, d, why));
  EXPECT_TRUE(IsNoDate(d));
}

}  // namespace
