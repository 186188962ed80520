#include "integration/sync/SyncEngine.h"

#include <cstdio>
#include <deque>
#include <map>
#include <set>

#include "integration/sync/SyncContent.h"
#include "integration/sync/SyncTags.h"
#include "pim/exchange/Importer.h"
#include "pim/exchange/VCard.h"
#include "platform/ical/Ical.h"
#include "platform/registry/SyncMark.h"
#include "platform/store/Tags.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"

namespace store = plat::store;
namespace tag = plat::store::tag;
namespace xml = plat::xml;

namespace {

constexpr char16_t kConflictCategory[] = u"Conflict";

struct Fnv {
  std::uint64_t h = 1469598103934665603ull;
  void Bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  }
  template <typename T>
  void Plain(const T& v) {
    Bytes(&v, sizeof v);
  }
  void Text(const std::u16string& s) {
    Plain(s.size());
    Bytes(s.data(), s.size() * sizeof(char16_t));
  }
  void Blob(const std::string& s) {
    Plain(s.size());
    Bytes(s.data(), s.size());
  }
  void Value(const store::PropValue& v) {
    Plain(v.tag);
    Plain(v.found);
    Plain(v.u32);
    Plain(v.fileTime);
    Text(v.text);
    Blob(v.bytes);
  }
};

bool OwnTag(store::PropTag t) {
  // The revision is ours to count: it moves with each change sent, not with
  // the user's changes.
  return t == kTagSyncHref || t == kTagSyncEtag || t == kTagSyncFingerprint || t == kTagSyncConflict ||
         t == kTagSyncServerText || t == kTagSyncBaseText || t == tag::kRecordId || t == kTagExchangeSequence;
}

std::string Trim(std::string s) {
  const std::size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// A resource name made of the UID's safe characters (with a fingerprint of
// the whole UID when any had to go).
std::string ResourceName(const std::string& uid, bool card) {
  std::string name;
  bool changed = false;
  for (char c : uid) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.')
      name += c;
    else
      changed = true;
  }
  if (changed || name.empty() || name.size() > 120) {
    Fnv f;
    f.Blob(uid);
    char buf[24];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(f.h));
    name = name.substr(0, 80) + (name.empty() ? "" : "-") + buf;
  }
  return name + (card ? ".vcf" : ".ics");
}

std::string NewUid(store::ItemId id) {
  plat::LocalTime now = plat::Clock::Now();
  char buf[80];
  std::snprintf(buf, sizeof buf, "daymire-%04d%02d%02d%02d%02d%02d-%08x-%04x", now.year, now.month, now.day,
                now.hour, now.minute, now.second, static_cast<unsigned>(id),
                static_cast<unsigned>(plat::Clock::TickCount() & 0xFFFF));
  return buf;
}

// An item the importer made for an extra date or a lone moved occurrence of a
// series: it travels inside its series' resource, never on its own.
bool IsHelperUid(const std::string& uid) {
  return uid.find("/RDATE/") != std::string::npos || uid.find("/RECURRENCE-ID/") != std::string::npos;
}

}  // namespace

std::string SyncFingerprint(const store::Item& item) {
  Fnv f;
  const std::uint32_t kind = static_cast<std::uint32_t>(item.Kind());
  f.Plain(kind);
  for (const store::PropValue& v : item.AllProps())
    if (!OwnTag(v.tag)) f.Value(v);
  if (item.Pattern()) {
    const store::RecurrencePattern& p = *item.Pattern();
    f.Blob(store::PatternToRule(p));
    f.Plain(p.patternStart);
    f.Plain(p.patternEnd);
    f.Plain(p.noEndDate);
    f.Plain(p.occurrences);
    f.Text(p.rrule);
    f.Text(p.zone);
  }
  for (const store::RecurrenceException& x : item.Exceptions()) {
    f.Plain(x.originalStart);
    f.Plain(x.deleted);
    f.Plain(x.start);
    f.Plain(x.end);
    for (const store::PropValue& v : x.props) f.Value(v);
  }
  for (const store::Recipient& r : item.Recipients()) {
    f.Text(r.name);
    f.Text(r.address);
  }
  char buf[24];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(f.h));
  return buf;
}

// An item of this device in a synchronised folder.
struct CSyncEngine::Local {
  store::ItemId id = 0;
  store::ItemKind kind = store::ItemKind::kNone;
  std::string uid;
  std::string href;  // empty: never on the server
  std::string etag;
  // Its UID and place were recorded before a PUT whose answer never came
  // (a killed run): the server may hold it or not.
  bool unconfirmed = false;
  bool changed = false;  // since both sides last agreed (or never sent)
  bool handled = false;  // taken care of in this run
};

