/*
 * Turns a store item into the text sent to a CalDAV or CardDAV server, and server text into a form
 * for comparing. SyncBody writes vCard 3.0 or iCalendar under the server's UID. SyncComparable
 * rewrites text so that stamps, zone definitions and SEQUENCE lines do not count. SyncUpload
 * merges the item's text with the server's over a kept base, which KeepServerText stores on the
 * item.
 */
#include "integration/sync/SyncContent.h"

#include "integration/sync/SyncTags.h"
#include "pim/exchange/ContactMapping.h"
#include "pim/exchange/Exporter.h"
#include "pim/exchange/VCard.h"
#include "platform/ical/Ical.h"

std::string SyncBody(const plat::store::Item& item, const std::string& uid, bool card) {
  if (card) {
    VCardContact c = ItemToContact(item);
    c.uid = uid;
    return WriteVCards({c}, VCardVersion::k30);
  }
  plat::ical::Item i;
  if (!ItemToIcal(item, i)) return {};
  i.uid = uid;
  // Overrides take the same UID so recurrence exceptions stay with their series. An empty result
  // means the item did not convert.
  for (plat::ical::Item& o : i.overrides) o.uid = uid;
  plat::ical::WriteOptions w;
  w.form = plat::ical::TimeForm::kZoned;
  return plat::ical::Write({i}, w);
}

std::string SyncComparable(std::string_view text, bool card) {
  if (card) {
    const VCardReadResult r = ReadVCards(text);
    return r.contacts.empty() ? std::string() : WriteVCards(r.contacts, VCardVersion::k30);
  }
  plat::ical::ReadResult r = plat::ical::Read(text);
  if (r.items.empty()) return {};
  // Every stamp is set to the same date, so texts differ only in content.
  plat::LocalTime stamp;
  stamp.year = 2000;
  stamp.month = 1;
  stamp.day = 1;
  for (plat::ical::Item& i : r.items) {
    i.stamp = stamp;
    for (plat::ical::Item& o : i.overrides) o.stamp = stamp;
  }
  // Zone definitions are left out (a server may order their parts otherwise,
  // and the times name their zone), and so is the revision: a run killed
  // after its PUT never stored the one it sent.
  const std::string written = plat::ical::WithoutZones(plat::ical::Write(r.items, {}));
  std::string out;
  for (std::size_t at = 0; at < written.size();) {
    std::size_t end = written.find('\n', at);
    end = end == std::string::npos ? written.size() : end + 1;
    const std::string_view line(written.data() + at, end - at);
    if (line.rfind("SEQUENCE:", 0) != 0) out += line;
    at = end;
  }
  return out;
}

std::string SyncUpload(const plat::store::Item& item, const std::string& uid, bool card) {
  const std::string ours = SyncBody(item, uid, card);
  const plat::store::PropValue* theirs = item.Find(kTagSyncServerText);
  const plat::store::PropValue* base = item.Find(kTagSyncBaseText);
  if (card || ours.empty() || !theirs || !base) return ours;
  // Three-way merge of the server's text, the base it was made from and ours; an empty merge falls
  // back to ours.
  const std::string merged = plat::ical::Merge(theirs->bytes, base->bytes, ours);
  return merged.empty() ? ours : merged;
}

void KeepServerText(plat::store::Item& item, const std::string& text, const std::string& uid, bool card) {
  item.RemoveProp(kTagSyncServerText);
  item.RemoveProp(kTagSyncBaseText);
  if (card) return;
  const std::string ownId = "\nPRODID:" + plat::ical::WriteOptions().prodId;
  const std::size_t own = text.find(ownId);
  // Text that carries our own PRODID, followed by a line end or by nothing, is our own writing. In
  // that case nothing is kept, and the next upload sends ours whole.
  if (own != std::string::npos && (own + ownId.size() == text.size() || text[own + ownId.size()] == '\r' ||
                                   text[own + ownId.size()] == '\n'))
    return;
  const std::string base = plat::ical::WithoutZones(SyncBody(item, uid, card));
  if (base.empty()) return;
  item.SetProp(plat::store::PropValue::Stream(kTagSyncServerText, text));
  item.SetProp(plat::store::PropValue::Stream(kTagSyncBaseText, base));
}
