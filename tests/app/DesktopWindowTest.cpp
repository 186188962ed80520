// The program in a window of any size, and the desktop's shortcuts.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "AppRunFixture.h"
#include "app/DesktopKeys.h"
#include "app/Install.h"
#include "base/Language.h"
#include "base/WindowMessages.h"
#include "platform/controls/MessageBoxStyle.h"
#include "platform/controls/SoftKeyBar.h"
#include "platform/device/Device.h"
#include "platform/fs/DeviceFs.h"
#include "platform/store/Store.h"
#include "platform/store/Tags.h"
#include "platform/testkit/Driver.h"
#include "platform/text/Utf.h"
#include "platform/threads/Thread.h"
#include "platform/time/Clock.h"
#include "platform/window/Window.h"
#include "support/TempDir.h"
#include "views/View.h"
#include "views/ViewIds.h"

namespace ui = plat::ui;
namespace tk = plat::testkit;

namespace {

std::string Describe(ui::WindowId w) {
  const ui::Rect r = ui::WindowRect(w);
  return plat::ToUtf8(ui::ClassName(w)) + " [" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
         std::to_string(r.right) + "," + std::to_string(r.bottom) + "]";
}

bool Inside(const ui::Rect& inner, const ui::Rect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// What breaks the layout on screen, from the windows' geometry: a shown
// top-level window outside the screen, a shown child out of its parent's
// client area, shown siblings that overlap, a top-level window over a
// soft-key bar.
std::vector<std::string> LayoutFaults() {
  std::vector<std::string> faults;
  const ui::Size size = ui::ScreenSize();
  const ui::Rect screen{0, 0, size.cx, size.cy};
  auto shown = [](ui::WindowId w) { return ui::IsVisible(w) && !ui::WindowRect(w).IsEmpty(); };
  std::function<void(ui::WindowId)> walk = [&](ui::WindowId parent) {
    const ui::Point origin = ui::ToScreen(parent, ui::Point{0, 0});
    const ui::Rect client = ui::ClientRect(parent).Offset(origin.x, origin.y);
    std::vector<ui::WindowId> children;
    for (ui::WindowId c : ui::Children(parent))
      if (shown(c)) children.push_back(c);
    for (std::size_t i = 0; i < children.size(); ++i) {
      // A child is clipped to its parent (the dialogs' title strip runs a pixel past it on purpose):
      // what counts is that it is not pushed out of sight.
      if (ui::WindowRect(children[i]).Intersect(client).IsEmpty())
        faults.push_back(Describe(children[i]) + " outside " + Describe(parent));
      for (std::size_t j = i + 1; j < children.size(); ++j)
        if (!ui::WindowRect(children[i]).Intersect(ui::WindowRect(children[j])).IsEmpty())
          faults.push_back(Describe(children[i]) + " overlaps " + Describe(children[j]));
      walk(children[i]);
    }
  };
  std::vector<ui::WindowId> tops, bars;
  for (ui::WindowId t : ui::TopLevelWindows()) {
    if (!shown(t)) continue;
    if (!Inside(ui::WindowRect(t), screen)) faults.push_back(Describe(t) + " outside the screen");
    (ui::ClassName(t) == ui::kSoftKeyBarClass ? bars : tops).push_back(t);
    walk(t);
  }
  for (ui::WindowId t : tops)
    for (ui::WindowId b : bars)
      if (!ui::WindowRect(t).Intersect(ui::WindowRect(b)).IsEmpty())
        faults.push_back(Describe(t) + " over the bar " + Describe(b));
  return faults;
}

// The tasks' subjects in the store, sorted.
std::vector<std::u16string> TaskSubjects() {
  plat::store::Status s;
  auto store = plat::store::Store::OpenDefault(&s);
  std::vector<std::u16string> subjects;
  std::vector<plat::store::FolderEntry> tasks;
  if (!store || !store->ScanFolder(plat::store::kFolderTasks, {plat::store::tag::kSubject}, tasks).ok())
    return subjects;
  for (const auto& t : tasks) subjects.push_back(t.values[0].text);
  std::sort(subjects.begin(), subjects.end());
  return subjects;
}

// Lets the store's change notice reach the view (its timer runs on the
// device clock) and waits until the view has loaded again.
bool Settle(CApplication& app) {
  tk::Driver driver;
  if (!driver.AdvanceClock(1)) return false;
  for (int i = 0; i < 500; ++i) {
    CView* view = app.ViewManager().CurrentView();
    if (driver.WaitIdle() && view && view->DataReady() && !app.BackgroundBusy() && driver.WaitIdle() &&
        !app.BackgroundBusy())
      return true;
    plat::Thread::SleepReal(10);
  }
  return false;
}

bool DialogShown() {
  for (ui::WindowId t : ui::TopLevelWindows())
    if (ui::ClassName(t) == u"DM:Dialog" && ui::IsVisible(t)) return true;
  return false;
}

class DesktopWindowTest : public AppRunFixture {};

TEST_F(DesktopWindowTest, EveryViewAndADialogLayOutAtEachWindowSize) {
  const ViewId views[] = {ViewId::kAgenda, ViewId::kToday,    ViewId::kWeek,  ViewId::kMonth,
                          ViewId::kTasks,  ViewId::kContacts, ViewId::kSearch};
  const ui::Size sizes[] = {{1280, 800}, {360, 720}, {480, 640}};
  RunApp(u"goto agenda", [&](CApplication& app) {
    tk::Driver driver;
    ASSERT_TRUE(driver.WaitIdle());
    for (const ui::Size& size : sizes) {
      ASSERT_TRUE(driver.Resize(size.cx, size.cy));
      const std::string at = std::to_string(size.cx) + "x" + std::to_string(size.cy);
      // The main window fills the screen above the soft-key bar.
      EXPECT_EQ(ui::WindowRect(app.MainWindow()), (ui::Rect{0, 0, size.cx, size.cy - ui::SoftKeyBarHeight()}))
          << at;
      for (ViewId view : views) {
        ui::Post(app.MainWindow(), kMsgSwitchView, static_cast<std::uintptr_t>(ViewNumber(view)), 0);
        ASSERT_TRUE(driver.WaitIdle());
        for (const std::string& fault : LayoutFaults()) ADD_FAILURE() << at << " view " << ViewNumber(view) << ": " << fault;
      }
      // The keys help, a dialog of the whole screen.
      ASSERT_TRUE(driver.Key(ui::key::Help));
      ASSERT_TRUE(DialogShown()) << at;
      for (const std::string& fault : LayoutFaults()) ADD_FAILURE() << at << " help: " << fault;
      ASSERT_TRUE(driver.Key(ui::key::Back));
      ASSERT_FALSE(DialogShown()) << at;
    }
  });
}

TEST_F(DesktopWindowTest, CtrlNMakesATaskDeleteAsksAndCtrlZBringsItBack) {
  {
    plat::store::Status s;
    auto store = plat::store::Store::OpenDefault(&s);
    ASSERT_TRUE(store) << s.message;
    for (const char16_t* subject : {u"Call the bank", u"Buy stamps"}) {
      plat::store::Item item;
      ASSERT_TRUE(store->CreateItem(plat::store::ItemKind::kTask, item).ok());
      item.SetText(plat::store::tag::kSubject, subject);
      ASSERT_TRUE(store->SaveItem(item).ok());
    }
  }
  RunApp(u"goto tasks", [&](CApplication& app) {
    tk::Driver driver;
    ASSERT_TRUE(Settle(app));
    // Ctrl+N: the task editor; its subject typed (in the subject's text box), then saved.
    ASSERT_TRUE(driver.KeyWith({ui::key::Control}, 'N'));
    ASSERT_TRUE(DialogShown());
    ASSERT_TRUE(driver.Type(u"Water the plants"));
    ASSERT_TRUE(driver.Key(ui::key::SoftLeft));
    ASSERT_TRUE(driver.Key(ui::key::SoftLeft));
    ASSERT_FALSE(DialogShown());
    ASSERT_TRUE(Settle(app));
    const std::vector<std::u16string> three = TaskSubjects();
    ASSERT_EQ(three, (std::vector<std::u16string>{u"Buy stamps", u"Call the bank", u"Water the plants"}));
    // Delete: the question first (No keeps the task), then Yes deletes it.
    ASSERT_TRUE(driver.Key(ui::key::Down));
    ASSERT_TRUE(Settle(app));
    ASSERT_TRUE(driver.Key(ui::key::Delete));
    ASSERT_TRUE(driver.WaitForBox(5));
    ASSERT_TRUE(driver.Answer(ui::answer::No));
    EXPECT_EQ(TaskSubjects().size(), 3u);
    ASSERT_TRUE(driver.Key(ui::key::Delete));
    ASSERT_TRUE(driver.WaitForBox(5));
    ASSERT_TRUE(driver.Answer(ui::answer::Yes));
    ASSERT_EQ(TaskSubjects().size(), 2u);
    // Ctrl+Z: the deleted task is back; again: the new task is gone.
    ASSERT_TRUE(driver.KeyWith({ui::key::Control}, 'Z'));
    EXPECT_EQ(TaskSubjects(), three);
    ASSERT_TRUE(driver.KeyWith({ui::key::Control}, 'Z'));
    EXPECT_EQ(TaskSubjects(), (std::vector<std::u16string>{u"Buy stamps", u"Call the bank"}));
  });
}

TEST(DesktopKeysTest, ShortcutsOfKeysAndTypedCharacters) {
  struct Case {
    std::uint32_t key;
    bool control;
    char16_t typed;
    bool inTextBox;
    DesktopShortcut want;
  };
  const Case cases[] = {
      {'N', true, 0, false, DesktopShortcut::kNewItem},   {'N', false, 0, false, DesktopShortcut::kNone},
      {'F', true, 0, true, DesktopShortcut::kSearch},     {'Q', true, 0, false, DesktopShortcut::kQuit},
      {'Z', true, 0, false, DesktopShortcut::kUndo},      {ui::key::Comma, true, 0, false, DesktopShortcut::kOptions},
      {ui::key::Comma, false, 0, false, DesktopShortcut::kNone},
      {ui::key::Help, false, 0, false, DesktopShortcut::kHelp},
      {ui::key::Delete, false, 0, false, DesktopShortcut::kDelete},
      {ui::key::Delete, false, 0, true, DesktopShortcut::kNone},  // the text box deletes a character
      {0, false, u'?', false, DesktopShortcut::kHelp},    {0, false, u'?', true, DesktopShortcut::kNone},
      {0, false, u'a', false, DesktopShortcut::kNone},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CDesktopKeys::ShortcutOf(c.key, c.control, c.typed, c.inTextBox), c.want)
        << c.key << " " << c.control << " " << static_cast<int>(c.typed) << " " << c.inTextBox;
}

}  // namespace
