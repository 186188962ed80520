// The dialog base, the option list, the choice dialog and the settings-page
// base, driven headless by keys and taps on both editions.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/Message.h"
#include "base/WindowMessages.h"
#include "editing/DialogWnd.h"
#include "platform/controls/Controls.h"
#include "platform/controls/MessageBox.h"
#include "platform/controls/SoftKeyBar.h"
#include "platform/controls/TapAndHold.h"
#include "platform/device/Device.h"
#include "platform/testkit/Driver.h"
#include "platform/text/Print.h"
#include "platform/window/Window.h"
#include "settings/Option.h"
#include "settings/OptionStore.h"
#include "settings/pages/OptionChoiceDlg.h"
#include "settings/pages/SettingsDlgBase.h"

namespace ui = plat::ui;
using ui::WindowId;

namespace {

// Turns the MessageOwner pointer into an integer, keeps its low 32 bits as a WindowId, and
// forwards the call to the platform message box. Boxes then land in the platform's message-box
// log, and tests can answer them with AnswerMessageBox.
int BoxPresenter(MessageOwner owner, const std::u16string& text, const std::u16string& caption,
                 unsigned style) {
  return ui::ShowMessageBox(WindowId{static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(owner))},
                            text, caption, style);
}

// Runs each test once per device profile name given to INSTANTIATE_TEST_SUITE_P, so every dialog
// check covers both editions.
class DialogTest : public ::testing::TestWithParam<const char*> {
 protected:
  // The device profile is selected and asserted first, so an unknown profile name stops the test
  // before any window exists. The message-box log is cleared so counts start at zero. The text
  // source turns an id into "#" plus its number, for example 10 gives "#10". The owner window is
  // built through Call, which blocks, so owner is set before the test body runs. Its height leaves
  // room for the soft-key bar.
  void SetUp() override {
    ASSERT_TRUE(plat::device::Select(GetParam()));
    ui::ResetForTests();
    ui::ClearMessageBoxLog();
    SetMessagePresenter(BoxPresenter);
    store.SetTextSource([](int id) { return plat::PrintToString(u"#%d", id); });
    uiThread = std::make_unique<plat::testkit::UiThread>();
    uiThread->Call([this] {
      ui::MakeScreen(240, 320);
      ui::DefineClass(ui::WindowClass{u"owner", ui::DefaultProc, 0xFFFFFF});
      ui::WindowParams p;
      p.className = u"owner";
      p.style = ui::style::Visible;
      p.rect = ui::Rect{0, 0, 240, 320 - ui::SoftKeyBarHeight()};
      owner = ui::MakeWindow(p);
    });
  }
  // The UI thread is destroyed first, so nothing on it touches global state while that state is
  // reset. The profile is then set back to "ppc-480x640" for later suites.
  void TearDown() override {
    uiThread.reset();
    SetMessagePresenter(nullptr);
    ui::ResetForTests();
    plat::device::Select("ppc-480x640");
  }
  // rfind with start position 0 only matches at the front, so this is a prefix test: "sp-240x320"
  // gives true and "ppc-240x320" gives false.
  bool Smartphone() const { return std::string(GetParam()).rfind("sp-", 0) == 0; }

  // Runs fn (which shows a dialog modally) on the UI thread without waiting.
  void Start(std::function<int()> fn) {
    // DoModal returns only when the dialog closes, so it runs through Async and the test thread
    // continues. The -100 sentinel lets a test tell "still open" apart from any end code. WaitIdle
    // lets the dialog finish coming up before keys are sent.
    result = -100;
    uiThread->Async([this, fn] { result = fn(); });
    driver.WaitIdle();
  }
  // If the dialog has not ended by the time the UI thread is idle, this returns the -100 sentinel
  // set by Start.
  int Finish() {
    driver.WaitIdle();
    return result.load();
  }
  // Runs fn synchronously on the UI thread and copies its result out, so T must be
  // default-constructible and assignable.
  template <typename T>
  T OnUi(const std::function<T()>& fn) {
    T out{};
    uiThread->Call([&] { out = fn(); });
    return out;
  }

  COptionStore store;
  std::unique_ptr<plat::testkit::UiThread> uiThread;
  plat::testkit::Driver driver;
  WindowId owner;
  // Atomic because the UI thread writes it while the test thread reads it.
  std::atomic<int> result{-100};
};

