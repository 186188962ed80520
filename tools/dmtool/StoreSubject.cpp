// dmtool store: the PIM store of the device root, through the program's item
// wrappers and store connection.
//
//   store list [--kind appointments|tasks|contacts]
//       one item per line: id, kind, then start, end, subject (appointments),
//       due date, subject (tasks) or file-as name (contacts), tab-separated
//   store show ID                 every field of one item, "name<TAB>value"
//   store add appointment|task|contact KEY=VALUE...   prints "id<TAB>0x..."
//   store edit [--confirm] ID KEY=VALUE...   (--confirm answers the series
//       questions with yes/OK; without it they are answered no/Cancel)
//   store delete ID
//   store watch [--seconds N]     prints each change as it arrives:
//       message, name, id, folder (N = 0 or none: until interrupted)
//   store gen [--appointments N] [--tasks N] [--contacts N] [--seed S] [--centre DATE|today] [--demo-contacts] [--demo-month]
//       also gives the generated categories that have no colour yet their
//       colours in the category information file "categoryinfo.dat"
//
// Keys: appointments subject location start end (YYYY-MM-DDTHH:MM) allday busy
// sensitivity reminder (minutes) categories notes attendee ("Name <address>",
// repeatable) recur (daily weekly monthly monthnth yearly yearnth) interval mask
// day instance month count until (YYYY-MM-DD); tasks subject start due
// importance complete sensitivity reminder (YYYY-MM-DDTHH:MM) categories notes and
// the recurrence keys; contacts fileas first last company email mobile work
// home web birthday anniversary categories notes. Texts take \n for a line break.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/DataFolders.h"
#include "base/Message.h"
#include "pim/CategoryRegistry.h"
#include "pim/PimConnection.h"
#include "pim/PimFormat.h"
#include "pim/PimItem.h"
#include "platform/fs/DeviceFs.h"
#include "platform/store/ItemCollection.h"
#include "platform/store/Tags.h"
#include "platform/storegen/Generator.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"
#include "platform/time/Time.h"
#include "tools/dmtool/StoredKeys.h"
#include "tools/dmtool/Subcommand.h"

namespace {

namespace store = plat::store;
namespace tag = plat::store::tag;

// Every store error goes to stderr with the same prefix, and the exit code is always 1, so callers
// can return the result directly.
int Fail(const std::string& message) {
  std::fprintf(stderr, "dmtool: store: %s\n", message.c_str());
  return 1;
}

// Base 0 accepts "0x" hex and leading-zero octal, so "0x1F" gives 31, while "08" stops at the '8'
// and is rejected. Out of range, trailing text or an empty string all fail, and out is left
// untouched.
bool ParseNumber(const std::string& text, long long lo, long long hi, long long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 0);
  if (errno != 0 || !end || *end != 0 || v < lo || v > hi) return false;
  out = v;
  return true;
}

// Only a backslash followed by 'n' becomes a line break, written as CR LF: "a\nb" becomes "a", CR,
// LF, "b". Any other backslash stays as it is.
std::u16string Unescape(const std::string& text) {
  std::string s;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      s += "\r\n";
      ++i;
    } else {
      s += text[i];
    }
  }
  return plat::FromUtf8(s);
}

// A read-only store still counts as a successful logon. The warning goes to stderr so list and
// show keep working, and later writes report their own failure.
bool Logon(CPimConnection& c) {
  if (c.Logon(nullptr, false, nullptr, 0, nullptr)) {
    if (c.GetStore() && c.GetStore()->ReadOnly())
      std::fprintf(stderr, "dmtool: store: %s is read-only: it is shown as it is, changes are refused\n",
                   c.GetStore()->Path().c_str());
    return true;
  }
  const auto& st = c.LogonStatus();
  Fail(std::string("cannot open the store (") + store::ErrorName(st.error) + "): " + st.message);
  return false;
}

