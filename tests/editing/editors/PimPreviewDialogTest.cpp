// The item preview dialog on both editions: its menus, the item actions and
// what they leave in the store.
#include "EditorsFixture.h"
#include "editing/HtmlViewer.h"
#include "editing/editors/ContactScreens.h"

namespace editorstest {
namespace {

using plat::store::ItemKind;

// Fixture for the preview dialog, run once per edition string given below; FakeEditor stands in
// for the item editor and `edits` records every call it gets, so a test can check what the preview
// handed over.
class PreviewDialogTest : public EditorsTest {
 protected:
  // The editor the preview opens: records the call and answers `answer`.
  void FakeEditor(int answer) {
    // The fake is called by whatever thread runs Show, so each record is pushed under `mu`;
    // `answer` becomes the editor's result, which decides whether the preview stays shown.
    services.edit = [this, answer](ui::WindowId parent, ItemKind kind, std::uint32_t id, double date) {
      std::lock_guard lock(mu);
      edits.push_back({parent, kind, id, date});
      return answer;
    };
  }
  // Starts Show in the background and maps its bool to 1 or 0 for Finish; the default date is
  // Monday 09:00, since 9 / 24.0 is nine hours as a fraction of a day. `dlg` is captured by
  // reference, so it must outlive Finish.
  void Open(CPIMPreviewDialog& dlg, std::uint32_t id, ItemKind kind, double date = kMonday + 9 / 24.0,
            double occurrence = NoDate) {
    Start([&dlg, this, id, kind, date, occurrence] {
      return dlg.Show(owner, id, kind, date, false, occurrence) ? 1 : 0;
    });
  }
  // The ids of the right soft key's menu.
  std::vector<std::uint32_t> MenuIds(CPIMPreviewDialog& dlg) {
    // Read on the UI thread; the list stays empty when the dialog has no action menu, and its
    // order is the order Down walks through.
    return OnUi<std::vector<std::uint32_t>>([&] {
      std::vector<std::uint32_t> ids;
      if (const auto& menu = dlg.ActionMenu())
        for (std::size_t i = 0; i < menu->Count(); ++i) ids.push_back(menu->At(i).id);
      return ids;
    });
  }
  // Chooses a menu entry by keys alone: the right soft key opens the menu,
  // Down moves to the entry, Enter chooses it.
  void ChooseByKeys(CPIMPreviewDialog& dlg, std::uint32_t command) {
    // The number of Down presses is the entry's index; for example, Delete is third in a task's
    // menu, so it takes two Downs. The ASSERT only leaves this helper, so the calling test carries
    // on after a missing entry.
    const auto ids = MenuIds(dlg);
    const auto at = std::find(ids.begin(), ids.end(), command);
    ASSERT_NE(at, ids.end());
    driver.Key(ui::key::SoftRight);
    for (auto i = ids.begin(); i != at; ++i) driver.Key(ui::key::Down);
    driver.Key(ui::key::Return);
  }

