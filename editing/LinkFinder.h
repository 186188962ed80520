// The link finder of the item preview: web addresses, e-mail addresses and
// telephone numbers in a text become HTML links; DetectLinks runs the same
// scan and reports only what it found.
//
// The finders run in this order, each over the whole text: web addresses,
// e-mail addresses, then, when a phone is available, telephone numbers. A
// candidate that overlaps a link made before is left alone, and a date
// written with dots (10.5.2006) or as year-month-day (2006-05-10) is not a
// telephone number.
//
// The scan works on the plain text; the HTML is written afterwards, every
// character outside the links escaped and the links' targets and texts
// escaped too, so no text can open an element or leave an attribute.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Found-link flags.
inline constexpr int kFoundWeb = 1;
inline constexpr int kFoundMail = 2;
inline constexpr int kFoundPhone = 4;

// One link in a plain text: characters [start, end) and its kind (kFound*).
struct FoundLink {
  std::size_t start = 0;
  std::size_t end = 0;
  int kind = 0;
  friend bool operator==(const FoundLink&, const FoundLink&) = default;
};
// The links of a text, in text order.
std::vector<FoundLink> FindLinks(std::u16string_view text, bool phoneAvailable);
// The target a link's text gets: "http://" put in front of a web address
// without a scheme, "mailto:" and "tel:" in front of the others.
std::u16string LinkTarget(std::u16string_view linkText, int kind);

// Rewrites the plain text as HTML with links ("<a href=\"...\">...</a>"); with
// withBreaks every CR+LF and every remaining LF becomes "<br />". foundFlags
// (may be null) gets the kinds found. Returns whether the text was handled
// (when not, the text is escaped without links).
bool Linkify(std::u16string& text, bool withBreaks, bool phoneAvailable, int* foundFlags);

// The kinds of link a text holds (kFound* bits); telephone numbers only when
// phone links are available (SetPhoneLinksAvailable, default yes).
int DetectLinks(std::u16string_view text);
int DetectLinks(std::u16string_view text, bool phoneAvailable);

// Whether the device can place calls (set once at start-up from the device).
void SetPhoneLinksAvailable(bool available);
bool PhoneLinksAvailable();
