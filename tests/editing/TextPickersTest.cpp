// The text and attendee pickers and the contact chooser, driven headless by
// typed text, keys and taps on both editions: results, texts written back,
// remembered lists kept in the options, attendees written to the list.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "base/Language.h"
#include "editing/AttendeesPickerDlg.h"
#include "editing/ContactChooserDlg.h"
#include "editing/InputMode.h"
#include "editing/PreviewContent.h"
#include "editing/SubjectLocationEditorDlg.h"
#include "editing/TextBoxCommands.h"
#include "editing/TextEditDlg.h"
#include "editing/TextPickerServices.h"
#include "pim/PimConnection.h"
#include "platform/controls/Clipboard.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Edit.h"
#include "platform/controls/ListView.h"
#include "platform/controls/SoftKeyBar.h"
#include "platform/device/Device.h"
#include "platform/fs/DeviceFs.h"
#include "platform/gdi/Text.h"
#include "platform/resources/StringTable.h"
#include "platform/store/Store.h"
#include "platform/store/Tags.h"
#include "platform/testkit/Driver.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"
#include "platform/window/Window.h"
#include "settings/SettingsStore.h"
#include "support/TempDir.h"

namespace ui = plat::ui;
namespace tag = plat::store::tag;
using ui::WindowId;

namespace {

// Selects the device edition, fixes the clock at 09:05 and the date texts, loads the settings
// file, logs on a PIM store with three contacts, and hands settings and connection to the pickers
// through SetTextPickerServices before any dialog starts. Ann has two e-mail addresses, Bob one
// address and a mobile phone, and Cohen only a home phone; the chooser tests count rows on that.
class TextPickersTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::device::Select(GetParam()));
    plat::fs::SetRoot(dir.str());
    plat::LocalTime now{};
    now.year = 2026;
    now.month = 3;
    now.day = 10;
    now.hour = 9;
    now.minute = 5;
    plat::Clock::Fix(now);
    ASSERT_TRUE(plat::fs::CreateDirectories(u"\\Program Files\\Daymire"));
    for (const auto& module : plat::resources::ShippedLanguageModules())
      ASSERT_TRUE(plat::fs::WriteFileAtomic(u"\\Program Files\\Daymire\\" + plat::FromUtf8(module.name),
                                            module.bytes));
    ASSERT_TRUE(LoadLanguageModule(u"\\Program Files\\Daymire\\", 0x0409));
    // Only the date and time formatters are replaced; the other entries of the current set stay as
    // they are.
    PreviewDates dates = CurrentPreviewDates();
    dates.mediumDate = [](double) { return std::u16string(u"10 Mar 2026"); };
    dates.timeText = [](double) { return std::u16string(u"09:05"); };
    SetPreviewDates(dates);

    CSettingsEnvironment env;
    // The settings environment follows the edition under test.
    env.pocketPc = !Smartphone();
    settings.SetUp(u"\\Program Files\\Daymire\\daymire.dat", u"1.0", env);
    conn = std::make_unique<CPimConnection>();
    ASSERT_TRUE(conn->Logon(nullptr, false, nullptr, 0, nullptr));
    AddContact(u"Adams, Ann", {{tag::kEmail1, u"ann@example.org"}, {tag::kEmail2, u"ann@home.example"}});
    AddContact(u"Berg, Bob", {{tag::kEmail1, u"bob@example.org"}, {tag::kMobilePhone, u"+49 170 555"}});
    AddContact(u"Cohen, \u05D3\u05E0\u05D4", {{tag::kHomePhone, u"+972 3 555"}});
    SetTextPickerServices({&settings, conn.get()});
    // The clipboard backend and its text are emptied so Paste starts disabled.
    ui::SetClipboardBackend({});
    ui::SetClipboardText({});

    ui::ResetForTests();
    uiThread = std::make_unique<plat::testkit::UiThread>();
    uiThread->Call([this] {
      ui::MakeScreen(240, 320);
      ui::DefineClass(ui::WindowClass{u"owner", ui::DefaultProc, 0xFFFFFF});
      ui::WindowParams p;
      p.className = u"owner";
      p.style = ui::style::Visible;
      // The owner leaves room for the soft key bar at the bottom of the screen.
      p.rect = ui::Rect{0, 0, 240, 320 - ui::SoftKeyBarHeight()};
      owner = ui::MakeWindow(p);
    });
  }
  void TearDown() override {
    // The UI thread stops before the services and connection it may still use are cleared; the
    // device selection then goes back to the touch edition.
    uiThread.reset();
    ui::ResetForTests();
    SetTextPickerServices({});
    conn.reset();
    plat::Clock::UseRealTime();
    plat::device::Select("ppc-480x640");
  }

  bool Smartphone() const { return std::string(GetParam()).rfind("sp-", 0) == 0; }

  void AddContact(const std::u16string& fileAs,
                  std::vector<std::pair<plat::store::PropTag, std::u16string>> fields) {
    plat::store::Item item;
    ASSERT_TRUE(conn->GetStore()->CreateItem(plat::store::ItemKind::kContact, item).ok());
    item.SetText(tag::kFileAs, fileAs);
    for (const auto& [t, v] : fields) item.SetText(t, v);
    ASSERT_TRUE(conn->GetStore()->SaveItem(item).ok());
  }

  // Runs fn (which shows a dialog modally) on the UI thread without waiting.
  void Start(std::function<int()> fn) {
    // result is reset to -100 so a test can tell a dialog still running from one that returned;
    // WaitIdle lets the dialog come up before the test drives it.
    result = -100;
    uiThread->Async([this, fn] { result = fn(); });
    driver.WaitIdle();
  }
  int Finish() {
    // The dialog's return value once pending input is handled, or -100 while it is still open.
    driver.WaitIdle();
    return result.load();
  }
  void Command(std::uint32_t id) {
    // Posts the command to the active window, as a menu choice would, and waits until it is
    // handled.
    ui::Post(ui::ActiveWindow(), ui::msg::Command, id, 0);
    driver.WaitIdle();
  }
  std::u16string Title() { return ui::Text(ui::ActiveWindow()); }
  // The title of the active dialog (the dialog object is the window's user data).
  std::u16string DialogTitle() {
    auto* dlg = reinterpret_cast<CDialogWnd*>(ui::UserData(ui::ActiveWindow()));
    return dlg ? dlg->Title() : std::u16string();
  }
  // Runs fn on the UI thread and returns its value.
  template <typename T>
  T OnUi(const std::function<T()>& fn) {
    T out{};
    uiThread->Call([&] { out = fn(); });
    return out;
  }
  std::u16string Option(const char16_t* key) { return settings.TextValue(key); }
  void SetOption(const char16_t* key, const std::u16string& text) {
    settings.FindByKey(key)->FromVariant(COptionValue::Text(text));
  }
  // The enabled state of a command after the dialog's menu opened with the
  // focus where it is now.
  bool MenuEnabled(CDialogWnd& dlg, std::uint32_t id) {
    // Fills a menu with every command the dialogs check and lets the dialog gray items as it does
    // when its menu opens; the asked id must be one of these, or FindById finds nothing.
    return OnUi<bool>([&] {
      auto menu = ui::Menu::Make();
      for (std::uint32_t c : {kCmdInsertContactName, kCmdInsertContactPhone, kCmdAddToList, kCmdCut, kCmdCopy,
                              kCmdPaste, kCmdSelectAllClear, kCmdMoveUp, kCmdMoveDown, kCmdRemove})
        menu->Append(c, u"x");
      dlg.OnInitMenuPopup(dlg.Window(), reinterpret_cast<std::uintptr_t>(menu.get()), 0, false);
      return !(menu->FindById(id)->flags & ui::menuflag::Grayed);
    });
  }

  dmtest::TempDir dir;
  CSettingsStore settings;
  std::unique_ptr<CPimConnection> conn;
  std::unique_ptr<plat::testkit::UiThread> uiThread;
  plat::testkit::Driver driver;
  WindowId owner;
  std::atomic<int> result{-100};
};