// Gives eight upper-case hex digits, so 255 prints as "0x000000FF". ParseId reads this form back.
std::string Hex(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

// Any kind other than the three gives an empty name, which leaves an empty column in list output.
const char* KindName(store::ItemKind kind) {
  switch (kind) {
    case store::ItemKind::kAppointment:
      return "appointment";
    case store::ItemKind::kTask:
      return "task";
    case store::ItemKind::kContact:
      return "contact";
    default:
      return "";
  }
}

// Returns null for kinds with no wrapper. Show, Edit and StoredFields rely on that null to report
// a missing or unreadable item.
std::unique_ptr<COutlookMobilePIMItem> NewWrapper(store::ItemKind kind) {
  switch (kind) {
    case store::ItemKind::kAppointment:
      return std::make_unique<COutlookMobileAppointment>();
    case store::ItemKind::kTask:
      return std::make_unique<COutlookMobileTask>();
    case store::ItemKind::kContact:
      return std::make_unique<COutlookMobileContact>();
    default: return nullptr;
  }
}

// ---- KEY=VALUE edits ----

bool ApplyRecurrence(const std::string& key, const std::string& value, COutlookMobilePIMItem& item,
                     std::string& error) {
  // Keys that are not "recur" are tried as pattern numbers, then as "until". Anything else ends as
  // the unknown-key error that the appointment and task appliers fall through to.
  RecurrenceInfo& r = item.recurrence;
  long long n = 0;
  if (key == "recur") {
    // The map has no value 4, so no text selects that type.
    static const std::map<std::string, int> types = {{"daily", 0},   {"weekly", 1}, {"monthly", 2},
                                                     {"monthnth", 3}, {"yearly", 5}, {"yearnth", 6}};
    if (value == "none") {
      r.recurring = false;
      item.SetFlag(kItemRecurring, false);
      return true;
    }
    auto it = types.find(value);
    if (it == types.end()) {
      error = "recur takes daily, weekly, monthly, monthnth, yearly, yearnth or none";
      return false;
    }
    r.recurring = true;
    r.type = it->second;
    item.SetFlag(kItemRecurring, true);
    return true;
  }
  struct NumberKey {
    const char* name;
    long long lo, hi;
    int* field;
  };
  // dayOfWeekMask is unsigned while the table holds int pointers, so mask is edited through this
  // int copy and written back after any number key.
  int mask = static_cast<int>(r.dayOfWeekMask);
  const NumberKey keys[] = {{"interval", 0, 999, &r.interval}, {"day", 1, 31, &r.dayOfMonth},
                            {"instance", 1, 5, &r.instance},   {"month", 1, 12, &r.monthOfYear},
                            {"count", 1, 9999, &r.occurrences}, {"mask", 0, 127, &mask}};
  for (const auto& k : keys) {
    if (key != k.name) continue;
    if (!ParseNumber(value, k.lo, k.hi, n)) {
      error = key + " takes a number from " + std::to_string(k.lo) + " to " + std::to_string(k.hi);
      return false;
    }
    *k.field = static_cast<int>(n);
    r.dayOfWeekMask = static_cast<std::uint32_t>(mask);
    // A count turns the end-date mode off but leaves patternEnd as it was.
    if (key == "count") r.noEndDate = false;
    return true;
  }
  if (key == "until") {
    double d = 0;
    std::string why;
    // The comma expressions set the error text and return false in one statement.
    if (!ParsePimDate(value, false, d, why)) return error = "until " + why, false;
    if (!plat::FromOleDate(d, r.patternEnd)) return error = "until '" + value + "' is out of range", false;
    r.noEndDate = false;
    // until wins over an earlier count: occurrences is zeroed, so "count=5 until=2025-01-31" keeps
    // only the date end.
    r.occurrences = 0;
    return true;
  }
  error = "unknown key '" + key + "'";
  return false;
}

bool ApplyAppointment(const std::string& key, const std::string& value, COutlookMobileAppointment& a,
                      std::string& error) {
  long long n = 0;
  double d = 0;
  // Only the keys that belong to appointments are handled here; the rest go to ApplyRecurrence,
  // which also reports unknown keys.
  if (key == "subject") a.subject = CeString(Unescape(value));
  else if (key == "location") a.location = CeString(Unescape(value));
  else if (key == "start" || key == "end") {
    std::string why;
    if (!ParsePimDate(value, false, d, why)) return error = key + " " + why, false;
    (key == "start" ? a.start : a.end) = d;
  } else if (key == "allday") a.SetFlag(kItemAllDay, value == "1" || value == "yes");
  else if (key == "busy") {
    if (!ParseNumber(value, 0, 3, n)) return error = "busy takes 0 to 3", false;
    a.busyStatus = static_cast<std::uint32_t>(n);
  } else if (key == "sensitivity") {
    if (!ParseNumber(value, 0, 3, n)) return error = "sensitivity takes 0 to 3", false;
    a.sensitivity = static_cast<std::uint32_t>(n);
  } else if (key == "reminder") {
    if (value == "none") {
      a.SetFlag(kItemReminder, false);
    } else {
      // 525600 is the number of minutes in a 365-day year (365 × 24 × 60).
      if (!ParseNumber(value, 0, 525600, n)) return error = "reminder takes minutes or none", false;
      a.SetFlag(kItemReminder, true);
      a.reminderMinutes = static_cast<std::uint32_t>(n);
    }
  } else if (key == "attendee") {
    const std::u16string v = Unescape(value);
    // The first '<' and the last '>' split the text. "Ann Lee <ann@host>" gives the name "Ann Lee"
    // with its trailing spaces trimmed and the address "ann@host".
    const std::size_t lt = v.find(u'<'), gt = v.rfind(u'>');
    Attendee att;
    if (lt != std::u16string::npos && gt != std::u16string::npos && gt > lt) {
      std::u16string name = v.substr(0, lt);
      while (!name.empty() && name.back() == u' ') name.pop_back();
      att.name = CeString(name);
      att.address = CeString(v.substr(lt + 1, gt - lt - 1));
    } else {
      // Without a well-formed pair of brackets, the whole text serves as both name and address.
      att.name = att.address = CeString(v);
    }
    // Each attendee key appends, so repeating the key adds several attendees.
    a.attendees.push_back(att);
  } else {
    return ApplyRecurrence(key, value, a, error);
  }
  return true;
}

bool ApplyTask(const std::string& key, const std::string& value, COutlookMobileTask& t, std::string& error) {
  long long n = 0;
  double d = 0;
  if (key == "subject") t.subject = CeString(Unescape(value));
  else if (key == "start" || key == "due" || key == "reminder") {
    std::string why;
    // Task dates are parsed with true as the second argument, where appointment times pass false.
    if (!ParsePimDate(value, true, d, why)) return error = key + " " + why, false;
    if (key == "start") t.SetStartDate(d);
    else if (key == "due") t.SetDueDate(d);
    else {
      t.SetReminderTime(d);
      // The reminder flag follows the date: a value that parses to the no-date value switches the
      // reminder off.
      t.SetFlag(kItemReminder, !IsNoDate(d));
    }
  } else if (key == "importance") {
    if (!ParseNumber(value, 0, 2, n)) return error = "importance takes 0 to 2", false;
    t.importance = static_cast<std::uint32_t>(n);
  } else if (key == "sensitivity") {
    if (!ParseNumber(value, 0, 3, n)) return error = "sensitivity takes 0 to 3", false;
    t.sensitivity = static_cast<std::uint32_t>(n);
  } else if (key == "complete") {
    t.SetFlag(kItemComplete, value == "1" || value == "yes");
  } else {
    return ApplyRecurrence(key, value, t, error);
  }
  return true;
}

bool ApplyContact(const std::string& key, const std::string& value, store::Item& item, std::string& error) {
  // The text keys come from the ContactTextTag table. A failed SetText returns false with no error
  // text, and ApplyAll then fills in "cannot set".
  if (const store::PropTag text = dmtool::ContactTextTag(key); text != 0)
    return item.SetText(text, Unescape(value)).ok();
  if (key == "birthday" || key == "anniversary") {
    double d = 0;
    std::string why;
    if (!ParsePimDate(value, true, d, why)) return error = key + " " + why, false;
    return item.SetDate(key == "birthday" ? tag::kBirthday : tag::kAnniversary, d).ok();
  }
  error = "unknown key '" + key + "'";
  return false;
}

// Applies KEY=VALUE arguments (from index first) to a wrapper or contact item.
bool ApplyAll(const dmtool::Args& args, std::size_t first, COutlookMobilePIMItem* wrapper, store::Item* contact,
              std::string& error) {
  // Each argument is split at its first '=', so the value itself may contain '='. "key=" sets an
  // empty value, while "=x" and a bare word are refused.
  for (std::size_t i = first; i < args.size(); ++i) {
    const std::size_t eq = args[i].find('=');
    if (eq == std::string::npos || eq == 0) return error = "'" + args[i] + "' is not KEY=VALUE", false;
    const std::string key = args[i].substr(0, eq), value = args[i].substr(eq + 1);
    bool ok = true;
    if (key == "categories") {
      if (wrapper) {
        wrapper->categories.Parse(Unescape(value));
      } else {
        ok = contact->SetText(tag::kCategories, Unescape(value)).ok();
      }
    } else if (key == "notes") {
      if (wrapper) {
        wrapper->SetNotes(Unescape(value).c_str());
      } else {
        ok = contact->SetText(tag::kBody, Unescape(value)).ok();
      }
    } else if (auto* a = dynamic_cast<COutlookMobileAppointment*>(wrapper)) {
      ok = ApplyAppointment(key, value, *a, error);
    } else if (auto* t = dynamic_cast<COutlookMobileTask*>(wrapper)) {
      ok = ApplyTask(key, value, *t, error);
    } else if (contact) {
      ok = ApplyContact(key, value, *contact, error);
    }
    if (!ok) {
      if (error.empty()) error = "cannot set '" + key + "'";
      return false;
    }
  }
  // A pattern's keys belong to a recurring item.
  if (wrapper && !wrapper->recurrence.recurring) {
    for (std::size_t i = first; i < args.size(); ++i) {
      const std::string key = args[i].substr(0, args[i].find('='));
      const std::vector<std::string> fields = dmtool::FieldsOfKey(wrapper->GetItemType(), key);
      // A key counts as a pattern key when the first field it maps to starts with "recurrence.".
      if (key != "recur" && !fields.empty() && fields[0].rfind("recurrence.", 0) == 0)
        return error = key + " needs a recurring item (recur=...)", false;
    }
  }
  // The category text the save writes.
  if (wrapper) wrapper->categoryText = CeString(wrapper->CategoryTextForSave());
  return true;
}

// What `store show` prints of an item of the store; empty when it cannot be read.
PimFieldList StoredFields(CPimConnection& c, std::uint32_t id) {
  // The item is read back through a fresh wrapper, so the output shows what the store holds, not
  // what is in memory. Any failure along the way gives an empty list.
  auto w = NewWrapper(c.GetItemType(id));
  store::Item item;
  if (!w || !c.GetStoreItem(id, item).ok() || !w->LoadFull(item, false, true, 0)) return {};
  return ItemFields(*w);
}

// The fields of `store show` that contact keys set, of a contact as it is in
// memory (saved or not).
PimFieldList ContactFields(const store::Item& item) {
  PimFieldList f;
  // Only non-empty text tags are listed, named by their hex tag, e.g. "field.0x…". The body is
  // skipped here because it appears below as "notes".
  for (std::uint32_t t : COutlookMobileContact::FullTags()) {
    if (store::TypeOf(t) != store::kTypeText || t == tag::kBody) continue;
    const std::u16string v(item.Text(t));
    if (!v.empty()) f.emplace_back("field." + Hex(t), EscapePimText(v));
  }
  // Dates, categories and notes are always listed, even when empty, so a cleared value can still
  // be compared.
  f.emplace_back("birthday", FormatPimDate(item.Date(tag::kBirthday)));
  f.emplace_back("anniversary", FormatPimDate(item.Date(tag::kAnniversary)));
  f.emplace_back("categories", EscapePimText(item.Text(tag::kCategories)));
  f.emplace_back("notes", EscapePimText(item.Text(tag::kBody)));
  return f;
}

// What the store holds of the item, in the fields of its kind's check.
PimFieldList StoredCheckFields(CPimConnection& c, store::ItemKind kind, std::uint32_t id) {
  // Contacts have no wrapper here, so they are compared in the same ContactFields form that Add
  // and Edit capture before saving.
  if (kind != store::ItemKind::kContact) return StoredFields(c, id);
  store::Item item;
  return c.GetStoreItem(id, item).ok() ? ContactFields(item) : PimFieldList{};
}

// Fails naming the first key the store did not keep as the arguments set it.
int CheckStored(CPimConnection& c, store::ItemKind kind, std::uint32_t id, const dmtool::Args& args,
                std::size_t first, const PimFieldList& wanted, bool added) {
  // UnstoredKey compares the fields captured before the save with those read back, and gives the
  // first key whose value differs, or an empty string.
  const std::string key = dmtool::UnstoredKey(kind, args, first, wanted, StoredCheckFields(c, kind, id));
  if (key.empty()) return 0;
  // A new item that lacks what was asked for is not left behind.
  if (added) c.GetStore()->DeleteItem(id);
  return Fail("not stored: " + key + (added ? "; nothing was added" : ""));
}

// Declared ahead because SaveFailureText uses it before its definition below.
const char* SaveResultName(PimSaveResult r);

// "failed (busy: pim.vol: ... database is locked)": the result with the store's reason.
std::string SaveFailureText(PimSaveResult r, const COutlookMobilePIMItem& item) {
  std::string text = SaveResultName(r);
  // The store's reason is added only when the item recorded a failing status, so a plain cancel
  // prints just "cancelled".
  if (!item.saveFailure.ok())
    text += std::string(" (") + store::ErrorName(item.saveFailure.error) + ": " + item.saveFailure.message + ")";
  return text;
}

const char* SaveResultName(PimSaveResult r) {
  switch (r) {
    case PimSaveResult::kSaved: return "saved";
    case PimSaveResult::kCancelled: return "cancelled";
    case PimSaveResult::kFailed: return "failed";
    case PimSaveResult::kNotFound: return "not-found";
    case PimSaveResult::kOccurrenceNotFound: return "occurrence-not-found";
    case PimSaveResult::kNotSupported: return "not-supported";
  }
  // Reached only by values outside the enumerators listed above.
  return "failed";
}

// Answers the item code's questions without a window. Every question gets the same answer, chosen
// by --confirm, and is logged to stderr so stdout keeps only results.
class ToolPrompt : public CPimPrompt {
 public:
  explicit ToolPrompt(bool confirm) : confirm_(confirm) {}
  int ShowMessage(PimWindow, int textId, int, unsigned style) override {
    // The low four bits of the style hold the button set. OK/Cancel boxes get Ok or Cancel, and
    // every other box gets Yes or No.
    const unsigned buttons = style & 0xF;
    int answer;
    if (buttons == plat::ui::mbstyle::OkCancel) {
      answer = confirm_ ? plat::ui::answer::Ok : plat::ui::answer::Cancel;
    } else {
      answer = confirm_ ? plat::ui::answer::Yes : plat::ui::answer::No;
    }
    std::fprintf(stderr, "dmtool: store: question %d answered %s\n", textId,
                 answer == plat::ui::answer::Ok    ? "ok"
                 : answer == plat::ui::answer::Yes ? "yes"
                 : answer == plat::ui::answer::No  ? "no"
                                                   : "cancel");
    return answer;
  }

 private:
  bool confirm_;
};

// ---- subcommands ----

int List(CPimConnection& c, const dmtool::Args& args) {
  // By default all three folders are listed in this order. A later --kind replaces the list, so
  // the last --kind given wins.
  std::vector<std::uint32_t> folders = {store::kFolderCalendar, store::kFolderTasks, store::kFolderContacts};
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--kind" && i + 1 < args.size()) {
      const std::string k = args[++i];
      if (k == "appointments")
        folders = {store::kFolderCalendar};
      else if (k == "tasks")
        folders = {store::kFolderTasks};
      else if (k == "contacts")
        folders = {store::kFolderContacts};
      else return dmtool::UsageError("--kind takes appointments, tasks or contacts");
    } else {
      return dmtool::UsageError("store list [--kind appointments|tasks|contacts]");
    }
  }
  for (std::uint32_t folder : folders) {
    store::ItemCollection items;
    if (!c.GetFolderItems(folder, nullptr, false, items)) return Fail("cannot read the folder");
    const std::size_t n = items.Count();
    if (!items.status().ok()) return Fail(items.status().message);
    store::Item item;
    // The collection is indexed from 1 to Count(). Items that cannot be read are skipped without a
    // message.
    for (std::size_t i = 1; i <= n; ++i) {
      if (!items.GetItem(i, item).ok()) continue;
      const store::ItemKind kind = item.Kind();
      std::string line = Hex(item.Id()) + "\t" + KindName(kind);
      if (kind == store::ItemKind::kAppointment) {
        line += "\t" + FormatPimDate(item.Date(tag::kStart)) + "\t" + FormatPimDate(item.Date(tag::kEnd)) + "\t" +
                EscapePimText(item.Text(tag::kSubject));
      } else if (kind == store::ItemKind::kTask) {
        line += "\t" + FormatPimDate(item.Date(tag::kDueDate)) + "\t" + EscapePimText(item.Text(tag::kSubject));
      } else {
        line += "\t" + EscapePimText(item.Text(tag::kFileAs));
      }
      std::printf("%s\n", line.c_str());
    }
  }
  return 0;
}

