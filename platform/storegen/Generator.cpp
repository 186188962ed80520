/*
 * Fills a store with deterministic synthetic appointments, tasks and contacts drawn from one
 * GenRng stream, and can add fixed demo contacts and the demo calendar of AddDemoMonth.
 * GenerateStore builds each item through Store::CreateItem and sets its properties from random
 * draws. It hands each item to a Batch, which writes it with SaveItemTx inside transactions of 500
 * items; a final Flush commits the rest, then a query counts the categories. Every item takes its
 * draws from the same generator in a fixed order, so changing the order or number of draws changes
 * every later item for a given seed. DemoPortrait builds the small BMP picture that the demo
 * contacts carry.
 */
#include "platform/storegen/Generator.h"

#include <cmath>
#include <iterator>
#include <string>

#include "platform/store/CivilTime.h"
#include "platform/store/ItemAccess.h"
#include "platform/store/Statement.h"
#include "platform/store/StoreImpl.h"
#include "platform/store/Tags.h"
#include "platform/storegen/DemoMonth.h"
#include "platform/storegen/Rng.h"
#include "platform/text/Utf.h"

namespace plat::store {

namespace {

using Rng = GenRng;

// Packs the channels red-low, then green, then blue: ColourRef(0x1F, 0x5F, 0xBF) gives 0xBF5F1F. A
// channel above 255 would spill into the next channel's byte.
constexpr std::uint32_t ColourRef(int red, int green, int blue) {
  return static_cast<std::uint32_t>(red | (green << 8) | (blue << 16));
}

// In the order the items draw them from (the same seed gives the same items).
const GeneratedCategory kCategories[] = {
    {u"Business", ColourRef(0x1F, 0x5F, 0xBF)}, {u"Personal", ColourRef(0x2E, 0x9E, 0x4F)},
    {u"Family", ColourRef(0xE0, 0x7B, 0x1A)},   {u"Holiday", ColourRef(0xF2, 0xC2, 0x1B)},
    {u"Sport", ColourRef(0xC0, 0x2A, 0x2A)},    {u"Travel", ColourRef(0x1A, 0xA6, 0xB7)},
    {u"Health", ColourRef(0xD9, 0x4F, 0x8C)},   {u"Project Lark", ColourRef(0x7A, 0x4F, 0xC9)},
    {u"Clients", ColourRef(0x8A, 0x5A, 0x2B)},  {u"Errands", ColourRef(0x6E, 0x7B, 0x8B)}};
// First and last names for attendees and contacts; the accented entries make generated names and
// mail addresses carry non-ASCII text.
const char16_t* const kFirst[] = {u"Anna", u"Ben", u"Carla", u"David", u"Eva", u"Felix", u"Greta", u"Hugo",
                                  u"Ines", u"Jonas", u"Karin", u"Lukas", u"Mara", u"Nils", u"Olga", u"Paul",
                                  u"Rita", u"Sven", u"Tara", u"Ulf", u"Vera", u"Willem", u"Yara", u"Zoe",
                                  u"Émile", u"Øystein", u"Łucja", u"Ákos"};
const char16_t* const kLast[] = {u"Adler", u"Berg", u"Castillo", u"Dahl", u"Eriksen", u"Fischer", u"García",
                                 u"Hoffmann", u"Ivanova", u"Jensen", u"Kowalski", u"Lind", u"Moreau", u"Nowak",
                                 u"O'Brien", u"Petersen", u"Quinn", u"Rossi", u"Schmidt", u"Tanaka", u"Ulrich",
                                 u"van Dijk", u"Weber", u"Young", u"Zimmermann", u"de la Cruz", u"Åberg", u"Özdemir"};
const char16_t* const kCompanies[] = {u"Northwind Ltd", u"Blue Harbour", u"Fjord Systems", u"Granite & Co",
                                      u"Kestrel Labs", u"Maple Works"};
const char16_t* const kMeetings[] = {u"Team meeting", u"Lunch", u"Dentist", u"Project review", u"Call with client",
                                     u"Yoga", u"Football training", u"Parents' evening", u"Budget planning",
                                     u"Coffee", u"Workshop", u"Flight", u"Haircut", u"1:1", u"Board meeting"};
// Three of the nine entries are empty, so about a third of drawn places leave the appointment with
// no location, because the caller skips empty ones.
const char16_t* const kPlaces[] = {u"Room 2.14", u"Cafe Central", u"Main office", u"Gym", u"Online",
                                   u"Town hall", u"", u"", u""};
const char16_t* const kVerbs[] = {u"Write", u"Call", u"Buy", u"Book", u"Send", u"Fix", u"Check", u"Plan", u"Pay"};
const char16_t* const kThings[] = {u"report", u"tickets", u"invoice", u"the plumber", u"birthday present",
                                   u"tax return", u"slides", u"car service", u"insurance", u"newsletter"};

// Draws a count from 0 to `most`, then that many category names, which may repeat. The joined list
// goes through SplitCategories and is joined again, so the stored text has the form that pair
// produces. The draw order (count, then one Pick per name) is part of what keeps a seed's output
// stable.
std::u16string Categories(Rng& r, int most) {
  std::vector<std::u16string> names;
  int n = static_cast<int>(r.Below(static_cast<std::uint32_t>(most) + 1));
  for (int i = 0; i < n; ++i) names.emplace_back(r.Pick(kCategories).name);
  return JoinCategories(SplitCategories(JoinCategories(names)));
}

// Groups saves into transactions on one connection. The first Save opens a transaction, every
// 500th save commits it, and the next Save opens a fresh one. Flush must be called at the end to
// commit the last, partial batch.
class Batch {
 public:
  Batch(Store::Impl& im, detail::Conn* c) : im_(im), c_(c) {}
  ~Batch() { delete tx_; }
  // Opens the transaction lazily, so a batch that never saves never begins one. For example, 1,200
  // saves commit at saves 500 and 1,000, leaving 200 for Flush.
  Status Save(Item& item) {
    if (!tx_) {
      tx_ = new detail::Tx(c_, true);
      Status s = tx_->Begin();
      if (!s) return s;
    }
    Status s = im_.SaveItemTx(c_, item);
    if (!s) return s;
    if (++count_ % 500 == 0) return Flush();
    return Status::Ok();
  }
  // Commits and forgets the open transaction; with none open it does nothing and succeeds, so
  // calling it twice is harmless.
  Status Flush() {
    if (!tx_) return Status::Ok();
    Status s = tx_->Commit();
    delete tx_;
    tx_ = nullptr;
    return s;
  }

