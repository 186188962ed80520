/*
 * Runs a PIM program from start to end. Run takes the start-up steps in a fixed order, and
 * MainProc then hands window messages to the current view or to the handlers here. List loads run
 * in the background and report back through NotifyTarget, which posts to the main window;
 * OnListLoaded then starts the next list, keeping track in loadFlags_. A second process either
 * forwards its command line to the running instance as instance requests, or shows a single item
 * without a main window. A test script runs on a thread of its own and waits for BackgroundBusy to
 * turn false before each step. The destructor saves files only when writesFiles_ is set, and
 * clears the static services that point into this object.
 */
#include "app/Application.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <thread>

#include "app/LanguageStartup.h"
#include "app/reminders/ServiceLaunch.h"
#include "app/SettingsEnvironment.h"
#include "app/WindowSize.h"
#include "appearance/dialogs/AppearanceDialogs.h"
#include "base/DataFolders.h"
#include "base/FontSet.h"
#include "base/Language.h"
#include "base/Log.h"
#include "base/Version.h"
#include "editing/DatePickerDlg.h"
#include "editing/DialogWnd.h"
#include "editing/editors/ContactScreens.h"
#include "editing/editors/PimPreviewDialog.h"
#include "editing/LinkOpener.h"
#include "integration/SupportReport.h"
#include "integration/UpdateCheck.h"
#include "integration/UpdateDownload.h"
#include "integration/dialogs/AboutDialog.h"
#include "editing/LinkFinder.h"
#include "editing/PreviewContent.h"
#include "editing/TextPickerServices.h"
#include "base/StringIds.h"
#include "editing/editors/EditorDialogs.h"
#include "editing/editors/ItemEditors.h"
#include "pim/DirectReader.h"
#include "pim/dialogs/CategoryDialogs.h"
#include "settings/pages/SettingsDlgTimeWindow.h"
#include "platform/controls/Controls.h"
#include "platform/controls/SoftKeyBar.h"
#include "platform/controls/TapAndHold.h"
#include "settings/pages/TextOptionEditors.h"
#include "platform/device/Device.h"
#include "platform/display/Display.h"
#include "platform/fs/DeviceFs.h"
#include "platform/gdi/Dpi.h"
#include "platform/handoff/Handoff.h"
#include "platform/notify/Spawn.h"
#include "platform/controls/MessageBox.h"
#include "platform/controls/MessageBoxStyle.h"
#include "platform/net/WebClient.h"
#include "platform/registry/SyncMark.h"
#include "platform/sound/Sound.h"
#include "platform/testkit/Driver.h"
#include "platform/text/Print.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"
#include "settings/pages/PickerOptionEditors.h"
#include "settings/pages/SettingsPageServices.h"
#include "settings/pages/SettingsPages.h"
#include "base/StringIds.h"
#include "pim/exchange/Importer.h"
#include "platform/controls/MessageBoxStyle.h"
#include "platform/xdg/FileChooserPortal.h"
#include "platform/xdg/Xdg.h"
#include "views/CategoryChoice.h"
#include "views/ContactsView.h"
#include "views/DateTimeFormat.h"
#include "views/MessageBoxes.h"
#include "views/MonthView.h"
#include "views/SearchView.h"
#include "views/TasksView.h"
#include "views/TodayView.h"
#include "views/WeekView.h"
#include "views/ViewResources.h"
#include "views/ViewSelectDialog.h"

namespace ui = plat::ui;
namespace gdi = plat::gdi;
namespace reg = plat::registry;

namespace {

// Guards g_trace, which SetAppTrace replaces and TraceLine reads, possibly from different threads.
std::mutex g_traceLock;
AppTrace g_trace;
// Holds the first application object constructed; only the constructor and destructor change it,
// each with a compare-exchange.
std::atomic<CApplication*> g_current{nullptr};
// Set by RequestAppClose, possibly from a signal. The watcher threads poll it every 100 ms, clear
// it and post a Close to the window they watch.
std::atomic<bool> g_closeRequested{false};
// Only lock-free atomics may be touched from a signal handler, so the build fails on a target
// where this flag would need a lock.
static_assert(std::atomic<bool>::is_always_lock_free);

// One line to the trace, when one is set (any thread).
void TraceLine(const std::string& text) {
  // The callback is copied under the lock and called outside it. A trace that traces again, or
  // that runs slowly, therefore never holds the lock, and a concurrent SetAppTrace cannot pull the
  // callback away mid-call.
  AppTrace trace;
  {
    std::lock_guard lock(g_traceLock);
    trace = g_trace;
  }
  if (trace) trace(text);
}


// The main window covers the screen (the device profile's size when no
// screen is open).
gdi::Rect MainWindowRect() {
  const auto& profile = plat::device::Current();
  const gdi::Size screen = ui::ScreenSize();
  // Each axis falls back on its own, so a screen that reports 0 for only one side still gets a
  // usable rectangle.
  return gdi::Rect{0, 0, screen.cx > 0 ? screen.cx : profile.screenWidth,
                   screen.cy > 0 ? screen.cy : profile.screenHeight};
}

}  // namespace

// Only the flag is stored here; a watcher thread turns it into a Close post on the message loop's
// thread.
void RequestAppClose() { g_closeRequested.store(true); }

void SetAppTrace(AppTrace trace) {
  std::lock_guard lock(g_traceLock);
  g_trace = std::move(trace);
}

void CApplication::Trace(const std::string& text) { TraceLine(text); }

// Posts the lists' and the connection's messages to the main window.
class CApplication::NotifyTarget : public CPimNotifyTarget {
 public:
  explicit NotifyTarget(CApplication* app) : app_(app) {}
  // The post is asynchronous, so completion and change messages from background work are handled
  // in the main window's own message processing.
  void Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override {
    ui::Post(app_->MainWindow(), message, wParam, lParam);
  }

 private:
  CApplication* app_;
};

// Reads category icon files for the category registry; the icons it hands
// out are drawable icons, which the view resources' converter takes back.
class CApplication::CategoryIconLoader : public CCategoryIconLoader {
 public:
  CategoryIcon LoadIcon(const std::u16string& path, int sizeClass) override {
    gdi::IconPtr icon;
    // Any result other than kIconFileOk, or an empty icon, gives the registry a null icon instead
    // of an error.
    if (LoadIconFile(path.c_str(), sizeClass, 0, true, &icon) != kIconFileOk || !icon) return nullptr;
    return icon;
  }
};

CApplication* CApplication::Current() { return g_current.load(); }
CApplication* App() { return CApplication::Current(); }

// Scales by the device profile's horizontal dpi; ScaleY uses the vertical one, which can differ.
int CApplication::ScaleX(int n) { return plat::gdi::ScaleForDpi(n, plat::device::Current().dpiX); }
int CApplication::ScaleY(int n) { return plat::gdi::ScaleForDpi(n, plat::device::Current().dpiY); }

// The lists are built over pim_, so pim_ must be declared before lists_; NotifyTarget keeps a
// pointer back to this object.
CApplication::CApplication()
    : device_(std::make_unique<CDeviceInfo>()),
      lists_(std::make_unique<CPimLists>(&pim_)),
      notifyTarget_(std::make_unique<NotifyTarget>(this)) {
  // The views are created here in this order; the destructor stops them in reverse, and
  // RegisterViews sets the order the user sees.
  views_.push_back(std::make_unique<CView_Tasks>());
  views_.push_back(std::make_unique<CView_Contacts>());
  views_.push_back(std::make_unique<CView_Week>());
  views_.push_back(std::make_unique<CView_Agenda>());
  views_.push_back(std::make_unique<CView_Month>());
  views_.push_back(std::make_unique<CView_Today>());
  views_.push_back(std::make_unique<CView_Search>());
  // The first application object of the process is the current one; a
  // second (a helper that forwards or opens an item) never takes its place.
  CApplication* none = nullptr;
  // Succeeds only while no object is current, so a helper object made later leaves the first one
  // in place.
  g_current.compare_exchange_strong(none, this);
}

CApplication::~CApplication() {
  // The category information first, while everything it refers to exists.
  if (writesFiles_) {
    Trace("write categoryinfo.dat");
    if (!categories_.SaveInfo()) LogText(u"Could not write categoryinfo.dat.");
  }
  // The views, in reverse order; one whose thread does not stop is kept (leaked).
  for (auto it = views_.rbegin(); it != views_.rend(); ++it) {
    // Stop returning false means a view thread may still touch the view. Releasing the pointer
    // makes clear() below skip deleting it, so the thread never runs on freed memory.
    if (!(*it)->Stop()) {
      LogFormat(u"View %d kept alive: its threads did not end.", ViewNumber((*it)->Id()));
      (void)it->release();
    }
  }
  views_.clear();
  // Set only by SetUpViewServices. A process that ended before that step has nothing installed to
  // clear.
  if (viewServicesSet_) {
    // Nothing that reads these runs any more; they point into this object.
    CView_Agenda::SetServices(AgendaServices{});
    CView_Today::SetServices(AgendaServices{});
    CView_Week::SetServices(AgendaServices{});
    CView_Tasks::SetServices(TasksServices{});
    CView_Month::SetServices(MonthServices{});
    CView_Search::SetServices(SearchServices{});
    // The view resources hold pointers to settings_, colours_, images_ and categories_, so they
    // are reset before those members are destroyed.
    ViewResources() = CViewResources{};
    categories_.SetIconLoader(nullptr);
    CView::SetIconLoader(nullptr);
  }
  // MainWindow is non-null only once the Create message has run, which is also when these hooks
  // were installed.
  if (MainWindow()) {
    SetMessagePresenter(nullptr);
    CView::SetAppCommandHandler(nullptr);
    CView::SetMainWindow(ui::WindowId{});
  }
  images_.ReleaseAll();
  // This comes before Logoff because the lists' loads read through pim_.
  lists_.reset();  // running loads are cancelled and waited for
  pim_.Logoff();
  // Only the instance-lock holder writes, so a helper or a refused process never overwrites the
  // running program's files.
  if (writesFiles_) {
    Trace("write daymirecolors.dat");
    if (!colours_.Save()) LogText(u"Could not write daymirecolors.dat.");
    Trace("write daymire.dat");
    if (!settings_.Save()) LogText(u"Could not write daymire.dat.");
  }
  // Another object's settings stay current; only a pointer to this object's settings is cleared.
  if (CurrentSettings() == &settings_) SetCurrentSettings(nullptr);
  CApplication* self = this;
  // Clears the global only when it still points here, so a helper's destruction leaves the first
  // object current.
  g_current.compare_exchange_strong(self, nullptr);
}

