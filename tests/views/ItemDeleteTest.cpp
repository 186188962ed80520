/*
 * Tests DeleteItemAsked against a store connection under a fixed clock. Each test saves tasks,
 * appointments or contacts, queues the answers for the message boxes, deletes, and then checks
 * three things: the result, what is left in the store, and the boxes that were shown. Delete also
 * checks that the number of boxes equals the number of answers queued. Saying No to a recurring
 * task moves its due date to the next occurrence, while Yes to a recurring appointment removes
 * only the occurrence shown. The keypad edition asks a second question before acting.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ListFixture.h"
#include "base/Message.h"
#include "pim/PimItem.h"
#include "platform/controls/MessageBox.h"
#include "platform/device/Device.h"
#include "platform/fs/DeviceFs.h"
#include "platform/store/Tags.h"
#include "platform/time/Clock.h"
#include "platform/time/Time.h"
#include "platform/window/Window.h"
#include "support/TempDir.h"
#include "views/ItemDelete.h"
#include "views/MessageBoxes.h"

using namespace listtest;
namespace ui = plat::ui;
namespace tag = plat::store::tag;

namespace {

// Monday 9 March 2026, 08:00; the questions are boxes of the window system,
// answered by the test before it deletes.
class ItemDeleteTest : public ::testing::Test {
 protected:
  // The file root and clock are set before logging on, so saved items use them.
  // WindowMessagePresenter sends the questions to window-system boxes, which the box log records
  // and the queued answers close.
  void SetUp() override {
    plat::fs::SetRoot(dir.str());
    plat::LocalTime now{};
    now.year = 2026;
    now.month = 3;
    now.day = 9;
    now.hour = 8;
    plat::Clock::Fix(now);
    conn = std::make_unique<CPimConnection>();
    ASSERT_TRUE(conn->Logon(nullptr, false, nullptr, 0, nullptr)) << conn->LogonStatus().message;
    ui::ResetForTests();
    ui::SetInputThread();
    ui::MakeScreen(240, 320);
    ui::ClearMessageBoxLog();
    SetMessagePresenter(WindowMessagePresenter);
  }

  // Undoes SetUp. It also restores the default edition, which
  // RecurringItemsOnAKeypadDeviceAskTwice changes.
  void TearDown() override {
    SetMessagePresenter(nullptr);
    ui::ClearMessageBoxLog();
    ui::ResetForTests();
    conn.reset();
    plat::device::Select("ppc-480x640");
    plat::Clock::UseRealTime();
  }

  // A weekly task uses recurrence type 1, a day mask of 1u << 1 (value 2), and a pattern start on
  // kMonday. The id is the one Save assigns.
  std::uint32_t AddTask(bool weekly) {
    COutlookMobileTask t;
    t.subject = u"Report";
    t.SetDueDate(kMonday);
    if (weekly) {
      t.SetFlag(kItemRecurring, true);
      t.recurrence.recurring = true;
      t.recurrence.type = 1;
      t.recurrence.interval = 1;
      t.recurrence.dayOfWeekMask = 1u << 1;  // Mondays
      plat::FromOleDate(kMonday, t.recurrence.patternStart);
    }
    // An EXPECT rather than an ASSERT, so a failed save is reported but the helper still returns
    // an id.
    EXPECT_EQ(t.Save(conn.get(), nullptr, false), PimSaveResult::kSaved);
    return t.id;
  }

  // Daily at 09:00 from Monday (or once).
  std::uint32_t AddAppointment(bool daily) {
    COutlookMobileAppointment a;
    a.SetSubject(u"Standup");
    a.start = kMonday + 9 / 24.0;
    a.end = kMonday + 10 / 24.0;
    if (daily) {
      a.SetFlag(kItemRecurring, true);
      a.recurrence.recurring = true;
      a.recurrence.type = 0;
      a.recurrence.interval = 1;
    }
    EXPECT_EQ(a.Save(conn.get(), nullptr, false), PimSaveResult::kSaved);
    return a.id;
  }

  // The contact is created directly as a raw store item with only FileAs set, not through a PIM
  // item class.
  std::uint32_t AddContact() {
    plat::store::Item c;
    EXPECT_TRUE(conn->CreateStoreItem(plat::store::ItemKind::kContact, c).ok());
    c.SetText(tag::kFileAs, u"Berg, Anna");
    EXPECT_TRUE(conn->GetStore()->SaveItem(c).ok());
    return c.Id();
  }

  // Queues the answers, deletes, and checks that exactly as many boxes came.
  ItemDeleteResult Delete(std::uint32_t id, std::vector<int> answers, double occurrence = NoDate) {
    ui::ClearMessageBoxLog();
    for (int a : answers) ui::AnswerMessageBox(a);
    ItemDeleteRequest request;
    request.id = id;
    request.occurrenceStart = occurrence;
    const ItemDeleteResult result = DeleteItemAsked(r.res, conn.get(), request);
    EXPECT_EQ(ui::MessageBoxLog().size(), answers.size());
    return result;
  }

  // A kind of kNone from the connection is taken to mean the item no longer exists.
  bool Exists(std::uint32_t id) { return conn->GetItemType(id) != plat::store::ItemKind::kNone; }

  bool HasOccurrence(std::uint32_t id, double start) {
    plat::store::Item occurrence;
    return conn->GetStore()->GetOccurrence(id, start, occurrence).ok();
  }

  // Open is expected to return 1. The returned due date is checked against kMonday and kMonday +
  // 7.
  double DueOf(std::uint32_t id) {
    COutlookMobileTask t;
    EXPECT_EQ(t.Open(conn.get(), nullptr, id, 0, 0, NoDate), 1);
    return t.dueDate;
  }

  // Box i of the last deletion: its text and style. The routine's own boxes
  // have the program's name as caption; the occurrence question is the
  // wrapper's, with texts of the language file (none is loaded here: empty).
  std::pair<std::u16string, std::uint32_t> Box(std::size_t i) {
    const auto log = ui::MessageBoxLog();
    if (i >= log.size()) return {u"(none)", 0};
    if (!log[i].text.empty()) {
      EXPECT_EQ(log[i].caption, u"Daymire");
    }
    return {log[i].text, log[i].style};
  }

  dmtest::TempDir dir;
  Resources r;
  std::unique_ptr<CPimConnection> conn;
};

TEST_F(ItemDeleteTest, SingleItemsFollowConfirmOnDelete) {
  struct Case {
    const char* name;
    bool contact;
    bool confirm;
    std::vector<int> answers;
    bool gone;
    const char16_t* question;
  };
  const Case cases[] = {
      {"task, yes", false, true, {ui::answer::Yes}, true, u"Delete the selected item?"},
      {"task, no", false, true, {ui::answer::No}, false, u"Delete the selected item?"},
      {"contact, yes", true, true, {ui::answer::Yes}, true, u"Delete the selected contact?"},
      {"task without asking", false, false, {}, true, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The setting is changed before each case, so no case depends on the one before it.
    ASSERT_TRUE(r.settings.SetFromText(u"App.ConfirmOnDelete", k.confirm ? u"1" : u"0"));
    const std::uint32_t id = k.contact ? AddContact() : AddTask(false);
    EXPECT_EQ(Delete(id, k.answers), k.gone ? ItemDeleteResult::kDeleted : ItemDeleteResult::kNothingDeleted);
    EXPECT_EQ(Exists(id), !k.gone);
    if (k.question) {
      EXPECT_EQ(Box(0), std::make_pair(std::u16string(k.question),
                                       std::uint32_t{ui::mbstyle::YesNo | ui::mbstyle::IconWarning}));
    }
  }
  // A single appointment the same way.
  ASSERT_TRUE(r.settings.SetFromText(u"App.ConfirmOnDelete", u"1"));
  const std::uint32_t appointment = AddAppointment(false);
  // A non-recurring appointment is deleted completely even when an occurrence start is passed.
  EXPECT_EQ(Delete(appointment, {ui::answer::Yes}, kMonday + 9 / 24.0), ItemDeleteResult::kDeleted);
  EXPECT_FALSE(Exists(appointment));
  // An item that is gone: nothing is asked, nothing happens.
  EXPECT_EQ(Delete(appointment, {}), ItemDeleteResult::kNothingDeleted);
  EXPECT_EQ(Delete(0, {}), ItemDeleteResult::kNothingDeleted);
}

TEST_F(ItemDeleteTest, RecurringTaskOnATouchDevice) {
  // "App.ConfirmOnDelete" off: a recurring task asks all the same.
  ASSERT_TRUE(r.settings.SetFromText(u"App.ConfirmOnDelete", u"0"));
  const std::uint32_t id = AddTask(true);

  EXPECT_EQ(Delete(id, {ui::answer::Cancel}), ItemDeleteResult::kNothingDeleted);
  EXPECT_EQ(Box(0), std::make_pair(std::u16string(u"This is a recurring task. Delete all occurrences?"),
                                   std::uint32_t{ui::mbstyle::YesNoCancel | ui::mbstyle::IconQuestion}));
  EXPECT_EQ(DueOf(id), kMonday);
  // A cancelled deletion changes nothing, so the connection records no change at all.
  EXPECT_EQ(conn->ChangeCount(), 0);

  // No skips this Monday: the task is due next Monday, and the connection hears of it.
  EXPECT_EQ(Delete(id, {ui::answer::No}), ItemDeleteResult::kOccurrenceRemoved);
  // The weekly Monday task now falls due on the next Monday, seven days later.
  EXPECT_EQ(DueOf(id), kMonday + 7);
  ChangeRecord change;
  // Exactly one local change is recorded, and it points at the task in the tasks folder.
  ASSERT_EQ(conn->ChangeCount(plat::store::kMsgChangedLocal), 1);
  ASSERT_TRUE(conn->GetChange(0, change));
  EXPECT_EQ(change.itemId, id);
  EXPECT_EQ(change.folder, plat::store::kFolderTasks);

  EXPECT_EQ(Delete(id, {ui::answer::Yes}), ItemDeleteResult::kDeleted);
  EXPECT_FALSE(Exists(id));
}

TEST_F(ItemDeleteTest, RecurringItemsOnAKeypadDeviceAskTwice) {
  ASSERT_TRUE(plat::device::Select("sp-240x320"));
  const std::uint32_t task = AddTask(true);
  // The first answer chooses every occurrence (Yes) or this one (No), and the second confirms. Yes
  // then No does nothing, No then No does nothing, No then Yes moves the task to its next date,
  // and Yes then Yes deletes it.
  EXPECT_EQ(Delete(task, {ui::answer::Yes, ui::answer::No}), ItemDeleteResult::kNothingDeleted);
  EXPECT_EQ(Box(0).second,
            std::uint32_t{ui::mbstyle::YesNo | ui::mbstyle::IconQuestion});  // no Cancel on a keypad
  EXPECT_EQ(Box(1).first, u"Really delete every occurrence?");
  EXPECT_EQ(Delete(task, {ui::answer::No, ui::answer::No}), ItemDeleteResult::kNothingDeleted);
  EXPECT_EQ(Box(1).first, u"Really delete this occurrence?");
  EXPECT_EQ(DueOf(task), kMonday);
  EXPECT_EQ(Delete(task, {ui::answer::No, ui::answer::Yes}), ItemDeleteResult::kOccurrenceRemoved);
  EXPECT_EQ(DueOf(task), kMonday + 7);
  EXPECT_EQ(Delete(task, {ui::answer::Yes, ui::answer::Yes}), ItemDeleteResult::kDeleted);
  EXPECT_FALSE(Exists(task));

  // An appointment: its occurrence question (Yes/No), then the second one.
  const std::uint32_t series = AddAppointment(true);
  const double wednesday = kMonday + 2 + 9 / 24.0;
  EXPECT_EQ(Delete(series, {ui::answer::Yes, ui::answer::No}, wednesday), ItemDeleteResult::kNothingDeleted);
  // Only the masked bits of the style are compared with YesNo.
  EXPECT_EQ(Box(0).second & 0xF, std::uint32_t{ui::mbstyle::YesNo});
  EXPECT_TRUE(HasOccurrence(series, wednesday));
  EXPECT_EQ(Delete(series, {ui::answer::Yes, ui::answer::Yes}, wednesday),
            ItemDeleteResult::kOccurrenceRemoved);
  EXPECT_FALSE(HasOccurrence(series, wednesday));
  // Only Wednesday's occurrence goes; Thursday's is still there.
  EXPECT_TRUE(HasOccurrence(series, wednesday + 1));
}

TEST_F(ItemDeleteTest, RecurringAppointmentAsksWhichOccurrence) {
  const std::uint32_t id = AddAppointment(true);
  const double tuesday = kMonday + 1 + 9 / 24.0;

  // The default touch edition offers Cancel. Cancelling leaves Tuesday's occurrence in place.
  EXPECT_EQ(Delete(id, {ui::answer::Cancel}, tuesday), ItemDeleteResult::kNothingDeleted);
  EXPECT_EQ(Box(0).second & 0xFF, std::uint32_t{ui::mbstyle::YesNoCancel | ui::mbstyle::IconQuestion});
  EXPECT_TRUE(HasOccurrence(id, tuesday));

  // Yes: the occurrence shown goes, the others stay.
  EXPECT_EQ(Delete(id, {ui::answer::Yes}, tuesday), ItemDeleteResult::kOccurrenceRemoved);
  EXPECT_FALSE(HasOccurrence(id, tuesday));
  // The occurrences on the day before and the day after Tuesday are still there.
  EXPECT_TRUE(HasOccurrence(id, tuesday - 1));
  EXPECT_TRUE(HasOccurrence(id, tuesday + 1));
  ChangeRecord change;
  ASSERT_TRUE(conn->GetChange(0, change));
  EXPECT_EQ(change.message, plat::store::kMsgChangedLocal);
  EXPECT_EQ(change.folder, plat::store::kFolderCalendar);

  // A day without time finds that day's occurrence; No deletes the series.
  EXPECT_EQ(Delete(id, {ui::answer::No}, kMonday + 3), ItemDeleteResult::kDeleted);
  EXPECT_FALSE(Exists(id));
}

}  // namespace
