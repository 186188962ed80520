/*
 * Tests the driver's script language and the driver running it against live windows. ParseScript
 * turns text into steps and reports the first bad line by its number. KeyByName maps names to key
 * codes. Driver runs the steps by tapping, sending keys, typing, answering message boxes, dumping
 * the window tree and saving screenshots. Each driver test resets the UI, builds its windows on a
 * UiThread, runs steps, and resets again once the UiThread's scope has ended.
 */
#include "platform/testkit/Driver.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/controls/Edit.h"
#include "platform/controls/MessageBox.h"
#include "platform/controls/SoftKeyBar.h"
#include "platform/window/Window.h"
#include "support/TempDir.h"

namespace tk = plat::testkit;
namespace ui = plat::ui;

namespace {

TEST(ScriptTest, ParsesEveryCommand) {
  std::vector<tk::Step> steps;
  std::string error;
  ASSERT_TRUE(tk::ParseScript("# comment\n\ntap 10 20\r\nhold 0x10 5\nkey softleft\nkey *\ntype Hello  world\n"
                              "wait-idle\nanswer yes\nanswer 2\nscreenshot out.png\ndump",
                              steps, error))
      << error;
  ASSERT_EQ(steps.size(), 10u);
  EXPECT_EQ(steps[0].kind, tk::Step::Kind::Tap);
  EXPECT_EQ(steps[0].x, 10);
  EXPECT_EQ(steps[0].y, 20);
  EXPECT_EQ(steps[0].line, 3);
  EXPECT_EQ(steps[1].kind, tk::Step::Kind::Hold);
  // Coordinates accept hex, so 0x10 becomes 16.
  EXPECT_EQ(steps[1].x, 16);
  EXPECT_EQ(steps[2].key, ui::key::SoftLeft);
  EXPECT_EQ(steps[3].key, ui::key::Star);
  // The type text is the rest of the line, with the inner double blank kept.
  EXPECT_EQ(steps[4].text, "Hello  world");
  EXPECT_EQ(steps[6].answer, ui::answer::Yes);
  // A number is also accepted as an answer: 2 gives Cancel.
  EXPECT_EQ(steps[7].answer, ui::answer::Cancel);
  EXPECT_EQ(steps[8].text, "out.png");
  EXPECT_EQ(steps[9].kind, tk::Step::Kind::Dump);
}

TEST(ScriptTest, RejectsBadLinesWithTheirNumber) {
  const std::pair<const char*, const char*> cases[] = {
      {"tap 1", "line 1: tap needs two coordinates"},
      {"dump\ntap a b", "line 2: tap needs two coordinates"},
      {"tap -1 4", "line 1: tap needs two coordinates"},
      {"tap 99999999999999999999 1", "line 1: tap needs two coordinates"},
      {"key", "line 1: key needs one name"},
      {"key wibble", "line 1: unknown key \"wibble\""},
      {"type", "line 1: type needs text"},
      {"answer maybe", "line 1: unknown answer \"maybe\""},
      {"screenshot", "line 1: screenshot needs one file"},
      {"wait-idle now", "line 1: wait-idle takes nothing"},
      {"jump 1 2", "line 1: unknown command \"jump\""},
  };
  for (const auto& [script, want] : cases) {
    std::vector<tk::Step> steps;
    std::string error;
    EXPECT_FALSE(tk::ParseScript(script, steps, error)) << script;
    EXPECT_EQ(error, want) << script;
  }
}

TEST(ScriptTest, KeyNames) {
  // Names ignore case, and several share a key: enter and action both give Return, f9 and f10 give
  // the soft keys, and f1 is unknown. A digit or letter gives its character code, upper case for
  // letters. 0x1B is taken as a code but 0x1000 is not. 0 means no such key.
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"up", ui::key::Up},       {"Enter", ui::key::Return}, {"action", ui::key::Return},
      {"f10", ui::key::SoftRight}, {"f9", ui::key::SoftLeft}, {"f1", 0},
      {"back", ui::key::Back},   {"ESCAPE", ui::key::Escape}, {"esc", ui::key::Escape},
      {"talk", ui::key::Talk},   {"#", ui::key::Hash},       {"7", 0x37},
      {"q", 'Q'},                {"0x1b", 0x1B},             {"nonsense", 0},
      {"", 0},                   {"0x1000", 0},
  };
  for (const auto& [name, key] : cases) EXPECT_EQ(tk::KeyByName(name), key) << name;
}