bool ParseId(const std::string& text, std::uint32_t& id) {
  long long v = 0;
  // Zero is refused. Because ParseNumber uses base 0, the "0x…" ids that list prints can be passed
  // back as they are.
  if (!ParseNumber(text, 1, 0xFFFFFFFFLL, v)) return false;
  id = static_cast<std::uint32_t>(v);
  return true;
}

int Show(CPimConnection& c, const dmtool::Args& args) {
  std::uint32_t id = 0;
  if (args.size() != 2 || !ParseId(args[1], id)) return dmtool::UsageError("store show ID");
  // Checking the kind first separates a missing id from an item that exists but cannot be read.
  if (c.GetItemType(id) == store::ItemKind::kNone) return Fail("no item " + Hex(id));
  const PimFieldList fields = StoredFields(c, id);
  if (fields.empty()) return Fail("cannot read " + Hex(id));
  for (const auto& [k, v] : fields) std::printf("%s\t%s\n", k.c_str(), v.c_str());
  return 0;
}

int Add(CPimConnection& c, const dmtool::Args& args) {
  if (args.size() < 2) return dmtool::UsageError("store add appointment|task|contact KEY=VALUE...");
  std::string error;
  if (args[1] == "contact") {
    store::Item item;
    // Contacts bypass the wrappers: the store item is filled directly and saved with SaveItem.
    if (!c.CreateStoreItem(store::ItemKind::kContact, item).ok()) return Fail("cannot create a contact");
    if (!ApplyAll(args, 2, nullptr, &item, error)) return dmtool::UsageError(error);
    // The expected fields are taken before the save, so CheckStored can compare them with what the
    // store gives back.
    const PimFieldList wanted = ContactFields(item);
    const store::Status st = c.GetStore()->SaveItem(item);
    if (!st.ok()) return Fail(std::string(store::ErrorName(st.error)) + ": " + st.message);
    if (const int rc = CheckStored(c, store::ItemKind::kContact, item.Id(), args, 2, wanted, true); rc != 0)
      return rc;
    std::printf("id\t%s\n", Hex(item.Id()).c_str());
    return 0;
  }
  const store::ItemKind kind = args[1] == "appointment" ? store::ItemKind::kAppointment
                               : args[1] == "task"      ? store::ItemKind::kTask
                                                        : store::ItemKind::kNone;
  if (kind == store::ItemKind::kNone)
    return dmtool::UsageError("store add appointment|task|contact KEY=VALUE...");
  auto w = NewWrapper(kind);
  if (auto* a = dynamic_cast<COutlookMobileAppointment*>(w.get())) {
    // OLE dates count days, so floor() plus 0.5 is noon of the device's today, and 1/24 of a day
    // makes the default end 13:00.
    const double now = std::floor(plat::Clock::NowOle()) + 0.5;
    a->start = now;
    a->end = now + 1.0 / 24;
  }
  if (!ApplyAll(args, 2, w.get(), nullptr, error)) return dmtool::UsageError(error);
  if (auto* a = dynamic_cast<COutlookMobileAppointment*>(w.get()); a && a->end < a->start) {
    // An end given before the start is refused; the default hour follows a later start.
    for (std::size_t i = 2; i < args.size(); ++i)
      if (args[i].rfind("end=", 0) == 0) return dmtool::UsageError("end is before start");
    // When no end was given, it is set equal to the start, so a start after 13:00 alone gives a
    // zero-length appointment.
    a->end = a->start;
  }
  const PimFieldList wanted = ItemFields(*w);
  const PimSaveResult r = w->Save(&c, nullptr, true);
  if (r != PimSaveResult::kSaved) return Fail(SaveFailureText(r, *w));
  if (const int rc = CheckStored(c, kind, w->id, args, 2, wanted, true); rc != 0) return rc;
  std::printf("id\t%s\n", Hex(w->id).c_str());
  return 0;
}

