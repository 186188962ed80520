// An item's text as the sync sends it, and the form in which the server's
// text and an item of the store are compared: each is read and written again
// by this program's own reader and writer, in UTC, with one fixed time stamp
// and without the zone definitions (times name their zone) and the revision
// number (SEQUENCE), so that how the
// text was laid out, the moment it was written and what this program does
// not keep do not count. Two items with the same form are in
// step: neither is a conflict of the other.
#pragma once

#include <string>
#include <string_view>

#include "platform/store/Item.h"

// The iCalendar (VEVENT, VTODO) or vCard text of an item under the given UID;
// empty when the item cannot be written.
std::string SyncBody(const plat::store::Item& item, const std::string& uid, bool card);

// The text an item is sent as: SyncBody merged into the server's text the item
// keeps (kTagSyncServerText, through plat::ical::Merge), so that what the item
// does not hold of it (properties of other programs, parameters, further
// reminders, its zones) goes back as it was; SyncBody where it keeps none.
std::string SyncUpload(const plat::store::Item& item, const std::string& uid, bool card);

// Keeps the server's text of an item (received, or sent as `text`) with the
// base of the next merge; a text of this program's own writing and a contact
// keep none.
void KeepServerText(plat::store::Item& item, const std::string& text, const std::string& uid, bool card);

// The compared form of an iCalendar or vCard text (empty when it does not read).
std::string SyncComparable(std::string_view text, bool card);