  struct Edit {
    ui::WindowId parent;
    ItemKind kind;
    std::uint32_t id;
    double date;
  };
  std::vector<Edit> edits;
};

// Every TEST_P below runs on both editions, which differ in keys and menus.
INSTANTIATE_TEST_SUITE_P(Editions, PreviewDialogTest, ::testing::Values("ppc-240x320", "sp-240x320"));

TEST_P(PreviewDialogTest, TaskPreviewShowsThePageAndTheMenusInOrder) {
  FakeEditor(1);
  const std::uint32_t task = AddTask(u"Write report");
  CPIMPreviewDialog dlg(services);
  Open(dlg, task, ItemKind::kTask);
  ASSERT_TRUE(Running());
  EXPECT_NE(OnUi<std::u16string>([&] { return dlg.Preview()->Page(); }).find(u"Write report"),
            std::u16string::npos);
  EXPECT_EQ(OnUi<std::u16string>([&] { return dlg.Title(); }), u"Write report");
  // A task that is not complete offers all six entries in this order, ending with the menu's own
  // cancel.
  EXPECT_EQ(MenuIds(dlg),
            (std::vector<std::uint32_t>{kCmdPreviewEdit, kCmdPreviewMarkComplete, kCmdPreviewDelete,
                                        kCmdPreviewBeam, kCmdPreviewCreateAppointment, kCmdDialogCancel}));
  const ui::WindowId bar = OnUi<ui::WindowId>([&] { return dlg.MenuBar(); });
  EXPECT_EQ(OnUi<std::u16string>([&] { return ui::GetSoftKey(bar, 0).label; }), u"Edit");
  EXPECT_EQ(OnUi<std::uint32_t>([&] { return ui::GetSoftKey(bar, 0).command; }), kCmdPreviewEdit);
  EXPECT_EQ(OnUi<std::u16string>([&] { return ui::GetSoftKey(bar, 1).label; }), u"Menu");
  // The viewer fills the dialog below the title strip and has the keys.
  const ui::Rect viewer = OnUi<ui::Rect>([&] { return ui::WindowRect(dlg.Preview()->Viewer()); });
  // The viewer starts exactly one title-strip height below the dialog's top.
  EXPECT_EQ(viewer.top, OnUi<ui::Rect>([&] { return ui::WindowRect(dlg.Window()); }).top +
                            CurrentTitleStripMetrics().height);
  EXPECT_EQ(OnUi<ui::WindowId>([] { return ui::FocusedWindow(); }),
            OnUi<ui::WindowId>([&] { return dlg.Preview()->Viewer(); }));
  // Back closes it: Show says yes.
  driver.Key(ui::key::Back);
  // Leaving with Back still counts as shown: Show returns true, and the editor is never called.
  EXPECT_EQ(Finish(), 1);
  EXPECT_TRUE(edits.empty());
}

// The title strip shows the item's indicator icons, as its rows in the views
// do: a daily series has the recurrence icon, a plain task none.
TEST_P(PreviewDialogTest, TheTitleStripShowsTheItemsIndicatorIcons) {
  struct Case {
    bool appointment;
    int icons;
  };
  // One indicator icon for the daily appointment and none for the plain task.
  for (const Case c : {Case{true, 1}, Case{false, 0}}) {
    SCOPED_TRACE(c.appointment ? "daily appointment" : "task");
    const std::uint32_t id = c.appointment ? AddAppointment(u"Stand-up", true) : AddTask(u"Plain task");
    CPIMPreviewDialog dlg(services);
    Open(dlg, id, c.appointment ? ItemKind::kAppointment : ItemKind::kTask);
    ASSERT_TRUE(Running());
    EXPECT_EQ(OnUi<int>([&] { return dlg.TitleIconCount(); }), c.icons);
    driver.Key(ui::key::Back);
    EXPECT_EQ(Finish(), 1);
  }
}

TEST_P(PreviewDialogTest, MarkCompleteReopensThePreviewWithoutTheEntry) {
  const std::uint32_t task = AddTask(u"Call the bank");
  const std::uint32_t done = AddTask(u"Already done", true);
  CPIMPreviewDialog dlg(services);
  Open(dlg, task, ItemKind::kTask);
  ASSERT_TRUE(Running());
  const ui::WindowId first = OnUi<ui::WindowId>([&] { return dlg.Window(); });
  // Marking complete does not edit the page in place; the dialog closes and opens again, so the
  // window id changes.
  ChooseByKeys(dlg, kCmdPreviewMarkComplete);
  // Closed and opened again on the task, now complete.
  ASSERT_TRUE(Running());
  EXPECT_NE(OnUi<ui::WindowId>([&] { return dlg.Window(); }), first);
  EXPECT_TRUE(Read(task).BoolProp(tag::kComplete));
  const auto ids = MenuIds(dlg);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), kCmdPreviewMarkComplete), 0);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), kCmdPreviewDelete), 1);
  // Once the menu is open, it takes its own Back before the preview's Back.
  driver.Key(ui::key::SoftRight);
  driver.Key(ui::key::Back);  // out of the menu
  driver.Key(ui::key::Back);  // out of the preview
  EXPECT_EQ(Finish(), 1);
  // A task complete from the start never offers it.
  CPIMPreviewDialog again(services);
  Open(again, done, ItemKind::kTask);
  ASSERT_TRUE(Running());
  const auto doneIds = MenuIds(again);
  EXPECT_EQ(std::count(doneIds.begin(), doneIds.end(), kCmdPreviewMarkComplete), 0);
  driver.Key(ui::key::Back);
  EXPECT_EQ(Finish(), 1);
}