// ---- Subject and location editor ---------------------------------------------------

TEST_P(TextPickersTest, SubjectEditorTypedTextAndTheRememberedList) {
  // The option holds the remembered list as comma-separated entries; the blank after a comma is
  // not part of an entry.
  SetOption(u"App.ApptSubj", u"Dentist, Team meeting");
  std::u16string text = u"Old";
  CSubjectLocationEditorDlg dlg;
  Start([&] { return dlg.RunDialog(owner, text, u"Subject", CSubjectLocationEditorDlg::kApptSubject); });
  EXPECT_EQ(ui::ListRowCount(dlg.List()), 2);
  EXPECT_EQ(ui::FocusedWindow(), dlg.Box());
  EXPECT_EQ(ui::Text(dlg.Box()), u"Old");
  // The box holds a whole line of its font: the descenders are not cut.
  EXPECT_GE(ui::WindowRect(dlg.Box()).Height(), ui::EditOneLineHeight(dlg.Box()));
  ASSERT_TRUE(driver.KeyWith({ui::key::Control}, 'A'));
  // Adding keeps the typed text as one entry: commas become semicolons, "=" becomes "-", the
  // trailing blank goes, and the new entry is put first and selected.
  ASSERT_TRUE(driver.Type(u"Lunch, Joe=Boss "));
  Command(kCmdAddToList);
  EXPECT_EQ(ui::ListRowText(dlg.List(), 0), u"Lunch; Joe-Boss");
  EXPECT_EQ(ui::ListSelected(dlg.List()), 0);
  // Down to the list, down to "Dentist", Enter puts it with a blank in place of the selection.
  ASSERT_TRUE(driver.Key(ui::key::Down));
  EXPECT_EQ(ui::FocusedWindow(), dlg.List());
  // The first Down lands on the new entry at row 0, the second on Dentist at row 1.
  ASSERT_TRUE(driver.Key(ui::key::Down));
  ASSERT_TRUE(driver.Key(ui::key::Return));
  EXPECT_EQ(ui::FocusedWindow(), dlg.Box());
  EXPECT_EQ(ui::Text(dlg.Box()), u"Lunch, Joe=Boss Dentist ");
  // Up on the first entry goes back to the box.
  ASSERT_TRUE(driver.Key(ui::key::Down));
  ASSERT_TRUE(driver.Key(ui::key::Up));
  EXPECT_EQ(ui::FocusedWindow(), dlg.Box());
  ASSERT_TRUE(driver.Key(ui::key::SoftLeft));  // Done
  EXPECT_EQ(Finish(), 1);
  EXPECT_EQ(text, u"Lunch, Joe=Boss Dentist");  // one trailing blank goes
  // The list is saved in its current order, joined by commas with no blanks.
  EXPECT_EQ(Option(u"App.ApptSubj"), u"Lunch; Joe-Boss,Dentist,Team meeting");
}