// A resource fetched from the server.
struct CSyncEngine::Remote {
  std::string href, etag, data, uid;
};

// One collection's run.
class CSyncEngine::Pass {
 public:
  // newAccount: what items keep of a server is of another account (or of a
  // state that is gone): they are matched by UID, never taken as deleted.
  Pass(CSyncEngine& engine, const DavCollection& coll, std::vector<store::ItemKind> kinds, CSyncState& state,
       const std::string& role, bool newAccount, SyncReport& report)
      : e_(engine),
        coll_(coll),
        kinds_(std::move(kinds)),
        state_(state),
        role_(role),
        newAccount_(newAccount),
        report_(report),
        importer_(engine.store_) {}

  bool Run() {
    card_ = coll_.contacts;
    collKey_ = HrefKey(coll_.href);
    SyncCollectionState& cs = state_.collections[role_];
    if (HrefKey(cs.href) != collKey_) cs = {coll_.href, {}};
    for (store::ItemKind k : kinds_) importer_.IdOf(k, "");  // index the folder before anything changes
    // Changes from here on are looked at again by the next run.
    std::int64_t checked = 0;
    if (store::Status st = e_.store_.LastChangeId(checked); !st)
      return Fail("the store cannot be read: " + st.message);
    // Every item is looked at the first time, and when the store's count went
    // back (another or an older store file is in its place).
    const std::int64_t since = newAccount_ || cs.checkedChange > checked ? -1 : cs.checkedChange;
    if (!ScanLocal(since)) return false;

    // 1. What changed on the server.
    std::map<std::string, std::pair<std::string, std::string>> changed;  // key -> href, etag
    std::set<std::string> deleted;
    std::string token;
    if (!ListRemote(cs.token, changed, deleted, token)) return false;

    // 2. Fetch and check them all before anything changes here.
    std::vector<Remote> fetched;
    if (!Fetch(changed, fetched)) return false;
    int goneThere = 0;
    for (const std::string& key : deleted) goneThere += byHref_.count(key) ? 1 : 0;
    Plan(static_cast<int>(fetched.size()) + goneThere);

    // 3. Store them (and what the server deleted).
    if (!ApplyRemote(fetched, deleted)) return false;

    // 4. Send what changed here, delete what was deleted here.
    if (!SendLocal(deleted)) return false;

    // 5. Remember.
    cs.token = token;
    cs.checkedChange = checked;
    std::map<std::string, std::string>& known = state_.known[collKey_];
    known.clear();
    for (const Local& l : locals_)
      if (!l.href.empty() && l.id != 0) known[HrefKey(l.href)] = l.unconfirmed ? std::string() : l.etag;
    return true;
  }

 private:
  bool Cancelled() const { return e_.cancel_ && e_.cancel_->IsCancelled(); }

  // More items to do (the total grows), or one more done.
  void Plan(int more) {
    if (more == 0) return;
    e_.itemsTotal_ += more;
    Tell();
  }
  void Tell() const {
    if (!e_.itemProgress_) return;
    e_.itemProgress_(SyncProgress{report_.received + report_.deletedHere, report_.sent + report_.deletedThere,
                                  e_.itemsTotal_});
  }

  bool Fail(const std::string& why) {
    report_.error = Cancelled() ? "cancelled" : why;
    return false;
  }

  DavResult Send(const std::string& method, const std::string& href, std::string_view body,
                 const plat::net::Headers& headers, std::uint64_t maxBytes = CDavClient::kMaxAnswerBytes) {
    if (e_.progress_) e_.progress_(method + " " + HrefKey(href));
    return e_.client_.Send(method, href, body, headers, maxBytes);
  }

  bool Multistatus(const std::string& method, const std::string& href, const std::string& depth,
                   const std::string& body, CDavMultistatus& ms, DavResult& r) {
    if (e_.progress_) e_.progress_(method + " " + HrefKey(href));
    return e_.client_.Multistatus(method, href, depth, body, ms, r);
  }

