/*
 * RunKinds walks the requested folders one after another and keeps one SearchOutcome for all of
 * them, so walked, hits and cut bits add up across folders, and a cancelled folder stops the whole
 * run. WalkFolder opens each folder's database by name under a read snapshot, fetches each record
 * as a store item and hands it to the test for its kind. A match is loaded into a new appointment,
 * task or contact object and passed to onHit; an object that fails to load is not a hit. The
 * matcher does the comparing, so the tests only choose which texts reach it. SortedByDate later
 * orders the hits of two lists without copying them.
 */
#include "views/SearchWalk.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "platform/store/PropertyDatabase.h"
#include "platform/store/Tags.h"
#include "views/RowList.h"
#include "views/View.h"

namespace store = plat::store;
namespace tag = plat::store::tag;

namespace {

// The joined categories are searched up to this many characters.
constexpr std::size_t kCategoryTextLimit = 1023;

// A contact's text fields, in the order they are tried.
constexpr std::array<store::PropTag, 65> kContactFields = {tag::kNickname,
                                                           tag::kContactText10A4,
                                                           tag::kBody,
                                                           tag::kFileAs,
                                                           tag::kTitle,
                                                           tag::kFirstName,
                                                           tag::kMiddleName,
                                                           tag::kLastName,
                                                           tag::kSuffix,
                                                           tag::kCompany,
                                                           tag::kDepartment,
                                                           tag::kJobTitle,
                                                           tag::kCustomerId,
                                                           tag::kContactText00AA,
                                                           tag::kAccount,
                                                           tag::kContactText00A5,
                                                           tag::kContactText00A6,
                                                           tag::kWebPage,
                                                           tag::kTextMessage,
                                                           tag::kMultimediaMessage,
                                                           tag::kContactText0003,
                                                           tag::kManager,
                                                           tag::kOfficeLocation,
                                                           tag::kAssistant,
                                                           tag::kEmail1,
                                                           tag::kEmail2,
                                                           tag::kEmail3,
                                                           tag::kMessaging1,
                                                           tag::kMessaging2,
                                                           tag::kMessaging3,
                                                           tag::kMobilePhone,
                                                           tag::kWorkPhone,
                                                           tag::kWorkPhone2,
                                                           tag::kHomePhone,
                                                           tag::kHomePhone2,
                                                           tag::kWorkFax,
                                                           tag::kHomeFax,
                                                           tag::kPager,
                                                           tag::kCarPhone,
                                                           tag::kRadioPhone,
                                                           tag::kCompanyPhone,
                                                           tag::kAssistantPhone,
                                                           tag::kWorkAddress,
                                                           tag::kWorkStreet,
                                                           tag::kWorkCity,
                                                           tag::kWorkState,
                                                           tag::kWorkPostalCode,
                                                           tag::kWorkCountry,
                                                           tag::kHomeAddress,
                                                           tag::kHomeStreet,
                                                           tag::kHomeCity,
                                                           tag::kHomeState,
                                                           tag::kHomePostalCode,
                                                           tag::kHomeCountry,
                                                           tag::kOtherAddress,
                                                           tag::kOtherStreet,
                                                           tag::kOtherCity,
                                                           tag::kOtherState,
                                                           tag::kOtherPostalCode,
                                                           tag::kOtherCountry,
                                                           tag::kFileAsReading,
                                                           tag::kFirstNameReading,
                                                           tag::kLastNameReading,
                                                           tag::kCompanyReading,
                                                           tag::kCategories};

// The text of a tag without a copy (empty when missing).
std::u16string_view TextOf(const store::Item& item, store::PropTag t) {
  // The view points into the item's own text, so it must not outlive the item; a tag that is
  // absent or not found gives an empty view, so a missing field and an empty one test the same.
  const store::PropValue* v = item.Find(t);
  return v && v->found ? std::u16string_view(v->text) : std::u16string_view();
}

std::u16string_view Categories(const store::Item& item) {
  // Only the first kCategoryTextLimit characters take part, for every kind alike; substr on a
  // shorter or empty view returns it whole.
  return TextOf(item, tag::kCategories).substr(0, kCategoryTextLimit);
}

// Every kind other than appointment and task maps to the contacts database, matching the default
// branches of KindBitOf and WalkFolder.
const char16_t* DatabaseOf(store::ItemKind kind) {
  switch (kind) {
    case store::ItemKind::kAppointment:
      return u"Appointments Database";
    case store::ItemKind::kTask:
      return u"Tasks Database";
    default:
      return u"Contacts Database";
  }
}

// The bit added to SearchOutcome::cutKinds for a folder that holds more records than the cap.
unsigned KindBitOf(store::ItemKind kind) {
  switch (kind) {
    case store::ItemKind::kAppointment:
      return kKindAppointments;
    case store::ItemKind::kTask:
      return kKindTasks;
    default:
      return kKindContacts;
  }
}

}  // namespace

