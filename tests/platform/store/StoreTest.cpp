#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "StoreTestUtil.h"
#include "platform/store/ItemCollection.h"
#include "platform/store/PropertyDatabase.h"
#include "platform/store/Store.h"
#include "platform/store/Tags.h"
#include "support/TempDir.h"

using namespace plat::store;
using storetest::D;
using storetest::Iso;

namespace {

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StoreOptions o;
    o.startWatcher = false;
    Status s;
    store = Store::Open(dir.str() + "/pim.vol", &s, o);
    ASSERT_TRUE(store) << s.message;
  }
  ItemId Save(Item& item) {
    Status s = store->SaveItem(item);
    EXPECT_TRUE(s.ok()) << s.message;
    return item.Id();
  }
  ItemId Appointment(const char* subject, const char* start, const char* end) {
    Item a;
    store->CreateItem(ItemKind::kAppointment, a);
    a.SetText(tag::kSubject, std::u16string(subject, subject + std::strlen(subject)));
    a.SetDate(tag::kStart, D(start));
    a.SetDate(tag::kEnd, D(end));
    return Save(a);
  }
  std::string FileBytes() const {
    std::ifstream f(dir.str() + "/pim.vol", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  dmtest::TempDir dir;
  std::shared_ptr<Store> store;
};

std::vector<std::string> Subjects(ItemCollection& c) {
  std::vector<std::string> out;
  for (std::size_t i = 1; i <= c.Count(); ++i) {
    Item it;
    EXPECT_TRUE(c.GetItem(i, it).ok());
    std::u16string s = it.Text(tag::kSubject);
    out.push_back(std::string(s.begin(), s.end()) + "@" + Iso(it.Date(tag::kStart)));
  }
  return out;
}

}  // namespace

TEST_F(StoreTest, ItemsKeepTheirKindBitsPropertiesCategoriesAndNotes) {
  Item t;
  ASSERT_TRUE(store->CreateItem(ItemKind::kTask, t).ok());
  t.SetText(tag::kSubject, u"Report");
  t.SetText(tag::kCategories, u"A, b ,C,D,E,F,G, a, H");  // more than six, a duplicate without case
  t.SetText(tag::kBody, u"line one\r\nline two");
  t.SetDate(tag::kDueDate, D("2024-05-01"));
  t.SetU32(tag::kImportance, 2);
  ItemId id = Save(t);
  EXPECT_EQ(id & kIdBitsMask, kIdBitsTask);

  Item back;
  ASSERT_TRUE(store->GetItem(id, back).ok());
  EXPECT_EQ(back.Text(tag::kCategories), u"A, b, C, D, E, F, G, H");
  EXPECT_EQ(back.U32(tag::kRecordId), RecordIdOf(id));
  EXPECT_EQ(Iso(back.Date(tag::kDueDate)), "2024-05-01T00:00");
  const PropValue* rich = back.Find(tag::kRichNotes);
  ASSERT_TRUE(rich);
  EXPECT_EQ(BodyFromRichNotes(rich->bytes), u"line one\r\nline two");
  std::uint32_t size = 0;
  ASSERT_TRUE(store->GetPropSize(id, tag::kBody, size).ok());
  EXPECT_EQ(size, (18u + 1) * 2);

  // Writing the rich stream sets the one body; removing categories removes the associations.
  back.SetProp(PropValue::Stream(tag::kRichNotes, RichNotesFromBody(u"new notes")));
  back.SetText(tag::kCategories, u"");
  Save(back);
  ASSERT_TRUE(store->GetItem(id, back).ok());
  EXPECT_EQ(back.Text(tag::kBody), u"new notes");
  EXPECT_EQ(back.Find(tag::kCategories), nullptr);
  PropertyDatabase assoc;
  ASSERT_TRUE(assoc.Open(*store, u"CategoryAssocDB").ok());
  EXPECT_EQ(assoc.RecordCount(), 0u);

  // Wrong kinds and unknown ids.
  Item none;
  EXPECT_EQ(store->GetItem(MakeItemId(ItemKind::kContact, RecordIdOf(id)), none).error,
            StoreError::kNotFound);
  EXPECT_EQ(store->GetItem(12345, none).error, StoreError::kNotFound);
  EXPECT_EQ(back.SetProp(PropValue::U32(tag::kRecordId, 5)).error, StoreError::kReadOnly);
  EXPECT_EQ(back.SetProp(PropValue::U32(0x00200099, 5)).error, StoreError::kInvalid);

  ASSERT_TRUE(store->DeleteItem(id).ok());
  EXPECT_EQ(store->GetItem(id, back).error, StoreError::kNotFound);
  EXPECT_EQ(store->DeleteItem(id).error, StoreError::kNotFound);
}