  // What is here: every item of the pass's kinds with what it knows of the
  // server, read in one quick look at each folder. Whether an item that was on
  // the server changed since is told by its fingerprint; only the items the
  // store changed since the last look are loaded to work it out.
  bool ScanLocal(std::int64_t since) {
    enum { kUid, kHref, kEtag, kFingerprint };
    const std::vector<store::PropTag> tags = {kTagExchangeUid, kTagSyncHref, kTagSyncEtag,
                                              kTagSyncFingerprint};
    for (store::ItemKind kind : kinds_) {
      std::vector<store::FolderEntry> entries;
      store::Status st = e_.store_.ScanFolder(store::FolderOfKind(kind), tags, entries);
      if (!st) return Fail("the store cannot be read: " + st.message);
      for (const store::FolderEntry& e : entries) {
        Local l;
        l.id = e.id;
        l.kind = kind;
        l.uid = plat::ToUtf8(e.values[kUid].text);
        if (IsHelperUid(l.uid)) continue;
        l.href = plat::ToUtf8(e.values[kHref].text);
        l.etag = plat::ToUtf8(e.values[kEtag].text);
        // An item kept for another collection (the kind moved) is sent anew.
        if (newAccount_ || (!l.href.empty() && HrefKey(l.href).rfind(collKey_, 0) != 0))
          l.href.clear(), l.etag.clear();
        l.unconfirmed = !l.href.empty() && e.values[kFingerprint].text.empty();
        if (l.href.empty() || l.unconfirmed) {
          l.changed = true;
        } else if (since < 0 || e.lastChange > since) {
          store::Item item;
          if (!e_.store_.GetItem(e.id, item)) continue;  // deleted meanwhile: gone here
          l.changed = plat::ToUtf8(e.values[kFingerprint].text) != SyncFingerprint(item);
        }
        if (!l.href.empty()) byHref_[HrefKey(l.href)] = locals_.size();
        if (!l.uid.empty()) byUid_[l.uid] = locals_.size();
        locals_.push_back(std::move(l));
      }
    }
    return true;
  }

  bool ListRemote(const std::string& since,
                  std::map<std::string, std::pair<std::string, std::string>>& changed,
                  std::set<std::string>& deleted, std::string& token) {
    CDavMultistatus ms;
    DavResult r;
    bool incremental = false;
    if (coll_.syncable) {
      const std::string body =
          "<?xml version=\"1.0\" encoding=\"utf-8\"?><d:sync-collection xmlns:d=\"DAV:\"><d:sync-token>" +
          xml::Escape(since) +
          "</d:sync-token><d:sync-level>1</d:sync-level><d:prop><d:getetag/></d:prop>"
          "</d:sync-collection>";
      if (Multistatus("REPORT", coll_.href, "0", body, ms, r)) {
        incremental = !since.empty();
        token = ms.SyncToken();
      } else if (r.status == 403 || r.status == 409 || r.status == 412) {
        // The token is no longer valid: start again from a full listing.
        if (since.empty()) return Fail(r.error);
        return ListRemote("", changed, deleted, token);
      } else {
        return Fail(r.error);
      }
    } else {
      const std::string body =
          "<?xml version=\"1.0\" encoding=\"utf-8\"?><d:propfind xmlns:d=\"DAV:\"><d:prop><d:getetag/>"
          "</d:prop></d:propfind>";
      if (!Multistatus("PROPFIND", coll_.href, "1", body, ms, r)) return Fail(r.error);
    }
    std::set<std::string> present;
    for (const DavResponse& resp : ms.Responses()) {
      const std::string key = HrefKey(resp.href);
      if (key == collKey_ || key.rfind(collKey_, 0) != 0) continue;
      if (resp.status == 404) {
        deleted.insert(key);
        continue;
      }
      const std::string etag = Trim(resp.PropText(kDavNs, "getetag"));
      if (resp.Prop(kDavNs, "getetag") == nullptr) continue;
      present.insert(key);
      auto it = byHref_.find(key);
      if (it != byHref_.end() && locals_[it->second].etag == etag) continue;  // in step (our own PUT, say)
      if (it == byHref_.end()) {
        // Deleted here since both sides agreed: it goes from the server too,
        // unless the server's version changed since.
        const std::map<std::string, std::string>& known = state_.known[collKey_];
        auto k = known.find(key);
        if (k != known.end() && (k->second.empty() || k->second == etag)) continue;
        if (k != known.end())
          report_.notes.push_back("kept (deleted here, changed on the server since): " + key);
      }
      changed[key] = {resp.href, etag};
    }
    if (!incremental) {
      // Everything known that the full listing lacks is gone from the server.
      for (const auto& [key, index] : byHref_)
        if (!present.count(key)) deleted.insert(key);
      for (const auto& [key, etag] : state_.known[collKey_])
        if (!present.count(key)) deleted.insert(key);
    }
    return true;
  }

