/*
 * Tests parsing, evaluation and window extraction of restriction texts. Props holds an
 * appointment's properties in a map, and its static Get is passed with the map's address as the
 * lookup callback, so EvaluateRestriction reads properties only through that function. The tests
 * cover which texts match that appointment, which texts are refused with a position in their
 * message, and when RestrictionWindow can pull a start and end bound out of a parsed restriction.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/store/Restriction.h"
#include "platform/store/Tags.h"
#include "StoreTestUtil.h"

using namespace plat::store;
using storetest::D;

namespace {

struct Props {
  std::map<PropTag, PropValue> values;
  // Returns null when the tag is absent, which is how a restriction sees a missing property.
  static const PropValue* Get(const void* ctx, PropTag t) {
    const auto& m = static_cast<const Props*>(ctx)->values;
    auto it = m.find(t);
    return it == m.end() ? nullptr : &it->second;
  }
};

// The categories are stored as one comma-separated text. Tests read it back as separate names.
Props Appointment() {
  Props p;
  p.values[tag::kStart] = PropValue::Date(tag::kStart, D("2024-03-10T09:00"));
  p.values[tag::kEnd] = PropValue::Date(tag::kEnd, D("2024-03-10T10:00"));
  p.values[tag::kSubject] = PropValue::Text(tag::kSubject, u"Lunch with Ann");
  p.values[tag::kCategories] = PropValue::Text(tag::kCategories, u"Work, Private");
  p.values[tag::kBusyStatus] = PropValue::U32(tag::kBusyStatus, 2);
  p.values[tag::kAllDay] = PropValue::Bool(tag::kAllDay, false);
  return p;
}

}  // namespace

// The texts mix quoted date bounds and numeric ones. Text comparisons ignore case, and a category
// test matches any single name in the list. A missing property fails = and passes <>, and blank
// text matches everything. Keywords and bracketed names also ignore case.
TEST(Restriction, EvaluatesTheTextsTheProgramBuilds) {
  Props item = Appointment();
  char buf[128];
  std::snprintf(buf, sizeof buf, "[End] > <%d.0 AND [Start] < <%d.0", static_cast<int>(D("2024-03-10")),
                static_cast<int>(D("2024-03-11")));
  const std::string dayText = buf;
  struct Case { std::string text; bool match; };
  const std::vector<Case> cases = {
      {dayText, true},
      {"[End] > \"2024-03-10\" AND [Start] < \"2024-03-11\"", true},
      {"[End] > \"2024-03-10T10:00\" AND [Start] < \"2024-03-11\"", false},  // ends exactly at the bound
      {"[End] >= \"2024-03-10 10:00\"", true},
      {"[Start] < \"2024-03-10T09:00\"", false},
      {"[Start] <= \"2024-03-10T09:00\"", true},
      {"[Subject] = \"lunch with ann\"", true},
      {"[Subject] <> \"Lunch with Ann\"", false},
      {"[Categories] = \"private\"", true},
      {"[Categories] = \"Home\"", false},
      {"[Categories] <> \"Home\"", true},
      {"[BusyStatus] = 2 AND NOT [AllDayEvent] = TRUE", true},
      {"[BusyStatus] = 1 OR ([Subject] = \"x\" OR [BusyStatus] >= 2)", true},
      {"[Location] = \"Cafe\"", false},   // missing property
      {"[Location] <> \"Cafe\"", true},
      {"[0x00450013] = 2", true},
      {"  ", true},
      {"[start] > 45000 and [END] < 46000", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Restriction r;
    // Each char is widened on its own, which holds because all these texts are ASCII.
    Status s = ParseRestriction(std::u16string(c.text.begin(), c.text.end()), r);
    ASSERT_TRUE(s.ok()) << s.message;
    EXPECT_EQ(EvaluateRestriction(r, Props::Get, &item), c.match);
  }
}

TEST(Restriction, RefusesMalformedTextWithAReason) {
  const std::vector<std::u16string> bad = {
      u"[End] >", u"[End] > AND", u"End > 5", u"[Nope] = 1", u"[Start] < 5 AND", u"([Start] < 5",
      u"[Start] < 5)", u"[Subject] = \"open", u"[Start] ~ 5", u"[Start] < \"2024-02-30\" OR", u"[Start] < 5 5",
  };
  // Every refusal is kInvalid, and its message names the position where parsing failed.
  for (const auto& t : bad) {
    Restriction r;
    Status s = ParseRestriction(t, r);
    EXPECT_EQ(s.error, StoreError::kInvalid) << std::string(t.begin(), t.end());
    EXPECT_NE(s.message.find("position"), std::string::npos);
  }
  // Deep nesting is refused, not a stack overflow.
  std::u16string deep(100000, u'(');
  Restriction r;
  EXPECT_EQ(ParseRestriction(deep, r).error, StoreError::kInvalid);
  std::u16string nots;
  for (int i = 0; i < 2000; ++i) nots += u"NOT ";
  nots += u"[BusyStatus] = 1";
  EXPECT_EQ(ParseRestriction(nots, r).error, StoreError::kInvalid);
}

// A window is found only from an AND of an [End] lower bound and a [Start] upper bound. An OR, or
// a single bound, leaves no range, and the call returns false.
TEST(Restriction, FindsTheWindowOfARangeQuery) {
  Restriction r;
  ASSERT_TRUE(ParseRestriction(u"[End] > \"2024-03-01\" AND [Start] < \"2024-04-01\" AND [BusyStatus] = 2", r).ok());
  double lo = 0, hi = 0;
  ASSERT_TRUE(RestrictionWindow(r, lo, hi));
  EXPECT_DOUBLE_EQ(lo, D("2024-03-01"));
  EXPECT_DOUBLE_EQ(hi, D("2024-04-01"));
  ASSERT_TRUE(ParseRestriction(u"[End] > \"2024-03-01\" OR [Start] < \"2024-04-01\"", r).ok());
  EXPECT_FALSE(RestrictionWindow(r, lo, hi));
  ASSERT_TRUE(ParseRestriction(u"[End] > \"2024-03-01\"", r).ok());
  EXPECT_FALSE(RestrictionWindow(r, lo, hi));
}