TEST_F(StoreTest, BothFacesShowTheSameRecords) {
  Item c;
  store->CreateItem(ItemKind::kContact, c);
  c.SetText(tag::kFileAs, u"Zeta, Anna");
  c.SetText(tag::kCategories, u"Friends, Golf");
  c.SetText(tag::kBody, u"met at the club");
  c.SetDate(tag::kBirthday, D("1980-02-29"));
  ItemId zeta = Save(c);
  for (const char16_t* name : {u"adams, Bob", u"Ärger, Carl", u"Baker, Dan", u"zeta, Aaron"}) {
    Item x;
    store->CreateItem(ItemKind::kContact, x);
    x.SetText(tag::kFileAs, name);
    Save(x);
  }
  Item t;
  store->CreateItem(ItemKind::kTask, t);
  t.SetText(tag::kSubject, u"Buy balls");
  t.SetText(tag::kCategories, u"Golf");
  t.SetText(tag::kBody, u"twelve");
  ItemId task = Save(t);

  // Face one: the contacts in file-as order, without case, as the list sorts them.
  PropertyDatabase db;
  ASSERT_TRUE(db.Open(*store, u"contacts database", tag::kFileAs, kSortCaseInsensitive).ok());
  DatabaseInfo info;
  ASSERT_TRUE(db.Info(info).ok());
  EXPECT_EQ(info.recordCount, 5u);
  ASSERT_EQ(info.sortOrders.size(), 1u);
  EXPECT_EQ(info.sortOrders[0], (SortOrder{tag::kFileAs, kSortCaseInsensitive}));
  std::vector<std::u16string> order;
  for (bool ok = db.SeekFirst(); ok; ok = db.SeekNext()) {
    std::vector<PropValue> v;
    ASSERT_TRUE(db.Read({tag::kRecordId, tag::kFileAs}, v).ok());
    ASSERT_EQ(v.size(), 2u);
    order.push_back(v[1].text);
    if (MakeItemId(ItemKind::kContact, v[0].u32) == zeta) {
      // Every property of the record equals the object model's.
      std::vector<PropValue> all;
      ASSERT_TRUE(db.ReadAll(all).ok());
      Item viaModel;
      ASSERT_TRUE(store->GetItem(zeta, viaModel).ok());
      EXPECT_EQ(all, viaModel.AllProps());
    }
  }
  std::vector<std::u16string> expected = order;
  std::stable_sort(expected.begin(), expected.end(),
                   [](const auto& a, const auto& b) { return CompareSortText(a, b) < 0; });
  EXPECT_EQ(order, expected);
  EXPECT_EQ(order.front(), u"adams, Bob");
  EXPECT_EQ(order.back(), u"Zeta, Anna");

  // The task read through face one carries the same categories and notes.
  PropertyDatabase tasks;
  ASSERT_TRUE(tasks.Open(*store, u"Tasks Database").ok());
  ASSERT_TRUE(tasks.SeekFirst());
  std::vector<PropValue> tv;
  ASSERT_TRUE(tasks.Read({tag::kRecordId, tag::kCategories, tag::kRichNotes, tag::kBody}, tv).ok());
  EXPECT_EQ(MakeItemId(ItemKind::kTask, tv[0].u32), task);
  EXPECT_EQ(tv[1].text, u"Golf");
  EXPECT_EQ(BodyFromRichNotes(tv[2].bytes), u"twelve");
  EXPECT_EQ(tv[3].text, u"twelve");

  // The category tables: one name record per category, associations by item id.
  PropertyDatabase main;
  ASSERT_TRUE(main.Open(*store, u"CategoryMainDB").ok());
  std::map<std::uint32_t, std::u16string> names;
  for (bool ok = main.SeekFirst(); ok; ok = main.SeekNext()) {
    std::vector<PropValue> v;
    ASSERT_TRUE(main.Read({tag::kCategoryId, tag::kCategoryName, tag::kCategoryFlag}, v).ok());
    names[v[0].u32] = v[1].text;
    EXPECT_EQ(v[2].AsI32(), 1);
  }
  EXPECT_EQ(names.size(), 2u);
  PropertyDatabase assoc;
  ASSERT_TRUE(assoc.Open(*store, u"CategoryAssocDB").ok());
  int golfUses = 0;
  for (bool ok = assoc.SeekFirst(); ok; ok = assoc.SeekNext()) {
    std::vector<PropValue> v;
    ASSERT_TRUE(assoc.Read({tag::kAssocItemId, tag::kAssocCategoryId}, v).ok());
    if (names[v[1].u32] == u"Golf") ++golfUses;
  }
  EXPECT_EQ(golfUses, 2);

  // A write through face one is seen by face two: a new association, a changed field.
  std::uint32_t friendsId = 0;
  for (auto& [id, n] : names)
    if (n == u"Friends") friendsId = id;
  std::uint32_t rec = 0;
  ASSERT_TRUE(assoc
                  .Write(rec, {PropValue::U32(tag::kAssocItemId, task),
                               PropValue::I32(tag::kAssocCategoryId, friendsId)})
                  .ok());
  rec = RecordIdOf(task);
  ASSERT_TRUE(tasks.Write(rec, {PropValue::Text(tag::kSubject, u"Buy more balls")}).ok());
  Item tb;
  ASSERT_TRUE(store->GetItem(task, tb).ok());
  EXPECT_EQ(tb.Text(tag::kCategories), u"Golf, Friends");
  EXPECT_EQ(tb.Text(tag::kSubject), u"Buy more balls");
  EXPECT_EQ(tb.Text(tag::kBody), u"twelve");

  // Folder categories and counts; unknown databases.
  PropValue fc;
  ASSERT_TRUE(store->GetFolderProp(kFolderContacts, tag::kFolderCategories, fc).ok());
  EXPECT_EQ(fc.text, u"Friends, Golf");
  std::uint32_t count = 0;
  ASSERT_TRUE(store->GetFolderItemCount(kFolderContacts, count).ok());
  EXPECT_EQ(count, 5u);
  PropertyDatabase nope;
  EXPECT_EQ(nope.Open(*store, u"No Such Database").error, StoreError::kNotFound);
  EXPECT_EQ(nope.Open(*store, DatabaseNameOfKey(11)).error, StoreError::kNotFound);
  EXPECT_TRUE(nope.Open(*store, DatabaseNameOfKey(10)).ok());
  EXPECT_EQ(nope.Write(rec = 0, {PropValue::U32(tag::kCategoryId, 3)}).error, StoreError::kReadOnly);
}