TEST_P(TextPickersTest, SubjectEditorWithoutChangeEndsWith0AndCancelStillSavesTheList) {
  // Three remembered locations, which the second dialog moves and removes.
  SetOption(u"App.ApptLocn", u"Room 1, Room 2, Room 3");
  // The text mixes an accented Latin letter, a character outside the BMP stored as a surrogate
  // pair, and right-to-left letters.
  std::u16string text = u"Caf\u00E9 \U0001F600 \u05E9\u05DC\u05D5\u05DD";
  const std::u16string given = text;
  CSubjectLocationEditorDlg dlg;
  Start([&] { return dlg.RunDialog(owner, text, u"Location", CSubjectLocationEditorDlg::kLocation); });
  // Typing a character and taking it back leaves the text as it was.
  ASSERT_TRUE(driver.Type(u"\U0001F601"));
  // One Backspace removes both units of the added pair, so the text equals what was given and Done
  // returns 0 for no change.
  ASSERT_TRUE(driver.Key(ui::key::Backspace));
  ASSERT_TRUE(driver.Key(ui::key::SoftLeft));
  EXPECT_EQ(Finish(), 0);
  EXPECT_EQ(text, given);

  // Moving and removing entries, then Cancel: the list is written all the same.
  CSubjectLocationEditorDlg dlg2;
  Start([&] { return dlg2.RunDialog(owner, text, u"Location", CSubjectLocationEditorDlg::kLocation); });
  // The first Down leaves the box for row 0.
  ASSERT_TRUE(driver.Key(ui::key::Down));  // Room 1
  Command(kCmdMoveDown);
  EXPECT_EQ(ui::ListSelected(dlg2.List()), 1);
  Command(kCmdMoveDown);
  Command(kCmdMoveDown);  // at the end: nothing
  EXPECT_EQ(ui::ListRowText(dlg2.List(), 2), u"Room 1");
  Command(kCmdMoveUp);
  EXPECT_EQ(ui::ListRowText(dlg2.List(), 1), u"Room 1");
  Command(kCmdRemove);
  // Removing row 1 selects row 0.
  EXPECT_EQ(ui::ListSelected(dlg2.List()), 0);
  Command(kCmdRemove);
  Command(kCmdRemove);
  EXPECT_EQ(ui::ListRowCount(dlg2.List()), 0);
  // With the list empty the focus goes back to the box.
  EXPECT_EQ(ui::FocusedWindow(), dlg2.Box());
  Command(kCmdDialogCancel);
  EXPECT_EQ(Finish(), 0);
  EXPECT_EQ(text, given);
  // Cancel keeps the text but still writes the emptied list.
  EXPECT_EQ(Option(u"App.ApptLocn"), u"");
}

