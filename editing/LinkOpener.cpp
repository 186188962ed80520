/*
 * Routes link requests to hooks the frame installs. A mutex guards the two std::function hooks;
 * each call copies the hook under the lock and calls it after the lock is released. ClassifyLink
 * turns a link target into a web, mail or phone request by its prefix, ignoring case. OpenLink
 * logs the request when no opener is set.
 */
#include "editing/LinkOpener.h"

#include <mutex>

#include "base/Log.h"

namespace {

std::mutex gMutex;  // guards the two hooks below
LinkOpener gOpener;
ContactFinder gFinder;

// Only ASCII capitals are lowered, so head must be given in lower case.
bool StartsWithNoCase(std::u16string_view text, std::u16string_view head) {
  if (text.size() < head.size()) return false;
  for (std::size_t i = 0; i < head.size(); ++i) {
    char16_t c = text[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (c != head[i]) return false;
  }
  return true;
}

const char16_t* KindName(LinkRequest::Kind kind) {
  switch (kind) {
    case LinkRequest::Kind::Web:
      return u"web";
    case LinkRequest::Kind::Mail:
      return u"mail";
    case LinkRequest::Kind::Phone:
      return u"phone";
  }
  // Reached only for a value outside the enumerators.
  return u"?";
}

}  // namespace

void SetLinkOpener(LinkOpener opener) {
  std::lock_guard lock(gMutex);
  gOpener = std::move(opener);
}

void OpenLink(const LinkRequest& request) {
  // The hook is called outside the lock because std::mutex is not recursive, so the opener can
  // itself call SetLinkOpener.
  LinkOpener opener;
  {
    std::lock_guard lock(gMutex);
    opener = gOpener;
  }
  if (opener) {
    opener(request);
    return;
  }
  std::u16string line = u"link not opened (no handler): ";
  line += KindName(request.kind);
  line += u" ";
  line += request.uri;
  LogText(line.c_str());
}

LinkRequest MailRequest(std::u16string_view address) {
  LinkRequest r;
  r.kind = LinkRequest::Kind::Mail;
  r.value = std::u16string(address);
  r.uri = u"mailto:" + r.value;
  return r;
}

std::optional<LinkRequest> ClassifyLink(std::u16string_view target, bool phoneAvailable) {
  // A web target is kept unchanged as both value and uri.
  if (StartsWithNoCase(target, u"http:") || StartsWithNoCase(target, u"https:")) {
    LinkRequest r;
    r.kind = LinkRequest::Kind::Web;
    r.value = r.uri = std::u16string(target);
    return r;
  }
  if (StartsWithNoCase(target, u"mailto:")) {
    std::u16string_view address = target.substr(7);
    // A "mailto:?to=ADDRESS" form is stripped to the address too.
    if (StartsWithNoCase(address, u"?to=")) address.remove_prefix(4);
    if (address.empty()) return std::nullopt;
    return MailRequest(address);
  }
  if (StartsWithNoCase(target, u"tel:")) {
    const std::u16string_view number = target.substr(4);
    // Without a phone even a well-formed "tel:" target gives no request.
    if (!phoneAvailable || number.empty()) return std::nullopt;
    LinkRequest r;
    r.kind = LinkRequest::Kind::Phone;
    r.value = std::u16string(number);
    r.uri = u"tel:" + r.value;
    return r;
  }
  // Every other target, "contact:" included, gives no request.
  return std::nullopt;
}

void SetContactFinder(ContactFinder finder) {
  std::lock_guard lock(gMutex);
  gFinder = std::move(finder);
}

std::optional<ContactByAddress> FindContactByAddress(std::u16string_view address) {
  ContactFinder finder;
  {
    std::lock_guard lock(gMutex);
    finder = gFinder;
  }
  // With no finder set, no contact is found.
  if (!finder) return std::nullopt;
  return finder(address);
}