// Reading some tags of an item record reads only the parts those tags need;
// the values must be those of the whole record (ReadAll), derived ones
// (record id, recurrence, duration, rich notes, categories) included.
TEST_F(StoreTest, ReadingSomeTagsGivesTheValuesOfTheWholeRecord) {
  Item appt, task, contact;
  store->CreateItem(ItemKind::kAppointment, appt);
  appt.SetText(tag::kSubject, u"Weekly");
  appt.SetDate(tag::kStart, D("2024-03-04T09:00"));
  appt.SetDate(tag::kEnd, D("2024-03-04T10:30"));
  appt.SetText(tag::kCategories, u"Work, Home");
  appt.SetText(tag::kBody, u"Agenda attached");
  RecurrencePattern p;
  p.type = RecurrenceType::kWeekly;
  p.interval = 1;
  p.dayOfWeekMask = 2;
  p.patternStart = D("2024-03-04");
  appt.SetPattern(p);
  Save(appt);
  store->CreateItem(ItemKind::kTask, task);
  task.SetText(tag::kSubject, u"File taxes");
  task.SetDate(tag::kDueDate, D("2024-04-15"));
  Save(task);
  store->CreateItem(ItemKind::kContact, contact);
  contact.SetText(tag::kFileAs, u"Doe, Jane");
  contact.SetText(tag::kCategories, u"Friends");
  contact.SetText(tag::kBody, u"Met in Lisbon");
  Save(contact);

  const std::vector<PropTag> asked = {tag::kRecordId, tag::kSubject,     tag::kFileAs,     tag::kStart,
                                      tag::kDuration, tag::kIsRecurring, tag::kCategories, tag::kRichNotes,
                                      tag::kBody,     tag::kDueDate,     tag::kLocation};
  for (const char16_t* name : {u"Appointments Database", u"Tasks Database", u"Contacts Database"}) {
    SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)).c_str());
    PropertyDatabase db;
    ASSERT_TRUE(db.Open(*store, name).ok());
    ASSERT_EQ(db.RecordCount(), 1u);
    std::vector<PropValue> all, some, one;
    ASSERT_TRUE(db.ReadAll(all).ok());
    ASSERT_TRUE(db.Read(asked, some).ok());
    ASSERT_EQ(some.size(), asked.size());
    for (std::size_t i = 0; i < asked.size(); ++i) {
      PropValue want;
      want.tag = asked[i];
      for (const PropValue& v : all)
        if (v.tag == asked[i]) want = v;
      EXPECT_EQ(some[i], want) << std::hex << asked[i];
      // Asked alone, each tag gives the same value.
      ASSERT_TRUE(db.Read({asked[i]}, one).ok());
      EXPECT_EQ(one.at(0), want) << std::hex << asked[i];
    }
  }
}

TEST_F(StoreTest, AQuickLookAtAFolderGivesEachItemsStoredValuesAndLastChange) {
  const ItemId a = Appointment("Dentist", "2024-03-05T09:00", "2024-03-05T10:00");
  const ItemId b = Appointment("Lunch", "2024-03-06T12:00", "2024-03-06T13:00");
  ASSERT_TRUE(store->SetProps(b, {PropValue::Text(tag::kLocation, u"Main Street")}).ok());
  Item c;
  store->CreateItem(ItemKind::kAppointment, c);
  c.SetCategories({u"Work"});
  const ItemId withCategory = Save(c);
  std::vector<FolderEntry> scan;
  ASSERT_TRUE(store->ScanFolder(kFolderCalendar, {tag::kLocation, tag::kSubject, tag::kCategories}, scan).ok());
  ASSERT_EQ(scan.size(), 3u);
  EXPECT_EQ(scan[0].id, a);
  EXPECT_FALSE(scan[0].values[0].found);
  EXPECT_EQ(scan[0].values[1].text, u"Dentist");
  EXPECT_EQ(scan[1].values[0].text, u"Main Street");
  EXPECT_EQ(scan[1].values[1].text, u"Lunch");
  EXPECT_EQ(scan[2].id, withCategory);
  EXPECT_FALSE(scan[2].values[1].found);
  EXPECT_FALSE(scan[2].values[2].found);  // computed from the associations, not stored
  // Each write moves the item's number past the others; a delete drops it.
  EXPECT_LT(scan[0].lastChange, scan[1].lastChange);
  EXPECT_LT(scan[1].lastChange, scan[2].lastChange);
  ASSERT_TRUE(store->SetProps(a, {PropValue::Text(tag::kSubject, u"Dentist (moved)")}).ok());
  ASSERT_TRUE(store->DeleteItem(b).ok());
  ASSERT_TRUE(store->ScanFolder(kFolderCalendar, {}, scan).ok());
  ASSERT_EQ(scan.size(), 2u);
  EXPECT_EQ(scan[0].id, a);
  EXPECT_GT(scan[0].lastChange, scan[1].lastChange);
  EXPECT_TRUE(scan[0].values.empty());
  EXPECT_EQ(store->ScanFolder(kFolderInfrared, {}, scan).error, StoreError::kNotFound);
}