TEST_P(TextPickersTest, SubjectEditorMenuStatesAndTheTwentyEntryLimit) {
  std::u16string twenty;
  // Builds "E0, E1, ..., E19".
  for (int i = 0; i < 20; ++i) twenty += (i ? u", E" : u"E") + plat::FromUtf8(std::to_string(i));
  SetOption(u"App.TaskSubj", twenty + u", E20");  // a 21st entry is not taken
  std::u16string text;
  CSubjectLocationEditorDlg dlg;
  Start([&] { return dlg.RunDialog(owner, text, u"Subject", CSubjectLocationEditorDlg::kTaskSubject); });
  EXPECT_EQ(ui::ListRowCount(dlg.List()), 20);
  EXPECT_FALSE(MenuEnabled(dlg, kCmdAddToList));  // empty box
  EXPECT_FALSE(MenuEnabled(dlg, kCmdSelectAllClear));
  // Insert Contact Name is enabled while the box has the focus and disabled once the list has it.
  EXPECT_TRUE(MenuEnabled(dlg, kCmdInsertContactName));
  EXPECT_FALSE(MenuEnabled(dlg, kCmdRemove));
  // Paste is disabled because SetUp emptied the clipboard.
  EXPECT_FALSE(MenuEnabled(dlg, kCmdPaste));
  ASSERT_TRUE(driver.Type(u"New"));
  EXPECT_FALSE(MenuEnabled(dlg, kCmdAddToList));  // 20 entries already
  Command(kCmdAddToList);
  EXPECT_EQ(ui::ListRowCount(dlg.List()), 20);
  EXPECT_TRUE(MenuEnabled(dlg, kCmdSelectAllClear));
  EXPECT_FALSE(MenuEnabled(dlg, kCmdCopy));
  // Shift+Left selects the last typed letter "w", which enables Copy; after copying, Paste is
  // enabled.
  ASSERT_TRUE(driver.KeyWith({ui::key::Shift}, ui::key::Left));
  EXPECT_TRUE(MenuEnabled(dlg, kCmdCopy));
  Command(kCmdCopy);
  EXPECT_TRUE(MenuEnabled(dlg, kCmdPaste));
  // On the list Remove is enabled and the box's insert and paste commands are not.
  ASSERT_TRUE(driver.Key(ui::key::Down));
  EXPECT_TRUE(MenuEnabled(dlg, kCmdRemove));
  EXPECT_FALSE(MenuEnabled(dlg, kCmdInsertContactName));
  EXPECT_FALSE(MenuEnabled(dlg, kCmdPaste));
  // Remove takes the selected first row, E0, leaving 19.
  Command(kCmdRemove);
  ASSERT_TRUE(driver.Key(ui::key::Up));
  EXPECT_EQ(ui::FocusedWindow(), dlg.Box());
  EXPECT_TRUE(MenuEnabled(dlg, kCmdAddToList));  // 19 entries
  Command(kCmdAddToList);
  // The new entry goes first.
  EXPECT_EQ(ui::ListRowText(dlg.List(), 0), u"New");
  Command(kCmdSelectAllClear);
  EXPECT_EQ(ui::Text(dlg.Box()), u"");
  Command(kCmdPaste);
  // Paste puts the copied "w" into the emptied box.
  EXPECT_EQ(ui::Text(dlg.Box()), u"w");
  Command(kCmdDialogDone);
  EXPECT_EQ(Finish(), 1);
  EXPECT_EQ(text, u"w");
  // The saved list keeps 20 entries: New, then the entries left after E0 was removed.
  EXPECT_EQ(CSubjectLocationEditorDlg::ParseEntries(Option(u"App.TaskSubj")).size(), 20u);
  EXPECT_EQ(Option(u"App.TaskSubj").substr(0, 7), u"New,E1,");
}

TEST_P(TextPickersTest, InsertContactNameAndNumberFromTheChooser) {
  std::u16string text = u"Call ";
  CSubjectLocationEditorDlg dlg;
  Start([&] { return dlg.RunDialog(owner, text, u"Subject", CSubjectLocationEditorDlg::kApptSubject); });
  // Insert Contact Phone opens the chooser over contacts with a phone; typed text filters the
  // rows, and Enter inserts the name, a blank, the number and a blank.
  Command(kCmdInsertContactPhone);
  EXPECT_EQ(DialogTitle(), u"Choose Contact");
  ASSERT_TRUE(driver.Type(u"berg"));  // only Bob has a phone and "berg"
  ASSERT_TRUE(driver.Key(ui::key::Return));
  EXPECT_EQ(ui::Text(dlg.Box()), u"Call Berg, Bob +49 170 555 ");
  // Cancel in the chooser inserts nothing.
  Command(kCmdInsertContactName);
  // The right soft key cancels the chooser.
  ASSERT_TRUE(driver.Key(ui::key::SoftRight));
  EXPECT_EQ(ui::Text(dlg.Box()), u"Call Berg, Bob +49 170 555 ");
  // On a keypad Enter in the box opens the chooser; on a touch device it accepts.
  ASSERT_TRUE(driver.Key(ui::key::Return));
  if (Smartphone()) {
    EXPECT_EQ(DialogTitle(), u"Choose Contact");
    ASSERT_TRUE(driver.Key(ui::key::Return));  // the first row: Adams, Ann
    EXPECT_EQ(ui::Text(dlg.Box()), u"Call Berg, Bob +49 170 555 Adams, Ann ");
    ASSERT_TRUE(driver.Key(ui::key::SoftLeft));
  }
  EXPECT_EQ(Finish(), 1);
  // The trailing blank is dropped from the text written back.
  EXPECT_EQ(text, Smartphone() ? u"Call Berg, Bob +49 170 555 Adams, Ann" : u"Call Berg, Bob +49 170 555");
}

