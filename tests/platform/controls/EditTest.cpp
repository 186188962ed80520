// The edit control driven by typed text and keys: selection with Shift,
// select all, the clipboard, surrogate pairs, the limit, Back held, want-return
// and capitalisation.
#include <gtest/gtest.h>

#include <string>

#include "platform/controls/Clipboard.h"
#include "platform/controls/Edit.h"
#include "platform/controls/SoftKeyBar.h"
#include "platform/testkit/Driver.h"
#include "platform/time/Clock.h"
#include "platform/window/Window.h"

namespace ui = plat::ui;
using ui::WindowId;

namespace {

// Each test gets a fresh UI thread, a 240x320 screen and a plain owner window above the soft-key
// bar; edits are made on it and focused so the driver's keys reach them.
class EditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::ResetForTests();
    // The clipboard is emptied and any backend removed so no text or backend from an earlier test
    // is seen here.
    ui::SetClipboardBackend({});
    ui::SetClipboardText({});
    uiThread_ = std::make_unique<plat::testkit::UiThread>();
    uiThread_->Call([this] {
      ui::MakeScreen(240, 320);
      ui::DefineClass(ui::WindowClass{u"owner", ui::DefaultProc, 0xFFFFFF});
      ui::WindowParams s;
      s.className = u"owner";
      s.style = ui::style::Visible;
      s.rect = ui::Rect{0, 0, 240, 320 - ui::SoftKeyBarHeight()};
      owner_ = ui::MakeWindow(s);
    });
  }
  void TearDown() override {
    uiThread_.reset();
    plat::Clock::UseRealTime();
    ui::ResetForTests();
  }
  // Every edit gets id 10 and the same 200x100 rect; the newest takes the focus, so keys go to it
  // even while an older one still exists.
  WindowId Make(std::uint32_t style, std::uint32_t exStyle = 0, const std::u16string& text = {}) {
    WindowId e;
    uiThread_->Call([&] {
      e = ui::MakeEdit(owner_, ui::Rect{0, 0, 200, 100}, 10, style, text, exStyle);
      ui::SetFocusTo(e);
    });
    return e;
  }
  // Reads the selection on the UI thread as (start, end) in UTF-16 units.
  std::pair<std::size_t, std::size_t> Sel(WindowId e) {
    std::pair<std::size_t, std::size_t> s;
    uiThread_->Call([&] { s = ui::EditSelection(e); });
    return s;
  }
  // Sends a lone key down or up, unlike the driver's Key, so a test can hold a key while it moves
  // the clock.
  void Inject(ui::InputKind kind, std::uint32_t key) {
    ui::InputEvent ev;
    ev.kind = kind;
    ev.key = key;
    ui::InjectInput(ev);
  }

  std::unique_ptr<plat::testkit::UiThread> uiThread_;
  plat::testkit::Driver driver_;
  WindowId owner_;
};

TEST_F(EditTest, ShiftSelectsAndTypingReplacesTheSelection) {
  WindowId e = Make(0);
  ASSERT_TRUE(driver_.Type(u"Hello world"));
  ASSERT_TRUE(driver_.KeyWith({ui::key::Shift}, ui::key::Left));
  ASSERT_TRUE(driver_.KeyWith({ui::key::Shift}, ui::key::Left));
  // Shift+Left twice from the end at 11 selects the last two units, 9..11.
  EXPECT_EQ(Sel(e), (std::pair<std::size_t, std::size_t>{9, 11}));
  ASSERT_TRUE(driver_.Type(u"LD"));
  EXPECT_EQ(ui::Text(e), u"Hello worLD");
  // Shift+Home selects back to the start; Left without Shift collapses to its start.
  ASSERT_TRUE(driver_.KeyWith({ui::key::Shift}, ui::key::Home));
  // The anchor stays at 11 while Shift+Home moves the other end to 0.
  EXPECT_EQ(Sel(e), (std::pair<std::size_t, std::size_t>{0, 11}));
  ASSERT_TRUE(driver_.Key(ui::key::Left));
  EXPECT_EQ(Sel(e), (std::pair<std::size_t, std::size_t>{0, 0}));
  // A selection goes with one Backspace or Delete.
  ASSERT_TRUE(driver_.KeyWith({ui::key::Shift}, ui::key::End));
  ASSERT_TRUE(driver_.Key(ui::key::Delete));
  EXPECT_EQ(ui::Text(e), u"");
}