TEST_F(StoreTest, CollectionsRestrictSortAndExpandRecurrences) {
  Appointment("Before", "2024-02-28T09:00", "2024-02-28T10:00");
  Appointment("Spans in", "2024-02-29T22:00", "2024-03-01T01:00");
  Appointment("Inside", "2024-03-15T09:00", "2024-03-15T10:00");
  Appointment("Ends at start", "2024-02-29T08:00", "2024-03-01T00:00");
  Appointment("After", "2024-04-01T00:00", "2024-04-01T01:00");
  Item series;
  store->CreateItem(ItemKind::kAppointment, series);
  series.SetText(tag::kSubject, u"Standup");
  series.SetDate(tag::kStart, D("2023-01-02T09:00"));
  series.SetDate(tag::kEnd, D("2023-01-02T09:15"));
  RecurrencePattern p;
  p.type = RecurrenceType::kWeekly;
  p.interval = 1;
  p.dayOfWeekMask = 2;  // Mondays
  p.patternStart = D("2023-01-02");
  series.SetPattern(p);
  ItemId sid = Save(series);

  ItemCollection all(*store, kFolderCalendar);
  ItemCollection march;
  ASSERT_TRUE(all.Restrict(u"[End] > \"2024-03-01\" AND [Start] < \"2024-04-01\"", march).ok());
  march.SetIncludeRecurrences(true);
  ASSERT_TRUE(march.Sort(u"[Start]", false).ok());
  EXPECT_EQ(Subjects(march),
            (std::vector<std::string>{"Spans in@2024-02-29T22:00", "Standup@2024-03-04T09:00",
                                      "Standup@2024-03-11T09:00", "Inside@2024-03-15T09:00",
                                      "Standup@2024-03-18T09:00", "Standup@2024-03-25T09:00"}));
  Item occ;
  ASSERT_TRUE(march.GetItem(2, occ).ok());
  EXPECT_TRUE(occ.IsOccurrence());
  EXPECT_EQ(occ.Id(), sid);
  EXPECT_TRUE(occ.BoolProp(tag::kIsRecurring));

  // Without recurrences the series counts once, by its own first dates.
  ItemCollection noRec;
  ASSERT_TRUE(all.Restrict(u"[End] > \"2023-01-01\" AND [Start] < \"2023-02-01\"", noRec).ok());
  EXPECT_EQ(Subjects(noRec), (std::vector<std::string>{"Standup@2023-01-02T09:00"}));

  // Descending by subject; a restriction on a restriction.
  ItemCollection sub;
  ASSERT_TRUE(march.Restrict(u"[Subject] <> \"Standup\"", sub).ok());
  ASSERT_TRUE(sub.Sort(u"Subject", true).ok());
  EXPECT_EQ(Subjects(sub),
            (std::vector<std::string>{"Spans in@2024-02-29T22:00", "Inside@2024-03-15T09:00"}));

  ItemCollection bad;
  EXPECT_EQ(all.Restrict(u"[End] > ", bad).error, StoreError::kInvalid);
  EXPECT_EQ(march.Sort(u"[Nope]", false).error, StoreError::kInvalid);
  Item none;
  EXPECT_EQ(march.GetItem(0, none).error, StoreError::kNotFound);
  EXPECT_EQ(march.GetItem(99, none).error, StoreError::kNotFound);
}

// Range queries read only the index entries near their window: items of
// every span (a minute to years, a zero length, a series that ended long
// ago, one without end) must still all be found, by the typed range and by
// the restriction text alike, exactly as a walk over every item finds them.
TEST_F(StoreTest, RangeQueriesFindItemsOfEverySpanByTypedRangeAndText) {
  struct Span {
    const char* start;
    const char* end;
  };
  const Span spans[] = {
      {"2024-03-10T09:00", "2024-03-10T10:00"},  // inside
      {"2024-03-09T23:00", "2024-03-10T00:30"},  // across the window's start
      {"2024-03-10T00:00", "2024-03-10T00:00"},  // zero length at the start
      {"2024-03-03T00:00", "2024-03-10T00:00"},  // seven days, ends at the start
      {"2024-03-03T00:00", "2024-03-10T00:01"},  // seven days and a minute into it
      {"2024-03-03T01:00", "2024-03-10T01:00"},  // seven days, an hour into it
      {"2024-03-03T12:00", "2024-03-10T06:00"},  // under seven days, from six and a half before
      {"2024-03-02T23:59", "2024-03-10T12:00"},  // just over seven days
      {"2024-01-01T00:00", "2024-12-31T00:00"},  // a year around it
      {"2023-12-01T00:00", "2024-03-09T23:59"},  // long, ends just before
      {"2024-03-16T23:59", "2024-03-17T01:00"},  // starts just before the end
      {"2024-03-17T00:00", "2024-03-17T01:00"},  // starts at the end
      {"2022-01-01T00:00", "2022-01-01T01:00"},  // long before
  };
  for (const Span& s : spans) Appointment("single", s.start, s.end);
  auto series = [&](const char* start, int occurrences) {
    Item a;
    store->CreateItem(ItemKind::kAppointment, a);
    a.SetText(tag::kSubject, u"series");
    a.SetDate(tag::kStart, D(start));
    a.SetDate(tag::kEnd, D(start) + 1.0 / 24);
    RecurrencePattern p;
    p.type = RecurrenceType::kDaily;
    p.interval = 1;
    p.patternStart = std::floor(D(start));
    p.noEndDate = occurrences == 0;
    p.occurrences = occurrences;
    a.SetPattern(p);
    Save(a);
  };
  series("2020-01-01T08:00", 30);  // ended years before
  series("2021-06-01T08:00", 0);   // without end
  series("2024-03-16T20:00", 3);   // begins on the window's last day

  ItemCollection all(*store, kFolderCalendar);
  auto key = [](const Item& i) { return std::to_string(i.Id()) + "@" + Iso(i.Date(tag::kStart)); };
  const std::pair<const char*, const char*> windows[] = {
      {"2024-03-10", "2024-03-17"}, {"2024-03-10T00:00", "2024-03-10T00:01"}, {"2026-03-10", "2026-03-17"}};
  for (const auto& [from, to] : windows) {
    SCOPED_TRACE(std::string(from) + ".." + to);
    const double lo = D(from), hi = D(to);
    // Every item and occurrence, walked one by one.
    std::vector<std::string> expected;
    for (std::size_t i = 1; i <= all.Count(); ++i) {
      Item item;
      ASSERT_TRUE(all.GetItem(i, item).ok());
      if (!item.Pattern()) {
        if (item.Date(tag::kEnd) > lo && item.Date(tag::kStart) < hi) expected.push_back(key(item));
        continue;
      }
      ExpandResult ex = ExpandOccurrences(*item.Pattern(), item.Date(tag::kStart), item.Date(tag::kEnd), {},
                                          lo - 1, hi + 1, 1000);
      for (const Occurrence& o : ex.occurrences)
        if (o.end > lo && o.start < hi) expected.push_back(std::to_string(item.Id()) + "@" + Iso(o.start));
    }
    std::sort(expected.begin(), expected.end());
    ItemCollection typed, text;
    ASSERT_TRUE(all.RestrictRange(lo, hi, typed).ok());
    const std::u16string restriction = u"[End] > \"" + std::u16string(from, from + std::strlen(from)) +
                                       u"\" AND [Start] < \"" + std::u16string(to, to + std::strlen(to)) +
                                       u"\"";
    ASSERT_TRUE(all.Restrict(restriction, text).ok());
    for (ItemCollection* c : {&typed, &text}) {
      c->SetIncludeRecurrences(true);
      std::vector<std::string> got;
      for (std::size_t i = 1; i <= c->Count(); ++i) {
        Item item;
        ASSERT_TRUE(c->GetItem(i, item).ok());
        got.push_back(key(item));
      }
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, expected);
    }
  }
  ItemCollection bad;
  EXPECT_EQ(all.RestrictRange(D("2024-03-10"), D("2024-03-10"), bad).error, StoreError::kInvalid);
}