// ---- Start-up -------------------------------------------------------------------------

bool CApplication::SetUpDataFiles() {
  // Also called from Refresh and from ApplyCommandLine's start-view lambda. Each call rebuilds the
  // paths and loads the settings, colours and categories again.
  CDataFolders& folders = DataFolders();
  folders.BuildPaths(programFile_.View().data());
  folders.CreateFolders();
  if (writesFiles_) {
    // Side files of writes that a killed process never renamed into place.
    // The device root holds the registry's and the reminder service's files.
    int stale = plat::fs::RemoveStaleSideFiles(u"\\");
    // Walks the folder numbers from kProgram to kThemesBackup inclusive; a folder with an empty
    // path is skipped.
    for (int f = CDataFolders::kProgram; f <= CDataFolders::kThemesBackup; ++f) {
      const CeString path = folders.FolderPath(f);
      if (!path.View().empty()) stale += plat::fs::RemoveStaleSideFiles(path.View());
    }
    if (stale > 0) Trace("removed " + std::to_string(stale) + " stale side files");
  }

  const CSettingsEnvironment env = MakeSettingsEnvironment(*device_, folders);
  settings_.SetUp(std::u16string(folders.DataFile(CDataFolders::kSettingsFile).View()),
                  std::u16string(VersionText().View()), env);
  settings_.SetDeviceLine(std::u16string(device_->Description().View()));
  // False on a first run with no settings file. That later makes EndSplash write the view
  // shortcuts and lets OfferDefaultPrograms ask its question.
  settingsLoaded_ = settings_.Load();
  // Only the first settings object to reach this point becomes current; a later call leaves it as
  // it is.
  if (!CurrentSettings()) SetCurrentSettings(&settings_);
  ApplyFontOptions();

  colours_.SetUp(std::u16string(folders.DataFile(CDataFolders::kColoursFile).View()));
  // Each event colour the scheme sets is passed on to the categories' special events entry.
  colours_.SetEventColourSink(
      [this](std::uint32_t colour) { categories_.SetSpecialColour(CCategoryRegistry::kSpecialEvents, colour); });
  categories_.Load(&pim_, folders.DataFile(CDataFolders::kCategoryFile).View(),
                   folders.FolderPath(CDataFolders::kAssigned).View());
  // After the categories: loading them resets the contact events' entry, which
  // takes its colour from the scheme (a fresh device's too).
  colours_.LoadScheme();
  if (folders.DeleteLeftOverUpdate()) Trace("removed a left-over update package");
  // Always returns true; failures along the way are logged or traced, not reported.
  return true;
}

// Run once at start-up, and again after options pages and after a settings reload. ClearType
// defaults to on when the option is absent.
void CApplication::ApplyFontOptions() {
  // The item set follows the user's face; both sets follow the rendering choice.
  const bool clearType = settings_.YesNo(u"App.Cleartype", true);
  if (CFontSet* items = ItemFontSet()) {
    const std::u16string face = settings_.TextValue(u"App.Font");
    items->SetFace(face.c_str());
    items->SetClearType(clearType);
  }
  if (CFontSet* ui = InterfaceFontSet()) ui->SetClearType(clearType);
}

// Called after any options page closes. Files are saved only by the lock holder, while the views
// are told of the change in every case.
void CApplication::AfterOptions() {
  ApplyFontOptions();
  if (writesFiles_) {
    settings_.Save();
    colours_.Save();
  }
  viewManager_.OnOptionsChanged();
}

void CApplication::ShowGeneralSettingsPage() {
  const int result = ShowGeneralSettings(MainWindow());
  Trace("general settings ended " + std::to_string(result));
  AfterOptions();
}

// Creates shell_, which OfferDefaultPrograms uses later, so this step must come before the main
// window posts that question.
void CApplication::SetUpSettingsPages() {
  shell_ = std::make_unique<CShellIntegration>(std::u16string(programFolder_.View()));
  CShellIntegration::SeedDeviceEntries(!device_->IsSmartphone());
  shell_->SetDesktop(desktopIntegration_, plat::xdg::RunningProgramPath(), {"--root", plat::fs::Root()});
  SettingsPageServices s;
  s.settings = &settings_;
  s.colours = &colours_;
  s.views = &viewManager_;
  s.pocketPc = !device_->IsSmartphone();
  s.hasPhone = device_->HasPhone();
  s.eastAsian = device_->IsEastAsian();
  s.fileExists = [](const std::u16string& path) { return plat::fs::FileExists(path); };
  s.dropNoItemsPicture = [this] { images_.ReleaseAll(); };
  // Fills the page from the system's present default-program state, not from the saved options, so
  // the page shows what is actually in effect.
  s.readDefaultPrograms = [this](COptionStore& o) {
    const DefaultPrograms ours = shell_->Ours();
    o.SetFromText(u"App.AsDefContacts", ours.contacts ? u"1" : u"0");
    o.SetFromText(u"App.AsDefCalendar", ours.calendar ? u"1" : u"0");
    o.SetFromText(u"App.AsDefTasks", ours.tasks ? u"1" : u"0");
  };
  s.applyDefaultPrograms = [this](COptionStore& o) {
    DefaultPrograms now;
    now.calendar = o.YesNo(u"App.AsDefCalendar");
    now.contacts = o.YesNo(u"App.AsDefContacts");
    now.tasks = o.YesNo(u"App.AsDefTasks");
    // Apply gets both the present state and the user's choice, so it can change only what differs.
    if (shell_->Apply(shell_->Ours(), now, !device_->IsSmartphone())) Trace("default programs changed");
  };
  s.showColourList = [](ui::WindowId parent, ui::WindowId) { ShowColourList(parent); };
  s.showThemes = ShowThemesPage;
  s.choosePicture = ChooseAndImportPicture;
  s.showCategories = [](ui::WindowId parent) { RunCategoryManager(parent, kCategoryManage, nullptr); };
  s.showAbout = [this](ui::WindowId parent) { ShowAbout(parent); };
  s.applyFonts = [this] { ApplyFontOptions(); };
  s.saveSettings = [this] {
    if (writesFiles_) settings_.Save();
  };
  SetSettingsPageServices(std::move(s));
  InstallViewSettingsPages();
  // The add-in menu entries come from addInMenus_; OnAppCommand runs them when a command falls in
  // the add-in range.
  SetAddInMenuSource([this](ui::Menu& menu, std::uint32_t itemId, int firstCommand, int set) {
    return addInMenus_.AppendAddInItems(&menu, itemId, firstCommand, set);
  });
}

// Asks at most when no default-program option has been declined. With loaded settings and all
// three options off (what a No writes), it returns at once. It also returns when any of the three
// is already ours. So a first run asks; a loaded file with an option on but no association asks
// again.
void CApplication::OfferDefaultPrograms() {
  // Headless runs ask only when they carry the choice to the desktop and a
  // script is there to answer.
  if (headless_ && (!desktopIntegration_ || !scripted_)) return;
  const bool anyOn = settings_.YesNo(u"App.AsDefCalendar") || settings_.YesNo(u"App.AsDefContacts") ||
                     settings_.YesNo(u"App.AsDefTasks");
  if (settingsLoaded_ && !anyOn) return;
  const DefaultPrograms ours = shell_->Ours();
  if (ours.calendar || ours.contacts || ours.tasks) return;
  // The box's owner is the main window's id widened to a pointer-sized handle.
  const auto owner = reinterpret_cast<MessageOwner>(static_cast<std::uintptr_t>(MainWindow().value));
  const std::u16string question = plat::PrintToString(std::u16string(LoadText(kStrDefaultProgramsQuestion).View()).c_str(), kProgramTitle);
  const int answer = ShowMessageText(owner, question, std::u16string(LoadText(kStrDefaultProgramsCaption).View()),
                                     ui::mbstyle::YesNo | ui::mbstyle::IconQuestion);
  Trace(answer == ui::answer::Yes ? "default programs: yes" : "default programs: no");
  if (answer == ui::answer::Yes) {
    shell_->SetDefaultProgram(true, kDefaultContacts);
    shell_->SetDefaultProgram(true, kDefaultTasks);
    shell_->SetDefaultProgram(true, kDefaultCalendar);
    if (!device_->IsSmartphone()) shell_->ReplaceTodayKeys(true);
    shell_->NotifyShell();
    const std::u16string done = plat::PrintToString(std::u16string(LoadText(kStrDefaultProgramsDone).View()).c_str(), kProgramTitle);
    ShowMessageText(owner, done, std::u16string(LoadText(kStrDefaultProgramsDoneCaption).View()),
                    ui::mbstyle::Ok | ui::mbstyle::IconInformation);
  } else {
    // Persisting all three as off is what makes the next start with loaded settings return early
    // above.
    settings_.SetFromText(u"App.AsDefCalendar", u"0");
    settings_.SetFromText(u"App.AsDefContacts", u"0");
    settings_.SetFromText(u"App.AsDefTasks", u"0");
  }
}

namespace {
// The queue sits at the device root, so the forwarding process and the running instance read and
// write the same file.
constexpr char16_t kImportQueue[] = u"\\import.queue";
}  // namespace

// Appends one newline-ended path per file to whatever is queued already. The atomic write keeps a
// reader from seeing half a queue; the result becomes importsQueued_.
bool CApplication::QueueImports(const std::vector<std::string>& files) {
  std::string queue = plat::fs::ReadFile(kImportQueue).value_or("");
  for (const std::string& f : files) queue += f + "\n";
  return plat::fs::WriteFileAtomic(kImportQueue, queue);
}