TEST_F(EditTest, ClipboardCutCopyPasteAndSelectAll) {
  WindowId e = Make(0);
  ASSERT_TRUE(driver_.Type(u"alpha beta"));
  ASSERT_TRUE(driver_.KeyWith({ui::key::Control}, 'A'));
  EXPECT_EQ(Sel(e), (std::pair<std::size_t, std::size_t>{0, 10}));
  ASSERT_TRUE(driver_.KeyWith({ui::key::Control}, 'C'));
  EXPECT_EQ(ui::ClipboardText(), std::optional<std::u16string>(u"alpha beta"));
  ASSERT_TRUE(driver_.Key(ui::key::End));
  ASSERT_TRUE(driver_.KeyWith({ui::key::Control}, 'V'));
  // Paste at the end appends the whole clipboard text.
  EXPECT_EQ(ui::Text(e), u"alpha betaalpha beta");
  // Cut through the message: the selection leaves the box for the clipboard.
  uiThread_->Call([&] {
    ui::EditSetSelection(e, 0, 6);
    ui::Send(e, ui::editmsg::Cut);
  });
  EXPECT_EQ(ui::Text(e), u"betaalpha beta");
  EXPECT_EQ(ui::ClipboardText(), std::optional<std::u16string>(u"alpha "));
  // Ctrl+letters type nothing.
  ASSERT_TRUE(driver_.KeyWith({ui::key::Control}, 'Q'));
  EXPECT_EQ(ui::Text(e), u"betaalpha beta");
  // A one-line edit pastes only the first line of a text.
  ui::SetClipboardText(u"one\r\ntwo");
  // SetText takes a pointer to a null-terminated UTF-16 string in lParam.
  uiThread_->Call([&] { ui::Send(e, ui::msg::SetText, 0, reinterpret_cast<std::intptr_t>(u"")); });
  ASSERT_TRUE(driver_.KeyWith({ui::key::Control}, 'V'));
  EXPECT_EQ(ui::Text(e), u"one");
  // Empty clipboard: paste changes nothing.
  ui::SetClipboardText({});
  EXPECT_FALSE(ui::ClipboardHasText());
  ASSERT_TRUE(driver_.KeyWith({ui::key::Control}, 'V'));
  EXPECT_EQ(ui::Text(e), u"one");
}

TEST_F(EditTest, ClipboardBackendIsUsedWhileInstalled) {
  std::u16string desktop;
  ui::ClipboardBackend b;
  // The backend's set and get route copy and paste through the local string desktop instead of the
  // in-process text.
  b.set = [&](const std::u16string& t) {
    desktop = t;
    return true;
  };
  b.get = [&]() -> std::optional<std::u16string> { return desktop; };
  ui::SetClipboardBackend(b);
  WindowId e = Make(0, 0, u"xyz");
  uiThread_->Call([&] {
    ui::EditSelectAll(e);
    ui::Send(e, ui::editmsg::Copy);
  });
  EXPECT_EQ(desktop, u"xyz");
  desktop = u"from desktop";
  uiThread_->Call([&] { ui::Send(e, ui::editmsg::Paste); });
  EXPECT_EQ(ui::Text(e), u"from desktop");
  ui::SetClipboardBackend({});
  EXPECT_FALSE(ui::ClipboardHasText());  // the in-process clipboard again
}

TEST_F(EditTest, SurrogatePairsAreNeverSplit) {
  // U+1F600 and U+1D11E, each two UTF-16 units; Hebrew letters between.
  const std::u16string smile = u"\U0001F600", clef = u"\U0001D11E";
  WindowId e = Make(0);
  ASSERT_TRUE(driver_.Type(u"a" + smile + u"\u05E9\u05DC" + clef));
  EXPECT_EQ(ui::Text(e), u"a" + smile + u"\u05E9\u05DC" + clef);
  ASSERT_TRUE(driver_.Key(ui::key::Left));
  EXPECT_EQ(Sel(e).first, 5u);  // before the clef, not inside it
  ASSERT_TRUE(driver_.Key(ui::key::End));
  // Backspace at the end removes both units of the clef.
  ASSERT_TRUE(driver_.Key(ui::key::Backspace));
  EXPECT_EQ(ui::Text(e), u"a" + smile + u"\u05E9\u05DC");
  uiThread_->Call([&] { ui::EditSetSelection(e, 2, 2); });  // inside the smile: moved to its start
  EXPECT_EQ(Sel(e).first, 1u);
  // Delete at 1 removes both units of the smile.
  ASSERT_TRUE(driver_.Key(ui::key::Delete));
  EXPECT_EQ(ui::Text(e), u"a\u05E9\u05DC");
  ASSERT_TRUE(driver_.Key(ui::key::Home));
  ASSERT_TRUE(driver_.Key(ui::key::Right));
  // Typed after the a, the smile takes 1-2 and the caret lands at 3; Left and Right then step over
  // the pair as one.
  ASSERT_TRUE(driver_.Type(smile));
  ASSERT_TRUE(driver_.Key(ui::key::Left));
  EXPECT_EQ(Sel(e).first, 1u);
  ASSERT_TRUE(driver_.Key(ui::key::Right));
  EXPECT_EQ(Sel(e).first, 3u);
  // The limit keeps whole pairs only.
  uiThread_->Call([&] {
    ui::Send(e, ui::msg::SetText, 0, reinterpret_cast<std::intptr_t>(u"abc"));
    // A limit of 4 with "abc" leaves room for one unit: the two-unit smile is refused whole, while
    // "d" plus smile keeps the d and drops the pair.
    ui::Send(e, ui::editmsg::LimitText, 4);
    ui::EditReplaceSelection(e, smile);
  });
  EXPECT_EQ(ui::Text(e), u"abc");
  uiThread_->Call([&] { ui::EditReplaceSelection(e, u"d" + smile); });
  EXPECT_EQ(ui::Text(e), u"abcd");
}