TEST_F(StoreTest, OccurrenceEditsBecomeExceptionsAndNeverTouchTheSeries) {
  Item s;
  store->CreateItem(ItemKind::kAppointment, s);
  s.SetText(tag::kSubject, u"Gym");
  s.SetText(tag::kLocation, u"Hall");
  s.SetDate(tag::kStart, D("2024-03-01T18:00"));
  s.SetDate(tag::kEnd, D("2024-03-01T19:00"));
  RecurrencePattern p;
  p.type = RecurrenceType::kDaily;
  p.interval = 1;
  p.patternStart = D("2024-03-01");
  p.noEndDate = false;
  p.occurrences = 10;
  s.SetPattern(p);
  ItemId id = Save(s);

  Item occ;
  EXPECT_EQ(store->GetOccurrence(id, D("2024-03-03T17:00"), occ).error, StoreError::kNotFound);
  EXPECT_EQ(store->GetOccurrence(id, D("2024-03-11T18:00"), occ).error,
            StoreError::kNotFound);  // after the count
  ASSERT_TRUE(store->GetOccurrence(id, D("2024-03-03T18:00"), occ).ok());
  occ.SetText(tag::kSubject, u"Gym (late)");
  occ.SetDate(tag::kStart, D("2024-03-03T20:00"));
  occ.SetDate(tag::kEnd, D("2024-03-03T21:00"));
  ASSERT_TRUE(store->SaveItem(occ).ok());
  ASSERT_TRUE(store->DeleteOccurrence(id, D("2024-03-04T18:00")).ok());
  EXPECT_EQ(store->DeleteOccurrence(id, D("2024-03-04T18:00")).error, StoreError::kNotFound);

  Item series;
  ASSERT_TRUE(store->GetItem(id, series).ok());
  EXPECT_EQ(series.Text(tag::kSubject), u"Gym");
  EXPECT_EQ(Iso(series.Date(tag::kStart)), "2024-03-01T18:00");
  ASSERT_EQ(series.Exceptions().size(), 2u);

  ItemCollection all(*store, kFolderCalendar), days;
  ASSERT_TRUE(all.Restrict(u"[End] > \"2024-03-02\" AND [Start] < \"2024-03-06\"", days).ok());
  days.SetIncludeRecurrences(true);
  EXPECT_EQ(Subjects(days), (std::vector<std::string>{"Gym@2024-03-02T18:00", "Gym (late)@2024-03-03T20:00",
                                                      "Gym@2024-03-05T18:00"}));
  // The moved occurrence is found by its new start too, with its own subject.
  ASSERT_TRUE(store->GetOccurrence(id, D("2024-03-03T20:00"), occ).ok());
  EXPECT_EQ(occ.Text(tag::kSubject), u"Gym (late)");
  EXPECT_EQ(occ.Text(tag::kLocation), u"Hall");

  // The series changes under an open occurrence: saving it fails, nothing written.
  Item stale;
  ASSERT_TRUE(store->GetOccurrence(id, D("2024-03-08T18:00"), stale).ok());
  series.MutableExceptions().clear();
  RecurrencePattern shorter = p;
  shorter.occurrences = 3;
  series.SetPattern(shorter);
  Save(series);
  stale.SetText(tag::kSubject, u"Should not land anywhere");
  EXPECT_EQ(store->SaveItem(stale).error, StoreError::kNotFound);
  ASSERT_TRUE(store->GetItem(id, series).ok());
  EXPECT_EQ(series.Text(tag::kSubject), u"Gym");
  EXPECT_TRUE(series.Exceptions().empty());

  // Absurd patterns are refused at save and nothing is written.
  RecurrencePattern absurd = p;
  absurd.occurrences = 5000000;
  series.SetPattern(absurd);
  series.SetText(tag::kSubject, u"Changed");
  EXPECT_EQ(store->SaveItem(series).error, StoreError::kInvalid);
  Item again;
  ASSERT_TRUE(store->GetItem(id, again).ok());
  EXPECT_EQ(again.Text(tag::kSubject), u"Gym");
  EXPECT_EQ(again.Pattern()->occurrences, 3);
}

// A copy is a new item: its notes only when asked, and never the original's
// identity outside the device (its UID, what a server knows of it), which
// would make a sync send the copy over the original.
TEST_F(StoreTest, CopyLeavesNotesOutUnlessAskedAndNeverTakesTheOutsideIdentity) {
  constexpr PropTag kUid = 0x8101001F, kServerPath = 0x8110001F;
  Item a;
  store->CreateItem(ItemKind::kAppointment, a);
  a.SetText(kUid, u"uid-1@elsewhere");
  a.SetText(kServerPath, u"/cal/uid-1.ics");
  a.SetText(tag::kSubject, u"Dentist");
  a.SetText(tag::kBody, u"bring the card");
  a.SetText(tag::kCategories, u"Health");
  a.MutableRecipients().push_back({u"Dr. Who", u"who@example.org"});
  a.SetDate(tag::kStart, D("2024-03-01T08:00"));
  a.SetDate(tag::kEnd, D("2024-03-01T09:00"));
  ItemId id = Save(a);
  ItemId copy = 0, copy2 = 0;
  ASSERT_TRUE(store->CopyItem(id, copy).ok());
  ASSERT_TRUE(store->CopyItem(id, copy2, true).ok());
  EXPECT_NE(copy, id);
  Item c, c2;
  ASSERT_TRUE(store->GetItem(copy, c).ok());
  ASSERT_TRUE(store->GetItem(copy2, c2).ok());
  EXPECT_EQ(c.Text(tag::kSubject), u"Dentist");
  EXPECT_EQ(c.Text(tag::kCategories), u"Health");
  EXPECT_EQ(c.Find(tag::kBody), nullptr);
  EXPECT_EQ(c2.Text(tag::kBody), u"bring the card");
  ASSERT_EQ(c.Recipients().size(), 1u);
  EXPECT_EQ(c.Recipients()[0].address, u"who@example.org");
  for (const Item* made : {&c, &c2}) {
    EXPECT_EQ(made->Find(kUid), nullptr);
    EXPECT_EQ(made->Find(kServerPath), nullptr);
  }
  Item original;
  ASSERT_TRUE(store->GetItem(id, original).ok());
  EXPECT_EQ(original.Text(kUid), u"uid-1@elsewhere");
  ItemId missing = 0;
  EXPECT_EQ(store->CopyItem(id + 1000, missing).error, StoreError::kNotFound);
  EXPECT_EQ(missing, 0u);
}