TEST_P(TextPickersTest, TapsTakeEntriesAndChooseContacts) {
  if (Smartphone()) GTEST_SKIP() << "taps: touch edition";
  SetOption(u"App.ApptSubj", u"Dentist, Team meeting");
  std::u16string text = u"At ";
  CSubjectLocationEditorDlg dlg;
  Start([&] { return dlg.RunDialog(owner, text, u"Subject", CSubjectLocationEditorDlg::kApptSubject); });
  ui::Rect list = ui::WindowRect(dlg.List());
  int rh = ui::ListRowHeight(dlg.List());
  // The middle of the second row; the tap inserts the entry at the caret, after "At ", with a
  // blank, and gives the box the focus back.
  ASSERT_TRUE(driver.Tap(list.left + 10, list.top + rh + rh / 2));  // "Team meeting"
  EXPECT_EQ(ui::Text(dlg.Box()), u"At Team meeting ");
  EXPECT_EQ(ui::FocusedWindow(), dlg.Box());
  // A tap at the start of the box puts the caret there.
  ui::Rect box = ui::WindowRect(dlg.Box());
  ASSERT_TRUE(driver.Tap(box.left + 3, (box.top + box.bottom) / 2));
  // A selection starting at 0 puts the caret at the box's start, so the typed "9: " goes ahead of
  // the existing text.
  EXPECT_EQ(ui::EditSelection(dlg.Box()).first, 0u);
  ASSERT_TRUE(driver.Type(u"9: "));
  // The chooser: a tap on a row chooses it.
  Command(kCmdInsertContactName);
  // The chooser's list is found by its control id in the active window.
  WindowId chooserList = ui::ChildById(ui::ActiveWindow(), kPickerListId);
  ui::Rect rows = ui::WindowRect(chooserList);
  ASSERT_TRUE(
      driver.Tap(rows.left + 10, rows.top + 2 * ui::ListRowHeight(chooserList) + 3));  // the third: Cohen
  // The name goes in at the caret after "9: ", followed by a blank, ahead of the earlier text.
  EXPECT_EQ(ui::Text(dlg.Box()), u"9: Cohen, \u05D3\u05E0\u05D4 At Team meeting ");
  ASSERT_TRUE(driver.Key(ui::key::SoftLeft));
  EXPECT_EQ(Finish(), 1);
  EXPECT_EQ(text, u"9: Cohen, \u05D3\u05E0\u05D4 At Team meeting");
}

// ---- Text editor -------------------------------------------------------------------

class RefusingEditor : public CTextEditDlg {
 public:
  bool Validate(const std::u16string& text) override {
    ++asked;
    return text.find(u'!') == std::u16string::npos;
  }
  int asked = 0;
};

TEST_P(TextPickersTest, TextEditorValidatesTrimsAndInsertsDateAndTime) {
  std::u16string text = u"Note";
  RefusingEditor dlg;
  // The last argument makes the box multi-line.
  Start([&] { return dlg.RunDialog(owner, text, u"Notes", true); });
  EXPECT_EQ(ui::FocusedWindow(), dlg.Box());
  ASSERT_TRUE(driver.Type(u"!"));
  ASSERT_TRUE(driver.Key(ui::key::SoftLeft));
  EXPECT_EQ(dlg.asked, 1);
  // A refused Done leaves the dialog modal and the text untouched.
  EXPECT_TRUE(ui::IsModal(dlg.Window()));  // stays open with the text as typed
  EXPECT_EQ(ui::Text(dlg.Box()), u"Note!");
  ASSERT_TRUE(driver.Key(ui::key::Backspace));
  ASSERT_TRUE(driver.Key(ui::key::Return));  // a line break: the box is multi-line
  Command(kCmdInsertDateTime);
  ASSERT_TRUE(driver.Type(u" \t"));
  // Insert Date and Time puts the fixture's date and time with a blank between and one after; the
  // typed blank and tab follow.
  EXPECT_EQ(ui::Text(dlg.Box()), u"Note\r\n10 Mar 2026 09:05  \t");
  ASSERT_TRUE(driver.Key(ui::key::SoftLeft));
  EXPECT_EQ(Finish(), 1);
  // Done trims the trailing blanks and tab but keeps the inner line break.
  EXPECT_EQ(text, u"Note\r\n10 Mar 2026 09:05");

  // Cancel leaves the text; one line has no line breaks.
  Start([&] { return CTextEditDlg::Run(owner, text, u"Name", false); });
  ASSERT_TRUE(driver.Type(u"x"));
  ASSERT_TRUE(driver.Key(ui::key::Return));
  Command(kCmdDialogCancel);
  // Cancel returns 0 and leaves the text as it was.
  EXPECT_EQ(Finish(), 0);
  EXPECT_EQ(text, u"Note\r\n10 Mar 2026 09:05");
}