// A dialog that records what reaches its operations.
class RecordingDialog : public CDialogWnd {
 public:
  // "init" is logged before the base runs, so a log whose first entry is "init" shows that no
  // other operation ran earlier. The two-key soft-key menu made here is what
  // SoftKeysReachTheCommandHandler inspects.
  std::intptr_t OnInitDialog(WindowId w, std::uintptr_t wp, std::intptr_t lp, unsigned flags) override {
    Add("init");
    CDialogWnd::OnInitDialog(w, wp, lp, flags);
    CreateMenuBar(w, StandardSoftKeyMenu(2));
    return 1;
  }
  // Cancel ends the modal loop with 0 and Done ends it with 1. Any other id is only logged.
  void OnCommand(WindowId, std::uint32_t id, WindowId, std::uint32_t) override {
    Add("command " + std::to_string(id));
    if (id == kCmdDialogCancel) EndDialogWith(0);
    if (id == kCmdDialogDone) EndDialogWith(1);
  }
  // Logs the direction taken from the kHotKeyUp bit, then defers to the base. The first test shows
  // that the base ends the dialog with 1 only when Back is released.
  void OnHotKey(WindowId w, int id, std::uint32_t modifiers, std::uint32_t key) override {
    Add(std::string("hotkey ") + ((modifiers & ui::kHotKeyUp) ? "up" : "down"));
    CDialogWnd::OnHotKey(w, id, modifiers, key);
  }
  // Keeps only the client area's top, so a test can compare it with the title strip height.
  void LayoutControls(WindowId, const ui::Rect& client) override { top = client.top; }
  std::intptr_t OnPaint() override {
    Add("paint");
    return 1;
  }
  // Guarded by mu because the UI thread appends while the test thread calls Take.
  void Add(const std::string& s) {
    std::lock_guard lock(mu);
    log.push_back(s);
  }
  // std::exchange returns the entries and leaves the log empty, so each check sees only what
  // happened since the previous Take.
  std::vector<std::string> Take() {
    std::lock_guard lock(mu);
    return std::exchange(log, {});
  }
  std::atomic<int> top{-1};
  std::mutex mu;
  std::vector<std::string> log;
};

bool Contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

}  // namespace

// Both profiles share a 240x320 screen; only the edition differs.
INSTANTIATE_TEST_SUITE_P(Editions, DialogTest, ::testing::Values("ppc-240x320", "sp-240x320"));

TEST_P(DialogTest, BackPressDoesNothingAndItsReleaseAcceptsWithOne) {
  RecordingDialog dlg;
  // Start returns once the UI thread is idle, so the log already holds everything from
  // initialisation and the first paint.
  Start([&] { return dlg.DoModal(owner, kDialogTemplateCaptioned, u"Title", true, -1); });
  std::vector<std::string> log = dlg.Take();
  EXPECT_EQ(log.front(), "init");  // nothing reached the operations before the initialisation
  EXPECT_TRUE(Contains(log, "paint"));
  // Full screen above the soft-key bar; the strip pushes the controls down.
  EXPECT_EQ(OnUi<ui::Rect>([&] { return ui::WindowRect(dlg.Window()); }),
            (ui::Rect{0, 0, 240, 320 - OnUi<int>([] { return ui::SoftKeyBarHeight(); })}));
  // The title strip takes the top of the client area, so the laid-out controls start exactly one
  // strip height down.
  EXPECT_EQ(dlg.top.load(), CurrentTitleStripMetrics().height);
  ui::InjectInput({ui::InputKind::KeyDown, 0, 0, ui::key::Back});
  driver.WaitIdle();
  // Pressing Back is delivered only as a hot key. The dialog stays open, so result still holds
  // Start's sentinel.
  EXPECT_EQ(result.load(), -100);  // still open
  EXPECT_EQ(dlg.Take(), std::vector<std::string>{"hotkey down"});
  ui::InjectInput({ui::InputKind::KeyUp, 0, 0, ui::key::Back});
  EXPECT_EQ(Finish(), 1);
}

