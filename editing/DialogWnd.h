// CDialogWnd: the base of every modal dialog. The dialog is made empty (its
// children are made in code), its window messages are routed to the virtual
// operations below in a fixed order, a title strip may run across its top,
// the soft-key bar is made from a menu built in code, and the dialog gets
// the device's full-screen, input-panel and Back-key behaviour on both
// editions (touch: full screen with the panel put down; keypad: full screen).
//
// The Back key is taken over as a hot key by every dialog: its press does
// nothing, its release calls Accept, which by default ends the dialog with 1
// (the same result as the accepting soft key), so Back never throws the
// user's edits away. A dialog that must check or save before it closes
// overrides Accept (and runs the same code for its accepting command).
//
// Threads: the window thread only; dialogs run modally on it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/controls/Menu.h"
#include "platform/gdi/Icon.h"
#include "platform/window/Window.h"

class COptionStore;

// Dialog templates: full screen with a caption, and without one.
inline constexpr int kDialogTemplateCaptioned = 350;
inline constexpr int kDialogTemplatePlain = 351;

// Commands of the standard soft keys.
inline constexpr std::uint32_t kCmdDialogDone = 11004;
inline constexpr std::uint32_t kCmdDialogCancel = 11005;
inline constexpr std::uint32_t kCmdDialogOk = 11000;
inline constexpr std::uint32_t kCmdDialogCancel2 = 11003;
inline constexpr std::uint32_t kCmdResetItem = 12000;
inline constexpr std::uint32_t kCmdResetPage = 12001;
inline constexpr std::uint32_t kCmdMoreOptions = 9600;

// Window classes.
inline constexpr char16_t kDialogClass[] = u"DM:Dialog";
inline constexpr char16_t kTitleStripClass[] = u"DlgBar.2";

// The standard soft-key menus: kind 1 (Done), 2 (Done, Cancel), 4 (OK,
// Cancel), 6 (Done and a menu with Cancel and Reset Item). The first item is
// the left soft key, the second (a command or a popup) the right one.
plat::ui::MenuPtr StandardSoftKeyMenu(int kind);

// Title strip metrics for the screen's vertical dots per inch: the strip's
// height (the rule included), the rule's thickness and the icon size.
struct TitleStripMetrics {
  int height = 22;
  int rule = 1;
  int iconSize = 16;
};
TitleStripMetrics TitleStripMetricsFor(int dpiY);
// Set once at start-up (the screen's resolution).
void SetTitleStripMetrics(int dpiY);
const TitleStripMetrics& CurrentTitleStripMetrics();

// What the dialogs read of the frame: the colour scheme for the strip
// ("Opt.TitleBar1", "Opt.TitleBar2", "Opt.TitleBarTxt"; built-in colours when
// absent) and the loader of the program's icons by id.
using DialogIconLoader = std::function<plat::gdi::IconPtr(int iconId, int size)>;
void SetDialogServices(const COptionStore* colours, DialogIconLoader icons);

class CDialogWnd {
 public:
  CDialogWnd();
  virtual ~CDialogWnd();
  CDialogWnd(const CDialogWnd&) = delete;
  CDialogWnd& operator=(const CDialogWnd&) = delete;

  // Runs the dialog; returns the code given to EndDialogWith (-1 when the
  // dialog could not be made).
  virtual int DoModal(plat::ui::WindowId parent, int templateId, const std::u16string& title,
                      bool showTitleStrip, int titleIconId);

  virtual std::intptr_t OnInitDialog(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                                     unsigned initFlags);
  virtual void OnSize(plat::ui::WindowId w, int sizeType, int width, int height);
  virtual void LayoutControls(plat::ui::WindowId w, const plat::ui::Rect& client);
  virtual void OnKillFocus(plat::ui::WindowId gaining) {}
  virtual void OnSetFocus(plat::ui::WindowId losing) {}
  virtual std::intptr_t OnNotify(plat::ui::WindowId w, std::intptr_t header, plat::ui::WindowId from,
                                 int fromId, int code) {
    return 0;
  }
  virtual void OnTimer(plat::ui::WindowId w, std::uintptr_t id) {}
  virtual void OnHotKey(plat::ui::WindowId w, int id, std::uint32_t modifiers, std::uint32_t key);
  virtual void OnCommand(plat::ui::WindowId w, std::uint32_t id, plat::ui::WindowId control,
                         std::uint32_t code) {}
  virtual void OnSettingChange(plat::ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam);
  virtual void OnDestroy(plat::ui::WindowId w) {}
  virtual void OnClose(plat::ui::WindowId w) {}
  virtual void OnActivate(plat::ui::WindowId w, int state, plat::ui::WindowId other, bool minimised) {}
  virtual std::intptr_t OnCtlColor(plat::ui::WindowId w, std::intptr_t dc, plat::ui::WindowId control,
                                   int kind) {
    return 0;
  }
  virtual std::intptr_t OnGetDlgCode(plat::ui::WindowId w, std::intptr_t message) { return 0; }
  virtual void OnDrawItem(plat::ui::WindowId w, int controlId, std::intptr_t record) {}
  virtual std::intptr_t OnKeyDown(std::uint32_t key, std::intptr_t keyData) { return 0; }
  virtual void OnInitMenuPopup(plat::ui::WindowId w, std::uintptr_t menu, int index, bool systemMenu) {}
  virtual std::intptr_t OnPaint() { return 1; }
  virtual std::intptr_t OnOtherMessage(plat::ui::WindowId w, std::uint32_t message, std::uintptr_t wparam,
                                       std::intptr_t lparam) {
    return 0;
  }
  // Back released: by default the dialog is accepted (ends with 1).
  virtual void Accept() { EndDialogWith(1); }

  void EndDialogWith(int code);
  // Makes the soft-key bar from a menu (first item left, second right),
  // replacing the one there was; none when the menu is empty.
  plat::ui::WindowId CreateMenuBar(plat::ui::WindowId parent, const plat::ui::MenuPtr& menu,
                                   bool keepInputButton = false);
  plat::ui::WindowId MenuBar() const { return menuBar_; }
  // Hands the Back key (press and release) to the dialog as a hot key.
  void OverrideBackKey();
  // The same for up to five keys.
  void OverrideKeys(const std::vector<std::uint32_t>& keys);
  // The strip's right-hand icons (at most 10) and the spacing between them.
  void SetTitleIcons(int spacing, std::vector<plat::gdi::IconPtr> icons);
  // How many icons the title strip shows at its right (0 without a strip).
  int TitleIconCount() const;
  void SetTitle(const std::u16string& title);

  plat::ui::WindowId Window() const { return window_; }
  plat::ui::WindowId TitleStrip() const { return strip_; }
  int TemplateId() const { return templateId_; }
  const std::u16string& Title() const { return title_; }

 protected:
  plat::ui::WindowId window_;
  plat::ui::WindowId menuBar_;
  int templateId_ = kDialogTemplateCaptioned;
  std::u16string title_;
  bool showTitleStrip_ = false;
  int titleIconId_ = -1;
  plat::ui::WindowId strip_;

 private:
  friend std::intptr_t DialogProc(plat::ui::WindowId, std::uint32_t, std::uintptr_t, std::intptr_t);
  void MakeTitleStrip();
};
