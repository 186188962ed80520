// CHtmlViewer: the preview's wrapper of the HTML viewer control. The page is
// written into a growing document (no length limit) and handed to the control
// whole by FlushDocument. A link the control reports goes through
// OnLinkTapped: web and mail addresses and, on a device with a phone, phone
// numbers become requests for the link opener (editing/LinkOpener.h); a
// "contact:" link opens the contact with that e-mail address (message
// kMsgOpenContact to the parent) or, when none matches exactly, a new mail.
//
// While a viewer exists it watches its parent: when the parent becomes
// active the viewer takes the focus.
//
// Threads: the window thread only.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/WindowMessages.h"
#include "editing/HtmlText.h"
#include "platform/window/Window.h"

// Posted to the viewer's parent when a contact link names a known contact
// (wParam 0, lParam the contact's item id).
inline constexpr std::uint32_t kMsgOpenContact = kMsgPreviewOpenContact;
// The control id of the viewer window.
inline constexpr int kHtmlViewerControlId = 10;

class CHtmlViewer {
 public:
  CHtmlViewer();
  virtual ~CHtmlViewer();
  CHtmlViewer(const CHtmlViewer&) = delete;
  CHtmlViewer& operator=(const CHtmlViewer&) = delete;

  // The area in the parent's client coordinates (all 0: the whole client area).
  void SetArea(const plat::ui::Rect& area) { area_ = area; }
  void SetWindowStyle(std::uint32_t style) { style_ = style; }

  // Makes the viewer window in the parent; false when one exists already or
  // the parent does not exist.
  bool CreateViewer(plat::ui::WindowId parent);
  void DestroyViewer();
  plat::ui::WindowId Viewer() const { return viewer_; }
  plat::ui::WindowId Parent() const { return parent_; }

  bool ClearDocument();
  bool AddStyle(std::u16string_view css);
  // Appends a piece, or a filled pattern (HtmlText.h); nothing before the viewer exists.
  bool Write(std::u16string_view piece);
  bool Write(std::u16string_view pattern, std::initializer_list<FillArg> args);
  // Hands the document to the control and ends its source; empties the buffer.
  bool FlushDocument();
  bool EnableShrink(bool on);
  bool EnableClearType(bool on);

  // The last page handed to the control (tools and tests).
  const std::u16string& Page() const { return page_; }
  // The style sheets added for the current page.
  const std::u16string& Styles() const { return styles_; }

  // A link target the control reported.
  void OnLinkTapped(const std::u16string& target);

  bool PhoneAvailable() const { return phone_; }
  void SetPhoneAvailable(bool on) { phone_ = on; }

 protected:
  plat::ui::Rect area_{};
  std::uint32_t style_;
  std::u16string document_;
  std::u16string page_;
  std::u16string styles_;
  plat::ui::WindowId viewer_;
  plat::ui::WindowId parent_;
  plat::ui::WindowProc parentProc_;
  bool phone_;
};