  bool Fetch(const std::map<std::string, std::pair<std::string, std::string>>& changed,
             std::vector<Remote>& out) {
    std::vector<std::string> hrefs;
    for (const auto& [key, v] : changed) hrefs.push_back(v.first);
    const char* report = card_ ? "a:addressbook-multiget" : "c:calendar-multiget";
    const char* data = card_ ? "a:address-data" : "c:calendar-data";
    for (std::size_t at = 0; at < hrefs.size(); at += kMultigetItems) {
      if (Cancelled()) return Fail("cancelled");
      std::string body = std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><") + report +
                         " xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\" "
                         "xmlns:a=\"urn:ietf:params:xml:ns:carddav\"><d:prop><d:getetag/><" +
                         data + "/></d:prop>";
      for (std::size_t i = at; i < hrefs.size() && i < at + kMultigetItems; ++i)
        body += "<d:href>" + xml::Escape(hrefs[i]) + "</d:href>";
      body += std::string("</") + report + ">";
      CDavMultistatus ms;
      DavResult r;
      if (!Multistatus("REPORT", coll_.href, "1", body, ms, r)) return Fail(r.error);
      for (const DavResponse& resp : ms.Responses()) {
        if (resp.status == 404) continue;  // deleted since the listing: the next run sees it
        Remote rem;
        rem.href = resp.href;
        rem.etag = Trim(resp.PropText(kDavNs, "getetag"));
        const xml::Element* d =
            resp.Prop(card_ ? kCardDavNs : kCalDavNs, card_ ? "address-data" : "calendar-data");
        if (!d) continue;
        if (d->text.size() > kMaxItemBytes)
          return Fail("the server's item " + HrefKey(rem.href) + " is larger than " +
                      std::to_string(kMaxItemBytes >> 20) + " MB: nothing was changed here");
        rem.data = d->text;
        if (!Check(rem)) continue;
        out.push_back(std::move(rem));
      }
    }
    return true;
  }

  // Reads the resource's UID; a resource that does not read is noted and left.
  bool Check(Remote& rem) {
    if (card_) {
      const VCardReadResult r = ReadVCards(rem.data);
      if (r.contacts.size() == 1 && !r.contacts[0].uid.empty()) rem.uid = r.contacts[0].uid;
    } else {
      const plat::ical::ReadResult r = plat::ical::Read(rem.data);
      if (!r.items.empty() && r.skipped.empty() && !r.items[0].uid.empty()) {
        rem.uid = r.items[0].uid;
        for (const plat::ical::Item& i : r.items)
          if (i.uid != rem.uid) rem.uid.clear();
      }
    }
    if (rem.uid.empty())
      report_.notes.push_back("not read (no single item with a UID): " + HrefKey(rem.href));
    return !rem.uid.empty();
  }