// Splits the queue at newlines. A last line without a newline is still taken, and empty lines are
// skipped, so "a\n\nb" imports a and then b.
void CApplication::ImportQueuedFiles() {
  const std::optional<std::string> queue = plat::fs::ReadFile(kImportQueue);
  if (!queue || queue->empty()) return;
  // Taken before the work: a file queued meanwhile waits for the next message.
  plat::fs::DeleteFile(kImportQueue);
  // One context serves every queued file, so the store logon and read-only check happen once per
  // batch.
  const ExchangeContext context = ExchangeContextNow();
  std::size_t pos = 0;
  while (pos < queue->size()) {
    std::size_t nl = queue->find('\n', pos);
    if (nl == std::string::npos) nl = queue->size();
    const std::string path = queue->substr(pos, nl - pos);
    pos = nl + 1;
    if (path.empty()) continue;
    ImportAndReport(context, path);
  }
}

// Logs on before reading the store, so the context's store and read-only flag describe a connected
// store.
ExchangeContext CApplication::ExchangeContextNow() {
  ExchangeContext context;
  context.owner = MainWindow();
  pim_.EnsureLoggedOn(true);
  context.store = pim_.GetStore();
  context.readOnly = StoreReadOnly();
  // The desktop's own chooser in a desktop session; scripts answer ours.
  context.usePortal = !headless_ && plat::xdg::FileChooserPortalRuns();
  context.trace = [this](const std::string& line) { Trace(line); };
  return context;
}

// Used by the windowless item paths, which skip the normal start-up steps.
void CApplication::Refresh() {
  SetUpDataFiles();
  pim_.EnsureLoggedOn(true);
}

// Returns true when the command line has been dealt with here and the process should end without a
// window. False means that normal start-up continues, and the running program, or this one once
// started, carries out the verb.
bool CApplication::RunItemVerb(const AppRunOptions& options) {
  const int verb = commandLine_.Verb();
  if (verb == kVerbOpen) {
    plat::store::ItemKind kind = plat::store::ItemKind::kNone;
    {
      // A throw-away connection without change notifications only learns the item's kind; it is
      // closed at the end of the block.
      CPimConnection probe;
      if (probe.Logon(nullptr, false, nullptr, 0, nullptr)) kind = probe.GetItemType(commandLine_.ItemId());
    }
    Trace("item " + std::to_string(commandLine_.ItemId()) + " kind " +
          std::to_string(static_cast<int>(kind)));
    if (kind == plat::store::ItemKind::kNone) return true;  // no such item: end without a message
    Refresh();
    // A date of 0 means the command line named none, so the item is shown as of now.
    const double date = commandLine_.Date() != 0 ? commandLine_.Date() : plat::Clock::NowOle();
    Trace("open item " + std::to_string(commandLine_.ItemId()));
    ShowItemWithoutWindow(kind, commandLine_.ItemId(), date, false, options);
    return true;
  }
  if (verb == kVerbEdit) {
    plat::store::ItemKind kind = plat::store::ItemKind::kNone;
    {
      CPimConnection probe;
      if (probe.Logon(nullptr, false, nullptr, 0, nullptr)) kind = probe.GetItemType(commandLine_.ItemId());
    }
    Trace("item " + std::to_string(commandLine_.ItemId()) + " kind " +
          std::to_string(static_cast<int>(kind)));
    if (kind == plat::store::ItemKind::kNone) return true;  // no such item: end without a message
    if (kind == plat::store::ItemKind::kContact) {
      // Contacts are edited on a screen of their own, without the views.
      Refresh();
      Trace("edit item " + std::to_string(commandLine_.ItemId()));
      ShowItemWithoutWindow(kind, commandLine_.ItemId(), 0, true, options);
      return true;
    }
    return false;  // the running program (or this one, once started) opens the editor
  }
  if (verb == kVerbNew) {
    const int kind = commandLine_.NewKind();
    // Note and voice kinds end the process without doing anything.
    if (kind == kNewNote || kind == kNewVoice) return true;
    if (kind == kNewContact) {
      Trace("new contact");
      // Id 0 opens the contact editor on a new contact.
      ShowItemWithoutWindow(plat::store::ItemKind::kContact, 0, 0, true, options);
      return true;
    }
    return false;  // the running program (or this one, once started) opens the editor
  }
  return false;
}

// Handles the forwarded edit and new messages. For kMsgEditItem, wparam is the item id; for
// kMsgNewItem it is the new kind; lparam carries the date as a whole number in both.
void CApplication::OnEditorVerb(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  const ui::WindowId main = MainWindow();
  // The running program's settings and categories are current already (a
  // reload here would pull them from under the views' threads): only the
  // store is made sure of.
  pim_.EnsureLoggedOn(true);
  const double date = static_cast<double>(lparam);
  if (message == kMsgEditItem) {
    const auto id = static_cast<std::uint32_t>(wparam);
    const plat::store::ItemKind kind = pim_.GetItemType(id);
    // Contacts never reach this point: RunItemVerb shows them without a window.
    if (kind != plat::store::ItemKind::kAppointment && kind != plat::store::ItemKind::kTask) {
      LogFormat(u"Edit item %u: no appointment or task by that id.", id);
      Trace("edit item " + std::to_string(id) + " not found");
      return;
    }
    // A date of 0 or less means none was given, so the editor opens at now.
    const int result = EditExistingItem(main, kind, id, date > 0 ? date : plat::Clock::NowOle());
    Trace("edit item " + std::to_string(id) + " result " + std::to_string(result));
    return;
  }
  const int kind = static_cast<int>(wparam);
  if (kind != kNewAppointment && kind != kNewTask) return;
  double start = 0, end = 0;
  // NewItemTimes derives start and end from the requested date and the present time; both are
  // traced in short form.
  NewItemTimes(date, plat::Clock::Now(), start, end);
  const char* what = kind == kNewAppointment ? "appointment" : "task";
  Trace(std::string("new ") + what + " " + plat::ToUtf8(ShortDateTime(start)) + " - " +
        plat::ToUtf8(ShortDateTime(end)));
  const int result =
      kind == kNewAppointment ? EditNewAppointment(main, start, end, u"") : EditNewTask(main, start, end, u"");
  Trace(std::string("new ") + what + " result " + std::to_string(result));
}

// The new item takes its dates from the current view. A task takes the view's category filter
// whenever there is one; an appointment takes it only when App.ApplyFilterOnNew is set.
void CApplication::NewItemFromView(int commandId) {
  CView* view = viewManager_.CurrentView();
  CCategoryItemsVariable filter;
  bool noCategories = false;
  if (view) view->GetCategoryFilter(filter, noCategories);
  std::u16string categories;
  double start = NoDate, end = NoDate;
  if (commandId == kCmdNewTask) {
    if (view) view->GetNewTaskDates(start, end);
    if (!noCategories) categories = filter.Join();
    const int result = EditNewTask(MainWindow(), start, end, categories);
    Trace("new task from the view result " + std::to_string(result));
    return;
  }
  if (view) view->GetNewAppointmentTimes(start, end, viewManager_.CurrentDate());
  // A start without an end gets one hour, 60/1440 of a day: a start of 45000.5 ends at about
  // 45000.5417.
  if (!IsNoDate(start) && IsNoDate(end)) end = start + 60.0 / 1440.0;
  if (settings_.YesNo(u"App.ApplyFilterOnNew", false) && !noCategories) categories = filter.Join();
  const int result = EditNewAppointment(MainWindow(), start, end, categories);
  Trace("new appointment from the view result " + std::to_string(result));
}

// Returns true when this process should end because the running instance got its command line. It
// returns false when this process runs, holding the lock or not. Up to two 400 ms waits give an
// instance that is starting or ending time to listen.
bool CApplication::SingleInstance(const AppRunOptions& options) {
  instanceRoot_ = options.root.empty() ? plat::fs::Root() : options.root;
  instance_ = std::make_unique<plat::instance::Instance>(instanceRoot_);
  // A null target makes ApplyCommandLine forward the command line to the other process instead of
  // posting it here.
  auto handOver = [&] {
    ApplyCommandLine(ui::WindowId{}, true);
    return true;
  };
  if (instance_->TryAcquire()) {
    // Only the lock holder saves settings, colours and categories, here and in the destructor.
    writesFiles_ = true;
    return false;
  }
  if (plat::instance::IsListening(instanceRoot_)) return handOver();
  // Another instance is starting or ending.
  plat::Thread::SleepReal(400);
  if (plat::instance::IsListening(instanceRoot_)) return handOver();
  plat::Thread::SleepReal(400);
  if (plat::instance::IsListening(instanceRoot_)) return true;
  if (instance_->TryAcquire()) {
    writesFiles_ = true;
    return false;
  }
  // The lock is held by a process that never listens: run, but leave the
  // files to whoever holds the lock.
  LogText(u"Another instance holds the lock without answering; running without saving.");
  return false;
}

// False when there is no store.
bool CApplication::StoreReadOnly() const { return pim_.GetStore() && pim_.GetStore()->ReadOnly(); }

// Used when the verb needs a running instance but this process took the lock itself. Dropping the
// lock and turning off writing leaves the destructor nothing to save, and the exit code tells the
// caller nothing was done.
int CApplication::RefuseWithoutInstance() {
  // This process took the instance lock only to find nobody to hand the verb to.
  instance_.reset();
  writesFiles_ = false;
  const std::string verb = plat::ToUtf8(commandLine_.Token(0));
  std::fprintf(stderr, "daymire: no running instance for '%s'; nothing done\n", verb.c_str());
  Trace("no running instance for " + verb);
  return kExitNoInstance;
}