TEST(ScriptTest, KeysHeldAroundAKey) {
  std::vector<tk::Step> steps;
  std::string error;
  // In a plus-joined name, the last key is sent while the earlier ones are held, and the held keys
  // keep their written order.
  ASSERT_TRUE(tk::ParseScript("key ctrl+a\nkey shift+left\nkey ctrl+shift+end", steps, error)) << error;
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].key, static_cast<std::uint32_t>('A'));
  EXPECT_EQ(steps[0].held, (std::vector<std::uint32_t>{ui::key::Control}));
  EXPECT_EQ(steps[1].key, ui::key::Left);
  EXPECT_EQ(steps[1].held, (std::vector<std::uint32_t>{ui::key::Shift}));
  EXPECT_EQ(steps[2].held, (std::vector<std::uint32_t>{ui::key::Control, ui::key::Shift}));
  EXPECT_EQ(steps[2].key, ui::key::End);
  // alt is not a key name, so the whole line is rejected with the unknown part named.
  EXPECT_FALSE(tk::ParseScript("key alt+a", steps, error));
  EXPECT_EQ(error, "line 1: unknown key \"alt\"");
}

// `type` reaches a text box as characters (a character outside the basic
// plane as its pair), keys held around a key select, and the dump shows the text.
TEST(DriverTest, TypedTextReachesAnEditBox) {
  // Resetting before and after keeps window classes and focus from other tests out of this one and
  // out of the next.
  ui::ResetForTests();
  {
    tk::UiThread uiThread;
    ui::WindowId edit;
    // Windows are built on the UI thread. edit is kept so the test thread can read the box's text
    // afterwards.
    uiThread.Call([&] {
      ui::MakeScreen(240, 320);
      ui::DefineClass(ui::WindowClass{u"main", ui::DefaultProc, 0xFFFFFF});
      ui::WindowParams s;
      s.className = u"main";
      s.style = ui::style::Visible;
      s.rect = ui::Rect{0, 0, 240, 294};
      ui::WindowId main = ui::MakeWindow(s);
      edit = ui::MakeEdit(main, ui::Rect{0, 0, 200, 24}, 7, 0);
      ui::SetFocusTo(edit);
    });
    std::vector<tk::Step> steps;
    std::string error;
    // The two shift+left keys select the last two characters, "ok", and typing "OK!" replaces
    // them, which gives the expected final text.
    ASSERT_TRUE(tk::ParseScript("type Grüße \xF0\x9F\x98\x80 ok\nkey shift+left\nkey shift+left\n"
                                "type OK!\ndump",
                                steps, error))
        << error;
    tk::Driver d;
    std::ostringstream out;
    ASSERT_TRUE(d.Run(steps, out, error)) << error;
    EXPECT_EQ(ui::Text(edit), u"Grüße \U0001F600 OK!");
    // The dump writes the edit's class name and then its text back as UTF-8.
    EXPECT_NE(out.str().find("plat.Edit \"Grüße \xF0\x9F\x98\x80 OK!\""), std::string::npos) << out.str();
  }
  ui::ResetForTests();
}