TEST_P(TextPickersTest, LongAndUnusualTextsSurviveTheEditorUnchanged) {
  std::u16string big;
  // Builds more than 100 K UTF-16 units of Hebrew, Arabic, two non-BMP characters and CR-LF line
  // breaks.
  while (big.size() < 100 * 1024)
    big += u"\u05E9\u05DC\u05D5\u05DD \U0001F600 \U0001D11E mixed RTL \u0627\u0644\r\n";
  big += u"end \U0001F600";
  std::u16string text = big;
  CTextEditDlg dlg;
  Start([&] { return dlg.RunDialog(owner, text, u"Notes", true); });
  EXPECT_EQ(ui::Text(dlg.Box()), big);
  EXPECT_EQ(ui::EditSelection(dlg.Box()).first, 0u);  // a long text opens at its start
  // Puts the caret at the very end; the text ends with a surrogate pair.
  uiThread->Call([&] { ui::EditSetSelection(dlg.Box(), big.size(), big.size()); });
  ASSERT_TRUE(driver.Key(ui::key::Left));  // over the pair at the end, whole
  // One Left moves over both units of the pair.
  EXPECT_EQ(ui::EditSelection(dlg.Box()).first, big.size() - 2);
  ASSERT_TRUE(driver.Key(ui::key::Right));
  ASSERT_TRUE(driver.Type(u"\U0001F601"));
  ASSERT_TRUE(driver.Key(ui::key::Backspace));
  EXPECT_EQ(ui::Text(dlg.Box()), big);
  ASSERT_TRUE(driver.Key(ui::key::SoftLeft));
  // The text equals what was given, so Done returns 0.
  EXPECT_EQ(Finish(), 0);
  EXPECT_EQ(text, big);
}

TEST_P(TextPickersTest, BackRemovesTypedTextThenAccepts) {
  // Back deletes one character at a time while the dialog stays open, and only on an empty box
  // accepts like Done, returning 1 with the emptied text.
  std::u16string text = u"ab";
  Start([&] { return CTextEditDlg::Run(owner, text, u"Name", false); });
  ASSERT_TRUE(driver.Key(ui::key::Back));  // removes the "b"
  EXPECT_TRUE(ui::IsModal(ui::ActiveWindow()));
  ASSERT_TRUE(driver.Key(ui::key::Back));  // removes the "a"
  ASSERT_TRUE(driver.Key(ui::key::Back));  // empty box: accepts
  EXPECT_EQ(Finish(), 1);
  EXPECT_EQ(text, u"");
}

// ---- Attendee picker and contact chooser ------------------------------------------

TEST_P(TextPickersTest, EmptyAttendeeListOpensTheChooserAndTakesATypedAddress) {
  AttendeeList list;
  list.Load({});
  // With no attendees the picker opens the chooser straight away.
  Start([&] { return CAttendeesPickerDlg::Run(owner, &list); });
  EXPECT_EQ(DialogTitle(), u"Choose Attendee");
  // Three rows with e-mail addresses (Ann twice); "ann" leaves Ann's two.
  ASSERT_TRUE(driver.Type(u"ANN"));
  // Filtering ignores case: "ANN" keeps Ann's two rows, and Down takes the second, her home
  // address.
  ASSERT_TRUE(driver.Key(ui::key::Down));
  ASSERT_TRUE(driver.Key(ui::key::Return));
  EXPECT_EQ(DialogTitle(), u"Attendees");
  // An address of nobody in the store.
  Command(kCmdAddToList);
  // The typed address matches no contact row; Return takes it as both name and address.
  ASSERT_TRUE(driver.Type(u"zo\u00EB@example.org"));
  ASSERT_TRUE(driver.Key(ui::key::Return));
  ASSERT_TRUE(driver.Key(ui::key::SoftLeft));
  EXPECT_EQ(Finish(), 1);
  ASSERT_EQ(list.GetRecords().size(), 2u);
  EXPECT_EQ(list.GetRecords()[0], (AttendeeRecord{u"Adams, Ann", u"ann@home.example"}));
  EXPECT_EQ(list.GetRecords()[1], (AttendeeRecord{u"zo\u00EB@example.org", u"zo\u00EB@example.org"}));
  std::vector<Attendee> written;
  // WriteTo fills the attendee vector from the records and returns true here.
  EXPECT_TRUE(list.WriteTo(written));
  EXPECT_EQ(written.size(), 2u);
}

TEST_P(TextPickersTest, RemovingTheOnlyAttendeeLeavesNoneAndOkWithoutChangeIs0) {
  AttendeeList list;
  list.Load({Attendee{CeString(u"Ann"), CeString(u"ann@example.org")}});
  CAttendeesPickerDlg dlg;
  Start([&] { return dlg.RunDialog(owner, &list); });
  EXPECT_EQ(DialogTitle(), u"Attendees");
  // Done with no change returns 0 and leaves the list not marked as edited.
  ASSERT_TRUE(driver.Key(ui::key::SoftLeft));
  EXPECT_EQ(Finish(), 0);
  EXPECT_FALSE(list.Edited());

  CAttendeesPickerDlg dlg2;
  Start([&] { return dlg2.RunDialog(owner, &list); });
  // Remove takes the selected, only attendee.
  Command(kCmdRemove);
  EXPECT_EQ(ui::ListRowCount(dlg2.ListView().Window()), 0);
  ASSERT_TRUE(driver.Key(ui::key::Back));  // Back accepts like Done
  EXPECT_EQ(Finish(), 1);
  EXPECT_TRUE(list.GetRecords().empty());
  std::vector<Attendee> written{Attendee{CeString(u"Ann"), CeString(u"ann@example.org")}};
  // WriteTo replaces the vector's contents, so the stale entry is gone.
  EXPECT_TRUE(list.WriteTo(written));
  EXPECT_TRUE(written.empty());
  // A null list returns 0.
  EXPECT_EQ(CAttendeesPickerDlg::Run(owner, nullptr), 0);
}

