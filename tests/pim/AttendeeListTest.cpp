// The attendee list: loaded records until edited, edited records (or none)
// after a reset, fields cut at 1024 characters, written back to the wrapper.
#include <gtest/gtest.h>

#include "pim/AttendeeList.h"

namespace {

std::vector<Attendee> Two() {
  return {Attendee{CeString(u"Ann"), CeString(u"ann@example.org")},
          Attendee{CeString(u"Bob"), CeString(u"bob@example.org")}};
}

TEST(AttendeeListTest, LoadedRecordsUntilEdited) {
  AttendeeList list;
  EXPECT_EQ(list.Load(Two()), 2);
  ASSERT_EQ(list.GetRecords().size(), 2u);
  EXPECT_EQ(list.GetRecords()[1], (AttendeeRecord{u"Bob", u"bob@example.org"}));
  std::vector<Attendee> out = Two();
  EXPECT_FALSE(list.WriteTo(out));  // not edited: the appointment keeps its own
  EXPECT_EQ(out.size(), 2u);

  // Reset without adding: none, also written back as none.
  list.Reset(0);
  EXPECT_TRUE(list.GetRecords().empty());
  EXPECT_TRUE(list.WriteTo(out));
  EXPECT_TRUE(out.empty());

  // Reset with room for one: the second Add is refused.
  list.Reset(1);
  EXPECT_TRUE(list.Add({u"Cy", u"cy@example.org"}));
  EXPECT_FALSE(list.Add({u"Di", u"di@example.org"}));
  ASSERT_EQ(list.GetRecords().size(), 1u);
  EXPECT_TRUE(list.WriteTo(out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].name.View(), u"Cy");
  EXPECT_EQ(out[0].address.View(), u"cy@example.org");

  // Loading again drops the edits.
  list.Load(Two());
  EXPECT_FALSE(list.Edited());
  EXPECT_EQ(list.GetRecords().size(), 2u);
  list.Clear();
  EXPECT_TRUE(list.GetRecords().empty());
}

TEST(AttendeeListTest, FieldsAreCutAt1024WithoutSplittingAPair) {
  std::u16string longName(1023, u'n');
  longName += u"\U0001F600";  // its pair would straddle the limit
  std::u16string longAddress(3000, u'a');
  AttendeeList list;
  list.Load({Attendee{CeString(longName), CeString(longAddress)}});
  ASSERT_EQ(list.GetRecords().size(), 1u);
  EXPECT_EQ(list.GetRecords()[0].name, std::u16string(1023, u'n'));
  EXPECT_EQ(list.GetRecords()[0].address.size(), kAttendeeFieldMax);
  list.Reset(1);
  list.Add({longAddress, u"\u05D0@example.org"});
  EXPECT_EQ(list.GetRecords()[0].name.size(), kAttendeeFieldMax);
  EXPECT_EQ(list.GetRecords()[0].address, u"\u05D0@example.org");
}

}  // namespace