TEST_F(StoreTest, SnapshotSeesOneStateWhileAnotherThreadWrites) {
  Appointment("One", "2024-03-01T08:00", "2024-03-01T09:00");
  {
    Store::ReadSnapshot snap(*store);
    ASSERT_TRUE(snap.status().ok()) << snap.status().message;
    std::thread writer([&] { Appointment("Two", "2024-03-02T08:00", "2024-03-02T09:00"); });
    writer.join();
    std::uint32_t n = 0;
    ASSERT_TRUE(store->GetFolderItemCount(kFolderCalendar, n).ok());
    EXPECT_EQ(n, 1u);
    Item x;
    store->CreateItem(ItemKind::kAppointment, x);
    EXPECT_EQ(store->SaveItem(x).error, StoreError::kBusy);  // no writes inside a snapshot
  }
  std::uint32_t n = 0;
  ASSERT_TRUE(store->GetFolderItemCount(kFolderCalendar, n).ok());
  EXPECT_EQ(n, 2u);
}

TEST_F(StoreTest, ThreadsWriteAtOnceWithoutLosingItems) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        Item a;
        store->CreateItem(ItemKind::kTask, a);
        a.SetText(tag::kSubject, u"task");
        a.SetU32(tag::kImportance, static_cast<std::uint32_t>(t));
        a.SetText(tag::kCategories, t % 2 ? u"Odd" : u"Even");
        EXPECT_TRUE(store->SaveItem(a).ok());
      }
    });
  for (auto& th : threads) th.join();
  std::uint32_t n = 0;
  ASSERT_TRUE(store->GetFolderItemCount(kFolderTasks, n).ok());
  EXPECT_EQ(n, 100u);
  PropertyDatabase main;
  ASSERT_TRUE(main.Open(*store, u"CategoryMainDB").ok());
  EXPECT_EQ(main.RecordCount(), 2u);  // "Odd" and "Even" made once each
}

TEST(StoreFile, DamagedFilesAreReportedAndKept) {
  dmtest::TempDir dir;
  const std::string path = dir.str() + "/pim.vol";
  StoreOptions o;
  o.startWatcher = false;
  auto bytesOf = [&] {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  {
    Status s;
    auto store = Store::Open(path, &s, o);
    ASSERT_TRUE(store) << s.message;
    for (int i = 0; i < 300; ++i) {
      Item a;
      store->CreateItem(ItemKind::kContact, a);
      a.SetText(tag::kFileAs,
                u"Somebody with a fairly long name to fill pages " + std::u16string(1, u'A' + i % 26));
      a.SetText(tag::kBody, std::u16string(200, u'x'));
      ASSERT_TRUE(store->SaveItem(a).ok());
    }
  }
  // Close every connection of this thread to the file (they go with the store).
  {
    Status s;
    auto other = Store::Open(dir.str() + "/other.vol", &s, o);
  }
  std::filesystem::remove(path + "-wal");
  std::filesystem::remove(path + "-shm");
  std::string whole = bytesOf();
  ASSERT_GT(whole.size(), 40000u);

  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string flipped = whole;
  for (std::size_t i = 8192; i < 8192 + 2000; ++i) flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
  const std::vector<Case> cases = {
      {"truncated to half", whole.substr(0, whole.size() / 2)},
      {"empty file", ""},
      {"not a store", "This is a text file, not a PIM store.\n" + std::string(200, 'z')},
      {"damaged pages", flipped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::ofstream f(path, std::ios::binary | std::ios::trunc);
      f << c.bytes;
    }
    Status s;
    auto store = Store::Open(path, &s, o);
    EXPECT_FALSE(store);
    EXPECT_EQ(s.error, StoreError::kCorrupt) << s.message;
    EXPECT_FALSE(s.message.empty());
    EXPECT_EQ(bytesOf(), c.bytes);  // kept exactly as it was
  }
  // A folder where the file should be.
  Status s;
  EXPECT_FALSE(Store::Open(dir.str(), &s, o));
  EXPECT_NE(s.error, StoreError::kOk);
}

namespace {

// A second process on the store: it opens it, saves `count` contacts (each
// in its own transaction), says so on `ready`, then waits for a byte on
// `hold` (or for the pipe's end) and ends without closing anything, as a
// killed program would.
pid_t WriterThatNeverCloses(const std::string& path, int count, int ready, int hold) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  StoreOptions o;
  o.startWatcher = false;
  Status s;
  auto store = Store::Open(path, &s, o);
  int saved = 0;
  for (int i = 0; store && i < count; ++i) {
    Item c;
    store->CreateItem(ItemKind::kContact, c);
    c.SetText(tag::kFileAs, u"Contact " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)));
    if (store->SaveItem(c).ok()) ++saved;
  }
  const char done = saved == count ? 'y' : 'n';
  if (::write(ready, &done, 1) != 1) ::_exit(2);
  char byte = 0;
  if (hold >= 0) (void)::read(hold, &byte, 1);
  ::_exit(0);  // no destructors: the store stays as a crash leaves it
}