int Edit(CPimConnection& c, const dmtool::Args& args) {
  std::size_t i = 1;
  bool confirm = false;
  // --confirm is recognised only directly after "edit", before the ID.
  if (i < args.size() && args[i] == "--confirm") {
    confirm = true;
    ++i;
  }
  std::uint32_t id = 0;
  if (i >= args.size() || !ParseId(args[i], id)) return dmtool::UsageError("store edit [--confirm] ID KEY=VALUE...");
  ToolPrompt prompt(confirm);
  // The prompt is global. The Reset guard's destructor clears it on every return path, before the
  // local prompt is destroyed.
  SetPimPrompt(&prompt);
  struct Reset {
    ~Reset() { SetPimPrompt(nullptr); }
  } reset;
  const store::ItemKind kind = c.GetItemType(id);
  std::string error;
  if (kind == store::ItemKind::kContact) {
    store::Item item;
    if (!c.GetStoreItem(id, item).ok()) return Fail("no item " + Hex(id));
    if (!ApplyAll(args, i + 1, nullptr, &item, error)) return dmtool::UsageError(error);
    const PimFieldList wanted = ContactFields(item);
    const store::Status st = c.GetStore()->SaveItem(item);
    if (!st.ok()) return Fail(st.message);
    if (const int rc = CheckStored(c, kind, id, args, i + 1, wanted, false); rc != 0) return rc;
    std::printf("result\tsaved\n");
    return 0;
  }
  auto w = NewWrapper(kind);
  if (!w) return Fail("no item " + Hex(id));
  if (auto* a = dynamic_cast<COutlookMobileAppointment*>(w.get())) a->openFlags = 0;  // the series
  // Open reports success with 1; any other value stops the edit before a key is applied.
  if (w->Open(&c, nullptr, id, 0, 0, NoDate) != 1) return Fail("cannot open " + Hex(id));
  if (!ApplyAll(args, i + 1, w.get(), nullptr, error)) return dmtool::UsageError(error);
  const PimFieldList wanted = ItemFields(*w);
  const PimSaveResult r = w->Save(&c, nullptr, false);
  if (r == PimSaveResult::kSaved) {
    // Stored values are checked only after a real save. A cancelled or failed save goes straight
    // to the result line.
    if (const int rc = CheckStored(c, kind, id, args, i + 1, wanted, false); rc != 0) return rc;
  }
  std::printf("result\t%s\n", SaveResultName(r));
  // A cancel is an answer, not an error, so it gets no stderr text, but it still exits with 1 like
  // every result other than saved.
  if (r != PimSaveResult::kSaved && r != PimSaveResult::kCancelled) Fail(SaveFailureText(r, *w));
  return r == PimSaveResult::kSaved ? 0 : 1;
}

