// CApplication: the object that owns everything that lives as long as the
// program runs (settings, colours, device information, categories, the view
// manager with the seven views, the PIM connection and its lists, the parsed
// command line, the image cache), the entry routine with its start-up
// sequence, the main window "Quorvel.Daymire" and its messages, the loading
// chain, and shutdown.
//
// One instance exists per process (Current()). Everything here runs on the
// user-interface thread, except the notify target's Post, which the PIM
// lists' loader threads call, and the instance listener, which only posts.
//
// Only the running instance (the one that holds the device root's instance
// lock) writes "categoryinfo.dat", "daymirecolors.dat" and "daymire.dat" at
// its end: a process that only forwarded its command line, or carried out
// "open", "edit" or "new", leaves them alone.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/ExchangeCommands.h"
#include "app/DesktopKeys.h"
#include "app/SyncCommand.h"
#include "appearance/ColorScheme.h"
#include "appearance/ImageCache.h"
#include "base/CeString.h"
#include "base/Version.h"
#include "pim/UndoJournal.h"
#include "editing/editors/PimPreviewDialog.h"
#include "integration/AddInMenus.h"
#include "integration/DeviceInfo.h"
#include "integration/ShellIntegration.h"
#include "pim/CategoryRegistry.h"
#include "pim/PimConnection.h"
#include "pim/PimLists.h"
#include "platform/instance/Instance.h"
#include "platform/registry/Registry.h"
#include "platform/time/DayWatch.h"
#include "platform/window/Window.h"
#include "settings/SettingsStore.h"
#include "views/AgendaView.h"
#include "views/FrameViews.h"
#include "views/ViewManager.h"

namespace plat::display {
class Display;
}

inline constexpr char16_t kMainWindowClass[] = u"Quorvel.Daymire";

// Timers of the main window.
inline constexpr std::uintptr_t kSplashTimer = 501;
inline constexpr std::uintptr_t kNotifyTimer = 502;
inline constexpr std::uint32_t kNotifyDelayMs = 20000;

// Load flags.
inline constexpr unsigned kLoadedAppointments = 0x1;
inline constexpr unsigned kLoadedContacts = 0x2;
inline constexpr unsigned kLoadedTasks = 0x4;
inline constexpr unsigned kStartedAppointments = 0x1000;
inline constexpr unsigned kStartedContacts = 0x2000;
inline constexpr unsigned kStartedTasks = 0x4000;

// Run's answer when the command line's verb needs a running instance and none runs.
inline constexpr int kExitNoInstance = 3;
// Run's answer when the script (--script) failed: a bad line, a step that did
// not finish in time, or an answer no message box took.
inline constexpr int kExitScriptFailed = 4;

struct AppRunOptions {
  std::string root;          // the device root (Linux folder); the instance lock lives there
  bool headless = false;     // framebuffer instead of a window
  bool makeDisplay = true;   // open a display (tests make the screen themselves)
  std::string scriptPath;    // run this script through the driver, then close
  std::string scriptOutput;  // where dumps go ("" = standard output)
  // Start the reminder service of the root when none runs (the windowed
  // program; headless runs and tests only when asked).
  bool startReminders = false;
  // Called on the script's thread once the program runs (tests drive it
  // here); the program closes when it returns.
  std::function<void()> driver;
  // iCalendar and vCard files named on the command line, to be imported into
  // the store (by the running instance when there is one).
  std::vector<std::string> importFiles;
  // Whether the desktop's files (desktop entry, MIME defaults) follow the
  // default-program choice; off for headless runs unless asked for.
  bool desktopIntegration = false;
  // Called once this process is the running instance of its root (not when
  // it forwarded its line or ran a verb alone), before the window is made.
  std::function<void()> announce;
  // A device profile was named: the real window keeps that device's screen
  // (no resizing). Otherwise the window may take any size and starts at the
  // size it had last time.
  bool fixedDevice = false;
};

// Start-up, loading and shutdown events in order ("switch 3", "load tasks",
// "loaded 0x8005", "write categoryinfo.dat" ...). Set before Run; called on the
// user-interface thread.
using AppTrace = std::function<void(const std::string&)>;
void SetAppTrace(AppTrace trace);