TEST_P(PreviewDialogTest, MarkCompleteThatTheStoreRefusesSaysSoAndStays) {
  const std::uint32_t task = AddTask(u"Vanishing");
  CPIMPreviewDialog dlg(services);
  Open(dlg, task, ItemKind::kTask);
  ASSERT_TRUE(Running());
  const ui::WindowId w = OnUi<ui::WindowId>([&] { return dlg.Window(); });
  ASSERT_TRUE(conn->DeleteItem(task));  // gone meanwhile (another program, a sync)
  // The answer is queued before the command because the failure box is shown modally inside
  // Command.
  ui::AnswerMessageBox(ui::answer::Ok);
  Command(w, kCmdPreviewMarkComplete);
  EXPECT_TRUE(Running());
  // A refused save keeps the same window open and only reports it.
  EXPECT_EQ(OnUi<ui::WindowId>([&] { return dlg.Window(); }), w);  // not reopened
  EXPECT_EQ(BoxTexts(), std::vector<std::u16string>{u"The item could not be saved."});
  driver.Key(ui::key::Back);
  EXPECT_EQ(Finish(), 1);
}

TEST_P(PreviewDialogTest, EditorResultEndsThePreview) {
  struct Case {
    int editorAnswer;
    int shown;
  } cases[] = {{1, 1}, {0, 0}};  // saved: yes; cancelled: the preview closes too and Show says no
  for (const Case& c : cases) {
    SCOPED_TRACE(c.editorAnswer);
    edits.clear();
    FakeEditor(c.editorAnswer);
    const std::uint32_t daily = AddAppointment(u"Standup", true);
    CPIMPreviewDialog dlg(services);
    const double tuesday = kMonday + 1 + 9 / 24.0;
    // Opened on Tuesday's occurrence of a daily series; the editor must receive that occurrence's
    // date, not the series start.
    Open(dlg, daily, ItemKind::kAppointment, tuesday, tuesday);
    ASSERT_TRUE(Running());
    const ui::WindowId w = OnUi<ui::WindowId>([&] { return dlg.Window(); });
    driver.Key(ui::key::SoftLeft);  // Edit
    EXPECT_EQ(Finish(), c.shown);
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].parent, w);
    EXPECT_EQ(edits[0].kind, ItemKind::kAppointment);
    EXPECT_EQ(edits[0].id, daily);
    EXPECT_DOUBLE_EQ(edits[0].date, tuesday);  // the occurrence's date
  }
}

// No FakeEditor here, so there is no Edit entry, and the left soft key closes the dialog instead.
TEST_P(PreviewDialogTest, WithoutAnEditorTheLeftKeyCloses) {
  const std::uint32_t task = AddTask(u"Plain");
  CPIMPreviewDialog dlg(services);
  Open(dlg, task, ItemKind::kTask);
  ASSERT_TRUE(Running());
  const auto ids = MenuIds(dlg);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), kCmdPreviewEdit), 0);
  driver.Key(ui::key::SoftLeft);
  EXPECT_EQ(Finish(), 1);
}

TEST_P(PreviewDialogTest, DeleteAsksAndANoKeepsThePreviewOpen) {
  // With confirmation on, a No leaves both the dialog and the item in place; only the second
  // attempt, answered Yes, deletes it and ends the preview.
  ASSERT_TRUE(settings.SetFromText(u"App.ConfirmOnDelete", u"1"));
  const std::uint32_t appt = AddAppointment(u"Dentist");
  CPIMPreviewDialog dlg(services);
  Open(dlg, appt, ItemKind::kAppointment);
  ASSERT_TRUE(Running());
  ui::AnswerMessageBox(ui::answer::No);
  ChooseByKeys(dlg, kCmdPreviewDelete);
  EXPECT_TRUE(Running());
  EXPECT_EQ(BoxTexts(), std::vector<std::u16string>{u"Delete the selected item?"});
  EXPECT_EQ(conn->GetItemType(appt), ItemKind::kAppointment);
  ui::AnswerMessageBox(ui::answer::Yes);
  ChooseByKeys(dlg, kCmdPreviewDelete);
  EXPECT_EQ(Finish(), 1);
  EXPECT_EQ(conn->GetItemType(appt), ItemKind::kNone);
}