  // Stores one resource of the server; inside the caller's write batch.
  bool Store(const Remote& rem) {
    const std::string key = HrefKey(rem.href);
    Local* local = nullptr;
    std::size_t index = 0;
    if (auto it = byHref_.find(key); it != byHref_.end())
      local = &locals_[index = it->second];
    else if (auto u = byUid_.find(rem.uid); u != byUid_.end())
      local = &locals_[index = u->second];
    store::Status st;
    // Ours changed too: keep a copy of it before the server's version lands.
    store::ItemId copy = 0;
    std::string before;
    if (local && local->id && local->changed) {
      store::Item mine;
      if (e_.store_.GetItem(local->id, mine)) {
        if (local->uid == rem.uid && InStep(mine, rem)) {
          // The server holds what we hold (our own PUT whose answer was lost,
          // or an account known again): only what it knows of the server changes.
          mine.SetText(kTagSyncHref, plat::FromUtf8(rem.href));
          mine.SetText(kTagSyncEtag, plat::FromUtf8(rem.etag));
          KeepServerText(mine, rem.data, rem.uid, card_);
          mine.SetText(kTagSyncFingerprint, plat::FromUtf8(SyncFingerprint(mine)));
          if (!(st = e_.store_.SaveItem(mine))) return Fail("the store refused " + key + ": " + st.message);
          local->href = rem.href;
          local->etag = rem.etag;
          local->unconfirmed = false;
          local->changed = false;
          local->handled = true;
          byHref_[key] = index;
          return true;
        }
        if (local->unconfirmed && local->uid == rem.uid) {
          // Our own resource from a run that ended before it heard the
          // answer, changed here since: ours is sent over it.
          local->etag = rem.etag;
          local->unconfirmed = false;
          byHref_[key] = index;
          return true;
        }
        before = SyncFingerprint(mine);
        if (!(st = e_.store_.CopyItem(local->id, copy, true)))
          return Fail("the store refused a copy: " + st.message);
        store::Item c;
        if (!(st = e_.store_.GetItem(copy, c))) return Fail("the store refused a copy: " + st.message);
        for (store::PropTag t : {kTagExchangeUid, kTagSyncHref, kTagSyncEtag, kTagSyncFingerprint,
                                 kTagSyncServerText, kTagSyncBaseText})
          c.RemoveProp(t);
        c.SetBool(kTagSyncConflict, true);
        std::vector<std::u16string> cats = c.Categories();
        cats.push_back(kConflictCategory);
        c.SetCategories(cats);
        if (!(st = e_.store_.SaveItem(c))) return Fail("the store refused a copy: " + st.message);
      }
    }
    const store::ItemKind copyKind = local ? local->kind : store::ItemKind::kNone;
    if (local && local->uid != rem.uid && !local->uid.empty()) importer_.Forget(local->kind, local->uid);
    if (local && local->id && local->uid != rem.uid) {
      // The same place now holds another item: ours goes.
      e_.store_.DeleteItem(local->id);
      local->id = 0;
    }
    const ImportFileReport ir = importer_.ImportBytes(rem.data, key);
    if (!ir.failed.empty()) return Fail("the store refused " + key + ": " + ir.failed.front().reason);
    if (ir.Imported() == 0) {
      report_.notes.push_back("not stored: " + key +
                              (ir.skipped.empty() ? std::string() : ": " + ir.skipped.front().reason));
      if (copy) e_.store_.DeleteItem(copy);
      return true;
    }
    store::ItemKind kind = card_      ? store::ItemKind::kContact
                           : ir.tasks ? store::ItemKind::kTask
                                      : store::ItemKind::kAppointment;
    const store::ItemId id = importer_.IdOf(kind, rem.uid);
    store::Item item;
    if (!id || !(st = e_.store_.GetItem(id, item)))
      return Fail("the stored item " + key + " cannot be read back");
    item.SetText(kTagSyncHref, plat::FromUtf8(rem.href));
    item.SetText(kTagSyncEtag, plat::FromUtf8(rem.etag));
    KeepServerText(item, rem.data, rem.uid, card_);
    const std::string now = SyncFingerprint(item);
    item.SetText(kTagSyncFingerprint, plat::FromUtf8(now));
    if (!(st = e_.store_.SaveItem(item))) return Fail("the store refused " + key + ": " + st.message);
    if (copy) {
      if (now == before) {
        e_.store_.DeleteItem(copy);  // both sides made the same change
      } else {
        report_.conflicts.push_back(rem.uid + "\t" + std::to_string(copy));
        // The copy is an item of its own: it goes to the server as a new one.
        Local c;
        c.id = copy;
        c.kind = copyKind;
        c.changed = true;
        locals_.push_back(c);
        if (local) local = &locals_[index];
      }
    }
    ++report_.received;
    if (!local) {
      Local l;
      l.kind = kind;
      locals_.push_back(l);
      local = &locals_.back();
      index = locals_.size() - 1;
      byUid_[rem.uid] = index;
    }
    local->id = id;
    local->kind = kind;
    local->uid = rem.uid;
    local->href = rem.href;
    local->etag = rem.etag;
    local->changed = false;
    local->handled = true;
    byHref_[key] = index;
    return true;
  }

  bool ApplyRemote(const std::vector<Remote>& fetched, const std::set<std::string>& deleted) {
    std::size_t at = 0;
    while (at < fetched.size()) {
      if (Cancelled()) return Fail("cancelled");
      store::Store::WriteBatch batch(e_.store_);
      for (std::size_t n = 0; at < fetched.size() && n < kBatchItems; ++n, ++at)
        if (!Store(fetched[at])) return false;  // the batch's end commits what was stored whole
      store::Status st = batch.Commit();
      Tell();
      if (!st) return Fail("the store refused the server's items: " + st.message);
    }
    store::Store::WriteBatch batch(e_.store_);
    for (const std::string& key : deleted) {
      auto it = byHref_.find(key);
      if (it == byHref_.end()) continue;
      Local& l = locals_[it->second];
      if (l.handled || !l.id) continue;
      if (l.changed) {
        // Changed here, deleted there: ours is kept and sent again.
        store::Item item;
        if (e_.store_.GetItem(l.id, item)) {
          item.RemoveProp(kTagSyncHref);
          item.RemoveProp(kTagSyncEtag);
          item.RemoveProp(kTagSyncFingerprint);
          e_.store_.SaveItem(item);
        }
        report_.notes.push_back("kept (changed here, deleted on the server): " + l.uid);
        l.href.clear();
        l.etag.clear();
        byHref_.erase(it);
        continue;
      }
      store::Status st = e_.store_.DeleteItem(l.id);
      if (!st && st.error != store::StoreError::kNotFound)
        return Fail("the store refused a delete: " + st.message);
      importer_.Forget(l.kind, l.uid);
      l.id = 0;
      l.handled = true;
      ++report_.deletedHere;
    }
    store::Status st = batch.Commit();
    Tell();
    if (!st) return Fail("the store refused the server's deletes: " + st.message);
    return true;
  }