TEST_F(EditTest, LongTextSurvivesAndWantReturnDecidesLineBreaks) {
  std::u16string big;
  while (big.size() < 100 * 1024) big += u"Lorem ipsum \U0001F600 \u05E9\u05DC\u05D5\u05DD dolor\r\n";
  WindowId multi = Make(ui::editstyle::Multiline | ui::editstyle::WantReturn);
  uiThread_->Call(
      [&] { ui::Send(multi, ui::msg::SetText, 0, reinterpret_cast<std::intptr_t>(big.c_str())); });
  // Return followed by Backspace must leave the large text exactly as it was.
  ASSERT_TRUE(driver_.Key(ui::key::Return));
  ASSERT_TRUE(driver_.Key(ui::key::Backspace));  // the "\r\n" goes as one
  EXPECT_EQ(ui::Text(multi), big);
  WindowId plain;
  uiThread_->Call([&] {
    plain = ui::MakeEdit(owner_, ui::Rect{0, 120, 200, 200}, 12, ui::editstyle::Multiline);
    ui::SetFocusTo(plain);
  });
  ASSERT_TRUE(driver_.Type(u"a"));
  ASSERT_TRUE(driver_.Key(ui::key::Return));
  // Without WantReturn a multiline edit ignores Return, leaving "a".
  EXPECT_EQ(ui::Text(plain), u"a");
}

TEST_F(EditTest, BackRemovesACharacterAndHeldEmptiesTheBox) {
  plat::LocalTime t{};
  t.year = 2026;
  t.month = 3;
  t.day = 10;
  // With the clock pinned, only Advance makes a key count as held.
  plat::Clock::Fix(t);
  WindowId clearing = Make(0, ui::editstyle::ExClearOnBackHold, u"keep this");
  // A normal press removes one character even with the clearing style.
  ASSERT_TRUE(driver_.Key(ui::key::Back));
  EXPECT_EQ(ui::Text(clearing), u"keep thi");
  Inject(ui::InputKind::KeyDown, ui::key::Back);
  ASSERT_TRUE(driver_.WaitIdle());
  // Advancing past kBackHoldMilliseconds while the key is down, then calling ClockMoved, makes the
  // press a hold; releasing then leaves the box empty.
  plat::Clock::Advance(ui::kBackHoldMilliseconds + 10);
  ui::ClockMoved();
  ASSERT_TRUE(driver_.WaitIdle());
  Inject(ui::InputKind::KeyUp, ui::key::Back);
  ASSERT_TRUE(driver_.WaitIdle());
  EXPECT_EQ(ui::Text(clearing), u"");
  // Without the style, a held Back removes one character only.
  WindowId plain = Make(0, 0, u"abc");
  Inject(ui::InputKind::KeyDown, ui::key::Back);
  ASSERT_TRUE(driver_.WaitIdle());
  plat::Clock::Advance(ui::kBackHoldMilliseconds + 10);
  ui::ClockMoved();
  Inject(ui::InputKind::KeyUp, ui::key::Back);
  ASSERT_TRUE(driver_.WaitIdle());
  EXPECT_EQ(ui::Text(plain), u"ab");
}

TEST_F(EditTest, CapitalisationAndModifiedFlag) {
  WindowId e = Make(0);
  EXPECT_FALSE(ui::EditModified(e));
  // Mode 1 capitalises only the first letter of the text, and typing sets the modified flag.
  uiThread_->Call([&] { ui::Send(e, ui::editmsg::SetCapitalise, 1); });
  ASSERT_TRUE(driver_.Type(u"lunch with joe"));
  EXPECT_EQ(ui::Text(e), u"Lunch with joe");
  EXPECT_TRUE(ui::EditModified(e));
  uiThread_->Call([&] {
    ui::Send(e, ui::msg::SetText, 0, reinterpret_cast<std::intptr_t>(u""));
    // SetText clears the modified flag, and mode 3 capitalises the first letter of every word.
    ui::Send(e, ui::editmsg::SetCapitalise, 3);
  });
  EXPECT_FALSE(ui::EditModified(e));
  ASSERT_TRUE(driver_.Type(u"lunch with joe"));
  EXPECT_EQ(ui::Text(e), u"Lunch With Joe");
  // A one-shot shift from the input mode.
  uiThread_->Call([&] {
    ui::Send(e, ui::msg::SetText, 0, reinterpret_cast<std::intptr_t>(u""));
    ui::Send(e, ui::editmsg::SetCapitalise, 0);
    // With capitalisation off, setting the predictive mode with 1 as the last argument shifts only
    // the next letter, so "ab" becomes "Ab".
    ui::Send(e, ui::editmsg::SetInputMode, ui::inputmode::Predictive, 1);
  });
  ASSERT_TRUE(driver_.Type(u"ab"));
  EXPECT_EQ(ui::Text(e), u"Ab");
  EXPECT_EQ(ui::Send(e, ui::editmsg::GetInputMode), ui::inputmode::Predictive);
}

}  // namespace
