/*
 * Generates two stores from the same seed and options, then checks that they match record by
 * record. Next it checks that the generated counts fall in plausible ranges. Finally it checks
 * that the content works through collections: recurring series expand into occurrences, and
 * contacts carry birthdays. Dump reads every record of a named database in seek order, so two
 * stores can be compared as nested vectors.
 */
#include <gtest/gtest.h>

#include "platform/store/ItemCollection.h"
#include "platform/store/PropertyDatabase.h"
#include "platform/store/StoreTestUtil.h"
#include "platform/store/Tags.h"
#include "platform/storegen/Generator.h"
#include "support/TempDir.h"

using namespace plat::store;
using storetest::D;

namespace {
// Returns each record's properties in seek order. An open or read failure is reported as a test
// failure, but the dump still returns whatever it read.
std::vector<std::vector<PropValue>> Dump(Store& store, const char16_t* db) {
  std::vector<std::vector<PropValue>> out;
  PropertyDatabase d;
  EXPECT_TRUE(d.Open(store, db).ok());
  for (bool ok = d.SeekFirst(); ok; ok = d.SeekNext()) {
    std::vector<PropValue> v;
    EXPECT_TRUE(d.ReadAll(v).ok());
    out.push_back(v);
  }
  return out;
}
}  // namespace

TEST(Generator, SameSeedSameStoreWithRealisticContent) {
  dmtest::TempDir dir;
  StoreOptions o;
  o.startWatcher = false;
  GenerateOptions g;
  g.seed = 7;
  g.appointments = 400;
  g.tasks = 60;
  g.contacts = 80;
  std::shared_ptr<Store> stores[2];
  GenerateResult results[2];
  for (int i = 0; i < 2; ++i) {
    Status s;
    // Each run gets its own file in the temporary directory, so the two stores share no data.
    stores[i] = Store::Open(dir.str() + "/pim" + std::to_string(i) + ".vol", &s, o);
    ASSERT_TRUE(stores[i]) << s.message;
    s = GenerateStore(*stores[i], g, &results[i]);
    ASSERT_TRUE(s.ok()) << s.message;
  }
  // Equal dumps of all four databases show that the output depends only on the seed and options.
  for (const char16_t* db : {u"Appointments Database", u"Tasks Database", u"Contacts Database", u"CategoryMainDB"})
    EXPECT_EQ(Dump(*stores[0], db), Dump(*stores[1], db));

  const GenerateResult& r = results[0];
  EXPECT_EQ(r.appointments, 400u);
  EXPECT_EQ(r.tasks, 60u);
  EXPECT_EQ(r.contacts, 80u);
  // Only bounds are checked for the derived counts: of 400 appointments, more than 20 and fewer
  // than 70 recur.
  EXPECT_GT(r.recurring, 20u);
  EXPECT_LT(r.recurring, 70u);
  EXPECT_GT(r.allDay, 10u);
  EXPECT_GT(r.exceptions, 0u);
  EXPECT_GT(r.categories, 3u);

  // The generated series expand in a collection, and some contacts have birthdays.
  ItemCollection all(*stores[0], kFolderCalendar), month;
  // Selects items that overlap January 2026: each ends after the month starts and starts before it
  // ends.
  ASSERT_TRUE(all.Restrict(u"[End] > \"2026-01-01\" AND [Start] < \"2026-02-01\"", month).ok());
  month.SetIncludeRecurrences(true);
  std::size_t occurrences = 0;
  // Collection positions run from 1 to Count inclusive.
  for (std::size_t i = 1; i <= month.Count(); ++i) {
    Item it;
    ASSERT_TRUE(month.GetItem(i, it).ok());
    // The bool adds as 0 or 1.
    occurrences += it.IsOccurrence();
  }
  EXPECT_GT(occurrences, 0u);
  ItemCollection contacts(*stores[0], kFolderContacts), withBirthday;
  ASSERT_TRUE(contacts.Restrict(u"[Birthday] > \"1900-01-01\"", withBirthday).ok());
  EXPECT_GT(withBirthday.Count(), 5u);
}
