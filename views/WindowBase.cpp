/*
 * Ties each window-system window to its CWindow object and turns the window's messages into calls
 * of the object's virtual handlers. Create hands a CWindowCreatePair through window creation, and
 * StaticProc binds the object to the window (user data) when the Create message arrives. Later
 * messages find the object through FromHandle and go to Route, which decodes wparam and lparam for
 * each message, calls the matching handler, and uses DefaultProcessing only when the handler did
 * not call SetHandled. On Destroy the object unhooks itself from the window, so the destructor has
 * something left to release only when the window still exists.
 */
#include "views/WindowBase.h"

#include "platform/store/StoreTypes.h"
#include "platform/window/Messages.h"

namespace ui = plat::ui;
namespace gdi = plat::gdi;

CWindow::CWindow() = default;

CWindow::~CWindow() {
  // Only a window the object made and holds unattached is destroyed here. Destroying it runs
  // Route's Destroy case, which clears window_, so the next block usually finds nothing. Attached
  // or subclassed windows are released but left alive.
  if (window_ && !attached_) {
    const WindowId w = window_;
    ui::Destroy(w);  // OnDestroy runs here while the object still exists
  }
  if (window_) {
    if (subclassed_) Unsubclass();
    else Detach();
  }
}

CWindow* CWindow::FromHandle(WindowId w) {
  if (!w) return nullptr;
  // The user data is set by StaticProc or Subclass and reset to 0 on destroy or Unsubclass. A
  // window without a bound object therefore gives null.
  return reinterpret_cast<CWindow*>(ui::UserData(w));
}

bool CWindow::Create(const char16_t* className, const char16_t* title, std::uint32_t style, std::uint32_t exStyle,
                     const Rect& rect, WindowId parent, int controlId, std::intptr_t createParam,
                     plat::gdi::ColorRef background) {
  if (window_) return false;
  // A null or empty class name fails before anything is defined.
  const std::u16string name(className ? className : u"");
  if (name.empty()) return false;
  bool foreignClass = false;
  // The background is used only when the class is first defined. A later Create with the same name
  // and another background does not change it.
  if (!ui::IsClassDefined(name)) {
    ui::WindowClass wc;
    wc.name = name;
    wc.proc = &CWindow::StaticProc;
    wc.background = background;
    if (!ui::DefineClass(wc)) return false;
  } else {
    // A class of ours has StaticProc as its procedure.
    const ui::WindowProc proc = ui::ClassProc(name);
    // The procedure counts as foreign unless it holds exactly StaticProc as a plain function
    // pointer of this signature.
    const auto* target = proc.target<std::intptr_t (*)(WindowId, std::uint32_t, std::uintptr_t, std::intptr_t)>();
    foreignClass = target == nullptr || *target != &CWindow::StaticProc;
  }
  ui::WindowParams params;
  params.className = name;
  params.text = title ? title : u"";
  params.style = style;
  params.exStyle = exStyle;
  params.rect = rect;
  // Child windows take the given window as parent, and top-level windows take it as owner.
  if (style & ui::style::Child) params.parent = parent;
  else params.owner = parent;
  params.controlId = controlId;
  // The pair lives on the stack, so it is valid only during MakeWindow. That is exactly when
  // StaticProc reads it on the Create message.
  CWindowCreatePair pair;
  pair.param = createParam;
  pair.window = this;
  params.createParam = reinterpret_cast<std::intptr_t>(&pair);
  const WindowId w = ui::MakeWindow(params);
  if (!w) {
    // window_ may have been set by StaticProc during a creation that then failed, so it is
    // cleared.
    window_ = {};
    return false;
  }
  // StaticProc never ran for a foreign class, so the object is bound only here.
  if (foreignClass) Subclass(w);
  return static_cast<bool>(window_);
}

// No user data or procedure is installed, so the attached window's messages do not reach this
// object.
void CWindow::Attach(WindowId window) {
  window_ = window;
  attached_ = true;
}

void CWindow::Detach() {
  window_ = {};
  attached_ = false;
}