 private:
  Store::Impl& im_;
  detail::Conn* c_;
  // The open transaction, or null between commits; owned here and deleted by Flush or the
  // destructor.
  detail::Tx* tx_ = nullptr;
  // Counts saves through this batch and is never reset, so commits fall on every 500th save
  // overall, across items of all kinds.
  int count_ = 0;
};

}  // namespace

// Copies the array once into a function-local static, which C++ initialises on first use; the
// order matches kCategories.
const std::vector<GeneratedCategory>& GeneratedCategories() {
  static const std::vector<GeneratedCategory> all(std::begin(kCategories), std::end(kCategories));
  return all;
}

// The order is fixed: demo month or synthetic appointments, then tasks, then random contacts, then
// demo contacts, then a final flush and the category count. Any failing save returns its status at
// once, leaving `result` unwritten.
Status GenerateStore(Store& store, const GenerateOptions& o, GenerateResult* result) {
  GenerateResult res;
  Rng r(o.seed);
  Status s;
  detail::Conn* c = store.impl().GetConn(s);
  if (!c) return s;
  Batch batch(store.impl(), c);
  // Fractional centres are floored, so `first`, the drawn days and the task due dates are whole
  // OLE days.
  const double centre = o.centre != 0 ? std::floor(o.centre) : 46023.0;  // 1 January 2026
  // With the default span of 730, first is centre − 365, and drawn days run from centre − 365 to
  // centre + 364.
  const double first = centre - std::floor(o.spanDays / 2.0);

  // AddDemoMonth gets the seed rather than `r`, so the stream used for contacts is the same
  // whether or not the demo month is on.
  if (o.demoMonth &&
      !(s = AddDemoMonth(store, centre, o.seed, [&](Item& item) { return batch.Save(item); }, res)))
    return s;
  // With the demo month on, the synthetic appointment and task counts are ignored.
  const std::uint32_t appointments = o.demoMonth ? 0 : o.appointments;
  const std::uint32_t tasks = o.demoMonth ? 0 : o.tasks;
  for (std::uint32_t i = 0; i < appointments; ++i) {
    Item a;
    store.CreateItem(ItemKind::kAppointment, a);
    a.SetText(tag::kSubject, r.Pick(kMeetings));
    std::u16string place = r.Pick(kPlaces);
    if (!place.empty()) a.SetText(tag::kLocation, place);
    // A span of 0 is treated as 1, so every item then falls on `first` itself.
    double day = first + r.Below(std::max<std::uint32_t>(o.spanDays, 1));
    bool allDay = r.Chance(o.allDayShare);
    double start, end;
    if (allDay) {
      start = day;
      // An all-day item covers one day, and in 20% of cases 1 to 3 days more: a draw of 2 gives
      // end = day + 3, and a duration of 4,320 minutes.
      end = day + 1 + (r.Chance(0.2) ? r.Below(4) : 0);
      a.SetBool(tag::kAllDay, true);
      a.SetU32(tag::kBusyStatus, 0);
      ++res.allDay;
    } else {
      // Starts fall on quarter hours from 07:00 (draw 0) to 18:45 (draw 47); lengths run from 15
      // to 180 minutes in 15-minute steps.
      start = day + (7 * 60 + 15 * r.Below(48)) / 1440.0;
      end = start + (15 + 15 * r.Below(12)) / 1440.0;
      a.SetU32(tag::kBusyStatus, r.Chance(0.8) ? 2 : r.Below(4));
    }
    a.SetDate(tag::kStart, start);
    a.SetDate(tag::kEnd, end);
    // The duration is in minutes, rounded so that floating-point error in the day fractions cannot
    // truncate it, say to 29 instead of 30.
    a.SetU32(tag::kDuration, static_cast<std::uint32_t>(std::lround((end - start) * 1440)));
    a.SetBool(tag::kReminderSet, r.Chance(0.5));
    // The reminder minutes are 15 half the time, otherwise a multiple of 5 from 0 to 60; they are
    // set whether or not the reminder is on.
    a.SetU32(tag::kReminderMinutes, r.Chance(0.5) ? 15 : 5 * r.Below(13));
    a.SetU32(tag::kSensitivity, r.Chance(0.9) ? 0 : 2);
    std::u16string cats = Categories(r, 3);
    if (!cats.empty()) a.SetText(tag::kCategories, cats);
    if (r.Chance(0.2)) a.SetText(tag::kBody, u"Agenda:\r\n- item one\r\n- item two");
    if (r.Chance(0.1)) {
      a.SetU32(tag::kMeetingStatus, 1);
      a.SetText(tag::kOrganizer, u"Me");
      int n = 1 + static_cast<int>(r.Below(3));
      for (int k = 0; k < n; ++k) {
        std::u16string first = r.Pick(kFirst), last = r.Pick(kLast);
        a.MutableRecipients().push_back({first + u" " + last, first + u"@example.org"});
      }
    }
    if (r.Chance(o.recurringShare)) {
      RecurrencePattern p;
      p.patternStart = std::floor(start);
      // Maps the OLE day to 0 = Sunday; the added 7 keeps the remainder non-negative for days
      // before the epoch. Day 46023 gives 46023 % 7 = 5, and (5 + 7 + 6) % 7 = 4, a Thursday.
      int dow = static_cast<int>((static_cast<std::int64_t>(std::floor(start)) % 7 + 7 + 6) % 7);  // 0 = Sunday
      detail::Civil cv = detail::CivilOfSeconds(detail::OleToSeconds(start));
      // The six shapes, equally likely: every 1–3 days, every weekday, weekly every 1–2 weeks on
      // the start's weekday, monthly on its day of month, the Nth (1–5) such weekday of each
      // month, or yearly on its date.
      switch (r.Below(6)) {
        case 0: p.type = RecurrenceType::kDaily; p.interval = 1 + static_cast<int>(r.Below(3)); break;
        case 1: p.type = RecurrenceType::kDaily; p.interval = 0; p.dayOfWeekMask = kMaskWeekdays; break;
        case 2: p.type = RecurrenceType::kWeekly; p.interval = 1 + static_cast<int>(r.Below(2)); p.dayOfWeekMask = 1u << dow; break;
        case 3: p.type = RecurrenceType::kMonthly; p.interval = 1; p.dayOfMonth = cv.day; break;
        case 4: p.type = RecurrenceType::kMonthNth; p.interval = 1; p.instance = 1 + static_cast<int>(r.Below(5)); p.dayOfWeekMask = 1u << dow; break;
        default: p.type = RecurrenceType::kYearly; p.monthOfYear = cv.month; p.dayOfMonth = cv.day; break;
      }
      // The series ends after 5 to 64 occurrences, on a day 30 to 429 days after its first day, or
      // never, each with equal chance.
      switch (r.Below(3)) {
        case 0: p.noEndDate = false; p.occurrences = 5 + static_cast<int>(r.Below(60)); break;
        case 1: p.noEndDate = false; p.patternEnd = std::floor(start) + 30 + r.Below(400); break;
        default: p.noEndDate = true; break;
      }
      a.SetPattern(p);
      // When expansion gives at least four occurrences, the second is moved two hours later with
      // its length and a new subject, and the fourth is deleted. Shorter series get no exceptions
      // but still count as recurring.
      if (r.Chance(0.4)) {
        ExpandResult ex = ExpandOccurrences(p, start, end, {}, start, start + 90, 40);
        if (ex.occurrences.size() >= 4) {
          RecurrenceException moved;
          moved.originalStart = ex.occurrences[1].originalStart;
          moved.start = moved.originalStart + 2 / 24.0;
          moved.end = moved.start + (end - start);
          moved.props.push_back(PropValue::Text(tag::kSubject, std::u16string(r.Pick(kMeetings)) + u" (moved)"));
          RecurrenceException gone;
          gone.originalStart = ex.occurrences[3].originalStart;
          gone.deleted = true;
          gone.start = gone.end = gone.originalStart;
          a.MutableExceptions().push_back(moved);
          a.MutableExceptions().push_back(gone);
          res.exceptions += 2;
        }
      }
      ++res.recurring;
    }
    if (!(s = batch.Save(a))) return s;
    ++res.appointments;
  }

  for (std::uint32_t i = 0; i < tasks; ++i) {
    Item t;
    store.CreateItem(ItemKind::kTask, t);
    t.SetText(tag::kSubject, std::u16string(r.Pick(kVerbs)) + u" " + r.Pick(kThings));
    // Importance is 1 with 70% chance, otherwise 0 or 2 with 15% each.
    t.SetU32(tag::kImportance, r.Chance(0.7) ? 1 : (r.Chance(0.5) ? 0 : 2));
    t.SetU32(tag::kSensitivity, 0);
    // A quarter of the tasks get no due date, and so no start date, reminder, completion or
    // recurrence.
    if (r.Chance(0.75)) {
      double due = first + r.Below(std::max<std::uint32_t>(o.spanDays, 1));
      t.SetDate(tag::kDueDate, due);
      if (r.Chance(0.5)) t.SetDate(tag::kStartDate, due - r.Below(10));
      if (r.Chance(0.3)) {
        t.SetBool(tag::kReminderSet, true);
        // The reminder is set for 09:00 on the day before the due date.
        t.SetDate(tag::kReminderTime, due - 1 + 9 / 24.0);
      }
      // Only tasks due before the centre day can be complete (60% of them), and they are completed
      // on their due date.
      if (due < centre && r.Chance(0.6)) {
        t.SetBool(tag::kComplete, true);
        t.SetDate(tag::kDateCompleted, due);
      }
      if (r.Chance(o.recurringShare)) {
        RecurrencePattern p;
        p.type = RecurrenceType::kWeekly;
        p.interval = 1;
        // Uses the same weekday mapping as for appointments; `due` is already whole, so the cast
        // does not truncate.
        int dow = static_cast<int>((static_cast<std::int64_t>(due) % 7 + 7 + 6) % 7);
        p.dayOfWeekMask = 1u << dow;
        p.patternStart = due;
        t.SetPattern(p);
      }
    }
    std::u16string cats = Categories(r, 2);
    if (!cats.empty()) t.SetText(tag::kCategories, cats);
    if (r.Chance(0.3)) t.SetText(tag::kBody, u"Details for this task, written down so they are not forgotten.");
    if (!(s = batch.Save(t))) return s;
    ++res.tasks;
  }

  for (std::uint32_t i = 0; i < o.contacts; ++i) {
    Item k;
    store.CreateItem(ItemKind::kContact, k);
    std::u16string firstName = r.Pick(kFirst), lastName = r.Pick(kLast);
    k.SetText(tag::kFirstName, firstName);
    k.SetText(tag::kLastName, lastName);
    k.SetText(tag::kFileAs, lastName + u", " + firstName);
    std::string mail = ToUtf8(firstName) + "." + std::to_string(i) + "@example.org";
    k.SetText(tag::kEmail1, FromUtf8(mail));
    char phone[32];
    // The number is zero-padded to seven digits, so a draw of 42 gives +49 170 0000042.
    std::snprintf(phone, sizeof phone, "+49 170 %07u", static_cast<unsigned>(r.Below(10000000)));
    k.SetText(tag::kMobilePhone, FromUtf8(phone));
    // The default communication field stores the tag of the chosen property, here the mobile
    // phone.
    k.SetU32(tag::kDefaultCommunication, tag::kMobilePhone);
    if (r.Chance(0.5)) {
      k.SetText(tag::kCompany, r.Pick(kCompanies));
      std::snprintf(phone, sizeof phone, "+49 30 %06u", static_cast<unsigned>(r.Below(1000000)));
      k.SetText(tag::kWorkPhone, FromUtf8(phone));
    }
    if (r.Chance(0.35)) {
      // Days stop at 28 so that every year and month gives a valid date.
      int year = 1950 + static_cast<int>(r.Below(55));
      int month = 1 + static_cast<int>(r.Below(12));
      int day = 1 + static_cast<int>(r.Below(28));
      // In 2% of birthdays the date becomes 29 February of 1984, 1988, 1992, 1996 or 2000, all
      // leap years.
      if (r.Chance(0.02)) { month = 2; day = 29; year = 1984 + 4 * static_cast<int>(r.Below(5)); }
      detail::Civil cv{year, month, day, 0, 0, 0};
      k.SetDate(tag::kBirthday, detail::SecondsToOle(detail::SecondsOfCivil(cv)));
    }
    if (r.Chance(0.1)) {
      detail::Civil cv{1980 + static_cast<int>(r.Below(40)), 1 + static_cast<int>(r.Below(12)),
                       1 + static_cast<int>(r.Below(28)), 0, 0, 0};
      k.SetDate(tag::kAnniversary, detail::SecondsToOle(detail::SecondsOfCivil(cv)));
    }
    std::u16string cats = Categories(r, 2);
    if (!cats.empty()) k.SetText(tag::kCategories, cats);
    if (r.Chance(0.15)) k.SetText(tag::kBody, u"Met at the conference.");
    if (!(s = batch.Save(k))) return s;
    ++res.contacts;
  }
  // A fixed table that takes no random draws, so turning it on does not change the synthetic
  // items.
  if (o.demoContacts) {
    struct Demo {
      const char16_t* first;
      const char16_t* last;
      const char16_t* fileAs;
      const char16_t* mobile;
      const char16_t* mail;
      const char16_t* web;
      std::uint32_t defaultField;
      std::uint32_t background, figure;  // 0 and 0: no picture
    };
    static const Demo kDemo[] = {
        {u"Zoë", u"Adams", u"Adams, Zoë", u"+44 7700 900123", u"zoe.adams@example.org", nullptr,
         tag::kMobilePhone, ColourRef(250, 226, 180), ColourRef(150, 80, 40)},
        {u"Jürgen", u"Weiß", u"Weiß, Jürgen", u"+49 170 5550123", u"juergen@example.de", nullptr,
         tag::kMobilePhone, ColourRef(190, 220, 250), ColourRef(30, 60, 120)},
        {u"Łucja", u"Nowak", u"Nowak, Łucja", u"+48 600 100 200", u"lucja.nowak@example.pl", nullptr,
         tag::kMobilePhone, ColourRef(210, 240, 200), ColourRef(40, 110, 50)},
        {u"Hans", u"Ørsted", u"Ørsted, Hans", nullptr, u"h.orsted@example.dk", nullptr, tag::kEmail1,
         ColourRef(240, 200, 220), ColourRef(120, 30, 80)},
        {u"Inés", u"Ñúñez", u"Ñúñez, Inés", u"+34 600 123 456", u"ines@example.es", nullptr,
         tag::kMobilePhone, ColourRef(255, 240, 190), ColourRef(170, 110, 0)},
        {u"Élodie", u"Brontë", u"Brontë, Élodie", nullptr, nullptr, u"www.example.fr/elodie", tag::kWebPage,
         0, 0},
    };
    for (const Demo& d : kDemo) {
      Item k;
      store.CreateItem(ItemKind::kContact, k);
      k.SetText(tag::kFirstName, d.first);
      k.SetText(tag::kLastName, d.last);
      k.SetText(tag::kFileAs, d.fileAs);
      if (d.mobile) k.SetText(tag::kMobilePhone, d.mobile);
      if (d.mail) k.SetText(tag::kEmail1, d.mail);
      if (d.web) k.SetText(tag::kWebPage, d.web);
      k.SetU32(tag::kDefaultCommunication, d.defaultField);
      // A picture is made when either colour is non-zero; in this table five of the six contacts
      // get one.
      if (d.background != 0 || d.figure != 0) {
        PropValue picture;
        picture.tag = tag::kPicture;
        picture.found = true;
        picture.bytes = DemoPortrait(d.background, d.figure);
        k.SetProp(picture);
        ++res.pictures;
      }
      if (!(s = batch.Save(k))) return s;
      ++res.contacts;
    }
  }
  // Commits the last partial transaction; without it the final items would stay in an uncommitted
  // transaction owned by `batch`.
  if (!(s = batch.Flush())) return s;
  // Categories in the store.
  static const std::string sql =
      "SELECT count(*) FROM records WHERE db = " + std::to_string(detail::kDbCategoryMain);
  {
    // The count comes from the store's own records, whatever added them. If the query fails to
    // prepare or step, `categories` stays 0 and the call still succeeds.
    detail::Statement st(c, sql.c_str(), &s);
    if (st && st.Step() == SQLITE_ROW) res.categories = static_cast<std::uint32_t>(st.Int64(0));
  }
  // `result` is written only here, on success, and may be null.
  if (result) *result = res;
  return Status::Ok();
}

// Builds a complete 24-bit BMP file in memory: a 54-byte header, then 48 × 48 pixels of 3 bytes
// each. 6,912 pixel bytes give a file of 6,966 bytes.
std::string DemoPortrait(std::uint32_t background, std::uint32_t figure) {
  constexpr int kSide = 48;
  constexpr int kRowBytes = kSide * 3;  // a multiple of 4: no padding
  std::string out;
  // Appends little-endian, as BMP requires: u16(0x1234) adds 0x34, then 0x12.
  auto u16 = [&](unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
  };
  auto u32 = [&](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  const std::uint32_t pixelBytes = kRowBytes * kSide;
  // The header follows the standard BMP layout field by field, first the file header and then the
  // 40-byte info header, with no compression and no palette.
  out += "BM";
  u32(54 + pixelBytes);
  u32(0);
  u32(54);
  u32(40);
  u32(kSide);
  u32(kSide);  // bottom-up rows
  u16(1);
  u16(24);
  u32(0);
  u32(pixelBytes);
  u32(3780);
  u32(3780);
  u32(0);
  u32(0);
  for (int row = 0; row < kSide; ++row) {
    // Rows are written bottom-up, so the first row in the file is y = 47, and the shapes below use
    // top-down y.
    const int y = kSide - 1 - row;
    for (int x = 0; x < kSide; ++x) {
      // Head: a circle; shoulders: the top half of a wide ellipse at the bottom.
      const int hx = x - 24, hy = y - 18;
      const int sx = x - 24, sy = y - 50;
      const bool head = hx * hx + hy * hy <= 10 * 10;
      // An ellipse with half-axes 20 across and 18 down, centred at (24, 50) below the image, so
      // only its top shows, from y = 32 down.
      const bool shoulders = sx * sx * 18 * 18 + sy * sy * 20 * 20 <= 20 * 20 * 18 * 18;
      // A 9-pixel-wide strip from y = 26 to 34 that joins the bottom of the head (y = 28) to the
      // top of the shoulders.
      const bool neck = hx >= -4 && hx <= 4 && y >= 26 && y <= 34;
      const std::uint32_t c = head || shoulders || neck ? figure : background;
      // The colour reference holds red in its low byte, and the BMP wants blue first, so the bytes
      // are written in reverse order.
      out += static_cast<char>((c >> 16) & 0xFF);  // blue
      out += static_cast<char>((c >> 8) & 0xFF);   // green
      out += static_cast<char>(c & 0xFF);          // red
    }
  }
  return out;
}

}  // namespace plat::store