int Delete(CPimConnection& c, const dmtool::Args& args) {
  std::uint32_t id = 0;
  if (args.size() != 2 || !ParseId(args[1], id)) return dmtool::UsageError("store delete ID");
  // There is no separate existence check: the store's own status decides the error.
  const store::Status st = c.GetStore()->DeleteItem(id);
  if (!st.ok()) return Fail(std::string(store::ErrorName(st.error)) + ": " + st.message);
  std::printf("deleted\t%s\n", Hex(id).c_str());
  return 0;
}

const char* MessageName(std::uint32_t m) {
  switch (m) {
    case store::kMsgCreatedLocal:
      return "created-local";
    case store::kMsgDeletedLocal:
      return "deleted-local";
    case store::kMsgChangedLocal:
      return "changed-local";
    case store::kMsgCreatedRemote:
      return "created-remote";
    case store::kMsgDeletedRemote:
      return "deleted-remote";
    case store::kMsgChangedRemote:
      return "changed-remote";
    default: return "unknown";
  }
}

// One observer per folder, each printing its folder number. They share one mutex so lines from
// different folders never interleave.
class Printer : public CPimChangeObserver {
 public:
  Printer(std::uint32_t folder, std::mutex& lock) : folder_(folder), lock_(lock) {}
  void OnStoreChange(std::uint32_t id, std::uint32_t message) override {
    std::lock_guard<std::mutex> guard(lock_);
    std::printf("0x%04X\t%s\t%s\t%u\n", message, MessageName(message), Hex(id).c_str(), folder_);
    // Flushed on every line, so a reader on a pipe sees each change as it arrives rather than when
    // the buffer fills.
    std::fflush(stdout);
  }