// With a valid target, the command line's posts go to that window. With a null target, they are
// forwarded to the running process. The result is true only if the command line did something and,
// when forwarded, delivery was confirmed.
bool CApplication::ApplyCommandLine(ui::WindowId target, bool forward) {
  const int today = static_cast<int>(Today());
  // Worked out only when needed. An empty settings object means this process has not loaded the
  // files, so the views and data files are set up first to learn the order and start view.
  auto startView = [this]() -> ViewId {
    // A second process reads the settings file only to learn the start view.
    if (settings_.Count() == 0) {
      for (auto& v : views_) viewManager_.AddView(v.get());
      SetUpDataFiles();
      viewManager_.SetOrderFromText(ViewId::kWeek, settings_.TextValue(u"App.ViewOrder"));
    }
    return ViewIdOf(static_cast<int>(settings_.Number(u"App.ViewStartup", 0)));
  };
  bool applied = false;
  const std::vector<AppPost> posts = CommandLinePosts(commandLine_, today, forward || !target, startView, &applied);
  if (target) {
    for (const AppPost& p : posts) ui::Post(target, p.message, p.wparam, p.lparam);
    return applied;
  }
  // The running instance is another process.
  std::vector<plat::instance::Request> requests;
  // Bringing the running window to the front always goes first, before any post.
  requests.push_back({plat::instance::Request::Kind::Front, 0, 0, 0});
  // Files to import: the running instance takes them from the queue; a line
  // of files alone does not move it to its start view.
  if (importsQueued_) {
    requests.push_back({plat::instance::Request::Kind::Post, kMsgImportQueued, 0, 0});
    // With imports queued and no verb, the posts are skipped (they would switch the other instance
    // to its start view) and the command line still counts as applied.
    if (commandLine_.Verb() == kVerbNone) applied = true;
  }
  for (const AppPost& p : posts) {
    if (importsQueued_ && commandLine_.Verb() == kVerbNone) break;
    requests.push_back({plat::instance::Request::Kind::Post, p.message, static_cast<std::uint64_t>(p.wparam),
                        static_cast<std::int64_t>(p.lparam)});
  }
  // An exit verb adds the close last, after everything it follows.
  if (commandLine_.Verb() == kVerbExit) requests.push_back({plat::instance::Request::Kind::Close, 0, 0, 0});
  const bool sent = plat::instance::Forward(instanceRoot_, requests);
  Trace(std::string("forwarded ") + std::to_string(requests.size()) + (sent ? " requests" : " requests: no answer"));
  return applied && sent;
}

// Picks the first view that exists in this order: a goto verb's view, App.ViewStartup, the current
// view, then Tasks. App.ViewLast is tried only when the startup option names no view. False, when
// none exists, ends Run.
bool CApplication::ChooseStartView() {
  ViewId id = ViewId::kNone;
  if (commandLine_.Verb() == kVerbGoto && viewManager_.FindView(commandLine_.View()))
    id = commandLine_.View();
  if (id == ViewId::kNone) {
    id = ViewIdOf(static_cast<int>(settings_.Number(u"App.ViewStartup", 0)));
    if (id == ViewId::kNone) id = ViewIdOf(static_cast<int>(settings_.Number(u"App.ViewLast", 0)));
    if (!viewManager_.FindView(id)) {
      id = viewManager_.CurrentId();
      if (!viewManager_.FindView(id)) {
        id = ViewId::kTasks;
        if (!viewManager_.FindView(id)) return false;
      }
    }
  }
  startViewId_ = id;
  // The command-line date moves the views before the first load, so that load covers it.
  if (commandLine_.Date() != 0) viewManager_.SetDate(commandLine_.Date(), false);
  Trace("start view " + std::to_string(ViewNumber(id)));
  return true;
}

// Starts the load of the start view's own list first. OnListLoaded chains the other lists after
// it.
void CApplication::StartFirstLoad() {
  CView* view = viewManager_.FindView(startViewId_);
  if (!view) return;
  if (view->PrimaryKind() & kKindContacts) {
    LoadContacts();
  } else if (view->PrimaryKind() & kKindTasks) {
    LoadTasks();
  } else {
    int first = view->GetFirstDay();
    int last = view->GetLastDay();
    const int n = last - first + 1;
    // A 42-day month grid loads only today plus six days at first. A span of fewer than 5 days
    // grows by 2 days before and 5 after, so a single day becomes 8.
    if (n == 42) {
      first = static_cast<int>(Today());
      last = first + 6;
    } else if (n < 5) {
      first -= 2;
      last += 5;
    }
    const int s = last - first + 1;
    CAppointmentCache& cache = lists_->Appointments();
    // The wanted window reaches one span beyond each side: days 100 to 106 give s = 7 and a window
    // of 93 to 113.
    cache.SetWantedRange(first - s, last + s);
    Trace("load appointments " + std::to_string(first) + "-" + std::to_string(last) + " window " +
          std::to_string(first - s) + "-" + std::to_string(last + s));
    cache.RequestRange(first, last, notifyTarget_.get(), kMsgAppointmentsLoaded, 0);
  }
}

// Returns false when appointments are loaded or already loading; OnListLoaded then falls through
// to another list. The range is the current month widened by 7 days on each side.
bool CApplication::LoadAppointments() {
  if (loadFlags_ & (kLoadedAppointments | kStartedAppointments)) return false;
  loadFlags_ |= kStartedAppointments;
  const plat::LocalTime now = plat::Clock::Now();
  // The difference of two civil day counts gives the OLE day number (days since 30 December 1899),
  // whatever epoch DaysFromCivil counts from.
  const double monthFirst = static_cast<double>(plat::DaysFromCivil(now.year, now.month, 1) -
                                                plat::DaysFromCivil(1899, 12, 30));
  const double first = monthFirst - 7;
  // For a 31-day month starting on day D, this loads D-7 to D+37.
  const double last = monthFirst + plat::DaysInMonth(now.year, now.month) - 1 + 7;
  CAppointmentCache& cache = lists_->Appointments();
  cache.SetWantedRange(first, last);
  Trace("load appointments " + std::to_string(static_cast<int>(first)) + "-" + std::to_string(static_cast<int>(last)));
  cache.RequestRange(first, last, notifyTarget_.get(), kMsgAppointmentsLoaded, 0);
  return true;
}

bool CApplication::LoadContacts() {
  // Same guard as LoadAppointments: a second call while loading or loaded does nothing and returns
  // false.
  if (loadFlags_ & (kLoadedContacts | kStartedContacts)) return false;
  loadFlags_ |= kStartedContacts;
  Trace("load contacts");
  lists_->Contacts().Load(true, notifyTarget_.get(), kMsgContactsLoaded);
  return true;
}

bool CApplication::LoadTasks() {
  if (loadFlags_ & (kLoadedTasks | kStartedTasks)) return false;
  loadFlags_ |= kStartedTasks;
  Trace("load tasks");
  lists_->Tasks().Load(true, notifyTarget_.get(), kMsgTasksLoaded);
  return true;
}

// Runs for each list's completion message. It marks the list, starts one of the other two
// (skipping any already loaded or loading), and tells the current view. Starting with Tasks:
// tasks, then appointments, then contacts.
void CApplication::OnListLoaded(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  char buffer[16];
  // The message number goes into the trace in hex, since the trace has no names for it.
  std::snprintf(buffer, sizeof buffer, "0x%04X", message);
  // The failure marker in wparam is read only for contacts and tasks.
  const bool failed = message != kMsgAppointmentsLoaded && wparam == kListLoadFailed;
  Trace(std::string("loaded ") + buffer + (failed ? " (failed)" : ""));
  CView* current = viewManager_.CurrentView();
  const ui::WindowId view = current ? current->Handle() : ui::WindowId{};
  // A failed load leaves its list unloaded (and loadable again) instead of
  // passing it off as loaded.
  auto finish = [&](unsigned loaded, unsigned startedFlag) {
    loadFlags_ &= ~startedFlag;
    // A failed list has its started flag cleared and no loaded flag set. A later Load call in the
    // chain therefore starts it again, as when appointments finish after tasks failed.
    if (!failed) loadFlags_ |= loaded;
  };
  switch (message) {
    case kMsgAppointmentsLoaded:
      finish(kLoadedAppointments, kStartedAppointments);
      if (!LoadTasks()) LoadContacts();
      // The view gets the completion's own wparam and lparam with its ready message.
      if (view) ui::Post(view, kMsgViewAppointmentsReady, wparam, lparam);
      break;
    case kMsgContactsLoaded:
      finish(kLoadedContacts, kStartedContacts);
      if (!LoadAppointments()) LoadTasks();
      if (view) ui::Post(view, kMsgViewContactsReady, wparam, lparam);
      break;
    case kMsgTasksLoaded:
      finish(kLoadedTasks, kStartedTasks);
      if (!LoadAppointments()) LoadContacts();
      if (view) ui::Post(view, kMsgViewTasksReady, wparam, lparam);
      break;
    default:
      break;
  }
}

// Runs once. The splash timer, a key release, or StartTimers with a zero delay can each call it,
// and started_ turns every later call into a no-op.
void CApplication::EndSplash() {
  if (started_) return;
  ui::StopTimer(MainWindow(), kSplashTimer);
  const std::u16string title =
      StoreReadOnly() ? std::u16string(kProgramTitle) + u" (read-only)" : std::u16string(kProgramTitle);
  // Views with a navigation bar leave the main window this title.
  CView::SetProgramTitle(title);
  ui::SetText(MainWindow(), title);
  started_ = true;
  Trace("splash ended");
  // The first run writes the view shortcuts on a touch device.
  if (!settingsLoaded_ && !device_->IsSmartphone()) {
    const int written = WriteViewShortcuts(programFile_.View());
    Trace("shortcuts " + std::to_string(written));
  }
  // An editor asked for on the command line opens over the first view, which
  // is shown before it (a view shown later would take the editor's focus).
  const bool editorVerb = commandLine_.Verb() == kVerbEdit || commandLine_.Verb() == kVerbNew;
  // An editor verb posts the view switch first, so the view is shown before the editor that
  // ApplyCommandLine posts next.
  if (editorVerb) ui::Post(MainWindow(), kMsgSwitchView, static_cast<std::uintptr_t>(ViewNumber(startViewId_)), 0);
  // Without an editor verb, the start view is shown only when the command line did nothing itself.
  if (!ApplyCommandLine(MainWindow(), false) && !editorVerb) {
    ui::Post(MainWindow(), kMsgSwitchView, static_cast<std::uintptr_t>(ViewNumber(startViewId_)), 0);
  }
  // Imports that arrived before the splash ended were only flagged in MainProc; this post handles
  // them now.
  if (importsQueued_) ui::Post(MainWindow(), kMsgImportQueued);
  // The question about the default programs comes over the first view.
  ui::Post(MainWindow(), kMsgOfferDefaultPrograms);
}