class CApplication {
 public:
  CApplication();
  ~CApplication();
  CApplication(const CApplication&) = delete;
  CApplication& operator=(const CApplication&) = delete;

  static CApplication* Current();

  // The entry routine: 0 when the program stops before the message loop, 1
  // after it.
  int Run(std::u16string_view commandLine, const AppRunOptions& options);

  // ---- Members ---------------------------------------------------------------------
  CSettingsStore& Settings() { return settings_; }
  CColorScheme& Colours() { return colours_; }
  CDeviceInfo& Device() { return *device_; }
  CCategoryRegistry& Categories() { return categories_; }
  CViewManager& ViewManager() { return viewManager_; }
  CPimConnection& Pim() { return pim_; }
  CPimLists& Lists() { return *lists_; }
  CCommandLine& CommandLine() { return commandLine_; }
  CImageCache& Images() { return images_; }
  CShellIntegration& Shell() { return *shell_; }
  CAddInMenus& AddInMenus() { return addInMenus_; }

  plat::ui::WindowId MainWindow() const { return plat::ui::WindowId{mainWindow_.load()}; }
  unsigned LoadFlags() const { return loadFlags_; }
  ViewId StartViewId() const { return startViewId_; }
  bool Started() const { return started_; }
  // Whether background work is under way: the splash, a view's load or paint,
  // a list's load, or a store change not yet delivered to the lists and views
  // (each posts to the window thread when done). Scripts and tests wait until
  // this is false and the window thread is idle, both at once.
  bool BackgroundBusy();
  bool WritesFiles() const { return writesFiles_; }

  // ---- Operations ----------------------------------------------------------------
  bool LoadAppointments();
  bool LoadContacts();
  bool LoadTasks();
  // Carries out the parsed command line against the main window of the
  // running instance: this process's own (target given) or, with forward and
  // no target, the other process's through the instance socket.
  bool ApplyCommandLine(plat::ui::WindowId target, bool forward);
  // Rebuilds the paths, reloads settings, colours and categories and makes
  // sure the PIM connection is logged on.
  void Refresh();
  // The application-wide menu commands; true when handled.
  bool OnAppCommand(int commandId);
  // The general settings page, then the settings and colours are saved and
  // the views told (as after a view's options).
  void ShowGeneralSettingsPage();
  // Imports the files waiting in the device root's import queue and shows
  // each file's report.
  void ImportQueuedFiles();
  // The store, owner and chooser for Import... and Export... (and queued files).
  ExchangeContext ExchangeContextNow();
  // Appends files to the device root's import queue (false when it could not
  // be written).
  static bool QueueImports(const std::vector<std::string>& files);

  // Design pixels at the device profile's resolution (plat::gdi::ScaleForDpi).
  static int ScaleX(int n);
  static int ScaleY(int n);