// A key that moves the focus (as a dialog that closes on a digit does) does
// not also type its text into the window that has the focus next; a key that
// stays where it went types, and text without a key always reaches the focus.
TEST(DriverTest, AKeyThatMovesTheFocusDoesNotAlsoType) {
  ui::ResetForTests();
  {
    tk::UiThread uiThread;
    // Static, so the capture-less lambda used as the window procedure can reach it.
    static ui::WindowId edit;
    uiThread.Call([&] {
      ui::MakeScreen(240, 320);
      auto chooser = [](ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) -> std::intptr_t {
        // On the 7 key, the chooser moves focus to the edit and consumes the key.
        if (m == ui::msg::KeyDown && wp == ui::key::Digit0 + 7) {
          ui::SetFocusTo(edit);
          return 0;
        }
        return ui::DefaultProc(w, m, wp, lp);
      };
      ui::DefineClass(ui::WindowClass{u"chooser", chooser, 0xFFFFFF});
      ui::WindowParams s;
      s.className = u"chooser";
      s.style = ui::style::Visible;
      s.rect = ui::Rect{0, 0, 240, 294};
      ui::WindowId main = ui::MakeWindow(s);
      edit = ui::MakeEdit(main, ui::Rect{0, 0, 200, 24}, 7, 0);
      ui::SetFocusTo(main);
    });
    tk::Driver d;
    // The 7 key moves focus away from main, so its character must not follow it into the edit,
    // which stays empty.
    ASSERT_TRUE(d.Type(u"7"));
    EXPECT_EQ(ui::Text(edit), u"");
    // With focus now on the edit, the 7 key stays there and types, and the two characters after it
    // reach the edit too.
    ASSERT_TRUE(d.Type(u"7a\u00e9"));
    EXPECT_EQ(ui::Text(edit), u"7a\u00e9");
  }
  ui::ResetForTests();
}

// Esc cancels the modal window it reaches (a message box answers Cancel, or
// No without one); where no modal window is, it is the device's Back key.
TEST(DriverTest, EscapeCancelsModalWindowsAndIsBackElsewhere) {
  ui::ResetForTests();
  {
    tk::UiThread uiThread;
    // Static for the capture-less procedure. It is cleared because a static keeps its contents
    // from any earlier run.
    static std::vector<std::uint32_t> backs;
    backs.clear();
    ui::WindowId main;
    uiThread.Call([&] {
      ui::MakeScreen(240, 320);
      auto proc = [](ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) -> std::intptr_t {
        // Records the low word of lparam of each hot-key message main receives.
        if (m == ui::msg::HotKey) backs.push_back(ui::LowWord(static_cast<std::uintptr_t>(lp)));
        return ui::DefaultProc(w, m, wp, lp);
      };
      ui::DefineClass(ui::WindowClass{u"main", proc, 0xFFFFFF});
      ui::DefineClass(ui::WindowClass{u"dialog", ui::DialogDefaultProc, 0xFFFFFF});
      ui::WindowParams s;
      s.className = u"main";
      s.style = ui::style::Visible;
      s.rect = ui::Rect{0, 0, 240, 294};
      main = ui::MakeWindow(s);
      // With Back overridden, main receives Back as hot-key messages, which is what Esc turns into
      // when no modal window is open.
      ui::OverrideKey(main, ui::key::Back);
      ui::SetFocusTo(main);
    });
    tk::Driver d;
    std::vector<tk::Step> steps;
    std::string error;
    ASSERT_TRUE(tk::ParseScript("key escape", steps, error)) << error;
    std::ostringstream out;
    ASSERT_TRUE(d.Run(steps, out, error)) << error;
    // One Esc gives two hot-key messages: one with low word 0 and one with kHotKeyUp.
    EXPECT_EQ(backs, (std::vector<std::uint32_t>{0, ui::kHotKeyUp}));

    int result = -1;
    // The dialog is started with Async so the test thread can press Esc while it is open. WaitIdle
    // lets it appear first.
    uiThread.Async([&] {
      ui::WindowParams p;
      p.className = u"dialog";
      p.rect = ui::Rect{0, 0, 240, 294};
      result = ui::RunDialog(p, main);
    });
    ASSERT_TRUE(d.WaitIdle());
    ASSERT_TRUE(d.Key(ui::key::Escape));
    // A dialog without a message box takes Esc as the cancel command.
    EXPECT_EQ(result, static_cast<int>(ui::kCommandCancel));

    const std::pair<std::uint32_t, int> boxes[] = {{ui::mbstyle::YesNo, ui::answer::No},
                                                   {ui::mbstyle::YesNoCancel, ui::answer::Cancel},
                                                   {ui::mbstyle::OkCancel, ui::answer::Cancel}};
    for (const auto& [style, answer] : boxes) {
      int got = 0;
      // The init-capture copies style into the lambda, which runs on the UI thread.
      uiThread.Async([&, style = style] { got = ui::ShowMessageBox(main, u"Sure?", u"Question", style); });
      ASSERT_TRUE(d.WaitIdle());
      ASSERT_TRUE(d.Key(ui::key::Escape));
      // YesNo has no Cancel button, so Esc answers No. Boxes that have Cancel answer Cancel.
      EXPECT_EQ(got, answer) << style;
    }
    // Still two: Esc sent to the dialog and the boxes reached no hot key on main.
    EXPECT_EQ(backs.size(), 2u);
  }
  ui::ResetForTests();
}