// Draws the splash into an off-screen bitmap and copies it in one blit. Image 0 is tiled from the
// top-left; image 1 is centred. A 240 x 320 client with a 100 x 50 logo draws the logo at (70,
// 135).
void CApplication::PaintSplash(ui::WindowId w) {
  ui::PaintScope scope(w);
  // The paint scope is opened before this return, so the paint is ended even when nothing is drawn
  // after start-up.
  if (started_) return;
  const gdi::Rect client = ui::ClientRect(w);
  if (client.IsEmpty()) return;
  gdi::Bitmap frame(client.Width(), client.Height());
  if (!frame.Valid()) return;
  gdi::Dc off(frame);
  off.FillRect(client, gdi::kWhite);
  int tw = 0, th = 0;
  // A tile with a zero side is not drawn, which keeps the loops from running forever.
  if (auto tile = images_.Bitmap(0, &tw, &th); tile && tw > 0 && th > 0) {
    for (int y = 0; y < client.Height(); y += th) {
      for (int x = 0; x < client.Width(); x += tw) tile->Draw(off, 0, x, y);
    }
  }
  int lw = 0, lh = 0;
  if (auto logo = images_.Bitmap(1, &lw, &lh)) {
    logo->Draw(off, 0, (client.Width() - lw) / 2, (client.Height() - lh) / 2);
  }
  scope.dc().Blit(client, frame, 0, 0);
}

// The About page reads item counts and saves settings through these callbacks, so the page itself
// holds no reference to this object.
void CApplication::ShowAbout(ui::WindowId parent) {
  AboutServices about;
  about.device = device_.get();
  about.itemCounts = [this](int& appointments, int& tasks, int& contacts) {
    pim_.EnsureLoggedOn(true);
    appointments = pim_.GetFolderInfo(plat::store::kFolderCalendar, nullptr, nullptr);
    tasks = pim_.GetFolderInfo(plat::store::kFolderTasks, nullptr, nullptr);
    contacts = pim_.GetFolderInfo(plat::store::kFolderContacts, nullptr, nullptr);
  };
  about.saveSettings = [this] {
    // Saves only in the lock holder, and logs a failed save.
    if (writesFiles_ && !settings_.Save()) LogText(u"Could not write daymire.dat.");
  };
  about.notifyWindow = MainWindow();
  CAboutDialog page(about);
  Trace("about page");
  const int code = page.Show(parent);
  Trace("about page closed " + std::to_string(code));
}

void CApplication::SetUpDialogHooks() {
  // The colour dialogs, themes, icon and picture pickers.
  SetAppearanceDialogServices({&colours_, &settings_, &images_,
                               [](const std::u16string& address) { plat::handoff::OpenWeb(address); }});
  // The category manager: for the editors' categories row and the views' filters.
  CategoryDialogServices categories;
  categories.registry = &categories_;
  categories.images = &images_;
  categories.categoryIcon = [](const CategoryIcon& icon) { return std::static_pointer_cast<const gdi::Icon>(icon); };
  categories.countUse = [this](std::u16string_view name) {
    // The count is 0 and the delete fails when the store cannot be opened.
    plat::store::Store* store = pim_.EnsureLoggedOn(true) ? pim_.GetStore() : nullptr;
    return store ? CountCategoryUse(*store, name) : 0;
  };
  categories.deleteRecord = [this](std::u16string_view name) {
    plat::store::Store* store = pim_.EnsureLoggedOn(true) ? pim_.GetStore() : nullptr;
    return store && DeleteCategoryRecord(*store, name);
  };
  categories.pickIcon = PickIconFile;
  categories.pickColour = PickColour;
  categories.editTimeWindow = ShowTimeWindowPage;
  SetCategoryDialogServices(std::move(categories));
  SetCategoryChoiceHook(ChooseFilterCategories);
  SetItemCategoriesHook(ChooseItemCategories);
  EditorDialogs editors = StandardEditorDialogs();
  editors.categories = ChooseItemCategories;
  SetEditorDialogs(std::move(editors));
}

// Installs the static services that views, dialogs and editors use, all pointing into this object.
// Both Run and ShowItemWithoutWindow call it after OpenScreen, since the resources take the dpi
// set there.
void CApplication::SetUpViewServices() {
  const auto& profile = plat::device::Current();
  categoryIconLoader_ = std::make_unique<CategoryIconLoader>();
  categories_.SetIconLoader(categoryIconLoader_.get());

  CViewResources& res = ViewResources();
  res = CViewResources{};
  res.settings = &settings_;
  res.colours = &colours_;
  res.images = &images_;
  res.categories = &categories_;
  res.categoryIcon = [](const CategoryIcon& icon) { return std::static_pointer_cast<const gdi::Icon>(icon); };
  // A profile dpi of 0 or less counts as 96.
  res.dpiX = profile.dpiX > 0 ? profile.dpiX : 96;
  res.dpiY = profile.dpiY > 0 ? profile.dpiY : 96;
  CView::SetIconLoader([](int iconId, int size) { return ModuleIcon(iconId, size); });

  SetPhoneLinksAvailable(device_->HasPhone());

  AgendaServices services;
  services.lists = lists_.get();
  services.connection = &pim_;
  services.categories = &categories_;
  services.rangeTarget = notifyTarget_.get();
  // Appointments and tasks open in their preview; contacts in the Contacts part.
  SetPreviewDates(PreviewDates{[](double d) { return MediumDate(d); },
                               [](double d) { return TimeText(d, false); }, DayName, MonthName,
                               [] { return Today(); }});
  // Dialogs, menus, message boxes and the soft-key bar are drawn at the device's
  // resolution, and take the stylus only where the device has one.
  ui::SetControlsDpi(res.dpiY);
  ui::SetTouchScreen(profile.hasStylus);
  SetTitleStripMetrics(res.dpiY);
  SetDialogServices(&colours_, [](int iconId, int size) { return ModuleIcon(iconId, size); });
  RegisterPickerOptionEditors();
  SetTextPickerServices({&settings_, &pim_});
  RegisterTextOptionEditors();
  SetEditorServices({&pim_, &settings_});
  SetUpDialogHooks();
  // One handler serves the agenda, today, week, tasks, contacts and search views. It shows the
  // item modally over the main window; appointments also pass their start as the occurrence date.
  services.openItem = [this](plat::store::ItemKind kind, std::uint32_t id, double start, double) {
    Trace("open item " + std::to_string(id) + " kind " + std::to_string(static_cast<int>(kind)));
    // Appointments and tasks in their preview, contacts in their card.
    CPIMPreviewDialog preview(ItemServices());
    const bool shown = preview.Show(MainWindow(), id, kind, start, false,
                                    kind == plat::store::ItemKind::kAppointment ? start : NoDate);
    Trace(shown ? "item closed" : "item closed: no");
  };
  CView_Agenda::SetServices(services);
  CView_Today::SetServices(services);
  CView_Week::SetServices(services);
  // Tasks and Month get subsets of the same services, built from the agenda's fields.
  CView_Tasks::SetServices({services.lists, services.connection, services.categories, services.openItem});
  CView_Month::SetServices({services.lists, services.categories, services.rangeTarget});
  viewManager_.SetConnection(&pim_);
  ContactsServices contacts;
  contacts.lists = lists_.get();
  contacts.connection = &pim_;
  contacts.categories = &categories_;
  contacts.openItem = services.openItem;
  contacts.newContact = [this] {
    std::uint32_t made = 0;
    const int result = EditContact(MainWindow(), ItemServices(), 0, &made);
    Trace(result == kContactSaved ? "new contact " + std::to_string(made) : std::string("new contact not saved"));
  };
  CView_Contacts::SetServices(contacts);
  CView_Search::SetServices({&pim_, services.openItem});
  // Calls, mails, messages and web pages handed to the desktop go to the log and the trace.
  plat::handoff::SetTrace([](const plat::handoff::Result& r) {
    const std::string line = plat::handoff::TraceLine(r);
    LogText(plat::FromUtf8(line).c_str());
    TraceLine(line);
  });
  // The web client's requests and the update's steps go to the trace; the
  // update's steps to the log as well (neither ever holds a password or a body).
  plat::net::SetTrace([this](const std::string& line) { Trace(line); });
  SetUpdateTrace([this](const std::string& line) {
    LogText(plat::FromUtf8(line).c_str());
    Trace(line);
  });
  // Handed-off calls, mails and messages are written below the outbox folder, given as a Linux
  // path.
  plat::handoff::SetOutbox(plat::fs::ToLinuxPath(OutboxFolder()));
  // Links tapped in a preview go the same way.
  SetLinkOpener([](const LinkRequest& link) {
    switch (link.kind) {
      case LinkRequest::Kind::Web: plat::handoff::OpenWeb(link.value); break;
      case LinkRequest::Kind::Mail: plat::handoff::Mail(link.value); break;
      case LinkRequest::Kind::Phone: plat::handoff::Dial(link.value); break;
    }
  });
  // From here on the destructor must clear the static services installed above.
  viewServicesSet_ = true;
  Trace("view services");
}

// Built fresh on each call. The edit callback reports 1 when the editor saved or closed unchanged,
// and 0 for any other result.
PreviewServices CApplication::ItemServices() {
  PreviewServices services;
  services.connection = &pim_;
  services.settings = &settings_;
  services.colours = &colours_;
  if (CFontSet* fonts = ItemFontSet()) services.face = std::u16string(fonts->Face().View());
  services.eastAsian = device_->IsEastAsian();
  // Edit in the preview: the item editors (saved or accepted unchanged counts as done).
  services.edit = [](ui::WindowId parent, plat::store::ItemKind kind, std::uint32_t id, double date) {
    const int result = EditExistingItem(parent, kind, id, date);
    return result == kEditorSaved || result == kEditorUnchanged ? 1 : 0;
  };
  return services;
}