TEST_P(TextPickersTest, AttendeePickerByKeysAlone) {
  AttendeeList list;
  list.Load({Attendee{CeString(u"Ann"), CeString(u"ann@example.org")},
             Attendee{CeString(u"Bob"), CeString(u"bob@example.org")}});
  CAttendeesPickerDlg dlg;
  Start([&] { return dlg.RunDialog(owner, &list); });
  ASSERT_TRUE(driver.Key(ui::key::Down));       // Bob
  ASSERT_TRUE(driver.Key(ui::key::SoftRight));  // the menu: Add, Remove, Cancel
  ASSERT_TRUE(driver.Key(ui::key::Down));
  ASSERT_TRUE(driver.Key(ui::key::Return));  // Remove
  EXPECT_EQ(ui::ListRowCount(dlg.ListView().Window()), 1);
  ASSERT_TRUE(driver.Key(ui::key::SoftRight));
  // Add opens the chooser; its third row is Bob's address because Ann has two rows.
  ASSERT_TRUE(driver.Key(ui::key::Return));  // Add: the chooser
  EXPECT_EQ(DialogTitle(), u"Choose Attendee");
  ASSERT_TRUE(driver.Key(ui::key::Down));
  ASSERT_TRUE(driver.Key(ui::key::Down));  // the third row: Bob's address
  // The first left soft key takes the chooser row, the second is the picker's Done.
  ASSERT_TRUE(driver.Key(ui::key::SoftLeft));
  ASSERT_TRUE(driver.Key(ui::key::SoftLeft));  // Done
  EXPECT_EQ(Finish(), 1);
  ASSERT_EQ(list.GetRecords().size(), 2u);
  EXPECT_EQ(list.GetRecords()[0], (AttendeeRecord{u"Ann", u"ann@example.org"}));
  // A chosen contact is stored under its file-as name.
  EXPECT_EQ(list.GetRecords()[1], (AttendeeRecord{u"Berg, Bob", u"bob@example.org"}));
}

TEST_P(TextPickersTest, AttendeeRowsShowNameLeftAndAddressRightShortened) {
  AttendeeList list;
  std::u16string longAddress = u"someone.with.a.very.long.address@" + std::u16string(60, u'x') + u".example";
  list.Load({Attendee{CeString(u"Ann"), CeString(u"ann@example.org")},
             Attendee{CeString(u"Long"), CeString(longAddress)}});
  CAttendeesPickerDlg dlg;
  Start([&] { return dlg.RunDialog(owner, &list); });
  WindowId lv = dlg.ListView().Window();
  ui::Rect r = ui::WindowRect(lv);
  int rh = ui::ListRowHeight(lv);
  // The selected first row is filled with the highlight colour, the second is white
  // at its left edge, with ink on both halves where name and address are.
  EXPECT_EQ(ui::Screen()->GetPixel(r.left, r.top + 1), ui::kHighlightColor);
  EXPECT_EQ(ui::Screen()->GetPixel(r.left, r.top + rh + 1), plat::gdi::kWhite);
  auto inked = [&](int x0, int x1, int y0) {
    for (int x = x0; x < x1; ++x)
      for (int y = y0; y < y0 + rh; ++y)
        if (ui::Screen()->GetPixel(x, y) != plat::gdi::kWhite) return true;
    return false;
  };
  // mid splits the drawn width into the name half and the address half.
  int mid = r.left + dlg.ListView().DrawWidth() / 2;
  EXPECT_TRUE(inked(r.left, mid, r.top + rh));
  EXPECT_TRUE(inked(r.right - 12, r.right, r.top + rh));  // the address ends at the right edge
  // The band from 16 pixels left of the middle to 4 right of it stays white, so the short name
  // ends before the middle and the address does not start there.
  EXPECT_FALSE(inked(mid - 16, mid + 4, r.top + rh));     // a short name leaves the end of its half empty
  // The long address is cut from its end to fit its half.
  std::u16string fit = CAttendeesListView::FitAddress(*ui::ControlsFont(9), longAddress, 100);
  EXPECT_LT(fit.size(), longAddress.size());
  EXPECT_EQ(longAddress.substr(0, fit.size()), fit);
  EXPECT_LE(plat::gdi::MeasureText(*ui::ControlsFont(9), fit).cx, 100);
  Command(kCmdDialogCancel);
  EXPECT_EQ(Finish(), 0);
}