// The whole path: a script file driving windows on a UI thread, its dump and screenshot.
TEST(DriverTest, RunsAScriptFileAgainstLiveWindows) {
  ui::ResetForTests();
  // Also clears any message boxes logged by earlier tests.
  ui::ClearMessageBoxLog();
  {
    tk::UiThread uiThread;
    ui::WindowId main;
    uiThread.Call([&] {
      ui::MakeScreen(240, 320);
      ui::DefineClass(ui::WindowClass{u"main",
                                    [](ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) -> std::intptr_t {
                                      // Command 5 comes from the soft key below. It asks a
                                      // yes-or-no question and writes the answer into main's text.
                                      if (m == ui::msg::Command && ui::LowWord(wp) == 5) {
                                        int a = ui::ShowMessageBox(w, u"Sure?", u"Q", ui::mbstyle::YesNo);
                                        ui::SetText(w, a == ui::answer::Yes ? u"yes" : u"no");
                                      }
                                      return ui::DefaultProc(w, m, wp, lp);
                                    },
                                    0x00FF00});
      ui::WindowParams s;
      s.className = u"main";
      s.text = u"start";
      s.style = ui::style::Visible;
      s.rect = ui::Rect{0, 0, 240, 294};
      main = ui::MakeWindow(s);
      // The left soft key "Ask" sends command 5. The right soft key is empty.
      ui::MakeSoftKeyBar(main, ui::SoftKey{u"Ask", 5, nullptr, true}, ui::SoftKey{});
    });
    dmtest::TempDir dir;
    std::string script = dir.str() + "/s.txt";
    // The script presses the left soft key, answers the box it opens with yes, dumps the window
    // tree, and saves a screenshot into the temporary directory.
    std::ofstream(script) << "key softleft\nanswer yes\ndump\nscreenshot " << dir.str() << "/a.png\n";
    tk::Driver d;
    std::ostringstream out;
    std::string error;
    ASSERT_TRUE(d.RunFile(script, out, error)) << error;
    // Each dump line gives the class, text, rectangle and state. The window's text shows that the
    // yes answer reached the procedure.
    EXPECT_NE(out.str().find("main \"yes\" [0,0,240,294] active focus\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("  "), 0u);
    // The bar takes the rows below main, 294 to 320, and joins both labels with " | ", the right
    // one empty.
    EXPECT_NE(out.str().find("plat.SoftKeyBar \"Ask | \" [0,294,240,320]"), std::string::npos) << out.str();
    EXPECT_TRUE(std::ifstream(dir.str() + "/a.png").good());
    // Pixel 100,100 lies inside main and shows its class colour.
    EXPECT_EQ(ui::Screen()->GetPixel(100, 100), 0x00FF00u);
    // A missing file fails, and the error names the path.
    EXPECT_FALSE(d.RunFile(dir.str() + "/missing.txt", out, error));
    EXPECT_EQ(error, "cannot read " + dir.str() + "/missing.txt");
  }
  ui::ResetForTests();
}

}  // namespace