CSearchWalk::CSearchWalk(store::Store& store, CSearchMatcher& matcher, std::uint32_t cap)
    : store_(store), matcher_(matcher), cap_(cap) {}

bool CSearchWalk::AppointmentMatches(const store::Item& item) {
  // Fields are tried in this fixed order and the first match returns at once, so later fields and
  // the attendees are read only while nothing has matched.
  for (store::PropTag t : {tag::kSubject, tag::kLocation, tag::kOrganizer, tag::kBody}) {
    if (matcher_.Matches(TextOf(item, t))) return true;
  }
  if (matcher_.Matches(Categories(item))) return true;
  // An attendee matches by either its name or its address.
  for (const store::Recipient& r : item.Recipients()) {
    if (matcher_.Matches(r.name) || matcher_.Matches(r.address)) return true;
  }
  return false;
}

bool CSearchWalk::TaskMatches(const store::Item& item) {
  return matcher_.Matches(TextOf(item, tag::kSubject)) || matcher_.Matches(TextOf(item, tag::kBody)) ||
         matcher_.Matches(Categories(item));
}

bool CSearchWalk::ContactMatches(const store::Item& item) {
  // Fields are tried in the table's order; the categories entry is read through Categories so it
  // gets the same length limit as for the other kinds.
  for (store::PropTag t : kContactFields) {
    const std::u16string_view text = t == tag::kCategories ? Categories(item) : TextOf(item, t);
    if (matcher_.Matches(text)) return true;
  }
  return false;
}

void CSearchWalk::TestAppointment(const store::Item& item, const std::function<void(SearchHit&&)>& onHit,
                                  SearchOutcome& outcome) {
  // The series item is tested first and its hit is dated by its loaded start; the matching
  // exceptions are reported after it, so a series comes before its exceptions in the hit order.
  if (AppointmentMatches(item)) {
    auto a = std::make_shared<COutlookMobileAppointment>();
    if (a->LoadFull(item, false, true, 0)) {
      ++outcome.hits;
      onHit(SearchHit{kRowAppointment, a, a->start, false});
    }
  }
  // Exceptions are looked at only on recurring items, and they are tested even when the series did
  // not match, since each is read as an occurrence with its own fields.
  if (!item.IsRecurring()) return;
  // The series' exceptions, each read as the occurrence it makes.
  for (const store::RecurrenceException& ex : item.Exceptions()) {
    // Deleted exceptions and occurrences the store cannot return are skipped without counting; the
    // occurrence is looked up by the series id and the exception's start.
    if (ex.deleted) continue;
    store::Item occurrence;
    if (!store_.GetOccurrence(item.Id(), ex.start, occurrence).ok()) continue;
    if (!AppointmentMatches(occurrence)) continue;
    auto a = std::make_shared<COutlookMobileAppointment>();
    if (!a->LoadFull(occurrence, false, false, 0)) continue;
    // The occurrence span is set from this occurrence's own loaded start and end, so the row
    // carries this occurrence rather than the series; exceptions count as hits but not as walked
    // items.
    a->isOccurrence = true;
    a->occurrenceStart = a->start;
    a->occurrenceEnd = a->end;
    ++outcome.hits;
    onHit(SearchHit{kRowAppointment, a, a->start, true});
  }
}