TEST_P(DialogTest, SoftKeysReachTheCommandHandler) {
  RecordingDialog dlg;
  // The same dialog object is shown modally twice in this test, once for each soft key.
  Start([&] { return dlg.DoModal(owner, kDialogTemplateCaptioned, u"Title", false, -1); });
  const WindowId bar = OnUi<WindowId>([&] { return dlg.MenuBar(); });
  ASSERT_TRUE(bar);
  EXPECT_EQ(OnUi<std::u16string>([&] { return ui::GetSoftKey(bar, 0).label; }), u"");  // no texts loaded
  // Soft key 1 is the right-hand key, and it carries the Cancel command that OnCommand maps to end
  // code 0.
  EXPECT_EQ(OnUi<std::uint32_t>([&] { return ui::GetSoftKey(bar, 1).command; }), kCmdDialogCancel);
  driver.Key(ui::key::SoftRight);
  EXPECT_EQ(Finish(), 0);
  // The command id is logged in decimal, so this entry is the Cancel command arriving through
  // OnCommand.
  EXPECT_TRUE(Contains(dlg.Take(), "command 11005"));
  Start([&] { return dlg.DoModal(owner, kDialogTemplateCaptioned, u"Title", false, -1); });
  driver.Key(ui::key::SoftLeft);
  EXPECT_EQ(Finish(), 1);
}

TEST_P(DialogTest, ChoiceDialogByKeysAndTaps) {
  COptionYesNo answer;
  // The option is created reading "No", which the next check confirms as selected row 1.
  answer.InitYesNo(&store, true, 1, u"Test.Answer", 10, false, true);
  COptionChoiceDlg choice;
  Start([&] { return choice.Show(owner, &answer); });
  // The current answer ("No", the second row) is selected.
  EXPECT_EQ(OnUi<int>([&] { return choice.List().SelectedIndex(); }), 1);
  // Up moves the selection to row 0 ("Yes"), and Return accepts it with 1.
  driver.Key(ui::key::Up);
  driver.Key(ui::key::Return);
  EXPECT_EQ(Finish(), 1);
  EXPECT_TRUE(answer.IsYes());
  // Cancel leaves the value; a tap on a row chooses it.
  Start([&] { return choice.Show(owner, &answer); });
  // The selection moves to "No", but the right soft key cancels with 0, so the value stays "Yes".
  driver.Key(ui::key::Down);
  driver.Key(ui::key::SoftRight);
  EXPECT_EQ(Finish(), 0);
  EXPECT_TRUE(answer.IsYes());
  // Taps only apply to the touch edition.
  if (!Smartphone()) {
    Start([&] { return choice.Show(owner, &answer); });
    const ui::Rect list = OnUi<ui::Rect>([&] { return ui::WindowRect(choice.List().Window()); });
    const int rowHeight = OnUi<int>([&] { return choice.List().Geometry().rowHeight; });
    // Adding one and a half row heights to the list's top lands in the middle of row 1 ("No"). The
    // 20-pixel inset keeps the tap inside the list horizontally.
    driver.Tap(list.left + 20, list.top + rowHeight + rowHeight / 2);
    EXPECT_EQ(Finish(), 1);
    EXPECT_FALSE(answer.IsYes());
  }
  // Called on the test thread with no option, it must return 0 without ever showing a dialog.
  EXPECT_EQ(choice.Show(owner, nullptr), 0);
}

namespace {
// A list whose second choice cannot be read.
class GappyOption : public COptionDword {
 public:
  // Reports no text for choice 1, so the choice dialog has to leave that choice out.
  std::optional<std::u16string> ChoiceText(int index) const override {
    if (index == 1) return std::nullopt;
    return COptionDword::ChoiceText(index);
  }
};
}  // namespace