 private:
  std::uint32_t folder_;
  std::mutex& lock_;
};

int Watch(const dmtool::Args& args) {
  long long seconds = 0;
  // 31536000 is the number of seconds in a 365-day year. 0 means no limit.
  if (args.size() == 3 && args[1] == "--seconds") {
    if (!ParseNumber(args[2], 0, 31536000, seconds)) return dmtool::UsageError("--seconds takes a number");
  } else if (args.size() != 1) {
    return dmtool::UsageError("store watch [--seconds N]");
  }
  // Only its address is passed to Logon; the value is never read here.
  static const int module = 0;
  // The observers outlive the connection that calls them.
  std::mutex lock;
  // Locals are destroyed in reverse order, so these observers, declared before the connection, are
  // still alive while it is torn down.
  Printer calendar(store::kFolderCalendar, lock), contacts(store::kFolderContacts, lock),
      tasks(store::kFolderTasks, lock);
  CPimConnection c;
  if (!c.Logon(nullptr, true, &module, 0, u"dmtool ")) {
    const auto& st = c.LogonStatus();
    return Fail(std::string("cannot open the store: ") + st.message);
  }
  c.SetChangeObserver(store::kFolderCalendar, &calendar);
  c.SetChangeObserver(store::kFolderContacts, &contacts);
  c.SetChangeObserver(store::kFolderTasks, &tasks);
  if (!c.SetAllNotifications(3)) return Fail("cannot switch the notifications on");
  {
    std::lock_guard<std::mutex> guard(lock);
    std::printf("watching\t%s\n", c.GetStore()->Path().c_str());
    std::fflush(stdout);
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // With seconds == 0 the loop never ends, so Logoff is reached only on a timed watch.
  while (seconds == 0 || std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Changes are printed by the observer callbacks; this call only drops the queued entries so
    // they do not pile up.
    c.ClearChanges();  // printed by the observers already
  }
  c.Logoff();
  return 0;
}

// The store keeps no category colours: the generated categories get theirs
// in the category information file, as a user who had coloured them would
// have it. Colours set before are kept. The number of colours given, or -1
// when the file could not be written.
int ColourGeneratedCategories(CPimConnection& c) {
  CDataFolders folders;
  folders.BuildPaths(plat::fs::ProgramFilePath().c_str());
  plat::fs::CreateDirectories(folders.FolderPath(CDataFolders::kProgram).View());
  CCategoryRegistry registry;
  registry.Load(&c, folders.DataFile(CDataFolders::kCategoryFile).View(),
                folders.FolderPath(CDataFolders::kAssigned).View());
  int given = 0;
  for (const store::GeneratedCategory& g : store::GeneratedCategories()) {
    int index = -1;
    CategoryEntry entry;
    // Only a category that the registry knows, whose entry can be read and that has no colour yet,
    // gets one. Earlier colours are never overwritten.
    if (!registry.Find(g.name, &index) || !registry.Entry(index, entry) || entry.colour != kNoColour)
      continue;
    if (registry.SetColour(g.name, g.colour)) ++given;
  }
  // The file is written only when at least one colour was given, so a run with nothing to colour
  // touches no file.
  if (given > 0 && !registry.SaveInfo()) return -1;
  return given;
}

int Gen(CPimConnection& c, const dmtool::Args& args) {
  store::GenerateOptions o;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--centre" && i + 1 < args.size()) {
      // The days the appointments spread around: a date, or the device clock's today.
      const std::string& when = args[++i];
      // "today" takes the current date from plat::Clock::Now().
      plat::LocalTime day = plat::Clock::Now();
      if (when != "today") {
        auto parsed = plat::ParseIsoLocal(when.c_str());
        if (!parsed) return dmtool::UsageError("store gen: bad --centre date '" + when + "'");
        day = *parsed;
      }
      // The time of day is cleared, so the centre is always midnight of that date.
      day.hour = day.minute = day.second = day.millisecond = 0;
      if (!plat::ToOleDate(day, o.centre)) return dmtool::UsageError("store gen: bad --centre date");
      continue;
    }
    if (args[i] == "--demo-contacts") {
      o.demoContacts = true;
      continue;
    }
    if (args[i] == "--demo-month") {
      o.demoMonth = true;
      continue;
    }
    long long v = 0;
    // The value is checked before the option name. "--foo x" gives the usage text, while "--foo 5"
    // reports an unknown option.
    if (i + 1 >= args.size() || !ParseNumber(args[i + 1], 0, 1000000, v))
      return dmtool::UsageError(
          "store gen [--appointments N] [--tasks N] [--contacts N] [--seed S] [--centre DATE|today] [--demo-contacts] [--demo-month]");
    // The post-increment moves past the value, and the loop's ++i then moves to the next option.
    const std::string& k = args[i++];
    if (k == "--appointments") o.appointments = static_cast<std::uint32_t>(v);
    else if (k == "--tasks") o.tasks = static_cast<std::uint32_t>(v);
    else if (k == "--contacts") o.contacts = static_cast<std::uint32_t>(v);
    else if (k == "--seed") o.seed = static_cast<std::uint32_t>(v);
    else return dmtool::UsageError("unknown option '" + k + "'");
  }
  store::GenerateResult r;
  const store::Status st = store::GenerateStore(*c.GetStore(), o, &r);
  if (!st.ok()) return Fail(st.message);
  std::printf("appointments\t%u\nrecurring\t%u\nexceptions\t%u\nallday\t%u\ntasks\t%u\ncontacts\t%u\ncategories\t%u\n",
              r.appointments, r.recurring, r.exceptions, r.allDay, r.tasks, r.contacts, r.categories);
  const int coloured = ColourGeneratedCategories(c);
  if (coloured < 0) return Fail("cannot write the category information file");
  std::printf("coloured\t%d\n", coloured);
  return 0;
}