bool CSearchWalk::WalkFolder(store::ItemKind kind, const std::function<bool()>& keepGoing,
                             const std::function<void(SearchHit&&)>& onHit, SearchOutcome& outcome) {
  // One consistent state for the whole folder (and one read transaction
  // instead of one per item).
  store::Store::ReadSnapshot snapshot(store_);
  store::PropertyDatabase db;
  // A folder whose database cannot be opened contributes nothing but does not end the run: the
  // result is keepGoing(), so only a pending cancel stops the later folders.
  if (!db.Open(store_, DatabaseOf(kind)).ok()) return keepGoing();
  // The cut mark comes from the record count before the walk: with a cap of 10000, a folder of
  // 10001 records is marked cut and only its first 10000 records in folder order are visited.
  if (db.RecordCount() > cap_) outcome.cutKinds |= KindBitOf(kind);
  std::uint32_t walked = 0;
  // walked counts every visited record, including those that fail to read below, so unreadable
  // records use up the cap too; keepGoing is asked before each record, so a cancel takes effect
  // after the item at hand.
  for (bool ok = db.SeekFirst(); ok && walked < cap_; ok = db.SeekNext()) {
    if (!keepGoing()) return false;
    ++walked;
    ++outcome.walked;
    store::Item item;
    // The database's record id is turned into a store item id of this folder's kind.
    if (!store_.GetItem(store::MakeItemId(kind, db.CurrentRecordId()), item).ok()) continue;  // skipped
    switch (kind) {
      case store::ItemKind::kAppointment:
        TestAppointment(item, onHit, outcome);
        break;
      case store::ItemKind::kTask:
        if (TaskMatches(item)) {
          auto t = std::make_shared<COutlookMobileTask>();
          if (t->LoadFull(item, false, true, 0)) {
            ++outcome.hits;
            // A task hit is dated by its start date.
            onHit(SearchHit{kRowTask, t, t->startDate, false});
          }
        }
        break;
      default:
        if (ContactMatches(item)) {
          auto c = std::make_shared<COutlookMobileContact>();
          if (c->LoadFull(item, false, false, 0)) {
            ++outcome.hits;
            // Contacts carry NoDate, so SortedByDate puts them in the undated group in the order
            // found.
            onHit(SearchHit{kRowEvent, c, NoDate, false});
          }
        }
        break;
    }
  }
  // Asked once more after the last item, so a cancel that came during it still reports the folder
  // as cancelled.
  return keepGoing();
}

SearchOutcome CSearchWalk::Run(const std::function<bool()>& keepGoing,
                               const std::function<void(SearchHit&&)>& onHit) {
  return RunKinds({store::ItemKind::kAppointment, store::ItemKind::kTask, store::ItemKind::kContact},
                  keepGoing, onHit);
}

SearchOutcome CSearchWalk::RunKinds(std::initializer_list<store::ItemKind> kinds,
                                    const std::function<bool()>& keepGoing,
                                    const std::function<void(SearchHit&&)>& onHit) {
  SearchOutcome outcome;
  // With an empty matcher nothing is walked and the outcome keeps its zeros, with cancelled false.
  if (matcher_.Empty()) return outcome;
  for (store::ItemKind kind : kinds) {
    // A cancelled folder ends the run and the folders after it are not walked, but the counts and
    // the hits already reported stay.
    if (!WalkFolder(kind, keepGoing, onHit, outcome)) {
      outcome.cancelled = true;
      break;
    }
  }
  return outcome;
}

// The result points into a and b, so it is usable only while neither vector is changed or
// destroyed.
std::vector<const SearchHit*> SortedByDate(const std::vector<SearchHit>& a, const std::vector<SearchHit>& b,
                                           double now) {
  // Today is the start of now's day: with now = 45000.6, today is 45000, so a date of 45000.2
  // falls in group 0 and 44999.9 in group 1.
  const double today = std::floor(now);
  // A date of zero or below counts as undated, like NoDate.
  auto dated = [](const SearchHit* h) { return h->date != NoDate && h->date > 0; };
  // 0 today and later, 1 earlier, 2 without a date.
  auto group = [&](const SearchHit* h) { return !dated(h) ? 2 : h->date >= today ? 0 : 1; };
  std::vector<const SearchHit*> out;
  out.reserve(a.size() + b.size());
  for (const SearchHit& h : a) out.push_back(&h);
  for (const SearchHit& h : b) out.push_back(&h);
  // stable_sort keeps the given order (a before b, each in found order) wherever the comparator
  // sees no difference: always within group 2, and on equal dates in the others.
  std::stable_sort(out.begin(), out.end(), [&](const SearchHit* x, const SearchHit* y) {
    const int gx = group(x), gy = group(y);
    if (gx != gy) return gx < gy;
    if (gx == 0) return x->date < y->date;
    if (gx == 1) return x->date > y->date;
    return false;
  });
  return out;
}
