// The link finder of the item preview: web addresses, e-mail addresses and
// telephone numbers in a text become HTML links; DetectLinks runs the same
// scan on a copy and reports only what it found.
//
// The finders run in this order, each over the whole text: web addresses,
// e-mail addresses, then, when a phone is available, telephone numbers. A
// number that lies wholly inside a link made before is left alone.
#pragma once

#include <string>
#include <string_view>

// Found-link flags.
inline constexpr int kFoundWeb = 1;
inline constexpr int kFoundMail = 2;
inline constexpr int kFoundPhone = 4;

// Rewrites the text with links ("<a href=\"...\">...</a>"); with withBreaks
// every CR+LF and every remaining LF first becomes "<br />". foundFlags (may
// be null) gets the kinds found. Returns whether the text was handled.
bool Linkify(std::u16string& text, bool withBreaks, bool phoneAvailable, int* foundFlags);

// The kinds of link a text holds (kFound* bits); telephone numbers only when
// phone links are available (SetPhoneLinksAvailable, default yes).
int DetectLinks(std::u16string_view text);
int DetectLinks(std::u16string_view text, bool phoneAvailable);

// Whether the device can place calls (set once at start-up from the device).
void SetPhoneLinksAvailable(bool available);
bool PhoneLinksAvailable();