TEST_P(DialogTest, ChoiceRowsMapToTheirChoicesPastAnUnreadableOne) {
  GappyOption o;
  // The current value 30 is choice 2 of four.
  o.InitList(&store, true, 2, u"Test.Gappy", 11,
             {{10, 0, u"ten"}, {20, 0, u"twenty"}, {30, 0, u"thirty"}, {40, 0, u"forty"}}, 30, false);
  COptionChoiceDlg choice;
  Start([&] { return choice.Show(owner, &o); });
  // Choice 1 is skipped, so rows 0, 1 and 2 stand for choices 0, 2 and 3.
  EXPECT_EQ(OnUi<std::vector<int>>([&] { return choice.RowChoices(); }), (std::vector<int>{0, 2, 3}));
  // The selected row is found through that map: choice 2 sits on row 1, not row 2.
  EXPECT_EQ(OnUi<int>([&] { return choice.List().SelectedIndex(); }), 1);  // "thirty"
  // Down selects row 2, which maps to choice 3, so Back stores 40.
  driver.Key(ui::key::Down);
  driver.Key(ui::key::Back);  // Back accepts the row selected
  EXPECT_EQ(Finish(), 1);
  EXPECT_EQ(o.GetValue(), 40u);
}

namespace {

// A page of four options and an action row.
class TestPage : public CSettingsDlg_Base {
 public:
  // Each option gets its own key and number. "locked" is made read-only, "when" starts at 540,
  // "size" starts on its long first choice, and "own" is sent to OnOptionAction instead of being
  // edited in place.
  explicit TestPage(COptionStore& store) {
    flag.InitYesNo(&store, true, 1, u"Page.Flag", 20, false, true);
    locked.InitYesNo(&store, true, 2, u"Page.Locked", 21, true, true);
    locked.SetReadOnly(true);
    when.InitTime(&store, true, 3, u"Page.When", 22, 540, u"none", true, 0);
    size.InitList(&store, true, 4, u"Page.Size", 23,
                  {{1, 0, u"A very long choice text that cannot fit beside the name"}, {2, 0, u"short"}}, 1,
                  true);
    own.InitYesNo(&store, true, 5, u"Page.Own", 24, false, true);
    own.SetOwnAction(true);
  }
  // The row positions 0 to 5 follow the order of these calls. The own-action row gets id 77 and
  // the text row id 88, and both ids come back through OnOptionAction.
  void PopulateOptions(WindowId w, std::uintptr_t, std::intptr_t) override {
    CreateMenuBar(w, BuildPageMenu(false, 3));
    Rows().AddOptionRow(&flag);
    Rows().AddOptionRow(&locked);
    Rows().AddOptionRow(&when);
    Rows().AddOptionRow(&size);
    Rows().AddOptionRow(&own, 77);
    Rows().AddTextRow(88, u"Action", true);
  }
  // Logs the row position, row id and typed character as numbers, with 0 when a key was pressed
  // rather than a character typed. Returning 1 reports the action as handled.
  int OnOptionAction(int index, std::uint32_t id, char16_t key) override {
    Add("action " + std::to_string(index) + " " + std::to_string(id) + " " + std::to_string(key));
    return 1;
  }
  // Only the row position is logged, so the tests compare positions.
  void OnOptionChanged(int index, std::uint32_t id) override { Add("changed " + std::to_string(index)); }
  void Add(const std::string& s) {
    std::lock_guard lock(mu);
    log.push_back(s);
  }
  std::vector<std::string> Take() {
    std::lock_guard lock(mu);
    return std::exchange(log, {});
  }
  COptionYesNo flag, locked, own;
  COptionTime when;
  COptionDword size;
  std::mutex mu;
  std::vector<std::string> log;
};

}  // namespace