bool CWindow::Subclass(WindowId window) {
  if (!ui::Exists(window)) return false;
  window_ = window;
  attached_ = true;
  // The user data goes in before the procedure, so the first message through StaticProc already
  // finds the object.
  ui::SetUserData(window, reinterpret_cast<std::intptr_t>(this));
  previousProc_ = ui::SetProc(window, &CWindow::StaticProc);
  subclassed_ = true;
  return true;
}

void CWindow::Unsubclass() {
  // The old procedure is restored only while the window still exists. The fields are reset either
  // way.
  if (window_ && subclassed_ && ui::Exists(window_)) {
    ui::SetProc(window_, previousProc_);
    ui::SetUserData(window_, 0);
  }
  previousProc_ = nullptr;
  subclassed_ = false;
  Detach();
}

void CWindow::Destroy() {
  if (window_) ui::Destroy(window_);
}

void CWindow::FitToParent(bool force) {
  if (!window_) return;
  const bool visible = ui::IsVisible(window_);
  // A hidden window is moved only when forced, and it is invalidated only when it is visible.
  if (!visible && !force) return;
  const WindowId parent = ui::Parent(window_);
  if (!parent) return;
  ui::Place(window_, FitArea(ui::ClientRect(parent)));
  if (visible) ui::Invalidate(window_);
}

bool CWindow::CreateMenuBar(const plat::ui::SoftKey& left, const plat::ui::SoftKey& right) {
  if (!window_) return false;
  // Any previous bar is destroyed first, so the window has at most one bar made here.
  DestroyMenuBar();
  menuBar_ = ui::MakeSoftKeyBar(window_, left, right);
  return static_cast<bool>(menuBar_);
}

void CWindow::DestroyMenuBar() {
  if (menuBar_ && ui::Exists(menuBar_)) ui::Destroy(menuBar_);
  menuBar_ = {};
}

void CWindow::OverrideKeys(std::uint32_t key1, std::uint32_t key2, std::uint32_t key3, std::uint32_t key4,
                           std::uint32_t key5) {
  if (!window_) return;
  for (std::uint32_t k : {key1, key2, key3, key4, key5}) {
    if (k != 0) ui::OverrideKey(window_, k);
  }
}

void CWindow::SetPosition(const Rect& rect) {
  if (window_) ui::Place(window_, rect);
}

CeString CWindow::GetText() const {
  if (!window_) return CeString();
  const std::u16string text = ui::Text(window_);
  return CeString(std::u16string_view(text));
}

void CWindow::Defer(std::uintptr_t param, std::uint32_t delayMs) {
  if (!window_) return;
  // There is a single parameter slot, so a second Defer before the timer fires overwrites the
  // first parameter.
  deferredParam_ = param;
  ui::StartTimer(window_, kDeferredTimer, delayMs);
}

std::intptr_t CWindow::StaticProc(WindowId w, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  // On creation, lparam carries the WindowParams. The magic value keeps creation data that is not
  // a CWindowCreatePair from being taken as one.
  if (message == ui::msg::Create && lparam != 0) {
    const auto* params = reinterpret_cast<const ui::WindowParams*>(lparam);
    const auto* pair = reinterpret_cast<const CWindowCreatePair*>(params->createParam);
    if (pair && pair->magic == CWindowCreatePair::kMagic && pair->window) {
      CWindow* self = pair->window;
      self->window_ = w;
      self->attached_ = false;
      ui::SetUserData(w, reinterpret_cast<std::intptr_t>(self));
      self->handled_ = false;
      self->result_ = 0;
      self->OnCreate(pair);
      return self->handled_ ? self->result_ : 0;
    }
  }
  CWindow* self = FromHandle(w);
  if (!self) return 1;  // no object yet: no default processing either
  return self->Route(message, wparam, lparam);
}

std::intptr_t CWindow::DefaultProcessing(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  if (previousProc_) return ui::CallProc(previousProc_, window_, message, wparam, lparam);
  return ui::DefaultProc(window_, message, wparam, lparam);
}