// Shows one item, or the contact editor, without a main window. A hidden closer window ends the
// process's message loop. A script thread may drive the dialogs, and a watcher thread turns close
// requests into Close posts.
void CApplication::ShowItemWithoutWindow(plat::store::ItemKind kind, std::uint32_t id, double date, bool edit,
                                         const AppRunOptions& options) {
  std::unique_ptr<plat::display::Display> display = OpenScreen(options);
  SetUpViewServices();
  SetMessagePresenter(WindowMessagePresenter);
  // The item's screen has no main window: a hidden window takes the close
  // request (the script's end, a signal) and ends every dialog open.
  constexpr char16_t kCloserClass[] = u"DM:ItemCloser";
  if (!ui::IsClassDefined(kCloserClass)) {
    ui::DefineClass(ui::WindowClass{
        kCloserClass,
        [](ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) -> std::intptr_t {
          if (m == ui::msg::Close) {
            ui::PostQuit(0);
            return 0;
          }
          return ui::DefaultProc(w, m, wp, lp);
        },
        gdi::kWhite});
  }
  ui::WindowParams params;
  params.className = kCloserClass;
  params.style = 0;
  params.rect = gdi::Rect{0, 0, 1, 1};
  const ui::WindowId closer = ui::MakeWindow(params);

  const bool scripted = !options.scriptPath.empty() || static_cast<bool>(options.driver);
  std::thread script;
  // The script needs the closer, since it ends by posting Close to it.
  if (scripted && closer) script = std::thread([this, &options, closer] { RunScript(options, closer); });
  std::atomic<bool> showing{true};
  // Cleared before the watcher starts, so a request left from earlier does not close the new
  // screen at once.
  g_closeRequested.store(false);
  // Polls every 100 ms. The exchange clears the flag, so one request gives one Close.
  std::thread watcher([closer, &showing] {
    while (showing.load()) {
      plat::Thread::SleepReal(100);
      if (g_closeRequested.exchange(false)) ui::Post(closer, ui::msg::Close);
    }
  });

  bool shown = false;
  if (kind == plat::store::ItemKind::kContact && edit) {
    // An existing contact, or (id 0) a new one; saved when the editor says so.
    std::uint32_t saved = 0;
    const int result = EditContact(ui::WindowId{}, ItemServices(), id, &saved);
    shown = result != kContactNotFound;
    if (result == kContactSaved) Trace("contact saved " + std::to_string(saved));
  } else {
    CPIMPreviewDialog preview(ItemServices());
    shown = preview.Show(ui::WindowId{}, id, kind, date, false,
                         kind == plat::store::ItemKind::kAppointment ? date : NoDate);
  }
  Trace(shown ? "item closed" : "item closed: no");

  // What is still queued is handled until the close request arrives: the
  // script's own (it may still be running its last steps), or ours.
  if (!script.joinable()) ui::Post(closer, ui::msg::Close);
  if (closer) ui::RunMessageLoop();
  // The watcher reads showing by reference, so it is stopped and joined before the local goes out
  // of scope; the script thread reads options and is joined too.
  showing.store(false);
  watcher.join();
  if (script.joinable()) script.join();
  if (closer) ui::Destroy(closer);
  SetMessagePresenter(nullptr);
}

// Started from the notify timer, not at start-up. The wparam 1 or 2 in the posts tells
// OnRegistryNotification which watch fired.
void CApplication::SetUpRegistryNotifications() {
  const ui::WindowId main = MainWindow();
  // The clock: the hour or the day turning over, the wall clock set, the zone changed.
  dayWatch_ = std::make_unique<plat::DayWatch>([main] { ui::Post(main, kMsgClockOrSync, 1, 0); });
  // Synchronisation: marked in the registry by whichever process writes the store in bulk.
  registryFiles_ = std::make_unique<reg::FileWatch>();
  syncWatch_ = reg::Watch(reg::Hive::LocalMachine, reg::kSyncStateKey, reg::kSyncStateValue,
                          [main] { ui::Post(main, kMsgClockOrSync, 2, 0); });
  Trace("registry notifications");
}

// Each step allows for watches that were never made, so it can run even when the notify timer
// never fired.
void CApplication::CloseRegistryNotifications() {
  if (syncWatch_) reg::Unwatch(syncWatch_);
  syncWatch_ = 0;
  registryFiles_.reset();
  dayWatch_.reset();
}

// A clock change moves the views' date when the day has turned. A sync change holds or releases
// store changes.
void CApplication::OnRegistryNotification(int which) {
  if (which == 1) {
    const double before = viewManager_.CurrentDate();
    viewManager_.OnClockTick(plat::Clock::NowOle());
    if (viewManager_.CurrentDate() != before)
      Trace("clock: the views moved to " + plat::ToUtf8(ShortDate(viewManager_.CurrentDate())));
  } else if (which == 2) {
    const bool syncing = reg::SyncInProgress();
    // Nothing happens when the connection already matches the sync state, so repeated
    // notifications never suspend twice.
    if (syncing == pim_.IsSuspended()) return;
    if (syncing) pim_.Suspend();
    else pim_.Resume();
    Trace(syncing ? "synchronising: store changes held" : "synchronised: store changes taken in");
  }
}

// Each request becomes a post, so the work is done in the main window's message handling, not on
// the thread that received the request.
void CApplication::OnInstanceRequest(const plat::instance::Request& r) {
  const ui::WindowId main = MainWindow();
  switch (r.kind) {
    case plat::instance::Request::Kind::Post:
      ui::Post(main, r.message, static_cast<std::uintptr_t>(r.wparam), static_cast<std::intptr_t>(r.lparam));
      break;
    case plat::instance::Request::Kind::Front:
      ui::Post(main, kMsgBringToFront);
      break;
    case plat::instance::Request::Kind::Close:
      ui::Post(main, ui::msg::Close);
      break;
  }
}

bool CApplication::OnAppCommand(int commandId) {
  const ui::WindowId main = MainWindow();
  // The add-in range is checked before the switch, and any command in it counts as handled even
  // when nothing ran.
  if (commandId >= kAddInFirstAppointment && commandId <= kAddInLastCommand) {
    const bool ran = addInMenus_.InvokeAddInCommand(main.value, commandId);
    Trace("add-in command " + std::to_string(commandId) + (ran ? "" : ": nothing to run"));
    return true;
  }
  switch (commandId) {
    case 1:
    case kCmdExit:
      // Pending update downloads are cancelled before the close is posted.
      UpdateDownloads().Cancel();
      ui::Post(main, ui::msg::Close);
      return true;
    case kCmdAbout:
      ShowAbout(main);
      return true;
    case kCmdOptions: {
      CView* view = viewManager_.CurrentView();
      // With no current view, or a view without an options page, the general settings page opens
      // instead.
      const int result = view ? view->ShowOptions(main) : kNoOptionsPage;
      Trace("options page ended " + std::to_string(result));
      if (result == kNoOptionsPage) {
        ShowGeneralSettingsPage();
        return true;
      }
      AfterOptions();
      return true;
    }
    case kCmdMoreOptions:
      ShowGeneralSettingsPage();
      return true;
    case kCmdNextView:
      viewManager_.NextView();
      return true;
    case kCmdShowToday:
      viewManager_.SetDate(plat::Clock::NowOle(), true);
      return true;
    case kCmdPickDate: {
      double date = viewManager_.CurrentDate();
      if (PickDateWithSettings(main, std::u16string(LoadText(2100).View()), &date, false) == kPickDateChosen)
        viewManager_.SetDate(date, true);
      return true;
    }
    case kCmdViewSelection: {
      const ViewId chosen = CViewSelectDialog::Run(main, viewManager_, [](ViewId id) {
        for (const ViewKeyEntry& e : ViewKeyTable())
          if (e.viewId == id && e.nameId != 0) return std::u16string(LoadText(e.nameId).View());
        return std::u16string();
      });
      // Picking the view already shown changes nothing.
      if (chosen != ViewId::kNone && chosen != viewManager_.CurrentId()) {
        const bool ok = viewManager_.SwitchTo(chosen, true);
        Trace("switch " + std::to_string(ViewNumber(chosen)) + (ok ? "" : " (failed)"));
      }
      return true;
    }
    case kCmdNewTask:
    case kCmdNewAppointment:
      NewItemFromView(commandId);
      return true;
    case kCmdSync:
      sync_.Choose(pim_.GetStore(), MainWindow());
      return true;
    case kCmdImport:
      RunImportCommand(ExchangeContextNow());
      return true;
    case kCmdExport:
      RunExportCommand(ExchangeContextNow());
      return true;
    default:
      return false;
  }
}