  // Whether the server's resource holds what the item holds.
  bool InStep(const store::Item& mine, const Remote& rem) const {
    const std::string theirs = SyncComparable(rem.data, card_);
    return !theirs.empty() && theirs == SyncComparable(SyncBody(mine, rem.uid, card_), card_);
  }

  // Gives items never sent their UID and place on the server, in the store
  // and in the state, before any of them is sent: a run killed after a PUT
  // meets its own resource next time instead of sending the item again.
  bool Record(const std::vector<std::size_t>& fresh) {
    if (fresh.empty()) return true;
    std::map<std::string, std::string>& known = state_.known[collKey_];
    {
      store::Store::WriteBatch batch(e_.store_);
      for (std::size_t index : fresh) {
        Local* l = &locals_[index];
        store::Item item;
        if (!e_.store_.GetItem(l->id, item)) continue;  // deleted meanwhile: the next run sees it
        if (l->uid.empty()) l->uid = NewUid(l->id);
        l->href = coll_.href + ResourceName(l->uid, card_);
        l->etag.clear();
        l->unconfirmed = true;
        item.SetText(kTagExchangeUid, plat::FromUtf8(l->uid));
        item.SetText(kTagSyncHref, plat::FromUtf8(l->href));
        item.RemoveProp(kTagSyncEtag);
        item.RemoveProp(kTagSyncFingerprint);
        store::Status st = e_.store_.SaveItem(item);
        if (!st) return Fail("the store refused item " + std::to_string(l->id) + ": " + st.message);
        byHref_[HrefKey(l->href)] = index;
        known[HrefKey(l->href)] = {};
      }
      store::Status st = batch.Commit();
      if (!st) return Fail("the store refused the items to send: " + st.message);
    }
    std::string error;
    if (!state_.Save(e_.statePath_, error)) return Fail(error);
    return true;
  }

  // Whether the server refused the body for its size.
  static bool TooLarge(const DavResult& r) {
    return r.status == 413 || r.status == 507 ||
           (r.status == 403 && r.body.find("max-resource-size") != std::string::npos);
  }

  // Why the server refused a PUT for what it holds (a multistatus answer
  // instead of 201/204, or a failed calendar or address data precondition);
  // empty when it did not.
  static std::string Refusal(const DavResult& r) {
    const bool refused = (r.ok && r.status == 207) ||
                         ((r.status == 400 || r.status == 403 || r.status == 409 || r.status == 415) &&
                          (r.body.find("valid-calendar-data") != std::string::npos ||
                           r.body.find("valid-address-data") != std::string::npos ||
                           r.body.find("supported-calendar-component") != std::string::npos));
    if (!refused) return {};
    std::string why = "status " + std::to_string(r.status);
    const std::size_t tag = r.body.find("responsedescription>");
    if (tag != std::string::npos) {
      const std::size_t from = tag + 20, to = r.body.find('<', from);
      if (to != std::string::npos && to > from)
        why = r.body.substr(from, std::min<std::size_t>(to - from, 200));
    }
    return why;
  }