std::uint32_t ContactCount(Store& store) {
  std::uint32_t n = 0;
  EXPECT_TRUE(store.GetFolderItemCount(kFolderContacts, n).ok());
  return n;
}

}  // namespace

TEST(StoreFile, AStoreLeftOpenIsCheckedWholeAndLosesNothing) {
  dmtest::TempDir dir;
  const std::string path = dir.str() + "/pim.vol";
  StoreOptions o;
  o.startWatcher = false;
  {
    Status s;
    ASSERT_TRUE(Store::Open(path, &s, o)) << s.message;  // made and closed cleanly
  }
  {
    Status s;
    auto store = Store::Open(path, &s, o);
    ASSERT_TRUE(store) << s.message;
    EXPECT_FALSE(store->CheckedWholeFile());  // the last session closed it
  }
  int ready[2], hold[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(hold), 0);
  // 1. A writer ends without closing the store: its log is left beside it.
  pid_t pid = WriterThatNeverCloses(path, 40, ready[1], -1);
  ASSERT_GT(pid, 0);
  char answer = 0;
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  EXPECT_EQ(answer, 'y');
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(std::filesystem::exists(path + "-wal"));
  {
    Status s;
    auto store = Store::Open(path, &s, o);
    ASSERT_TRUE(store) << s.message;
    EXPECT_TRUE(store->CheckedWholeFile());
    EXPECT_EQ(ContactCount(*store), 40u);  // every committed save is there
    // Another Store of this process beside it: its log is not a left-over.
    auto second = Store::Open(path, &s, o);
    ASSERT_TRUE(second) << s.message;
    EXPECT_FALSE(second->CheckedWholeFile());
  }
  // 2. While another process has the store open, its log is not a left-over.
  pid = WriterThatNeverCloses(path, 1, ready[1], hold[0]);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  {
    Status s;
    auto store = Store::Open(path, &s, o);
    ASSERT_TRUE(store) << s.message;
    EXPECT_FALSE(store->CheckedWholeFile());
    EXPECT_EQ(ContactCount(*store), 41u);
  }
  // 3. That process is killed: the next open checks the whole file again.
  ::kill(pid, SIGKILL);
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  {
    Status s;
    auto store = Store::Open(path, &s, o);
    ASSERT_TRUE(store) << s.message;
    EXPECT_TRUE(store->CheckedWholeFile());
    EXPECT_EQ(ContactCount(*store), 41u);
  }
  for (int fd : {ready[0], ready[1], hold[0], hold[1]}) ::close(fd);
}

TEST_F(StoreTest, RangeQueriesRunOnSeveralThreadsWhileAnotherWrites) {
  Item s;
  store->CreateItem(ItemKind::kAppointment, s);
  s.SetText(tag::kSubject, u"Daily");
  s.SetDate(tag::kStart, D("2020-01-01T08:00"));
  s.SetDate(tag::kEnd, D("2020-01-01T08:30"));
  RecurrencePattern p;
  p.type = RecurrenceType::kMonthly;
  p.interval = 1;
  p.dayOfMonth = 31;
  p.patternStart = D("2020-01-01");
  s.SetPattern(p);
  Save(s);
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int i = 0; i < 20 && !stop; ++i) Appointment("Other", "2024-06-10T10:00", "2024-06-10T11:00");
  });
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t)
    readers.emplace_back([&] {
      for (int i = 0; i < 10; ++i) {
        ItemCollection all(*store, kFolderCalendar), year;
        ASSERT_TRUE(
            all.Restrict(u"[End] > \"2024-01-01\" AND [Start] < \"2025-01-01\" AND [Subject] = \"Daily\"",
                         year)
                .ok());
        year.SetIncludeRecurrences(true);
        EXPECT_EQ(year.Count(), 12u);  // the last day of every month of 2024
        Item feb;
        ASSERT_TRUE(year.GetItem(2, feb).ok());
        EXPECT_EQ(Iso(feb.Date(tag::kStart)), "2024-02-29T08:00");
      }
    });
  for (auto& r : readers) r.join();
  stop = true;
  writer.join();
}

namespace {

std::string Sql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string out, error;
  if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
    char* err = nullptr;
    sqlite3_exec(
        db, sql.c_str(),
        [](void* o, int n, char** values, char**) {
          if (n > 0 && values[0]) *static_cast<std::string*>(o) += values[0];
          return 0;
        },
        &out, &err);
    if (err) error = err;
    sqlite3_free(err);
  }
  sqlite3_close(db);
  EXPECT_EQ(error, "") << sql;
  return out;
}

}  // namespace