// The current view is looked up once per message. Input and menu messages go to it by post, except
// the exit-menu notice, which is sent.
std::intptr_t CApplication::MainProc(ui::WindowId w, std::uint32_t message, std::uintptr_t wparam,
                                     std::intptr_t lparam) {
  CView* current = viewManager_.CurrentView();
  const ui::WindowId view = current ? current->Handle() : ui::WindowId{};
  switch (message) {
    case ui::msg::Create:
      // MainWindow reads this value. It is stored during creation, before MakeWindow returns, so
      // every later message and handler can use it.
      mainWindow_.store(w.value);
      CView::SetMainWindow(w);
      return 0;
    case ui::msg::Char:
      return 0;
    case ui::msg::Destroy:
      ui::PostQuit(0);
      return 0;
    case ui::msg::Size:
      viewManager_.FitAll();
      return 0;
    case ui::msg::Activate:
      if (ui::LowWord(wparam) == 1 || ui::LowWord(wparam) == 2) viewManager_.FocusCurrent();
      return ui::DefaultProc(w, message, wparam, lparam);
    case ui::msg::Paint:
      PaintSplash(w);
      return 0;
    case ui::msg::KeyUp:
      // Any key release ends the splash early.
      if (!started_) EndSplash();
      return 0;
    case ui::msg::Command:
      // With a view present, the command goes to it; the views pass application commands back
      // through the handler set in MakeMainWindow.
      if (view) ui::Post(view, message, wparam, lparam);
      else OnAppCommand(static_cast<int>(ui::LowWord(wparam)));
      return ui::DefaultProc(w, message, wparam, lparam);
    case ui::msg::InitMenuPopup:
      if (view) ui::Post(view, message, wparam, lparam);
      return 0;
    case ui::msg::ExitMenuLoop: {
      // Default processing first, then the current view hears of it (OnExitMenuLoop).
      const std::intptr_t result = ui::DefaultProc(w, message, wparam, lparam);
      if (view) ui::Send(view, message, wparam, lparam);
      return result;
    }
    case ui::msg::Timer:
      // Both timers are stopped when they first fire, so each acts once.
      if (wparam == kSplashTimer) {
        ui::StopTimer(w, kSplashTimer);
        EndSplash();
      } else if (wparam == kNotifyTimer) {
        ui::StopTimer(w, kNotifyTimer);
        SetUpRegistryNotifications();
      }
      return 0;
    case ui::msg::HotKey:
      if (view) ui::Post(view, message, wparam, lparam);
      return 0;
    case ui::msg::Hibernate:
      images_.ReleaseAll();
      return 0;
    case kMsgStoreChangesQueued: {
      ChangeRecord change;
      int count = 0;
      // Takes changes by index until GetChange fails, then clears the queue; count is the number
      // dispatched, which goes into the trace.
      for (int i = 0; pim_.GetChange(i, change); ++i, ++count) {
        viewManager_.DispatchItemChange(static_cast<int>(change.folder), change.itemId, change.message);
      }
      pim_.ClearChanges();
      Trace("changes " + std::to_string(count));
      return 0;
    }
    case kMsgAppointmentsLoaded:
    case kMsgContactsLoaded:
    case kMsgTasksLoaded:
      OnListLoaded(message, wparam, lparam);
      return 0;
    case kMsgClockOrSync:
      OnRegistryNotification(static_cast<int>(wparam));
      return 0;
    case kMsgDesktopKey:
      OnDesktopKey(static_cast<DesktopShortcut>(wparam));
      return 0;
    case kMsgSwitchView: {
      const bool ok = viewManager_.SwitchTo(ViewIdOf(static_cast<int>(wparam)), true);
      Trace("switch " + std::to_string(static_cast<int>(wparam)) + (ok ? "" : " (failed)"));
      // The empty start-up soft-key bar is destroyed at the first view switch.
      if (startMenuBar_ && ui::Exists(startMenuBar_)) ui::Destroy(startMenuBar_);
      startMenuBar_ = {};
      return 0;
    }
    case kMsgNextPrevView:
      // A wparam of zero or more, read as signed, moves forward; a negative one moves back.
      if (static_cast<std::intptr_t>(wparam) >= 0) viewManager_.NextView();
      else viewManager_.PreviousView();
      Trace("switch " + std::to_string(ViewNumber(viewManager_.CurrentId())));
      return 0;
    case kMsgViewSelection:
      return 0;
    case kMsgSyncProgress:
      sync_.OnProgress(w);
      return 0;
    case kMsgSyncEnded:
      sync_.OnEnded(pim_.GetStore(), w);
      return 0;
    case kMsgEditItem:
    case kMsgNewItem:
      OnEditorVerb(message, wparam, lparam);
      return 0;
    case kMsgInstallUpdate: {
      // The offer is owned by the window in front (the About page while it is open).
      const ui::WindowId front = ui::ActiveWindow();
      // Falls back to the main window when nothing is active or the active window is gone.
      const ui::WindowId owner = front && ui::Exists(front) ? front : MainWindow();
      return OfferUpdateInstall(MessageOwnerOf(owner), wparam, lparam) ? 1 : 0;
    }
    case kMsgColoursReloaded:
      colours_.LoadScheme();
      plat::sound::Play(plat::sound::Event::Information);
      if (view) ui::Post(view, kMsgColoursReloaded, 0, 0);
      Trace("colours reloaded");
      return 0;
    case kMsgOfferDefaultPrograms:
      OfferDefaultPrograms();
      return 0;
    case kMsgImportQueued:
      // Before the splash ends, the import is only flagged; EndSplash posts it again.
      if (started_) ImportQueuedFiles();
      else importsQueued_ = true;
      return 0;
    case kMsgSaveSettings:
      if (writesFiles_) {
        colours_.Save();
        settings_.Save();
      }
      Trace("settings saved");
      return 0;
    case kMsgReloadSettings:
      plat::sound::Play(plat::sound::Event::Information);
      // The reloaded file replaces the options in memory without saving, and the views are told
      // through the colours message.
      settings_.Load();
      // The reloaded file's fonts and view order take effect as at start-up.
      ApplyFontOptions();
      viewManager_.SetOrderFromText(viewManager_.CurrentId(), settings_.TextValue(u"App.ViewOrder"));
      images_.ReleaseBitmap(4);
      if (view) ui::Post(view, kMsgColoursReloaded, 0, 0);
      Trace("settings reloaded");
      return 0;
    case kMsgBringToFront:
      // A contact card in front is closed first (as with OK).
      if (const ui::WindowId card = ShownContactCard()) ui::EndModal(card, 1);
      ui::BringToTop(w);
      ui::Activate(w);
      return 0;
    default:
      return ui::DefaultProc(w, message, wparam, lparam);
  }
}

// ---- The script ----------------------------------------------------------------------

bool CApplication::BackgroundBusy() {
  // Until the splash ends the first view is not there to take the keys.
  bool any = !started_.load();
  for (auto& v : views_) any = any || v->IsLoading() || v->IsPainting();
  if (lists_) {
    // WaitIdle(0) only checks, without waiting.
    any = any || lists_->Tasks().IsLoading() || lists_->Contacts().IsLoading() || !lists_->Appointments().WaitIdle(0);
  }
  // A change the program wrote (a tap that completed a task) reaches the lists
  // and views through the store's change log (delivered only to a connection
  // that receives changes).
  if (plat::store::Store* store = pim_.GetStore(); store && pim_.MadeNotifyWindow()) {
    any = any || !store->ChangesDelivered();
  }
  return any;
}

// Runs on its own thread. It plays either the driver callback or the parsed script, writing
// results to scriptOutput or standard output. Errors go to standard error and set scriptFailed_,
// which Run turns into its exit code. It always ends by posting Close to closeTarget.
void CApplication::RunScript(const AppRunOptions& options, ui::WindowId closeTarget) {
  plat::testkit::Driver driver;
  // A step waits until things have settled, so a picture shows what the user sees.
  auto settle = [&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      if (driver.WaitIdle() && !BackgroundBusy() && driver.WaitIdle() && !BackgroundBusy()) return;
      plat::Thread::SleepReal(10);
    }
  };
  driver.WaitIdle();
  if (options.driver) {
    options.driver();
  } else {
    std::vector<plat::testkit::Step> steps;
    std::string error;
    std::string text;
    {
      std::ifstream in(options.scriptPath, std::ios::binary);
      // An unreadable file leaves the text empty; parsing is skipped because the error is already
      // set.
      if (!in) error = "cannot read " + options.scriptPath;
      text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (error.empty() && !plat::testkit::ParseScript(text, steps, error)) error = options.scriptPath + ": " + error;
    std::ofstream file;
    if (!options.scriptOutput.empty()) file.open(options.scriptOutput);
    std::ostream& out = options.scriptOutput.empty() ? std::cout : file;
    // Steps run one at a time, each after the program has settled; the first failing step stops
    // the rest.
    for (const auto& step : steps) {
      if (!error.empty()) break;
      settle();
      if (!driver.Run({step}, out, error)) break;
    }
    if (error.empty()) {
      settle();
      // An answer given for a box that never opened is a step that did not happen.
      if (const std::size_t left = ui::TakeUnusedAnswers(); left > 0)
        error = options.scriptPath + ": " + std::to_string(left) + " answer(s) with no message box";
    }
    if (!error.empty()) {
      std::cerr << "daymire: script: " << error << "\n";
      scriptFailed_.store(true);
    }
  }
  settle();
  // The close is posted even after an error, so the message loop always ends.
  ui::Post(closeTarget, ui::msg::Close);
}

// ---- The entry routine ----------------------------------------------------------------

int CApplication::Run(std::u16string_view commandLineText, const AppRunOptions& options) {
  FindProgramFolder();
  if (!LoadLanguage()) return 0;
  // "open", "edit" and "new" need no window.
  if (ParseCommandLine(commandLineText, options)) return scriptFailed_.load() ? kExitScriptFailed : 0;
  desktopIntegration_ = options.desktopIntegration;
  if (!options.importFiles.empty()) {
    // The queue is written before the instance check, so a forwarded kMsgImportQueued finds these
    // files already queued.
    importsQueued_ = QueueImports(options.importFiles);
    if (!importsQueued_) LogText(u"Import: the import queue could not be written.");
  }
  if (SingleInstance(options)) return 0;
  // Reached only when this process runs, so a verb that needs another instance is refused here.
  if (VerbNeedsRunningInstance(commandLine_.Verb())) return RefuseWithoutInstance();
  if (options.announce) options.announce();
  // The reminders reach the user whether or not the program runs: make sure
  // the service of this root does.
  if (options.startReminders && writesFiles_)
    Trace("reminder service " + StartReminderService(plat::notify::ExecutableFolder(), instanceRoot_));
  if (!DefineMainWindowClass()) return 0;
  RegisterViews();
  // The PIM logon comes before the data files: the categories read the
  // store, and a logon without the notification receiver would have to be
  // undone (closing and reopening the store) to receive store changes.
  loggedOn_ = pim_.Logon(nullptr, true, this, 0, nullptr);
  // Settings are loaded here, before OpenScreen and the services, which read them.
  SetUpDataFiles();
  // The screen first: a real window's desktop decides the dots per inch.
  std::unique_ptr<plat::display::Display> display = OpenScreen(options);
  // After OpenScreen, because the view resources take the dpi the display set.
  SetUpViewServices();
  SetUpSettingsPages();
  const ui::WindowId main = MakeMainWindow();
  if (!main) {
    plat::sound::Play(plat::sound::Event::Error);
    return 0;
  }
  AttachViews(main);
  ConnectStore();
  DressMainWindow(main);
  ShowSplash(main);
  // No view to show ends the run with 0.
  if (!ChooseStartView()) return 0;
  StartFirstLoad();
  // The splash delay is passed on so the loop can advance a fixed clock by it.
  const std::uint32_t splashDelay = StartTimers(main);
  desktopKeys_ = std::make_unique<CDesktopKeys>(main);
  RunMessageLoop(main, options, splashDelay);
  desktopKeys_.reset();
  undo_.Detach();
  // The size is remembered only for a real, resizable window.
  if (display && !display->Headless() && !options.fixedDevice) RememberScreenSize(ui::ScreenSize());
  CloseRegistryNotifications();
  if (instance_) instance_->StopListening();
  return scriptFailed_.load() ? kExitScriptFailed : 1;
}

// ---- The start-up steps, in the order Run takes them -------------------------------------