TEST_P(TextPickersTest, ChooserRowsAndFilter) {
  // E-mail rows are Ann's two addresses and then Bob's; phone rows are Bob's mobile and then
  // Cohen's home phone. kNone gives one row per contact, FilterRows matches without case and in
  // Hebrew text, and a null connection gives no rows.
  auto emails = ContactRows(conn.get(), ContactProperty::kEmail);
  ASSERT_EQ(emails.size(), 3u);
  EXPECT_EQ(emails[2].value, u"bob@example.org");
  auto phones = ContactRows(conn.get(), ContactProperty::kPhone);
  ASSERT_EQ(phones.size(), 2u);
  EXPECT_EQ(phones[1].value, u"+972 3 555");
  EXPECT_EQ(ContactRows(conn.get(), ContactProperty::kNone).size(), 3u);
  EXPECT_EQ(FilterRows(phones, u"\u05D3\u05E0").size(), 1u);
  EXPECT_EQ(FilterRows(emails, u"EXAMPLE.ORG").size(), 2u);
  EXPECT_TRUE(ContactRows(nullptr, ContactProperty::kEmail).empty());
  // Back with nothing typed leaves the chooser without a choice.
  ContactChoice choice;
  Start([&] { return ChooseContact(owner, kChooserPropEmail, choice) ? 1 : 0; });
  // Back with typed text clears it and the chooser stays open, so the result is still -100; a
  // second Back on the empty filter closes it without a choice.
  ASSERT_TRUE(driver.Type(u"q"));
  ASSERT_TRUE(driver.Key(ui::key::Back));
  EXPECT_EQ(result.load(), -100);
  ASSERT_TRUE(driver.Key(ui::key::Back));
  EXPECT_EQ(Finish(), 0);
}

// ---- Input mode --------------------------------------------------------------------

TEST(InputModeTest, PreferenceTable) {
  // Each row maps the stored preference and the last used mode to a mode and two capital flags.
  // Preference 0 ignores the last mode, 6 keeps it, 7 keeps it with a capital first letter, and 9
  // and 0xFFFFFFFF both give mode 0 with no capitals.
  struct Case {
    std::uint32_t pref, last;
    int mode;
    bool first, every;
  } cases[] = {{0, 3, 0, false, false}, {1, 0, 0, true, false},  {2, 0, 0, true, true},
               {3, 0, 3, false, false}, {4, 0, 3, true, false},  {5, 0, 3, true, true},
               {6, 3, 3, false, false}, {6, 0, 0, false, false}, {7, 3, 3, true, false},
               {8, 1, 0, true, true},   {9, 3, 0, false, false}, {0xFFFFFFFF, 3, 0, false, false}};
  for (const auto& c : cases) {
    InputModeChoice got = InputModeFor(c.pref, c.last);
    EXPECT_EQ(got.mode, c.mode) << c.pref;
    EXPECT_EQ(got.capitalFirst, c.first) << c.pref;
    EXPECT_EQ(got.capitalEveryWord, c.every) << c.pref;
  }
}

TEST_P(TextPickersTest, InputModeAppliedAndRememberedOnAKeypadOnly) {
  // Preference 4 is mode 3 with a capital first letter; only the keypad edition applies it, so
  // "joe" becomes "Joe" there while the touch box stays in spelling mode with the text as typed.
  settings.FindByKey(u"App.InputModePref")->FromVariant(COptionValue::Number(4));
  settings.FindByKey(u"App.InputModeLast")->FromVariant(COptionValue::Number(0));
  std::u16string text;
  CTextEditDlg dlg;
  Start([&] { return dlg.RunDialog(owner, text, u"Name", false); });
  std::intptr_t mode = ui::Send(dlg.Box(), ui::editmsg::GetInputMode);
  ASSERT_TRUE(driver.Type(u"joe"));
  if (Smartphone()) {
    EXPECT_EQ(mode, ui::inputmode::Predictive | 0x100);  // shift on: the box is empty
    EXPECT_EQ(ui::Text(dlg.Box()), u"Joe");
  } else {
    EXPECT_EQ(mode, ui::inputmode::Spell);
    EXPECT_EQ(ui::Text(dlg.Box()), u"joe");
  }
  // When the box loses the focus, the keypad edition stores its mode, 3, as the last used one,
  // while the touch edition leaves the stored 0.
  Command(kCmdInsertContactName);  // the box loses the focus to the chooser
  EXPECT_EQ(settings.Number(u"App.InputModeLast"), Smartphone() ? 3u : 0u);
  ASSERT_TRUE(driver.Key(ui::key::SoftRight));
  Command(kCmdDialogCancel);
  EXPECT_EQ(Finish(), 0);
}

// Test names end in the first two letters of the edition, "pp" or "sp".
INSTANTIATE_TEST_SUITE_P(Editions, TextPickersTest, ::testing::Values("ppc-480x640", "sp-240x320"),
                         [](const auto& info) { return std::string(info.param).substr(0, 2); });

}  // namespace
