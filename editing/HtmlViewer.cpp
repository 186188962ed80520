/*
 * Wraps a platform HTML view: CreateViewer makes the control and hooks the parent's window
 * procedure, and DestroyViewer undoes both. Write buffers text in document_, which needs a viewer
 * to exist first. FlushDocument hands that text to the control in one piece and keeps a copy as
 * page_. Taps on links come back through OnLinkTapped, which sends them to the contact lookup or
 * the link opener.
 */
#include "editing/HtmlViewer.h"

#include "editing/LinkFinder.h"
#include "editing/LinkOpener.h"
#include "platform/html/HtmlView.h"

namespace ui = plat::ui;

CHtmlViewer::CHtmlViewer()
    : style_(ui::style::Child | ui::style::Visible | ui::style::VScroll), phone_(PhoneLinksAvailable()) {}

CHtmlViewer::~CHtmlViewer() { DestroyViewer(); }

bool CHtmlViewer::CreateViewer(ui::WindowId parent) {
  // A stored id whose window no longer exists does not block a new viewer.
  if (viewer_ && ui::Exists(viewer_)) return false;
  if (!ui::Exists(parent)) return false;
  viewer_ = plat::html::MakeHtmlView(parent, area_, kHtmlViewerControlId, style_);
  if (!viewer_) return false;
  parent_ = parent;
  // The handler holds this, so the viewer must not outlive the object; the destructor destroys it
  // through DestroyViewer.
  plat::html::SetLinkHandler(viewer_, [this](const std::u16string& target) { OnLinkTapped(target); });
  // The parent's activation gives the viewer the focus; everything else goes
  // on to the parent's own procedure.
  parentProc_ = ui::GetProc(parent);
  // The lambda captures copies of the old procedure and the viewer id, so it does not reach into
  // this object.
  const ui::WindowProc previous = parentProc_;
  const ui::WindowId viewer = viewer_;
  ui::SetProc(parent,
              [previous, viewer](ui::WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
                const std::intptr_t result = ui::CallProc(previous, w, m, wp, lp);
                // Checked because the hook can still run after the viewer window is gone.
                if (m == ui::msg::Activate && ui::LowWord(wp) != 0 && ui::Exists(viewer))
                  ui::SetFocusTo(viewer);
                return result;
              });
  return true;
}

void CHtmlViewer::DestroyViewer() {
  // The parent's procedure is put back only when the parent still exists and a procedure was
  // saved; all ids are reset afterwards, so a second call does nothing further.
  if (parent_ && ui::Exists(parent_) && parentProc_) ui::SetProc(parent_, parentProc_);
  parentProc_ = nullptr;
  if (viewer_ && ui::Exists(viewer_)) ui::Destroy(viewer_);
  viewer_ = ui::WindowId{};
  parent_ = ui::WindowId{};
}

bool CHtmlViewer::ClearDocument() {
  document_.clear();
  styles_.clear();
  return plat::html::Clear(viewer_);
}

bool CHtmlViewer::AddStyle(std::u16string_view css) {
  // The style is kept in styles_ only after the control accepts it.
  if (!plat::html::AddStyle(viewer_, css)) return false;
  styles_.append(css);
  return true;
}

bool CHtmlViewer::Write(std::u16string_view piece) {
  // Only a null id is refused; whether the window still exists is not checked here.
  if (!viewer_) return false;
  document_.append(piece);
  return true;
}

bool CHtmlViewer::Write(std::u16string_view pattern, std::initializer_list<FillArg> args) {
  if (!viewer_) return false;
  Fill(document_, pattern, args);
  return true;
}

bool CHtmlViewer::FlushDocument() {
  // When the control refuses the text, document_ is kept and page_ stays the last page.
  if (!plat::html::AddText(viewer_, document_)) return false;
  // The old page is dropped: the swap moves it into document_, and the clear below empties it.
  page_.swap(document_);
  document_.clear();
  return plat::html::EndOfSource(viewer_);
}

bool CHtmlViewer::EnableShrink(bool on) { return plat::html::SetShrinkImages(viewer_, on); }

bool CHtmlViewer::EnableClearType(bool on) { return plat::html::SetClearType(viewer_, on); }

void CHtmlViewer::OnLinkTapped(const std::u16string& target) {
  const std::u16string_view t(target);
  // The "contact:" prefix is compared case-sensitively, unlike the prefixes ClassifyLink tests.
  if (t.substr(0, 8) == u"contact:") {
    const std::u16string_view address = t.substr(8);
    if (address.empty()) return;
    const auto match = FindContactByAddress(address);
    // The finder may return a contact whose address differs from the one asked for; only an exact
    // match opens the contact, and anything else starts a new mail.
    if (match && match->address == address) {
      ui::Post(parent_, kMsgOpenContact, 0, static_cast<std::intptr_t>(match->id));
    } else {
      OpenLink(MailRequest(address));
    }
    return;
  }
  if (auto request = ClassifyLink(t, phone_)) OpenLink(*request);
}