int RunStore(const dmtool::GlobalOptions& options, const dmtool::Args& args) {
  if (args.empty()) return dmtool::UsageError("store list|show|add|edit|delete|watch|gen ...");
  const std::string& verb = args[0];
  // watch makes its own connection with notifications, so it skips both the root check and the
  // shared Logon below.
  if (verb == "watch") return Watch(args);
  if (verb != "list" && verb != "show" && verb != "add" && verb != "edit" && verb != "delete" && verb != "gen")
    return dmtool::UsageError("unknown store command '" + verb + "'");
  // Only list and show leave the store as it is, so every other command must first pass NeedRoot.
  if (verb != "list" && verb != "show") {
    if (const int rc = dmtool::NeedRoot(options, "store " + verb); rc != 0) return rc;
  }
  CPimConnection c;
  if (!Logon(c)) return 1;
  if (verb == "list") return List(c, args);
  if (verb == "show") return Show(c, args);
  if (verb == "add") return Add(c, args);
  if (verb == "edit") return Edit(c, args);
  if (verb == "delete") return Delete(c, args);
  // By this point the verb can only be "gen", because unknown verbs were refused above.
  return Gen(c, args);
}

}  // namespace

// Registers the subject under the name "store" with its one-line help, and RunStore gets the
// arguments that follow the subject name.
DMTOOL_SUBJECT("store", "list|show|add|edit|delete|watch|gen: the PIM store (pim.vol)", RunStore);