 private:
  class NotifyTarget;
  class CategoryIconLoader;
  std::intptr_t MainProc(plat::ui::WindowId w, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);
  // The start-up steps of Run, in order. Those that return bool end the run
  // (with 0) when they return false, except ParseCommandLine, SingleInstance
  // and RunItemVerb, which end it when they return true (the work is done).
  void FindProgramFolder();
  bool LoadLanguage();
  bool ParseCommandLine(std::u16string_view commandLineText, const AppRunOptions& options);
  bool RunItemVerb(const AppRunOptions& options);
  // "open" and "edit" of an item without a main window: the item's preview
  // (or a contact's card or editor) on a screen of its own, driven by the
  // script when there is one, until it is closed.
  void ShowItemWithoutWindow(plat::store::ItemKind kind, std::uint32_t id, double date, bool edit,
                             const AppRunOptions& options);
  // What the item preview and the contact screens reach.
  PreviewServices ItemServices();
  // The "edit" and "new" verbs in the running program (kMsgEditItem,
  // kMsgNewItem) and the New commands of the views: the item editors.
  void OnEditorVerb(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);
  void NewItemFromView(int commandId);
  int RefuseWithoutInstance();
  bool StoreReadOnly() const;
  bool SingleInstance(const AppRunOptions& options);
  static bool DefineMainWindowClass();
  void RegisterViews();
  bool SetUpDataFiles();
  std::unique_ptr<plat::display::Display> OpenScreen(const AppRunOptions& options);
  plat::ui::WindowId MakeMainWindow();
  void AttachViews(plat::ui::WindowId main);
  void ConnectStore();
  void DressMainWindow(plat::ui::WindowId main);
  void ShowSplash(plat::ui::WindowId main);
  bool ChooseStartView();
  void StartFirstLoad();
  std::uint32_t StartTimers(plat::ui::WindowId main);  // returns the splash delay
  void RunMessageLoop(plat::ui::WindowId main, const AppRunOptions& options, std::uint32_t splashDelay);
  void EndSplash();
  void PaintSplash(plat::ui::WindowId w);
  // Hands the drawing code and the Agenda what they read (before any view runs).
  void SetUpViewServices();
  // The item font set takes "App.Font"; both sets take "App.Cleartype".
  void ApplyFontOptions();
  // The settings pages' services and the views' options hook.
  void SetUpSettingsPages();
  // The end-of-splash question: make Daymire the default programs?
  void OfferDefaultPrograms();
  // After a settings page: fonts, settings and colours saved, views told.
  void AfterOptions();
  void SetUpRegistryNotifications();
  void CloseRegistryNotifications();
  void OnRegistryNotification(int which);
  void OnListLoaded(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);
  void OnInstanceRequest(const plat::instance::Request& request);
  // Runs the script (or the test's driver), then posts the close request to closeTarget.
  void RunScript(const AppRunOptions& options, plat::ui::WindowId closeTarget);
  void WriteFiles();
  // Hands the dialogs of the appearance and category parts to the views,
  // editors and pages that open them.
  void SetUpDialogHooks();
  // The About page over the window given (the main window or the general settings page).
  void ShowAbout(plat::ui::WindowId parent);
  void Trace(const std::string& text);
  // The desktop's shortcuts (DesktopKeyCommands.cpp).
  void OnDesktopKey(DesktopShortcut shortcut);
  void UndoLastChange();

  // In construction order.
  CSettingsStore settings_;
  CColorScheme colours_;
  std::unique_ptr<CDeviceInfo> device_;
  CCategoryRegistry categories_;
  CViewManager viewManager_;
  CPimConnection pim_;
  std::unique_ptr<CPimLists> lists_;
  CSyncCommand sync_{[this](const std::string& line) { Trace(line); }};  // after the store: ends (cancelled) before it closes
  CUndoJournal undo_;  // after the store: stops watching it before it closes
  std::unique_ptr<CDesktopKeys> desktopKeys_;
  CCommandLine commandLine_;
  CImageCache images_;
  std::unique_ptr<CShellIntegration> shell_;
  CAddInMenus addInMenus_;
  std::vector<std::unique_ptr<CView>> views_;  // Tasks, Contacts, Week, Agenda, Month, Today, Search

  CeString programFile_;
  CeString programFolder_;
  std::string instanceRoot_;
  std::unique_ptr<plat::instance::Instance> instance_;
  std::unique_ptr<NotifyTarget> notifyTarget_;
  std::unique_ptr<CategoryIconLoader> categoryIconLoader_;
  bool viewServicesSet_ = false;
  std::atomic<std::uint32_t> mainWindow_{0};
  plat::ui::WindowId startMenuBar_;
  std::unique_ptr<plat::DayWatch> dayWatch_;
  std::unique_ptr<plat::registry::FileWatch> registryFiles_;
  plat::registry::WatchId syncWatch_ = 0;
  std::atomic<bool> started_{false};
  std::atomic<bool> scriptFailed_{false};
  bool settingsLoaded_ = false;
  bool importsQueued_ = false;
  bool desktopIntegration_ = false;
  bool headless_ = true;
  bool scripted_ = false;  // a script or a test's driver answers the questions
  bool writesFiles_ = false;
  bool loggedOn_ = false;
  unsigned loadFlags_ = 0;
  ViewId startViewId_ = ViewId::kNone;
};

CApplication* App();

// Asks the running program to close as its close command does. Safe to call
// from a signal handler.
void RequestAppClose();