TEST_P(PreviewDialogTest, DeletingAnOccurrenceDeletesTheOneShown) {
  const std::uint32_t daily = AddAppointment(u"Standup", true);
  CPIMPreviewDialog dlg(services);
  const double wednesday = kMonday + 2 + 9 / 24.0;
  Open(dlg, daily, ItemKind::kAppointment, wednesday, wednesday);
  ASSERT_TRUE(Running());
  // "Only this occurrence?" Yes (a keypad device asks once more).
  ui::AnswerMessageBox(ui::answer::Yes);
  // The keypad edition asks a second question, so it needs a second queued Yes.
  if (Keypad()) ui::AnswerMessageBox(ui::answer::Yes);
  Command(OnUi<ui::WindowId>([&] { return dlg.Window(); }), kCmdPreviewDelete);
  EXPECT_EQ(Finish(), 1);
  plat::store::Item occurrence;
  // Only Wednesday's occurrence is gone; Thursday's, one day later, still reads back.
  EXPECT_FALSE(conn->GetStore()->GetOccurrence(daily, wednesday, occurrence).ok());
  EXPECT_TRUE(conn->GetStore()->GetOccurrence(daily, wednesday + 1, occurrence).ok());
}

TEST_P(PreviewDialogTest, CounterpartsAreStoredAndAnnounced) {
  struct Case {
    ItemKind kind;
    std::uint32_t command;
    std::uint32_t madeFolder;
  } cases[] = {{ItemKind::kAppointment, kCmdPreviewCreateTask, plat::store::kFolderTasks},
               {ItemKind::kTask, kCmdPreviewCreateAppointment, plat::store::kFolderCalendar}};
  // An appointment makes a task and a task makes an appointment; each adds exactly one item to the
  // other folder and shows one information box, while the preview stays open.
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    ui::ClearMessageBoxLog();
    const std::uint32_t id = c.kind == ItemKind::kTask ? AddTask(u"Plan trip") : AddAppointment(u"Plan trip");
    const int before = Count(c.madeFolder);
    CPIMPreviewDialog dlg(services);
    Open(dlg, id, c.kind);
    ASSERT_TRUE(Running());
    ui::AnswerMessageBox(ui::answer::Ok);
    ChooseByKeys(dlg, c.command);
    EXPECT_TRUE(Running());  // the preview stays
    EXPECT_EQ(Count(c.madeFolder), before + 1);
    ASSERT_EQ(ui::MessageBoxLog().size(), 1u);
    EXPECT_EQ(ui::MessageBoxLog()[0].text, u"The new item was created.");
    EXPECT_EQ(ui::MessageBoxLog()[0].caption, u"Daymire");
    EXPECT_EQ(ui::MessageBoxLog()[0].style & ui::mbstyle::IconMask, ui::mbstyle::IconInformation);
    driver.Key(ui::key::Back);
    EXPECT_EQ(Finish(), 1);
  }
}

TEST_P(PreviewDialogTest, BeamKeepsThePreviewAndAFailedBeamIsReported) {
  const std::uint32_t task = AddTask(u"Beam me");
  CPIMPreviewDialog dlg(services);
  Open(dlg, task, ItemKind::kTask);
  ASSERT_TRUE(Running());
  const ui::WindowId w = OnUi<ui::WindowId>([&] { return dlg.Window(); });
  // A successful beam shows no box at all; only the failed beam after the delete shows one, with
  // the error icon.
  Command(w, kCmdPreviewBeam);
  EXPECT_TRUE(Running());
  EXPECT_TRUE(ui::MessageBoxLog().empty());
  // The item went away meanwhile: the beam fails and says so.
  ASSERT_TRUE(conn->DeleteItem(task));
  ui::AnswerMessageBox(ui::answer::Ok);
  Command(w, kCmdPreviewBeam);
  EXPECT_TRUE(Running());
  ASSERT_EQ(ui::MessageBoxLog().size(), 1u);
  EXPECT_EQ(ui::MessageBoxLog()[0].style & ui::mbstyle::IconMask, ui::mbstyle::IconError);
  driver.Key(ui::key::Back);
  EXPECT_EQ(Finish(), 1);
}

TEST_P(PreviewDialogTest, ATaskThatCannotBeReadIsAFailure) {
  const std::uint32_t task = AddTask(u"Gone");
  ASSERT_TRUE(conn->DeleteItem(task));
  CPIMPreviewDialog dlg(services);
  // An item that cannot be read makes Show fail before any dialog window is created.
  Open(dlg, task, ItemKind::kTask);
  EXPECT_EQ(Finish(), 0);
  EXPECT_FALSE(Shows("DM:Dialog"));
  // Neither does a kind the preview has no page for.
  EXPECT_FALSE(dlg.Show(owner, 1, ItemKind::kNone, kMonday, false, NoDate));
}