TEST_P(DialogTest, OptionListEditedByKeys) {
  std::vector<std::pair<int, std::uint32_t>> edited;  // kind, value asked for
  // Replaces the global time editor: it records the kind and the number it was asked to edit, and
  // always answers "changed" with 1500.
  SetOptionEditor(kKindTime, [&](WindowId, const COption& o) {
    edited.push_back({o.Kind(), o.ToVariant().number});
    OptionEditResult r;
    r.changed = true;
    r.value = COptionValue::Number(1500);  // out of the day: noon
    return r;
  });
  // Row 0 is selected when the page opens, so the first Right acts on the flag.
  TestPage page(store);
  Start([&] { return page.DoModal(owner, kDialogTemplateCaptioned, u"Page", true, -1); });
  // Row 0 (compact yes/no): Right flips it in place.
  driver.Key(ui::key::Right);
  EXPECT_TRUE(page.flag.IsYes());
  EXPECT_EQ(page.Take(), std::vector<std::string>{"changed 0"});
  // Row 1 is read-only: Left, Right and the action key do nothing.
  driver.Key(ui::key::Down);
  driver.Key(ui::key::Right);
  driver.Key(ui::key::Left);
  driver.Key(ui::key::Return);
  EXPECT_TRUE(page.locked.IsYes());
  EXPECT_TRUE(page.Take().empty());
  // Row 2 (time, one choice): Right opens its editor; 1500 minutes come back as noon.
  driver.Key(ui::key::Down);
  driver.Key(ui::key::Right);
  // The editor was handed 540. The page stores its 1500 as 720, by the time option's rules, and
  // reports row 2 as changed.
  EXPECT_EQ(page.when.GetValue(), 720u);
  EXPECT_EQ(page.Take(), std::vector<std::string>{"changed 2"});
  ASSERT_EQ(edited.size(), 1u);
  EXPECT_EQ(edited[0].second, 540u);
  // Row 4 has its own action: keys and typed characters go to it.
  driver.Key(ui::key::Down);
  driver.Key(ui::key::Down);
  // Typed 'x' reaches the action as 120, its character code. Return then gives 0, so the two log
  // entries are "action 4 77 120" and "action 4 77 0".
  driver.Type(u"x");
  driver.Key(ui::key::Return);
  EXPECT_EQ(page.Take(), (std::vector<std::string>{"action 4 77 120", "action 4 77 0"}));
  // The text row runs the page's action.
  driver.Key(ui::key::Down);
  driver.Key(ui::key::Return);
  EXPECT_EQ(page.Take(), std::vector<std::string>{"action 5 88 0"});
  // Back accepts the page with what was edited.
  driver.Key(ui::key::Back);
  EXPECT_EQ(Finish(), 1);
  EXPECT_TRUE(page.flag.IsYes());
  // The installed editor captures edited by reference, so it is removed before that vector goes
  // out of scope.
  SetOptionEditor(kKindTime, nullptr);
}

TEST_P(DialogTest, OptionListWithALongValueOpensTheChoiceDialog) {
  if (Smartphone()) GTEST_SKIP() << "taps: touch edition";
  TestPage page(store);
  Start([&] { return page.DoModal(owner, kDialogTemplateCaptioned, u"Page", true, -1); });
  // The long list value does not fit: the row shows an arrow and a tap opens the choice dialog.
  EXPECT_FALSE(OnUi<bool>([&] { return page.List().RowAtPosition(3)->valueFits; }));
  EXPECT_TRUE(OnUi<bool>([&] { return page.List().RowAtPosition(0)->valueFits; }));
  const ui::Rect list = OnUi<ui::Rect>([&] { return ui::WindowRect(page.List().Window()); });
  const int rowHeight = OnUi<int>([&] { return page.List().Geometry().rowHeight; });
  // Three and a half row heights down is the middle of row 3.
  driver.Tap(list.left + 20, list.top + 3 * rowHeight + rowHeight / 2);
  // The choice dialog is up: choose "short".
  driver.Key(ui::key::Down);
  driver.Key(ui::key::Return);
  EXPECT_EQ(page.size.GetValue(), 2u);
  EXPECT_EQ(page.Take(), std::vector<std::string>{"changed 3"});
  // The choice dialog has already closed after Return, so this soft key ends the page itself.
  driver.Key(ui::key::SoftLeft);
  EXPECT_EQ(Finish(), 1);
}

