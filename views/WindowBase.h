// CWindow (views/WindowBase.h, the base of the program's windows; the window
// system itself is platform/window/Window.h): a thin object around one window
// of the window system that turns its messages into calls of virtual handlers.
//
// Every handler's default does nothing and leaves the message unhandled; a
// handler that deals with a message calls SetHandled (result), and the
// message then gets no default processing. Unhandled messages go once to the
// default processing: the previous procedure of a subclassed window, else the
// window system's default.
//
// A CWindow belongs to the user-interface thread that made its window; its
// handlers run there. Paint threads of views reach the window only through
// plat::ui::WindowDc and Invalidate, which any thread may call.
#pragma once

#include <cstdint>
#include <memory>

#include "base/CeString.h"
#include "platform/controls/SoftKeyBar.h"
#include "platform/gdi/Dc.h"
#include "platform/window/Window.h"

// The creation data a CWindow hands the window system: the caller's
// parameter and the object.
struct CWindowCreatePair {
  static constexpr std::uint32_t kMagic = 0x43574E44;
  std::uint32_t magic = kMagic;  // tells the pair from other creation data
  std::intptr_t param = 0;
  class CWindow* window = nullptr;
};

// Timer id reserved for the deferred call.
inline constexpr std::uintptr_t kDeferredTimer = 500;

class CWindow {
 public:
  using WindowId = plat::ui::WindowId;
  using Rect = plat::gdi::Rect;

  CWindow();
  virtual ~CWindow();
  CWindow(const CWindow&) = delete;
  CWindow& operator=(const CWindow&) = delete;

  WindowId Handle() const { return window_; }
  WindowId MenuBar() const { return menuBar_; }
  bool IsAttached() const { return attached_; }

  // Fails when the object already has a window. Defines the class on first
  // use with the program's procedure and the background; a class that exists
  // with another procedure (a control) is subclassed at once.
  bool Create(const char16_t* className, const char16_t* title, std::uint32_t style, std::uint32_t exStyle,
              const Rect& rect, WindowId parent, int controlId = 0, std::intptr_t createParam = 0,
              plat::gdi::ColorRef background = plat::ui::kNoBackground);
  // Takes or releases an existing window without owning it.
  void Attach(WindowId window);
  void Detach();
  // Attaches and routes the window's messages through this object; the old
  // procedure handles what the object leaves.
  bool Subclass(WindowId window);
  void Unsubclass();
  void Destroy();

  // Fills the parent's client area when visible or forced.
  void FitToParent(bool force);
  // A new soft-key bar for this window (replacing any other of its).
  bool CreateMenuBar(const plat::ui::SoftKey& left, const plat::ui::SoftKey& right);
  void DestroyMenuBar();
  // Hands up to five device keys to the window as hot keys (0 skipped).
  void OverrideKeys(std::uint32_t key1, std::uint32_t key2 = 0, std::uint32_t key3 = 0, std::uint32_t key4 = 0,
                    std::uint32_t key5 = 0);
  void SetPosition(const Rect& rect);
  CeString GetText() const;
  // Starts timer 500, which calls OnDeferred (param) once.
  void Defer(std::uintptr_t param, std::uint32_t delayMs = 0);

  // The program's window procedure, shared by every CWindow class.
  static std::intptr_t StaticProc(WindowId w, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);
  // The CWindow of a window, or null.
  static CWindow* FromHandle(WindowId w);

 protected:
  void SetHandled(std::intptr_t result = 0) {
    handled_ = true;
    result_ = result;
  }
  void SetDialogResultMode(bool on) { dialogResult_ = on; }
  // The part of the parent's client area that FitToParent gives the window
  // (default: all of it); a window with a strip of its own above it keeps
  // the strip's height free here.
  virtual Rect FitArea(const Rect& parentClient) { return parentClient; }
  // Called on every size change before OnSize, for what the base classes
  // keep in place whatever a subclass does in OnSize.
  virtual void OnFrameSized(int width, int height) {}

  // ---- Handlers, in routing order ------------------------------------------------
  virtual void OnCreate(const CWindowCreatePair* pair) {}
  virtual void OnDestroy() {}
  virtual void OnClose() {}
  virtual void OnActivate(int state, bool minimized, WindowId other) {}
  virtual void OnPaint(plat::gdi::Dc& dc, const Rect& rect) {}
  virtual void OnEraseBkgnd(plat::gdi::Dc* dc) {}
  virtual void OnMeasureItem(int controlId, std::intptr_t record) {}
  virtual void OnDrawItem(int controlId, std::intptr_t record) {}
  virtual void OnCommand(int commandId, WindowId control, int code) {}
  virtual void OnNotify(std::intptr_t header, WindowId sender, int senderId, int code) {}
  virtual std::intptr_t OnMessage(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) { return 0; }
  virtual void OnTimer(std::uintptr_t timerId) {}
  virtual void OnDeferred(std::uintptr_t param) {}
  virtual void OnSize(int sizeType, int width, int height) {}
  virtual void OnMove(int x, int y, int screenX, int screenY) {}
  virtual void OnWindowPosChanged(std::intptr_t record) {}
  virtual void OnVScroll(WindowId bar, int code, int position, const plat::ui::ScrollState& info) {}
  virtual void OnHScroll(WindowId bar, int code, int position, const plat::ui::ScrollState& info) {}
  virtual void OnInitMenuPopup(std::uintptr_t menu, int position, bool systemMenu) {}
  virtual void OnEnterMenuLoop(bool flag) {}
  virtual void OnExitMenuLoop(bool flag) {}
  virtual void OnSettingChange(std::uint32_t flag, const char16_t* section) {}
  virtual void OnCtlColor(std::uintptr_t dc, WindowId control, int kind) {}
  virtual void OnGetDlgCode(std::intptr_t message) {}
  virtual void OnHotKey(int id, std::uint32_t modifiers, std::uint32_t virtualKey) {}
  virtual void OnKeyDown(std::uint32_t virtualKey, std::intptr_t keyData) {}
  virtual void OnKeyUp(std::uint32_t virtualKey, std::intptr_t keyData) {}
  virtual void OnChar(char16_t character, std::intptr_t keyData) {}
  virtual void OnHelp() {}
  virtual void OnLButtonDown(std::uintptr_t flags, int x, int y, int screenX, int screenY) {}
  virtual void OnLButtonUp(std::uintptr_t flags, int x, int y, int screenX, int screenY) {}
  virtual void OnMouseMove(std::uintptr_t flags, int x, int y, int screenX, int screenY) {}
  virtual void OnCaptureChanged(WindowId gaining) {}
  virtual void OnKillFocus(WindowId gaining) {}
  virtual void OnSetFocus(WindowId losing) {}
  virtual void OnDbNotification(std::intptr_t record) {}
  virtual void OnPimItemDeleted(std::uintptr_t wparam, std::intptr_t lparam) {}
  virtual void OnContextMenu(WindowId window, int x, int y, int clientX, int clientY, bool fromKeyboard) {}

  WindowId window_;
  WindowId menuBar_;
  plat::ui::WindowProc previousProc_;
  bool attached_ = false;
  bool handled_ = false;
  std::intptr_t result_ = 0;
  bool dialogResult_ = false;
  std::uintptr_t deferredParam_ = 0;
  std::intptr_t dialogMessageResult_ = 0;

 private:
  std::intptr_t Route(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);
  std::intptr_t DefaultProcessing(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);
  // Whether this object installed its procedure on a foreign window.
  bool subclassed_ = false;
};