TEST_P(PreviewDialogTest, AnAppointmentOpenedOnAnyDateShowsItsOwnTimes) {
  const std::uint32_t appt = AddAppointment(u"Lunch");
  CPIMPreviewDialog dlg(services);
  // Opened five and a half days after Monday 00:00, that is Saturday noon, the page still shows
  // the appointment's own start time.
  Open(dlg, appt, ItemKind::kAppointment, kMonday + 5 + 0.5);  // opened on another day ("open" verb)
  ASSERT_TRUE(Running());
  const std::u16string page = OnUi<std::u16string>([&] { return dlg.Preview()->Page(); });
  EXPECT_NE(page.find(u"Lunch"), std::u16string::npos);
  EXPECT_NE(page.find(u"9:00"), std::u16string::npos) << plat::ToUtf8(page);
  driver.Key(ui::key::Back);
  EXPECT_EQ(Finish(), 1);
}

TEST_P(PreviewDialogTest, AContactLinkOpensTheCardAboveThePreview) {
  const std::uint32_t contact = AddContact({{tag::kFileAs, u"Berg, Anna"},
                                            {tag::kFirstName, u"Anna"},
                                            {tag::kLastName, u"Berg"},
                                            {tag::kEmail1, u"anna@example.org"}});
  const std::uint32_t appt = AddAppointment(u"Review");
  CPIMPreviewDialog dlg(services);
  Open(dlg, appt, ItemKind::kAppointment);
  ASSERT_TRUE(Running());
  const ui::WindowId w = OnUi<ui::WindowId>([&] { return dlg.Window(); });
  // A link without a contact, or with one that is not in the store, opens nothing.
  uiThread->Async([w] { ui::Post(w, kMsgOpenContact, 0, 0); });
  uiThread->Async([w] { ui::Post(w, kMsgOpenContact, 0, 999999); });
  // Posted messages are handled asynchronously, so the UI must go idle before the active window is
  // checked.
  driver.WaitIdle();
  EXPECT_EQ(Active(), w);
  uiThread->Async([w, contact] { ui::Post(w, kMsgOpenContact, 0, static_cast<std::intptr_t>(contact)); });
  driver.WaitIdle();
  EXPECT_NE(Active(), w);
  EXPECT_TRUE(Shows("DM:ContactHead"));
  driver.Key(ui::key::Back);  // the card closes: the preview is underneath
  EXPECT_TRUE(Running());
  EXPECT_EQ(Active(), w);
  EXPECT_FALSE(Shows("DM:ContactHead"));
  driver.Key(ui::key::Back);
  EXPECT_EQ(Finish(), 1);
}

TEST_P(PreviewDialogTest, AContactOpensInItsCardOrItsEditor) {
  const std::uint32_t contact =
      AddContact({{tag::kFileAs, u"Berg, Anna"}, {tag::kMobilePhone, u"+49 170 1"}});
  CPIMPreviewDialog dlg(services);
  // For a contact, the fifth argument chooses between the contact card (false) and the editor
  // (true); neither case uses the preview page.
  Start([&] { return dlg.Show(owner, contact, ItemKind::kContact, NoDate, false, NoDate) ? 1 : 0; });
  EXPECT_TRUE(Shows("DM:ContactHead"));
  driver.Key(ui::key::Back);
  EXPECT_EQ(Finish(), 1);
  Start([&] { return dlg.Show(owner, contact, ItemKind::kContact, NoDate, true, NoDate) ? 1 : 0; });
  EXPECT_TRUE(Running());
  EXPECT_FALSE(Shows("DM:ContactHead"));
  EXPECT_TRUE(Shows("op.lv"));
  driver.Key(ui::key::Back);
  EXPECT_EQ(Finish(), 1);
  // A contact that is not there opens nothing.
  EXPECT_FALSE(dlg.Show(owner, 999999, ItemKind::kContact, NoDate, false, NoDate));
  EXPECT_FALSE(dlg.Show(owner, 999999, ItemKind::kContact, NoDate, true, NoDate));
}

}  // namespace
}  // namespace editorstest