  bool SendOne(Local& l) {
    store::Item item;
    if (!e_.store_.GetItem(l.id, item)) return true;  // deleted meanwhile: the next run sees it
    if (!l.unconfirmed && !card_) item.SetU32(kTagExchangeSequence, item.U32(kTagExchangeSequence) + 1);
    const std::string body = SyncUpload(item, l.uid, card_);
    const std::string name = plat::ToUtf8(item.Text(card_ ? tag::kFileAs : tag::kSubject));
    if (body.empty()) {
      report_.notes.push_back("not sent (cannot be written): \"" + name + "\"");
      return true;
    }
    const std::string href = l.href;
    plat::net::Headers h = {
        {"Content-Type", card_ ? "text/vcard; charset=utf-8" : "text/calendar; charset=utf-8"}};
    if (l.unconfirmed)
      h.push_back({"If-None-Match", "*"});
    else if (!l.etag.empty())
      h.push_back({"If-Match", l.etag});
    DavResult r = Send("PUT", href, body, h);
    if (!r.ok && !l.unconfirmed && r.status == 404) {
      // Gone from the server meanwhile: ours is sent anew.
      if (h.size() > 1) h.pop_back();
      h.push_back({"If-None-Match", "*"});
      r = Send("PUT", href, body, h);
    }
    if (!r.ok && r.status == 412) {
      // Changed (or made: by an earlier run of ours whose answer was lost) on
      // the server meanwhile: its version is fetched and stored as any other
      // change of the server; ours is kept if it differs.
      DavResult g = Send("GET", href, {}, {}, kMaxItemBytes);
      if (!g.ok) return Fail(g.error);
      Remote rem;
      rem.href = href;
      rem.etag = Trim(g.etag);
      rem.data = g.body;
      if (!Check(rem)) return true;
      const bool wasUnconfirmed = l.unconfirmed;
      l.changed = true;
      store::Store::WriteBatch batch(e_.store_);
      if (!Store(rem)) return false;
      store::Status st = batch.Commit();
      if (!st) return Fail("the store refused " + HrefKey(href) + ": " + st.message);
      // Our own resource, now with its ETag: ours goes over it.
      if (wasUnconfirmed && !l.unconfirmed && !l.handled) return SendOne(l);
      return true;
    }
    if (!r.ok && TooLarge(r)) {
      // Left here; the rest of the run goes on.
      report_.notes.push_back("not sent (larger than the server takes): \"" + name + "\"");
      l.handled = true;
      return true;
    }
    if (const std::string why = Refusal(r); !why.empty()) {
      report_.notes.push_back("not sent (the server refused it: " + why + "): \"" + name + "\"");
      l.handled = true;
      return true;
    }
    if (!r.ok) return Fail(r.error);
    std::string etag = Trim(r.etag);
    if (etag.size() > 2 && etag.rfind("W/", 0) == 0) etag.clear();  // a weak tag is no version of ours
    item.SetText(kTagSyncEtag, plat::FromUtf8(etag));
    KeepServerText(item, body, l.uid, card_);
    item.SetText(kTagSyncFingerprint, plat::FromUtf8(SyncFingerprint(item)));
    store::Status st = e_.store_.SaveItem(item);
    if (!st) return Fail("the store refused " + HrefKey(href) + ": " + st.message);
    l.etag = etag;
    l.unconfirmed = false;
    l.changed = false;
    l.handled = true;
    ++report_.sent;
    return true;
  }

  bool SendLocal(const std::set<std::string>& deletedThere) {
    std::vector<std::size_t> fresh;
    for (std::size_t i = 0; i < locals_.size(); ++i)
      if (!locals_[i].handled && locals_[i].id && locals_[i].changed && locals_[i].href.empty())
        fresh.push_back(i);
    if (!Record(fresh)) return false;
    int toSend = 0;
    for (const Local& l : locals_) toSend += !l.handled && l.id && l.changed ? 1 : 0;
    Plan(toSend);
    // By index: a conflict met on the way adds its copy, sent in turn.
    for (std::size_t i = 0; i < locals_.size(); ++i) {
      Local& l = locals_[i];
      if (l.handled || !l.id || !l.changed) continue;
      if (Cancelled()) return Fail("cancelled");
      if (l.href.empty() && !Record({i})) return false;
      if (!SendOne(locals_[i])) return false;
      Tell();
    }
    // Deleted here: known at the last sync, no longer an item here.
    std::set<std::string> here;
    for (const Local& l : locals_)
      if (l.id && !l.href.empty()) here.insert(HrefKey(l.href));
    std::map<std::string, std::string>& known = state_.known[collKey_];
    int toDelete = 0;
    for (const auto& [key, etag] : known) toDelete += here.count(key) || deletedThere.count(key) ? 0 : 1;
    Plan(toDelete);
    for (const auto& [key, etag] : std::map<std::string, std::string>(known)) {
      if (here.count(key) || deletedThere.count(key)) continue;
      if (Cancelled()) return Fail("cancelled");
      DavResult r = Send("DELETE", key, {}, {});
      if (!r.ok && r.status != 404 && r.status != 410) return Fail(r.error);
      if (r.ok) ++report_.deletedThere;
      known.erase(key);
      Tell();
    }
    return true;
  }

  CSyncEngine& e_;
  const DavCollection& coll_;
  std::vector<store::ItemKind> kinds_;
  CSyncState& state_;
  std::string role_;
  bool newAccount_ = false;
  SyncReport& report_;
  CExchangeImporter importer_;
  bool card_ = false;
  std::string collKey_;
  std::deque<Local> locals_;  // references stay valid as it grows
  std::map<std::string, std::size_t> byHref_;
  std::map<std::string, std::size_t> byUid_;
};

CSyncEngine::CSyncEngine(store::Store& store, SyncAccount account, std::u16string statePath)
    : store_(store), client_(std::move(account)), statePath_(std::move(statePath)) {}