// A store of schema version 1 (no zone column) opens with its series and is
// brought up to the current version; series then keep their zone. A store of
// a newer version is refused and left as it is.
TEST(StoreSchema, OlderStoreIsBroughtUpAndSeriesKeepTheirZone) {
  dmtest::TempDir dir;
  const std::string path = dir.str() + "/pim.vol";
  StoreOptions o;
  o.startWatcher = false;
  RecurrencePattern p;
  p.type = RecurrenceType::kWeekly;
  p.dayOfWeekMask = 2;
  p.patternStart = D("2024-03-04");
  ItemId id = 0;
  {
    Status s;
    auto store = Store::Open(path, &s, o);
    ASSERT_TRUE(store) << s.message;
    Item a;
    store->CreateItem(ItemKind::kAppointment, a);
    a.SetText(tag::kSubject, u"Old");
    a.SetDate(tag::kStart, D("2024-03-04T15:00"));
    a.SetDate(tag::kEnd, D("2024-03-04T16:00"));
    a.SetPattern(p);
    ASSERT_TRUE(store->SaveItem(a).ok());
    id = a.Id();
  }
  // A file of the first version: no zones, no change numbers with the records.
  Sql(path,
      "ALTER TABLE patterns DROP COLUMN tz; ALTER TABLE records DROP COLUMN rev;"
      " UPDATE meta SET value = '1' WHERE key = 'schema_version'");

  Status s;
  auto store = Store::Open(path, &s, o);
  ASSERT_TRUE(store) << s.message;
  EXPECT_EQ(Sql(path, "SELECT value FROM meta WHERE key = 'schema_version'"), "3");
  std::vector<FolderEntry> scan;
  ASSERT_TRUE(store->ScanFolder(kFolderCalendar, {}, scan).ok());
  ASSERT_EQ(scan.size(), 1u);
  EXPECT_EQ(scan[0].lastChange, 0);
  Item old;
  ASSERT_TRUE(store->GetItem(id, old).ok());
  ASSERT_TRUE(old.Pattern());
  EXPECT_EQ(*old.Pattern(), p);
  RecurrencePattern zoned = p;
  zoned.zone = u"America/New_York";
  old.SetPattern(zoned);
  ASSERT_TRUE(store->SaveItem(old).ok());
  Item again;
  ASSERT_TRUE(store->GetItem(id, again).ok());
  ASSERT_TRUE(again.Pattern());
  EXPECT_EQ(*again.Pattern(), zoned);
  // A zone that does not load is refused, and the stored one stays.
  zoned.zone = u"Nowhere/Atlantis";
  again.SetPattern(zoned);
  EXPECT_EQ(store->SaveItem(again).error, StoreError::kInvalid);
  ASSERT_TRUE(store->GetItem(id, again).ok());
  EXPECT_EQ(again.Pattern()->zone, u"America/New_York");
  // The save after the upgrade is noted with the record.
  ASSERT_TRUE(store->ScanFolder(kFolderCalendar, {}, scan).ok());
  std::int64_t last = 0;
  ASSERT_TRUE(store->LastChangeId(last).ok());
  EXPECT_EQ(scan[0].lastChange, last);
  store.reset();

  Sql(path, "UPDATE meta SET value = '4' WHERE key = 'schema_version'");
  EXPECT_FALSE(Store::Open(path, &s, o));
  EXPECT_EQ(s.error, StoreError::kInvalid);
  EXPECT_EQ(Sql(path, "SELECT value FROM meta WHERE key = 'schema_version'"), "4");
}

namespace {

// A store file that another program copied in without its log mode: a
// writable open would switch the mode back (a write), a read-only one must not.
void DropLogMode(const std::string& path) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

TEST_F(StoreTest, AReadOnlyStoreShowsWhatIsThereAndRefusesWrites) {
  const ItemId id = Appointment("Dentist", "2024-03-05T09:00", "2024-03-05T10:00");
  store.reset();
  const std::string path = dir.str() + "/pim.vol";
  DropLogMode(path);
  const std::string before = FileBytes();

  StoreOptions o;
  o.startWatcher = false;
  o.readOnly = true;
  Status s;
  auto ro = Store::Open(path, &s, o);
  ASSERT_TRUE(ro) << s.message;
  EXPECT_TRUE(ro->ReadOnly());
  Item read;
  ASSERT_TRUE(ro->GetItem(id, read).ok());
  EXPECT_EQ(read.Text(tag::kSubject), u"Dentist");
  std::uint32_t count = 0;
  ASSERT_TRUE(ro->GetFolderItemCount(kFolderCalendar, count).ok());
  EXPECT_EQ(count, 1u);

  Item added;
  ASSERT_TRUE(ro->CreateItem(ItemKind::kTask, added).ok());
  const Status save = ro->SaveItem(added);
  EXPECT_EQ(save.error, StoreError::kReadOnly);
  EXPECT_NE(save.message.find("read-only"), std::string::npos) << save.message;
  EXPECT_EQ(ro->DeleteItem(id).error, StoreError::kReadOnly);
  ro.reset();

  EXPECT_EQ(FileBytes(), before);
  EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
}

TEST_F(StoreTest, AStoreThisProcessCannotWriteOpensReadOnly) {
  const ItemId id = Appointment("Dentist", "2024-03-05T09:00", "2024-03-05T10:00");
  store.reset();
  const std::string path = dir.str() + "/pim.vol";
  namespace sfs = std::filesystem;
  sfs::permissions(path, sfs::perms::owner_read | sfs::perms::group_read | sfs::perms::others_read);
  if (::access(path.c_str(), W_OK) == 0) GTEST_SKIP() << "running with rights that write any file";
  StoreOptions o;
  o.startWatcher = false;
  Status s;
  auto ro = Store::Open(path, &s, o);
  ASSERT_TRUE(ro) << s.message;
  EXPECT_TRUE(ro->ReadOnly());
  Item read;
  EXPECT_TRUE(ro->GetItem(id, read).ok());
  EXPECT_EQ(ro->DeleteItem(id).error, StoreError::kReadOnly);
}

}  // namespace

namespace {
// A store kept by a thread-local made before the thread's first store use, so
// it is released (and used once more) after the thread's own connections are
// gone, as a static store is at process exit.
struct LateHolder {
  std::shared_ptr<Store> store;
  std::uint32_t* out = nullptr;
  ~LateHolder() {
    std::uint32_t n = 0;
    if (store && out && store->GetFolderItemCount(kFolderCalendar, n).ok()) *out = n;
    store.reset();
  }
};
thread_local LateHolder t_late;
}  // namespace

TEST_F(StoreTest, AStoreReleasedAfterItsThreadsConnectionsIsStillReadAndClosedOnce) {
  Appointment("One", "2024-03-01T08:00", "2024-03-01T09:00");
  std::uint32_t seen = 0;
  std::thread th([&] {
    t_late.out = &seen;  // made first, so destroyed last
    std::uint32_t n = 0;
    EXPECT_TRUE(store->GetFolderItemCount(kFolderCalendar, n).ok());  // this thread's connection
    t_late.store = std::move(store);  // the last owner: the store closes at thread end
  });
  th.join();
  EXPECT_EQ(seen, 1u);
}