void CApplication::FindProgramFolder() {
  // The paths are built again later in SetUpDataFiles; here only the program folder is needed, for
  // the language resources.
  programFile_ = CeString(std::u16string_view(plat::fs::ProgramFilePath()));
  CDataFolders& folders = DataFolders();
  folders.BuildPaths(programFile_.View().data());
  programFolder_ = folders.FolderPath(CDataFolders::kProgram);
}

bool CApplication::LoadLanguage() { return LanguageModuleLoaded() || LoadLanguageResources(programFolder_); }

bool CApplication::ParseCommandLine(std::u16string_view commandLineText, const AppRunOptions& options) {
  // Keeps at most kBufferSize - 1 characters. An empty command line is not parsed, so RunItemVerb
  // sees no verb and returns false.
  const std::u16string_view cut = commandLineText.substr(0, CCommandLine::kBufferSize - 1);
  if (!cut.empty()) commandLine_.Parse(cut);
  return RunItemVerb(options);
}

bool CApplication::DefineMainWindowClass() {
  // Defined once per process; later calls find the class and return true.
  if (ui::IsClassDefined(kMainWindowClass)) return true;
  ui::WindowClass wc;
  wc.name = kMainWindowClass;
  wc.proc = [](ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) -> std::intptr_t {
    // The creation parameter is the application object; later messages find it again.
    if (m == ui::msg::Create && lp != 0) {
      const auto* params = reinterpret_cast<const ui::WindowParams*>(lp);
      ui::SetUserData(w, params->createParam);
    }
    auto* app = reinterpret_cast<CApplication*>(ui::UserData(w));
    return app ? app->MainProc(w, m, wp, lp) : ui::DefaultProc(w, m, wp, lp);
  };
  wc.background = gdi::kWhite;
  return ui::DefineClass(wc);
}

// Views missing from views_ are skipped; the rest are added in the listed order.
void CApplication::RegisterViews() {
  // The views in their order, every one enabled, Week current.
  const std::vector<ViewId> order = {ViewId::kToday, ViewId::kAgenda,   ViewId::kWeek,  ViewId::kMonth,
                                     ViewId::kTasks, ViewId::kContacts, ViewId::kSearch};
  for (ViewId id : order) {
    for (auto& v : views_) {
      if (v->Id() == id) viewManager_.AddView(v.get());
    }
  }
  viewManager_.SetOrder(ViewId::kWeek, order);
}

// Sets where sounds go, opens the display if asked, and works out headless_ and scripted_. Both
// the windowed and the windowless paths call it before their services.
std::unique_ptr<plat::display::Display> CApplication::OpenScreen(const AppRunOptions& options) {
  std::unique_ptr<plat::display::Display> display;
  // A headless run's sounds go to the trace ("sound dialog-question").
  plat::sound::SetSink(options.headless ? plat::sound::Sink([](plat::sound::Event e) {
    TraceLine("sound " + std::string(plat::sound::ThemeName(e)));
  })
                                        : plat::sound::Sink());
  if (options.makeDisplay) {
    const auto& profile = plat::device::Current();
    plat::display::DisplayOptions d;
    d.width = profile.screenWidth;
    d.height = profile.screenHeight;
    d.headless = options.headless;
    d.resizable = !options.fixedDevice;
    if (d.resizable && !d.headless && !plat::display::NoGraphicalSession()) {
      // A resizable desktop window opens at the size remembered from the last run, with the device
      // size as the fallback.
      const gdi::Size last = RememberedScreenSize(gdi::Size{d.width, d.height});
      d.width = last.cx;
      d.height = last.cy;
    }
    plat::handoff::SetHeadless(options.headless);
    display = plat::display::OpenDisplay(d);
    // Without --device the window draws at the desktop's size.
    if (d.resizable && display && !display->Headless()) {
      plat::device::SetDisplayDpi(display->DesktopDpi());
      Trace("dpi " + std::to_string(plat::device::Current().dpiY));
    }
  }
  // Also headless when no display was made, or the one made reports itself headless.
  // OfferDefaultPrograms and ExchangeContextNow read this.
  headless_ = options.headless || !display || display->Headless();
  scripted_ = !options.scriptPath.empty() || static_cast<bool>(options.driver);
  // The calling thread, which runs the message loop, becomes the input thread.
  ui::SetInputThread();
  return display;
}

ui::WindowId CApplication::MakeMainWindow() {
  // Installed before the window exists, since the views reach OnAppCommand through it.
  CView::SetAppCommandHandler([this](int id) { return OnAppCommand(id); });
  ui::WindowParams params;
  params.className = kMainWindowClass;
  params.text = kProgramTitle;
  params.style = 0;
  params.createParam = reinterpret_cast<std::intptr_t>(this);
  params.rect = MainWindowRect();
  const ui::WindowId main = ui::MakeWindow(params);
  if (!main) return main;
  Trace("main window");
  // From here on questions are boxes of the window system (scripts answer them).
  SetMessagePresenter(WindowMessagePresenter);
  // Only the lock holder listens, so forwarded requests reach the process that owns the files.
  if (instance_ && instance_->Holds()) {
    instance_->Listen([this](const plat::instance::Request& r) { OnInstanceRequest(r); });
  }
  return main;
}

void CApplication::AttachViews(ui::WindowId main) {
  // The views' parent and the user's order.
  viewManager_.SetParent(main);
  // Back past the oldest view hands control to the previous program: on the
  // desktop the window is minimised, and the program runs on as it would on
  // the device (a headless screen has no window to minimise).
  viewManager_.SetLeaveHandler([this] {
    Trace(plat::display::MinimiseWindow() ? "leave: minimised" : "leave: no window to minimise");
  });
  // The saved order is applied with the current view kept current.
  viewManager_.SetOrderFromText(viewManager_.CurrentId(), settings_.TextValue(u"App.ViewOrder"));
}

// Makes sure the connection receives store changes. A logon without the notification receiver is
// undone and redone, and changes are then queued for the main window as kMsgStoreChangesQueued.
void CApplication::ConnectStore() {
  // A connection that is logged on without the notification receiver logs on
  // again with it, or no store change would ever reach the program.
  if (pim_.IsLoggedOn() && !pim_.MadeNotifyWindow()) pim_.Logoff();
  if (!pim_.IsLoggedOn()) loggedOn_ = pim_.Logon(nullptr, true, this, 0, nullptr);
  pim_.SetChangeTarget(notifyTarget_.get(), kMsgStoreChangesQueued, &categories_);
  if (loggedOn_) pim_.SetAllNotifications(3);
  lists_->Appointments().SetPropertyFlags(0xD3);
  lists_->ObserveChanges();
  undo_.Attach(pim_.GetStore());
  // A failed logon is only traced; the program still starts with whatever the lists can read.
  if (!loggedOn_) Trace("pim logon failed");
  if (StoreReadOnly()) {
    std::fprintf(stderr, "daymire: %s is read-only: it is shown as it is, changes are refused\n",
                 pim_.GetStore()->Path().c_str());
    LogText(u"The PIM store is read-only: changes are refused.");
    Trace("store read-only");
  }
}

// The title shows the version during the splash; EndSplash replaces it. With the bar present, the
// window loses the bar's height: a 240 x 320 screen and a 26-high bar give 240 x 294.
void CApplication::DressMainWindow(ui::WindowId main) {
  // The empty soft-key bar, the title, the Back key, the size.
  startMenuBar_ = ui::MakeSoftKeyBar(main, ui::SoftKey{}, ui::SoftKey{});
  const CeString version = VersionText();
  ui::SetText(main, plat::PrintToString(u"%s %s", kProgramTitle, std::u16string(version.View()).c_str()));
  ui::OverrideKey(main, ui::key::Back);
  if (startMenuBar_) {
    gdi::Rect r = MainWindowRect();
    r.bottom -= ui::SoftKeyBarHeight();
    ui::Place(main, r);
  }
}

void CApplication::ShowSplash(ui::WindowId main) {
  ui::Show(main, true);
  ui::Activate(main);
  // Paints at once, so the splash shows before the first load starts.
  ui::UpdateNow(main);
  Trace("splash");
}

// The notify timer delays the registry watches. App.SplashDelay defaults to 1500 ms, and 0 ends
// the splash at once, before the loop starts.
std::uint32_t CApplication::StartTimers(ui::WindowId main) {
  ui::StartTimer(main, kNotifyTimer, kNotifyDelayMs);
  const std::uint32_t splashDelay = settings_.Number(u"App.SplashDelay", 1500);
  if (splashDelay == 0) EndSplash();
  else ui::StartTimer(main, kSplashTimer, splashDelay);
  return splashDelay;
}

// Runs the main message loop with a watcher thread that turns close requests into Close posts,
// plus the script thread when one is asked for. Both threads are joined before return.
void CApplication::RunMessageLoop(ui::WindowId main, const AppRunOptions& options,
                                  std::uint32_t splashDelay) {
  // The script (if any) runs on a thread of its own.
  const bool scripted = !options.scriptPath.empty() || static_cast<bool>(options.driver);
  std::thread script;
  std::atomic<bool> loopRunning{true};
  if (scripted) {
    // A fixed clock only moves when advanced: let the splash time pass.
    if (plat::Clock::IsFixed() && splashDelay > 0) plat::Clock::Advance(splashDelay);
    script = std::thread([this, &options, main] { RunScript(options, main); });
  }
  // Closes the program on request (a signal) and, on a fixed clock without a
  // script, lets the splash time pass in real time.
  g_closeRequested.store(false);
  std::thread watcher([this, main, scripted, &loopRunning] {
    while (loopRunning.load()) {
      plat::Thread::SleepReal(100);
      if (g_closeRequested.exchange(false)) ui::Post(main, ui::msg::Close);
      // Without a script, a fixed clock moves 100 ms per real 100 ms until the splash ends, so the
      // splash timer can fire.
      if (!scripted && !started_.load() && plat::Clock::IsFixed()) plat::Clock::Advance(100);
    }
  });
  ui::RunMessageLoop();
  // The watcher sees this within one 100 ms sleep. It and the script thread read locals of this
  // function, so both are joined before it returns.
  loopRunning.store(false);
  watcher.join();
  if (script.joinable()) script.join();
  Trace("loop ended");
}
