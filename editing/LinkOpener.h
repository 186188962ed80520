// Where a link tapped in a preview goes. The preview sorts a link's target
// into a request (a web address, an e-mail address, a phone number) and hands
// it to the opener the frame set (the desktop's or device's handler). Without
// an opener the request is written to the log, never silently dropped.
//
// Threads: set the opener before the first preview shows; requests are made
// on the window thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct LinkRequest {
  enum class Kind { Web, Mail, Phone };
  Kind kind = Kind::Web;
  std::u16string value;  // the address or number as the link had it
  std::u16string uri;    // what to open: "http://...", "mailto:ADDRESS", "tel:NUMBER"
  friend bool operator==(const LinkRequest&, const LinkRequest&) = default;
};

using LinkOpener = std::function<void(const LinkRequest&)>;
void SetLinkOpener(LinkOpener opener);
// Hands the request to the opener (or to the log).
void OpenLink(const LinkRequest& request);

// What a link target asks for: "http:"/"https:" web, "mailto:" mail, "tel:"
// phone (only when the device has a phone; else none). "contact:" and other
// targets give none here (the preview looks contacts up itself).
std::optional<LinkRequest> ClassifyLink(std::u16string_view target, bool phoneAvailable);
// A mail request for an address.
LinkRequest MailRequest(std::u16string_view address);

// Looks a contact up by e-mail address: its item id and the address it
// matched, or nothing. Set by the frame (the PIM store's lookup).
struct ContactByAddress {
  std::uint32_t id = 0;
  std::u16string address;
};
using ContactFinder = std::function<std::optional<ContactByAddress>(std::u16string_view address)>;
void SetContactFinder(ContactFinder finder);
std::optional<ContactByAddress> FindContactByAddress(std::u16string_view address);
