/*
 * Checks the store's value conversions both ways: OLE dates to file-time counts and back, item ids
 * whose top two bits carry the item kind, folder ids, category lists, and the rich-notes stream
 * derived from a body. Each case either converts there and back and compares with the input, or
 * compares with a fixed expected value.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/store/Item.h"
#include "platform/store/StoreTypes.h"
#include "platform/store/Tags.h"

using namespace plat::store;

TEST(StoreTypes, DatesRoundTripThroughStoreTimes) {
  // 30 Dec 1899 midnight is 109205 days after 1 Jan 1601.
  FileTime ft = 0;
  ASSERT_TRUE(OleToStoreTime(0.0, ft));
  EXPECT_EQ(ft, 109205ull * kFileTimePerDay);
  // Fractions, negative dates and the largest value accepted here must each come back within 1e-8
  // days, which is under a millisecond.
  for (double d : {0.0, 0.5, -1.25, -700.75, 45292.375, 45292.999988425926, 2958465.5}) {
    ASSERT_TRUE(OleToStoreTime(d, ft)) << d;
    double back = 0;
    ASSERT_TRUE(StoreTimeToOle(ft, back)) << d;
    EXPECT_NEAR(back, d, 1e-8) << d;
  }
  // -0.5 and 0.5 are the same moment.
  FileTime a = 0, b = 0;
  ASSERT_TRUE(OleToStoreTime(-0.5, a));
  ASSERT_TRUE(OleToStoreTime(0.5, b));
  EXPECT_EQ(a, b);
  // Conversion reports failure through its bool rather than producing a value: NaN is refused, and
  // so is 3e6, which lies past 2958465.5, the largest value that round-trips above.
  EXPECT_FALSE(OleToStoreTime(std::nan(""), ft));
  EXPECT_FALSE(OleToStoreTime(3e6, ft));
  EXPECT_FALSE(OleToStoreTime(-200000, ft));  // before 1601
}

TEST(StoreTypes, ItemIdsCarryTheKindBits) {
  // The kind goes in the top two bits and the record number in the rest, so record 5 becomes
  // 0x40000005, 0x80000005 or 0xC0000005 depending on the kind.
  EXPECT_EQ(MakeItemId(ItemKind::kAppointment, 5), 0x40000005u);
  EXPECT_EQ(MakeItemId(ItemKind::kContact, 5), 0x80000005u);
  EXPECT_EQ(MakeItemId(ItemKind::kTask, 5), 0xC0000005u);
  EXPECT_EQ(KindOfItemId(0xC0000005u), ItemKind::kTask);
  // Zero top bits give no kind, and so does a kind with record number zero.
  EXPECT_EQ(KindOfItemId(0x00000005u), ItemKind::kNone);
  EXPECT_EQ(KindOfItemId(0x40000000u), ItemKind::kNone);
  EXPECT_EQ(RecordIdOf(0x80000123u), 0x123u);
  EXPECT_EQ(FolderOfKind(ItemKind::kTask), 13u);
  EXPECT_EQ(KindOfFolder(FolderIdOf(10)), ItemKind::kContact);
  // Folder number 102 maps to the infrared folder, which has no item kind, while 11 maps to
  // kFolderNone.
  EXPECT_EQ(KindOfFolder(FolderIdOf(102)), ItemKind::kNone);
  EXPECT_EQ(FolderIdOf(102), kFolderInfrared);
  EXPECT_EQ(FolderIdOf(11), kFolderNone);  // not a folder of the store
}

TEST(StoreTypes, CategoryTextAndRichNotes) {
  // Splitting trims blanks, drops empty entries and drops later duplicates regardless of case,
  // keeping the first spelling, so " WORK" disappears after "Work". Joining separates entries with
  // a comma and a blank.
  EXPECT_EQ(JoinCategories(SplitCategories(u" Work,,home , WORK,  Golf Club ,")), u"Work, home, Golf Club");
  EXPECT_TRUE(SplitCategories(u" , ,").empty());
  // The derived stream holds exactly the body; sizes grow with it.
  for (std::u16string body :
       {std::u16string(), std::u16string(u"\r\n"), std::u16string(u"Über 10 € \U0001F600")}) {
    std::string rich = RichNotesFromBody(body);
    // The stream is 8 bytes plus two per UTF-16 unit: "\r\n" gives 12 bytes, and the emoji counts
    // as two units.
    EXPECT_EQ(rich.size(), 8 + body.size() * 2);
    EXPECT_EQ(BodyFromRichNotes(rich), body);
  }
  // Bytes that don't form the stream come back as the text they hold.
  EXPECT_EQ(BodyFromRichNotes("plain utf-8 text"), u"plain utf-8 text");
  EXPECT_EQ(BodyFromRichNotes(std::string("DMRN\x05\0\0\0ab", 10)),
            std::u16string(u"DMRN\x05\0\0\0ab", 10));  // bad length: read as text
  PropValue v = PropValue::Text(tag::kBody, u"abc");
  // A three-character text value counts 8 bytes: six bytes of UTF-16 and two more.
  EXPECT_EQ(v.ByteSize(), 8u);
}
