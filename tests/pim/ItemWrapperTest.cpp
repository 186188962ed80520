/*
 * Saves and reopens the appointment, task and contact wrappers against the fixture's store, and
 * checks both what reaches the store and what reads back. The fixture's connection conn, its store
 * and the scripted prompt are shared by each test. prompt.answers feeds the questions that Open
 * and Save ask, and prompt.asked records them. Most tests write through a wrapper's Save, then
 * read through a second wrapper's Open or directly through store::Item, so both the wrapper's
 * translation and the stored form are pinned. Dates are OLE dates in days, and the tests assume
 * the fixture's clock stands at 10 March 2026, 09:00.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "PimTestSupport.h"
#include "base/Message.h"
#include "pim/PimFormat.h"
#include "platform/store/PropertyDatabase.h"
#include "platform/store/Tags.h"

namespace {

namespace store = plat::store;
namespace tag = plat::store::tag;
using pimtest::PimTest;

class ItemWrapper : public PimTest {
 protected:
  store::Store& Store() { return *conn->GetStore(); }

  // A saved appointment series.
  std::uint32_t SaveSeries(double start, const RecurrenceInfo& r, const char16_t* subject = u"Series") {
    // The end is start plus 1/24 day, one hour later. Both recurrence.recurring and the
    // kItemRecurring flag are set before the save.
    COutlookMobileAppointment a;
    a.SetSubject(subject);
    a.start = start;
    a.end = start + 1.0 / 24;
    a.recurrence = r;
    a.recurrence.recurring = true;
    a.SetFlag(kItemRecurring, true);
    EXPECT_EQ(a.Save(conn.get(), nullptr, false), PimSaveResult::kSaved);
    return a.id;
  }

  // Reads a text property straight from the store, bypassing the wrappers, so a test sees exactly
  // what Save wrote.
  std::u16string StoredText(std::uint32_t id, store::PropTag t) {
    store::Item item;
    EXPECT_TRUE(Store().GetItem(id, item).ok());
    return item.Text(t);
  }
};

// Builds a RecurrenceInfo from its parts in argument order. The series has no end only when the
// count is 0 and the end's year is 1899 or earlier, as in the default {} end. For example,
// Pattern(2, 1, 0, 31, 0, 0, 0) never ends, while a count of 5 or an end in 2026 does.
RecurrenceInfo Pattern(int type, int interval, std::uint32_t mask, int dom, int inst, int moy, int count,
                       plat::LocalTime end = {}) {
  RecurrenceInfo r;
  r.recurring = true;
  r.type = type;
  r.interval = interval;
  r.dayOfWeekMask = mask;
  r.dayOfMonth = dom;
  r.instance = inst;
  r.monthOfYear = moy;
  r.occurrences = count;
  r.noEndDate = count == 0 && end.year <= 1899;
  r.patternEnd = end;
  return r;
}

plat::LocalTime Day(int y, int m, int d) {
  plat::LocalTime t{};
  t.year = y;
  t.month = m;
  t.day = d;
  return t;
}

// Pairs the pattern that is written with the fields expected back. These may differ from the
// written ones, as when a daily every-weekday pattern reads back as weekly with interval 1.
struct RecurrenceCase {
  const char* name;
  double start;
  RecurrenceInfo written;
  // What reads back: type, interval, mask, day of month, instance, month.
  int type, interval;
  std::uint32_t mask;
  int dom, inst, moy;
};

// Each case saves a fresh series and reads it back as the series itself. The whole loop must run
// without the prompt asking anything.
TEST_F(ItemWrapper, AppointmentRecurrenceRoundTrip) {
  const RecurrenceCase cases[] = {
      {"daily by count", Date(2026, 3, 2, 10), Pattern(0, 2, 0, 0, 0, 0, 5), 0, 2, 0, 0, 0, 0},
      {"every weekday becomes weekly", Date(2026, 3, 2, 10), Pattern(0, 0, 62, 0, 0, 0, 10), 1, 1, 62, 0, 0, 0},
      {"weekly until a date", Date(2026, 3, 2, 10), Pattern(1, 1, 2 | 8, 0, 0, 0, 0, Day(2026, 4, 30)), 1, 1, 10, 0,
       0, 0},
      {"monthly on the 31st", Date(2026, 1, 31, 8), Pattern(2, 1, 0, 31, 0, 0, 0), 2, 1, 0, 31, 0, 0},
      {"last Friday", Date(2026, 3, 27, 16), Pattern(3, 1, 32, 0, 5, 0, 6), 3, 1, 32, 0, 5, 0},
      {"yearly on 29 February", Date(2028, 2, 29, 9), Pattern(5, 1, 0, 29, 0, 2, 0), 5, 1, 0, 29, 0, 2},
      {"second Sunday of May", Date(2026, 5, 10, 9), Pattern(6, 1, 1, 0, 2, 5, 3), 6, 1, 1, 0, 2, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint32_t id = SaveSeries(c.start, c.written);
    ASSERT_NE(id, 0u);
    COutlookMobileAppointment read;
    read.openFlags = 0;  // the series, no question
    ASSERT_EQ(read.Open(conn.get(), nullptr, id, 0, 0, NoDate), 1);
    EXPECT_FALSE(read.isOccurrence);
    EXPECT_TRUE(read.HasFlag(kItemRecurring));
    const RecurrenceInfo& r = read.recurrence;
    EXPECT_EQ(r.type, c.type);
    // Interval is not compared for types 5 and 6, the yearly rows here.
    if (c.type != 5 && c.type != 6) {
      EXPECT_EQ(r.interval, c.interval);
    }
    EXPECT_EQ(r.dayOfWeekMask, c.mask);
    EXPECT_EQ(r.dayOfMonth, c.dom);
    EXPECT_EQ(r.instance, c.inst);
    EXPECT_EQ(r.monthOfYear, c.moy);
    // The end settings are compared with what Pattern computed on the write side. The end date is
    // compared only when the series ends by date rather than by count.
    EXPECT_EQ(r.noEndDate, c.written.noEndDate);
    EXPECT_EQ(r.occurrences, c.written.occurrences);
    if (!c.written.noEndDate && c.written.occurrences == 0) {
      EXPECT_EQ(r.patternEnd.day, c.written.patternEnd.day);
    }
    // Pattern never sets a pattern start, so it must come back as the day of the appointment's
    // start.
    plat::LocalTime s{};
    plat::FromOleDate(c.start, s);
    EXPECT_EQ(r.patternStart.day, s.day);
    EXPECT_EQ(read.start, c.start);
  }
  EXPECT_TRUE(prompt.asked.empty());
}

// Round trip of one task with every part set. ItemFields of the saved and the reopened wrappers
// must match, so anything the store loses fails the test.
TEST_F(ItemWrapper, TaskRoundTripWithRecurrenceCategoriesAndNotes) {
  COutlookMobileTask t;
  t.subject = u"Water plants";
  t.SetStartDate(Date(2026, 3, 2));
  t.SetDueDate(Date(2026, 3, 3));
  t.importance = 2;
  t.sensitivity = 2;
  t.SetFlag(kItemReminder, true);
  t.SetReminderTime(Date(2026, 3, 3, 8));
  t.SetFlag(kItemRecurring, true);
  t.recurrence = Pattern(1, 1, 2, 0, 0, 0, 4);
  t.recurrence.patternStart = Day(2026, 3, 2);
  t.SetCategoryText(u"Home, Garden");
  t.SetNotes(u"Use the blue can.\r\nNot too much.");
  ASSERT_EQ(t.Save(conn.get(), nullptr, false), PimSaveResult::kSaved);
  ASSERT_NE(t.id, 0u);

  COutlookMobileTask back;
  ASSERT_EQ(back.Open(conn.get(), nullptr, t.id, 0, 0, NoDate), 1);
  EXPECT_EQ(ItemFields(back), ItemFields(t));
}

// Skipping an occurrence moves the task to the next day of its pattern; after
// the last one it is completed. 10 March 2026 is a Tuesday.
TEST_F(ItemWrapper, SkippingATaskOccurrence) {
  // Each row gives the pattern and dates before a skip, and the start and due dates expected after
  // it. The reminder is set 8 hours after due and must move with it.
  struct Case {
    const char* name;
    RecurrenceInfo pattern;
    plat::LocalTime patternStart;
    double start, due;
    double wantStart, wantDue;
  };
  // The first row moves due from Tuesday 10 to Tuesday 17 March and keeps start one day before it.
  // The second row keeps start two days before due, giving 16 and 18 March. The monthly row moves
  // due from 10 March to 10 April and leaves a missing start missing.
  const Case cases[] = {
      {"weekly on its due day", Pattern(1, 1, 1u << 2, 0, 0, 0, 0), Day(2026, 3, 10), Date(2026, 3, 9),
       Date(2026, 3, 10), Date(2026, 3, 16), Date(2026, 3, 17)},
      {"weekly on its start day", Pattern(1, 1, 1u << 1, 0, 0, 0, 0), Day(2026, 3, 9), Date(2026, 3, 9),
       Date(2026, 3, 11), Date(2026, 3, 16), Date(2026, 3, 18)},
      {"monthly, no start date", Pattern(2, 1, 0, 10, 0, 0, 0), Day(2026, 3, 10), NoDate, Date(2026, 3, 10),
       NoDate, Date(2026, 4, 10)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    COutlookMobileTask t;
    t.subject = u"Report";
    t.SetStartDate(k.start);
    t.SetDueDate(k.due);
    t.SetFlag(kItemReminder, true);
    t.SetReminderTime(k.due + 8 / 24.0);
    t.SetFlag(kItemRecurring, true);
    t.recurrence = k.pattern;
    t.recurrence.patternStart = k.patternStart;
    ASSERT_EQ(t.Save(conn.get(), nullptr, false), PimSaveResult::kSaved);

    // SkipOccurrence works on the stored task from its id alone, so the result is checked by
    // reopening it rather than through t.
    ASSERT_EQ(COutlookMobileTask::SkipOccurrence(conn.get(), t.id), PimSaveResult::kSaved);
    COutlookMobileTask back;
    ASSERT_EQ(back.Open(conn.get(), nullptr, t.id, 0, 0, NoDate), 1);
    EXPECT_EQ(back.dueDate, k.wantDue);
    EXPECT_EQ(back.startDate, k.wantStart);
    EXPECT_EQ(back.reminderTime, k.wantDue + 8 / 24.0);
    EXPECT_TRUE(back.HasFlag(kItemRecurring));
    EXPECT_FALSE(back.IsComplete());
  }

  // Two occurrences: the first skip moves the task, the second completes it.
  COutlookMobileTask last;
  // A daily series with a count of two: the first skip moves due from 10 to 11 March. The second
  // skip finds no occurrence left, so it completes the task and due stays on 11 March.
  last.subject = u"Twice";
  last.SetDueDate(Date(2026, 3, 10));
  last.SetFlag(kItemRecurring, true);
  last.recurrence = Pattern(0, 1, 0, 0, 0, 0, 2);
  last.recurrence.patternStart = Day(2026, 3, 10);
  ASSERT_EQ(last.Save(conn.get(), nullptr, false), PimSaveResult::kSaved);
  ASSERT_EQ(COutlookMobileTask::SkipOccurrence(conn.get(), last.id), PimSaveResult::kSaved);
  ASSERT_EQ(COutlookMobileTask::SkipOccurrence(conn.get(), last.id), PimSaveResult::kSaved);
  COutlookMobileTask back;
  ASSERT_EQ(back.Open(conn.get(), nullptr, last.id, 0, 0, NoDate), 1);
  EXPECT_EQ(back.dueDate, Date(2026, 3, 11));
  EXPECT_TRUE(back.IsComplete());

  // Nothing to skip: a task that does not recur, an item that is gone.
  COutlookMobileTask once;
  once.subject = u"Once";
  once.SetDueDate(Date(2026, 3, 10));
  ASSERT_EQ(once.Save(conn.get(), nullptr, false), PimSaveResult::kSaved);
  EXPECT_EQ(COutlookMobileTask::SkipOccurrence(conn.get(), once.id), PimSaveResult::kNotFound);
  EXPECT_EQ(COutlookMobileTask::SkipOccurrence(conn.get(), 0xC0FFFFFF), PimSaveResult::kNotFound);
}

// Face one (the property database) and face two (the object model) give the
// same wrapper for the same task or contact.
TEST_F(ItemWrapper, BothFacesGiveTheSameWrapper) {
  COutlookMobileTask t;
  t.subject = u"Report";
  t.SetDueDate(Date(2026, 3, 20));
  t.SetStartDate(Date(2026, 3, 18));
  // Eight names, more than a wrapper's six-name set keeps, so both faces must cut the list the
  // same way.
  t.SetCategoryText(u"Work, Urgent, A, B, C, D, E, F");
  t.SetNotes(u"Three pages.");
  ASSERT_EQ(t.Save(conn.get(), nullptr, false), PimSaveResult::kSaved);

  // The contact is written straight to the store, so the wrappers meet it only through the two
  // read paths below.
  store::Item contactItem;
  ASSERT_TRUE(Store().CreateItem(store::ItemKind::kContact, contactItem).ok());
  contactItem.SetText(tag::kFileAs, u"Doe, Jane");
  contactItem.SetText(tag::kFirstName, u"Jane");
  contactItem.SetText(tag::kLastName, u"Doe");
  contactItem.SetText(tag::kMobilePhone, u"+1 555 0100");
  contactItem.SetText(tag::kCategories, u"Friends, Family");
  contactItem.SetText(tag::kBody, u"Met at the conference.");
  contactItem.SetDate(tag::kBirthday, Date(1980, 2, 29));
  ASSERT_TRUE(Store().SaveItem(contactItem).ok());

  struct Face {
    const char16_t* database;
    std::uint32_t id;
    std::unique_ptr<COutlookMobilePIMItem> direct, model;
    std::vector<std::uint32_t> tags;
  };
  Face faces[2];
  faces[0] = {u"Tasks Database", t.id, std::make_unique<COutlookMobileTask>(),
              std::make_unique<COutlookMobileTask>(), COutlookMobileTask::FullTags()};
  faces[1] = {u"Contacts Database", contactItem.Id(), std::make_unique<COutlookMobileContact>(),
              std::make_unique<COutlookMobileContact>(), COutlookMobileContact::FullTags()};
  // For each item, reads its record through the property database into SetFromProps, loads the
  // same item through LoadFull, and requires the same fields from both.
  for (auto& f : faces) {
    // Categories are added to the tags read through the database, so the database face gets them
    // too.
    f.tags.push_back(tag::kCategories);
    store::PropertyDatabase db;
    ASSERT_TRUE(db.Open(Store(), f.database).ok());
    bool found = false;
    // Scans every record of the database and picks the item's record by RecordIdOf(f.id); found
    // must end true.
    for (bool ok = db.SeekFirst(); ok; ok = db.SeekNext()) {
      if (db.CurrentRecordId() != store::RecordIdOf(f.id)) continue;
      std::vector<store::PropValue> values;
      ASSERT_TRUE(db.Read(f.tags, values).ok());
      f.direct->SetFromProps(values.data(), static_cast<int>(values.size()));
      // The direct face's id is rebuilt from the kind of the stored id and the current record id.
      f.direct->id = store::MakeItemId(store::KindOfItemId(f.id), db.CurrentRecordId());
      found = true;
    }
    ASSERT_TRUE(found);
    store::Item item;
    ASSERT_TRUE(Store().GetItem(f.id, item).ok());
    ASSERT_TRUE(f.model->LoadFull(item, false, true, 0));
    EXPECT_EQ(ItemFields(*f.direct), ItemFields(*f.model));
    EXPECT_TRUE(f.model->hasNotes);
    EXPECT_GE(f.model->categories.Count(), 2);
  }
}

// An edit of one occurrence goes to that occurrence; when the occurrence is
// gone, the save fails and the series is left alone.
TEST_F(ItemWrapper, OccurrenceEditNeverReachesTheSeries) {
  // A daily series of ten occurrences from 2 March 10:00. Each pass edits one occurrence of it,
  // and the series subject must stay "Standup".
  const std::uint32_t id = SaveSeries(Date(2026, 3, 2, 10), Pattern(0, 1, 0, 0, 0, 0, 10), u"Standup");
  const double third = Date(2026, 3, 4, 10);

  enum class Meanwhile { kNothing, kOccurrenceDeleted, kSeriesEnded };
  for (Meanwhile meanwhile : {Meanwhile::kNothing, Meanwhile::kOccurrenceDeleted, Meanwhile::kSeriesEnded}) {
    SCOPED_TRACE(static_cast<int>(meanwhile));
    // The enum value shifts the day, so the passes edit 4, 5 and 6 March, each inside the series.
    const double when = third + static_cast<int>(meanwhile);  // a day of its own
    COutlookMobileAppointment a;
    // Answering Yes to the open question opens the single occurrence rather than the series.
    prompt.answers = {plat::ui::answer::Yes};
    ASSERT_EQ(a.Open(conn.get(), nullptr, id, 0, 0, when), 1);
    ASSERT_TRUE(a.isOccurrence);
    EXPECT_EQ(a.occurrenceStart, when);
    if (meanwhile == Meanwhile::kOccurrenceDeleted) {
      // The occurrence is removed from the store after the wrapper was opened, so Save meets a
      // missing occurrence.
      ASSERT_TRUE(Store().DeleteOccurrence(id, when).ok());
    }
    if (meanwhile == Meanwhile::kSeriesEnded) {
      store::Item series;
      ASSERT_TRUE(Store().GetItem(id, series).ok());
      // Clearing the pattern ends the series under the open wrapper; Save must then also report
      // the occurrence as missing.
      series.ClearPattern();
      ASSERT_TRUE(Store().SaveItem(series).ok());
    }
    a.SetSubject(u"Moved standup");
    const PimSaveResult result = a.Save(conn.get(), nullptr, false);
    // In all three passes the series keeps its subject: the edit goes only to the occurrence, or
    // nowhere.
    EXPECT_EQ(StoredText(id, tag::kSubject), u"Standup");
    store::Item occ;
    if (meanwhile == Meanwhile::kNothing) {
      EXPECT_EQ(result, PimSaveResult::kSaved);
      ASSERT_TRUE(Store().GetOccurrence(id, when, occ).ok());
      EXPECT_EQ(occ.Text(tag::kSubject), u"Moved standup");
    } else {
      EXPECT_EQ(result, PimSaveResult::kOccurrenceNotFound);
    }
  }
  // The question offers Cancel on a touch device, not on a keypad device.
  ASSERT_FALSE(prompt.asked.empty());
  // The first question asked is text 5001, with YesNoCancel in the low four bits of its style.
  EXPECT_EQ(prompt.asked[0].textId, 5001);
  EXPECT_EQ(prompt.asked[0].style & 0xF, plat::ui::mbstyle::YesNoCancel);
  // With a smartphone prompt, answering No opens the series even at a date that is one of its
  // occurrences. Exactly one more question is asked.
  prompt.smartphone = true;
  prompt.answers = {plat::ui::answer::No};
  const std::size_t asked = prompt.asked.size();
  const std::uint32_t other = SaveSeries(Date(2026, 3, 2, 10), Pattern(0, 1, 0, 0, 0, 0, 10));
  COutlookMobileAppointment series;
  ASSERT_EQ(series.Open(conn.get(), nullptr, other, 0, 0, Date(2026, 3, 5, 10)), 1);
  EXPECT_FALSE(series.isOccurrence);
  ASSERT_EQ(prompt.asked.size(), asked + 1);
  EXPECT_EQ(prompt.asked.back().style & 0xF, plat::ui::mbstyle::YesNo);
}

TEST_F(ItemWrapper, CancelAtOccurrenceQuestionLeavesWrapperEmpty) {
  // A series with no count and no end date. With no date given, Open asks about an occurrence on
  // today's date.
  const std::uint32_t id = SaveSeries(Date(2026, 3, 2, 10), Pattern(0, 1, 0, 0, 0, 0, 0));
  COutlookMobileAppointment a;
  // Cancel makes Open return 0 and leaves id at 0 and the subject empty, after exactly one
  // question.
  prompt.answers = {plat::ui::answer::Cancel};
  EXPECT_EQ(a.Open(conn.get(), nullptr, id, 0, 0, NoDate), 0);  // today, 10:00
  EXPECT_EQ(a.id, 0u);
  EXPECT_TRUE(a.subject.IsEmpty());
  ASSERT_EQ(prompt.asked.size(), 1u);
}

// Changing a series with exceptions asks first; Cancel writes nothing and is not
// reported as success.
TEST_F(ItemWrapper, SeriesChangeWithExceptionsAsks) {
  // A daily series of ten occurrences. Moving the 3 March occurrence to 18:00 gives it one
  // exception.
  const std::uint32_t id = SaveSeries(Date(2026, 3, 2, 10), Pattern(0, 1, 0, 0, 0, 0, 10), u"Gym");
  store::Item occ;
  ASSERT_TRUE(Store().GetOccurrence(id, Date(2026, 3, 3, 10), occ).ok());
  occ.SetDate(tag::kStart, Date(2026, 3, 3, 18));
  occ.SetDate(tag::kEnd, Date(2026, 3, 3, 19));
  ASSERT_TRUE(Store().SaveItem(occ).ok());

  // The steps run in order on the same series, so each depends on the one before. The cancelled
  // step still sees the exception and "Gym 1", and only the confirmed last step removes the
  // exception.
  struct Step {
    const char* name;
    int newInterval;  // 1 = unchanged pattern
    int answer;
    PimSaveResult result;
    std::size_t exceptionsAfter;
    bool asks;
    const char16_t* subject;
    const char16_t* storedSubject;
  };
  const Step steps[] = {
      {"unchanged pattern, no question", 1, 0, PimSaveResult::kSaved, 1, false, u"Gym 1", u"Gym 1"},
      {"changed pattern, cancelled", 2, plat::ui::answer::Cancel, PimSaveResult::kCancelled, 1, true,
       u"Gym 2", u"Gym 1"},
      {"changed pattern, confirmed", 2, plat::ui::answer::Ok, PimSaveResult::kSaved, 0, true, u"Gym 3",
       u"Gym 3"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    COutlookMobileAppointment a;
    a.openFlags = 0;
    ASSERT_EQ(a.Open(conn.get(), nullptr, id, 0, 0, NoDate), 1);
    a.recurrence.interval = s.newInterval;
    a.SetSubject(s.subject);
    prompt.asked.clear();
    prompt.answers = {s.answer};
    EXPECT_EQ(a.Save(conn.get(), nullptr, false), s.result);
    // The question, text 5002, comes only when the pattern changes, not for a subject change on an
    // unchanged pattern.
    EXPECT_EQ(!prompt.asked.empty(), s.asks);
    if (s.asks) {
      EXPECT_EQ(prompt.asked[0].textId, 5002);
    }
    store::Item item;
    ASSERT_TRUE(Store().GetItem(id, item).ok());
    EXPECT_EQ(item.Exceptions().size(), s.exceptionsAfter);
    EXPECT_EQ(item.Text(tag::kSubject), s.storedSubject);
    // The stored interval follows the wrapper only after a kSaved result; a cancelled save leaves
    // 1.
    EXPECT_EQ(item.Pattern()->interval, s.result == PimSaveResult::kSaved ? s.newInterval : 1);
  }
}

// Categories beyond the sixth survive a save unless the categories were changed.
TEST_F(ItemWrapper, SaveKeepsCategoriesBeyondSix) {
  // Eight names, two more than the wrapper's category set keeps.
  const std::u16string eight = u"A, B, C, D, E, F, G, H";
  for (store::ItemKind kind : {store::ItemKind::kAppointment, store::ItemKind::kTask}) {
    SCOPED_TRACE(static_cast<int>(kind));
    store::Item item;
    ASSERT_TRUE(Store().CreateItem(kind, item).ok());
    item.SetText(tag::kSubject, u"Eight");
    item.SetText(tag::kCategories, eight);
    if (kind == store::ItemKind::kAppointment) {
      item.SetDate(tag::kStart, Date(2026, 4, 1, 9));
      item.SetDate(tag::kEnd, Date(2026, 4, 1, 10));
    }
    ASSERT_TRUE(Store().SaveItem(item).ok());

    std::unique_ptr<COutlookMobilePIMItem> w;
    if (kind == store::ItemKind::kAppointment) {
      w = std::make_unique<COutlookMobileAppointment>();
    } else {
      w = std::make_unique<COutlookMobileTask>();
    }
    ASSERT_EQ(w->Open(conn.get(), nullptr, item.Id(), 0, 0, NoDate), 1);
    // The wrapper holds only six of the eight stored names.
    EXPECT_EQ(w->categories.Count(), 6);
    w->SetNotes(u"edited");
    // A save that did not touch the categories leaves the stored list of eight as it was, though
    // the wrapper holds only six.
    ASSERT_EQ(w->Save(conn.get(), nullptr, false), PimSaveResult::kSaved);
    EXPECT_EQ(StoredText(item.Id(), tag::kCategories), eight);

    w->categories.Parse(u"X, A");  // the user chose other categories
    ASSERT_EQ(w->Save(conn.get(), nullptr, false), PimSaveResult::kSaved);
    // Once the categories are parsed anew, the wrapper's list replaces the stored one.
    EXPECT_EQ(StoredText(item.Id(), tag::kCategories), u"X, A");
  }
}

TEST_F(ItemWrapper, DuplicateCopiesNotesOfAppointmentsNotContacts) {
  COutlookMobileAppointment a;
  a.SetSubject(u"Dentist");
  a.start = Date(2026, 3, 12, 14);
  a.end = Date(2026, 3, 12, 15);
  a.SetNotes(u"Bring the insurance card, please.");
  ASSERT_EQ(a.Save(conn.get(), nullptr, false), PimSaveResult::kSaved);

  store::Item contact;
  ASSERT_TRUE(Store().CreateItem(store::ItemKind::kContact, contact).ok());
  contact.SetText(tag::kFileAs, u"Roe, Richard");
  contact.SetText(tag::kBody, u"Long notes about Richard Roe.");
  ASSERT_TRUE(Store().SaveItem(contact).ok());

  // DuplicateItem returns the new item's id, or 0 when no copy was made.
  const std::uint32_t apptCopy = conn->DuplicateItem(a.id);
  ASSERT_NE(apptCopy, 0u);
  EXPECT_NE(apptCopy, a.id);
  EXPECT_EQ(StoredText(apptCopy, tag::kBody), u"Bring the insurance card, please.");
  EXPECT_TRUE(conn->HasNotes(apptCopy));

  const std::uint32_t contactCopy = conn->DuplicateItem(contact.Id());
  ASSERT_NE(contactCopy, 0u);
  EXPECT_EQ(StoredText(contactCopy, tag::kFileAs), u"Roe, Richard");
  // The contact's copy keeps its file-as text but not its body, unlike the appointment's copy
  // above.
  EXPECT_EQ(StoredText(contactCopy, tag::kBody), u"");

  EXPECT_EQ(conn->DuplicateItem(0x40FFFFFF), 0u);  // no such item

  // A copy that cannot be written is reported as a failure, not as a copy.
  std::uint32_t before = 0;
  ASSERT_TRUE(Store().GetFolderItemCount(store::kFolderCalendar, before).ok());
  {
    // While the read snapshot is held, the copy cannot be written, so DuplicateItem returns 0. The
    // block ends the snapshot before the calendar count is compared.
    store::Store::ReadSnapshot snapshot(Store());
    ASSERT_TRUE(snapshot.status().ok());
    EXPECT_EQ(conn->DuplicateItem(a.id), 0u);
  }
  std::uint32_t after = 0;
  ASSERT_TRUE(Store().GetFolderItemCount(store::kFolderCalendar, after).ok());
  // The failed copy left no item behind in the calendar.
  EXPECT_EQ(after, before);
}

// One appointment to turn into a task, with the subject and due date that the task must get.
struct CounterpartCase {
  const char* name;
  const char16_t* subject;
  const char16_t* location;
  bool allDay;
  double start, end;
  const char16_t* taskSubject;
  double due;
};

TEST_F(ItemWrapper, TaskFromAppointment) {
  // The first row joins subject and location as "Lunch (Cafe)". Without a subject, the task's
  // subject is empty even though a location exists. An all-day event from 10 to 12 March is due on
  // 11 March, one day before its end.
  const CounterpartCase cases[] = {
      {"subject and location", u"Lunch", u"Cafe", false, Date(2026, 3, 11, 12), Date(2026, 3, 11, 13),
       u"Lunch (Cafe)", Date(2026, 3, 11, 13)},
      {"no subject", nullptr, u"Cafe", false, Date(2026, 3, 11, 12), Date(2026, 3, 11, 13), u"",
       Date(2026, 3, 11, 13)},
      {"all-day event of two days is due on its last day", u"Fair", nullptr, true, Date(2026, 3, 10),
       Date(2026, 3, 12), u"Fair", Date(2026, 3, 11)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    COutlookMobileAppointment a;
    a.SetSubject(c.subject);
    a.SetLocation(c.location);
    a.SetFlag(kItemAllDay, c.allDay);
    a.start = c.start;
    a.end = c.end;
    a.SetCategoryText(u"Work");
    a.SetNotes(u"Agenda: none at all");
    // CreateCounterpart saves a new task and returns its id; the appointment itself is never saved
    // in this test.
    const std::uint32_t taskId = a.CreateCounterpart(conn.get(), nullptr);
    ASSERT_NE(taskId, 0u);
    COutlookMobileTask t;
    ASSERT_EQ(t.Open(conn.get(), nullptr, taskId, 0, 0, NoDate), 1);
    EXPECT_EQ(t.subject.View(), std::u16string_view(c.taskSubject));
    EXPECT_EQ(t.dueDate, c.due);
    EXPECT_EQ(t.startDate, c.start);
    // Whatever the appointment, the task gets importance 1 and no reminder, and it copies the
    // appointment's categories and notes.
    EXPECT_EQ(t.importance, 1u);
    EXPECT_FALSE(t.HasFlag(kItemReminder));
    EXPECT_EQ(t.categoryText, u"Work");
    EXPECT_EQ(t.notes, u"Agenda: none at all");
  }
}

// The appointment starts at noon of the task's start date and ends at noon of its due date: 2
// March 12:00 to 5 March 12:00 in the first row.
TEST_F(ItemWrapper, AppointmentFromTaskRunsNoonToNoon) {
  struct Case {
    double start, due, wantStart, wantEnd;
  };
  // With only a due date, the appointment starts and ends at noon of that date. With neither date,
  // it runs from noon to noon of today, the fixture's 10 March.
  const double today = Date(2026, 3, 10);
  const Case cases[] = {
      {Date(2026, 3, 2), Date(2026, 3, 5), Date(2026, 3, 2, 12), Date(2026, 3, 5, 12)},
      {NoDate, Date(2026, 3, 5), Date(2026, 3, 5, 12), Date(2026, 3, 5, 12)},
      {NoDate, NoDate, today + 0.5, today + 0.5},
  };
  for (const auto& c : cases) {
    COutlookMobileTask t;
    t.subject = u"Taxes";
    t.SetStartDate(c.start);
    t.SetDueDate(c.due);
    const std::uint32_t apptId = t.CreateCounterpart(conn.get(), nullptr);
    ASSERT_NE(apptId, 0u);
    store::Item item;
    ASSERT_TRUE(Store().GetItem(apptId, item).ok());
    EXPECT_EQ(item.Date(tag::kStart), c.wantStart);
    EXPECT_EQ(item.Date(tag::kEnd), c.wantEnd);
    EXPECT_EQ(item.Text(tag::kSubject), u"Taxes");
  }
}

TEST_F(ItemWrapper, SaveRules) {
  // A task without due date writes no start date.
  COutlookMobileTask t;
  // Only a start date is set. Without a due date, the stored item must carry no start date
  // property at all.
  t.subject = u"Someday";
  t.SetStartDate(Date(2026, 3, 1));
  ASSERT_EQ(t.Save(conn.get(), nullptr, false), PimSaveResult::kSaved);
  store::Item item;
  ASSERT_TRUE(Store().GetItem(t.id, item).ok());
  EXPECT_EQ(item.Find(tag::kStartDate), nullptr);

  // Past appointments lose their reminder unless they recur (now: 10 March 09:00).
  struct Case {
    double start;
    bool recurring;
    bool reminderAfter;
  };
  // A start of 10 March 10:00 is after the fixture's 09:00, so it keeps the reminder. A start on 9
  // March is past and loses the reminder unless the item recurs.
  const Case cases[] = {
      {Date(2026, 3, 10, 10), false, true},
      {Date(2026, 3, 9, 10), false, false},
      {Date(2026, 3, 9, 10), true, true},
  };
  for (const auto& c : cases) {
    COutlookMobileAppointment a;
    a.SetSubject(u"Reminded");
    a.start = c.start;
    a.end = c.start + 1.0 / 24;
    a.SetFlag(kItemReminder, true);
    a.reminderMinutes = 30;
    if (c.recurring) {
      a.SetFlag(kItemRecurring, true);
      // A recurring item keeps its reminder even though its first start is past.
      a.recurrence = Pattern(0, 1, 0, 0, 0, 0, 3);
    }
    ASSERT_EQ(a.Save(conn.get(), nullptr, false), PimSaveResult::kSaved);
    COutlookMobileAppointment back;
    back.openFlags = 0;
    ASSERT_EQ(back.Open(conn.get(), nullptr, a.id, 0, 0, NoDate), 1);
    EXPECT_EQ(back.HasFlag(kItemReminder), c.reminderAfter);
    if (c.reminderAfter) {
      // The reminder time is 30 minutes before start, which is 30/1440 of a day.
      EXPECT_EQ(back.reminderTime, c.start - 30.0 / 1440);
    }
  }
}

// Attendees are matched by address without regard to case. BOB@ matches the stored bob@, so that
// recipient keeps its stored name "Bob"; Ann is dropped, and Cy is added after Bob.
TEST_F(ItemWrapper, AttendeesFollowTheWrapperByAddress) {
  COutlookMobileAppointment a;
  a.SetSubject(u"Review");
  a.start = Date(2026, 3, 20, 10);
  a.end = Date(2026, 3, 20, 11);
  a.attendees = {{u"Ann", u"ann@example.org"}, {u"Bob", u"bob@example.org"}};
  ASSERT_EQ(a.Save(conn.get(), nullptr, false), PimSaveResult::kSaved);
  COutlookMobileAppointment b;
  ASSERT_EQ(b.Open(conn.get(), nullptr, a.id, 0, 0, NoDate), 1);
  ASSERT_EQ(b.attendees.size(), 2u);
  b.attendees = {{u"Bob B.", u"BOB@example.org"}, {u"Cy", u"cy@example.org"}};
  ASSERT_EQ(b.Save(conn.get(), nullptr, false), PimSaveResult::kSaved);
  store::Item item;
  ASSERT_TRUE(Store().GetItem(a.id, item).ok());
  ASSERT_EQ(item.Recipients().size(), 2u);
  EXPECT_EQ(item.Recipients()[0].name, u"Bob");  // same address: kept as stored
  EXPECT_EQ(item.Recipients()[1].address, u"cy@example.org");
}

// SetNotes sets hasNotes, notes and notesLoaded together. The rows pin where short text stops
// counting as notes: between "abc" and "abcd", each followed by a line break. Null, empty or
// line-break-only text never counts.
TEST(ItemRules, NotesRule) {
  struct Case {
    const char16_t* text;
    bool notes;
  };
  const Case cases[] = {{nullptr, false}, {u"", false},       {u"\r\n", false},
                        {u"abc\r\n", false}, {u"abcd\r\n", true}, {u"hello", true}};
  for (const auto& c : cases) {
    COutlookMobileTask t;
    t.SetNotes(c.text);
    EXPECT_EQ(t.hasNotes, c.notes);
    // Text that does not count as notes is not kept either.
    EXPECT_EQ(t.notes.IsEmpty(), !c.notes);
    EXPECT_TRUE(t.notesLoaded);
  }
}

// The birthday falls on 29 February, so the rows cover its anniversary in leap years, in common
// years and before the birth year.
TEST(ItemRules, AnniversariesOn) {
  COutlookMobileContact c;
  c.birthday = 38046;  // 29 February 2004
  plat::FromOleDate(c.birthday, c.birthdayTime);
  ASSERT_EQ(c.birthdayTime.day, 29);
  struct Case {
    int y, m, d;
    bool on;
    int age;
  };
  // In common 2007, 28 February is a hit with age 3. In leap 2008, only 29 February is a hit, with
  // age 4. 2003 comes before the birth year, so it is a hit with age 0. 1 March is a miss.
  const Case cases[] = {{2007, 2, 28, true, 3}, {2008, 2, 29, true, 4}, {2008, 2, 28, false, 0},
                        {2003, 2, 28, true, 0}, {2007, 3, 1, false, 0}};
  for (const auto& k : cases) {
    COutlookMobileContact::AnniversaryHit hit;
    plat::LocalTime when{};
    when.year = k.y;
    when.month = k.m;
    when.day = k.d;
    EXPECT_EQ(COutlookMobileContact::AnniversariesOn(c, when, &hit), k.on) << k.y << "-" << k.m << "-" << k.d;
    // birthdayAge is checked on misses too, where it must stay 0.
    EXPECT_EQ(hit.birthdayAge, k.age);
  }
}

// b has a due date and is complete, while a has neither; the mode 2 and mode 4 rows rely on this.
TEST(ItemRules, CompareTasksAndMatchText) {
  COutlookMobileTask a, b;
  a.subject = u"alpha";
  b.subject = u"Beta";
  b.SetDueDate(40000);
  b.SetFlag(kItemComplete, true);
  EXPECT_LT(COutlookMobileTask::CompareTasks(a, b, 1), 0);
  EXPECT_LT(COutlookMobileTask::CompareTasks(a, b, 2), 0);  // no date is lower
  EXPECT_LT(COutlookMobileTask::CompareTasks(a, b, 4), 0);  // complete is higher
  EXPECT_EQ(COutlookMobileTask::CompareTasks(a, b, 6), 0);
  EXPECT_GT(COutlookMobileTask::CompareTasks3(a, b, 0, false, 1, true, 2, false), 0);
  EXPECT_EQ(COutlookMobileTask::CompareTasks3(a, b, 0, false, 0, false, 0, false), 0);

  // The notes contain "plumber". Without the flag, "PLUMB" is found in them whatever the case;
  // with the flag it is not, while "ALP" still matches the start of the subject.
  a.SetNotes(u"call the plumber");
  EXPECT_TRUE(a.MatchesText(u"PLUMB", false));
  EXPECT_FALSE(a.MatchesText(u"PLUMB", true));
  EXPECT_TRUE(a.MatchesText(u"ALP", true));
  EXPECT_FALSE(a.MatchesText(u"alphabetical", false));  // longer than every field
}

// Each row saves a yearly pattern missing its month, its day or both. Save returns kFailed, and
// saveFailure keeps the store's error kind and message.
TEST_F(ItemWrapper, AFailedSaveKeepsTheStoresReason) {
  struct Case {
    const char* name;
    int type;
    int month;
    int day;
    const char* reason;
  };
  const Case cases[] = {
      {"yearly without month and day", 5, 0, 0, "recurrence: yearly pattern without its month and day"},
      {"yearly without month", 5, 0, 10, "recurrence: yearly pattern without its month"},
      {"yearly without day", 5, 3, 0, "recurrence: yearly pattern without its day of the month"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    COutlookMobileAppointment a;
    a.start = Date(2026, 3, 10, 9);
    a.end = Date(2026, 3, 10, 10);
    a.SetFlag(kItemRecurring, true);
    a.recurrence.recurring = true;
    a.recurrence.type = c.type;
    a.recurrence.interval = 1;
    a.recurrence.monthOfYear = c.month;
    a.recurrence.dayOfMonth = c.day;
    EXPECT_EQ(a.Save(conn.get(), nullptr, true), PimSaveResult::kFailed);
    EXPECT_EQ(a.saveFailure.error, store::StoreError::kInvalid);
    EXPECT_EQ(a.saveFailure.message, c.reason);
  }
  COutlookMobileAppointment fine;
  fine.start = Date(2026, 3, 10, 9);
  fine.end = Date(2026, 3, 10, 10);
  // A successful save must clear a stale failure left from before.
  fine.saveFailure = store::Status::Fail(store::StoreError::kBusy, "earlier");
  EXPECT_EQ(fine.Save(conn.get(), nullptr, true), PimSaveResult::kSaved);
  EXPECT_TRUE(fine.saveFailure.ok());
}

}  // namespace