TEST_P(DialogTest, ResetAllAsksFirstAndMoveRowToTopKeepsTheSelection) {
  TestPage page(store);
  Start([&] { return page.DoModal(owner, kDialogTemplateCaptioned, u"Page", true, -1); });
  driver.Key(ui::key::Right);  // flag on
  // The answer is queued before the reset command is posted, so the confirmation box is answered
  // "No" and the flag stays on.
  ui::AnswerMessageBox(ui::answer::No);
  uiThread->Async([&] { ui::Post(page.Window(), ui::msg::Command, kCmdResetPage, 0); });
  driver.WaitIdle();
  EXPECT_TRUE(page.flag.IsYes());
  ui::AnswerMessageBox(ui::answer::Yes);
  // The same command answered "Yes" resets the page and turns the flag off. The log then holds
  // both boxes.
  uiThread->Async([&] { ui::Post(page.Window(), ui::msg::Command, kCmdResetPage, 0); });
  driver.WaitIdle();
  EXPECT_FALSE(page.flag.IsYes());
  EXPECT_EQ(ui::MessageBoxLog().size(), 2u);
  uiThread->Call([&] {
    // Row 3 (size) moves to position 0 and the selection follows it. The flag, which was at
    // position 0, is pushed down to position 1.
    page.List().SelectRow(3);
    page.List().MoveRowToTop();
  });
  EXPECT_EQ(OnUi<int>([&] { return page.List().SelectedIndex(); }), 0);
  EXPECT_EQ(OnUi<COption*>([&] { return page.List().OptionOfRow(0); }), &page.size);
  EXPECT_EQ(OnUi<COption*>([&] { return page.List().OptionOfRow(1); }), &page.flag);
  driver.Key(ui::key::SoftLeft);
  EXPECT_EQ(Finish(), 1);
}

TEST_P(DialogTest, InputPanelTakesItsRoomAndGivesItBack) {
  TestPage page(store);
  Start([&] { return page.DoModal(owner, kDialogTemplateCaptioned, u"Page", true, -1); });
  const int full = OnUi<int>([&] { return ui::WindowRect(page.Window()).bottom; });
  // Showing the input panel shrinks the dialog so its bottom meets the panel's top, and the list
  // is resized with it.
  uiThread->Call([] { ui::ShowInputPanel(true); });
  driver.WaitIdle();
  const int panelTop = OnUi<int>([] { return ui::WindowRect(ui::FindTopLevel(ui::kInputPanelClass)).top; });
  EXPECT_EQ(OnUi<int>([&] { return ui::WindowRect(page.Window()).bottom; }), panelTop);
  // The list follows the dialog's new size.
  EXPECT_EQ(OnUi<int>([&] { return ui::WindowRect(page.List().Window()).bottom; }), panelTop);
  uiThread->Call([] { ui::ShowInputPanel(false); });
  driver.WaitIdle();
  // Hiding the panel gives back the full height recorded before.
  EXPECT_EQ(OnUi<int>([&] { return ui::WindowRect(page.Window()).bottom; }), full);
  driver.Key(ui::key::SoftLeft);
  EXPECT_EQ(Finish(), 1);
}

TEST(TitleStrip, MetricsByResolution) {
  struct Case {
    int dpi, height, rule, icon;
  } cases[] = {{96, 22, 1, 16}, {131, 30, 1, 22}, {192, 44, 2, 32}};
  for (const Case& c : cases) {
    const TitleStripMetrics m = TitleStripMetricsFor(c.dpi);
    EXPECT_EQ(m.height, c.height) << c.dpi;
    EXPECT_EQ(m.rule, c.rule) << c.dpi;
    EXPECT_EQ(m.iconSize, c.icon) << c.dpi;
  }
}

TEST(OptionEdits, StoredByTheKindsRules) {
  COptionStore store;
  COptionDuration lead;
  // The duration's default is 15 and its limits run from 0 to 600.
  lead.InitDuration(&store, true, 1, u"T.Lead", 0, 15, u"none", true, 0, 600);
  OptionEditResult r;
  r.changed = true;
  // 9999 lies above the 600 limit, so the stored value becomes 600.
  r.value = COptionValue::Number(9999);
  EXPECT_TRUE(StoreEditedValue(lead, r));
  EXPECT_EQ(lead.GetValue(), 600u);
  // An edit flagged none marks the option none and puts the default 15 back.
  r.none = true;
  EXPECT_TRUE(StoreEditedValue(lead, r));
  EXPECT_TRUE(lead.IsNone());
  EXPECT_EQ(lead.GetValue(), 15u);
  COptionDate date;
  date.InitDate(&store, true, 2, u"T.Date", 0, 46000.0, u"none", true, u"", u"");
  // For a date, the same none edit stores kNoDate.
  EXPECT_TRUE(StoreEditedValue(date, r));
  EXPECT_EQ(date.GetValue(), kNoDate);
  // An edit not flagged changed is rejected and reports false.
  r.changed = false;
  EXPECT_FALSE(StoreEditedValue(date, r));
}