void CSyncEngine::SetCancel(std::shared_ptr<plat::net::CancelToken> cancel) {
  cancel_ = cancel;
  client_.SetCancel(std::move(cancel));
}

bool CSyncEngine::Run(SyncReport& report) {
  itemsTotal_ = 0;
  const bool ok = RunAll(report);
  if (!ok && cancel_ && cancel_->IsCancelled()) report.error = "cancelled";  // wherever it stopped
  report.loginRefused = !ok && client_.LoginRefused();
  return ok;
}

bool CSyncEngine::RunAll(SyncReport& report) {
  report = SyncReport();
  const plat::registry::SyncMark synchronising;
  if (store_.ReadOnly()) {
    report.error = "the store is read-only";
    return false;
  }
  CSyncState state;
  std::string error;
  if (!state.Load(statePath_, error)) {
    report.error = error;
    return false;
  }
  CDavDiscovery discovery(client_);
  DavAccountInfo info;
  if (!discovery.Discover(info, report.error)) return false;
  // The account is known by its principal; a state of the first release
  // (without one) by its address, each in its normal form.
  const std::string principal = AccountKey(client_.Resolve(info.principal));
  const bool newAccount =
      state.user != client_.Account().user ||
      (state.principal.empty() ? AccountKey(state.url) != AccountKey(client_.Account().url)
                               : state.principal != principal);
  if (newAccount) state = CSyncState();  // nothing known of this account yet
  state.url = plat::net::RedactUrl(client_.Account().url);
  state.user = client_.Account().user;
  state.principal = principal;
  if (!passwordFile_.empty()) state.passwordFile = passwordFile_;
  struct Want {
    const char* role;
    bool DavCollection::*has;
    const char* component;
    const char* folder;
    const char* name;
  };
  const Want wants[] = {{"events", &DavCollection::events, "VEVENT", "daymire-calendar", "Calendar"},
                        {"tasks", &DavCollection::todos, "VTODO", "daymire-tasks", "Tasks"},
                        {"contacts", &DavCollection::contacts, "", "daymire-contacts", "Contacts"}};
  bool made = false;
  for (const Want& w : wants) {
    const bool card = std::string(w.role) == "contacts";
    const std::string& home = card ? info.addressBookHome : info.calendarHome;
    bool found = false;
    for (const DavCollection& c : info.collections) found = found || c.*(w.has);
    if (found || home.empty()) continue;
    if (!discovery.MakeCollection(home + w.folder + "/", card, w.component, w.name, report.error))
      return false;
    made = true;
  }
  if (made && !discovery.ListCollections(info, report.error)) return false;

  // The collection of each kind: the one used before while it is there, else the first.
  std::map<std::string, const DavCollection*> chosen;
  for (const Want& w : wants) {
    const DavCollection* pick = nullptr;
    for (const DavCollection& c : info.collections) {
      if (!(c.*(w.has))) continue;
      if (!pick) pick = &c;
      auto it = state.collections.find(w.role);
      if (it != state.collections.end() && HrefKey(it->second.href) == HrefKey(c.href)) pick = &c;
    }
    if (pick) chosen[w.role] = pick;
  }
  // A collection that holds events and tasks is synchronised once for both.
  std::vector<std::pair<std::string, std::vector<store::ItemKind>>> passes;
  if (chosen.count("events") && chosen.count("tasks") && chosen["events"] == chosen["tasks"]) {
    passes.push_back({"events", {store::ItemKind::kAppointment, store::ItemKind::kTask}});
  } else {
    if (chosen.count("events")) passes.push_back({"events", {store::ItemKind::kAppointment}});
    if (chosen.count("tasks")) passes.push_back({"tasks", {store::ItemKind::kTask}});
  }
  if (chosen.count("contacts")) passes.push_back({"contacts", {store::ItemKind::kContact}});
  if (passes.empty()) {
    report.error = "the server offers no calendar or address book for this account";
    return false;
  }
  for (const auto& [role, kinds] : passes) {
    const DavCollection& coll = *chosen[role];
    report.collections.push_back(role + "\t" + HrefKey(coll.href));
    if (role == "events" && kinds.size() == 2) state.collections["tasks"] = {coll.href, {}};
    Pass pass(*this, coll, kinds, state, role, newAccount, report);
    const bool ok = pass.Run();
    std::string saveError;
    // What each item knows is in the store already; the state is written even
    // after a failure so deletes seen so far are not lost (its token moves
    // only when the pass finished).
    if (!state.Save(statePath_, saveError) && ok) {
      report.error = saveError;
      return false;
    }
    if (!ok) return false;
  }
  report.ok = true;
  return true;
}