std::intptr_t CWindow::Route(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  using namespace plat::ui;
  namespace gdi = plat::gdi;
  // Each message starts unhandled with result 0, so a handler that does nothing leads to default
  // processing.
  handled_ = false;
  result_ = 0;
  const WindowId self = window_;
  bool defaultFirst = false;  // menu-loop end: default processing before the handler
  std::intptr_t defaultResult = 0;
  // Converts the signed client coordinates in lparam to screen coordinates as well, for the mouse
  // handlers.
  auto point = [&](int& x, int& y, int& sx, int& sy) {
    x = SignedLow(lparam);
    y = SignedHigh(lparam);
    const gdi::Point s = ToScreen(self, gdi::Point{x, y});
    sx = s.x;
    sy = s.y;
  };
  switch (message) {
    case msg::Destroy: {
      OnDestroy();
      // The handler's outcome is saved before default processing runs. The object unhooks only
      // afterwards, so the default step still sees the procedure and user data in place.
      const bool wasHandled = handled_;
      const std::intptr_t r = result_;
      std::intptr_t d = 0;
      if (!wasHandled) d = DefaultProcessing(message, wparam, lparam);
      // The window is gone for this object.
      if (subclassed_) Unsubclass();
      else {
        SetUserData(self, 0);
        Detach();
      }
      // The bar handle is only forgotten here, not destroyed.
      menuBar_ = {};
      return wasHandled ? r : d;
    }
    case msg::Close: OnClose(); break;
    case msg::Activate: OnActivate(static_cast<int>(LowWord(wparam)), HighWord(wparam) != 0,
                                   WindowId{static_cast<std::uint32_t>(lparam)}); break;
    case msg::Paint: {
      PaintScope scope(self);  // validates the window
      OnPaint(scope.dc(), scope.rect());
      // Paint never gets default processing, even when unhandled, because the scope has already
      // validated the window.
      return handled_ ? result_ : 0;
    }
    case msg::EraseBackground: OnEraseBkgnd(reinterpret_cast<gdi::Dc*>(wparam)); break;
    case msg::MeasureItem: OnMeasureItem(static_cast<int>(wparam), lparam); break;
    case msg::DrawItem: OnDrawItem(static_cast<int>(wparam), lparam); break;
    case msg::Command:
      OnCommand(static_cast<int>(LowWord(wparam)), WindowId{static_cast<std::uint32_t>(lparam)},
                static_cast<int>(HighWord(wparam)));
      break;
    case msg::Notify: OnNotify(lparam, WindowId{}, static_cast<int>(wparam), 0); break;
    case msg::Timer:
      // The deferred timer fires once: it is stopped before OnDeferred, so the handler may call
      // Defer again. It always counts as handled.
      if (wparam == kDeferredTimer) {
        StopTimer(self, kDeferredTimer);
        OnDeferred(deferredParam_);
        if (!handled_) SetHandled(0);
      } else {
        OnTimer(wparam);
      }
      break;
    case msg::Size:
      // OnFrameSized runs first, so what the base classes keep in place is set before a subclass's
      // OnSize.
      OnFrameSized(SignedLow(lparam), SignedHigh(lparam));
      OnSize(static_cast<int>(wparam), SignedLow(lparam), SignedHigh(lparam));
      break;
    case msg::Move: {
      const int x = SignedLow(lparam), y = SignedHigh(lparam);
      const WindowId parent = Parent(self);
      // For a child window, the move position is relative to the parent and is converted to screen
      // coordinates. For a top-level window it is used as it stands.
      const gdi::Point s = parent ? ToScreen(parent, gdi::Point{x, y}) : gdi::Point{x, y};
      OnMove(x, y, s.x, s.y);
      break;
    }
    case msg::WindowPosChanged: OnWindowPosChanged(lparam); break;
    case msg::VScroll:
    case msg::HScroll: {
      const ScrollState info = GetScroll(self, message == msg::VScroll ? Bar::Vertical : Bar::Horizontal);
      const WindowId bar{static_cast<std::uint32_t>(lparam)};
      const int code = static_cast<int>(LowWord(wparam));
      const int pos = static_cast<int>(HighWord(wparam));
      if (message == msg::VScroll) OnVScroll(bar, code, pos, info);
      else OnHScroll(bar, code, pos, info);
      break;
    }
    case msg::InitMenuPopup: OnInitMenuPopup(wparam, static_cast<int>(LowWord(static_cast<std::uintptr_t>(lparam))),
                                             HighWord(static_cast<std::uintptr_t>(lparam)) != 0); break;
    case msg::EnterMenuLoop: OnEnterMenuLoop(wparam != 0); break;
    case msg::ExitMenuLoop:
      defaultFirst = true;
      defaultResult = DefaultProcessing(message, wparam, lparam);
      OnExitMenuLoop(wparam != 0);
      break;
    case msg::SettingChange: OnSettingChange(static_cast<std::uint32_t>(wparam),
                                             reinterpret_cast<const char16_t*>(lparam)); break;
    case msg::CtlColorMsgBox: case msg::CtlColorEdit: case msg::CtlColorListBox: case msg::CtlColorButton:
    case msg::CtlColorDialog: case msg::CtlColorScrollBar: case msg::CtlColorStatic:
      // kind is the message's offset from CtlColorMsgBox, so a message box gives 0.
      OnCtlColor(wparam, WindowId{static_cast<std::uint32_t>(lparam)},
                 static_cast<int>(message - msg::CtlColorMsgBox));
      break;
    case msg::GetDialogCode: OnGetDlgCode(lparam); break;
    case msg::HotKey:
      OnHotKey(static_cast<int>(wparam), LowWord(static_cast<std::uintptr_t>(lparam)),
               HighWord(static_cast<std::uintptr_t>(lparam)));
      break;
    case msg::KeyDown:
      // A list with its scroll bar shown pages with the desktop's page keys.
      if (ScrollByKey(self, static_cast<std::uint32_t>(wparam))) return 0;
      OnKeyDown(static_cast<std::uint32_t>(wparam), lparam);
      break;
    case msg::KeyUp: OnKeyUp(static_cast<std::uint32_t>(wparam), lparam); break;
    case msg::Char: OnChar(static_cast<char16_t>(wparam), lparam); break;
    case msg::Help: OnHelp(); break;
    case msg::LButtonDown: case msg::LButtonUp: case msg::MouseMove: {
      int x, y, sx, sy;
      point(x, y, sx, sy);
      if (message == msg::LButtonDown) OnLButtonDown(wparam, x, y, sx, sy);
      else if (message == msg::LButtonUp) OnLButtonUp(wparam, x, y, sx, sy);
      else OnMouseMove(wparam, x, y, sx, sy);
      break;
    }
    case msg::CaptureChanged: OnCaptureChanged(WindowId{static_cast<std::uint32_t>(lparam)}); break;
    case msg::KillFocus: OnKillFocus(WindowId{static_cast<std::uint32_t>(wparam)}); break;
    case msg::SetFocus: OnSetFocus(WindowId{static_cast<std::uint32_t>(wparam)}); break;
    case msg::ContextMenu: {
      const int x = SignedLow(lparam), y = SignedHigh(lparam);
      // A keyboard-invoked menu arrives as -1,-1, and those values are passed on as the client
      // coordinates unchanged.
      const bool keyboard = x == -1 && y == -1;
      const gdi::Point c = keyboard ? gdi::Point{x, y} : FromScreen(self, gdi::Point{x, y});
      OnContextMenu(WindowId{static_cast<std::uint32_t>(wparam)}, x, y, c.x, c.y, keyboard);
      break;
    }
    case msg::Hibernate:
      // Hibernate always goes straight to default processing, and no handler sees it.
      return DefaultProcessing(message, wparam, lparam);
    case plat::store::kMsgDeletedLocal:
      OnPimItemDeleted(wparam, lparam);
      break;
    default: {
      // Any message without its own case goes to OnMessage. When handled in dialog mode, its
      // result is also kept in dialogMessageResult_.
      const std::intptr_t r = OnMessage(message, wparam, lparam);
      if (!handled_) break;
      return dialogResult_ ? (dialogMessageResult_ = r) : r;
    }
  }
  // For the menu-loop end, the handler's result wins if it called SetHandled. Otherwise the
  // default result, already computed before the handler, is returned.
  if (defaultFirst) return handled_ ? result_ : defaultResult;
  // An unhandled message gets default processing exactly once here.
  std::intptr_t r = handled_ ? result_ : DefaultProcessing(message, wparam, lparam);
  if (dialogResult_) dialogMessageResult_ = r;
  return r;
}
