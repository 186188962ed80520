/*
 * Turns appointments and tasks read from the PIM store into the texts and look of their HTML
 * preview pages. BuildApptPreview and BuildTaskPreview open an item, and ApptContentOf or
 * TaskContentOf fill a content struct. Those call WhenText, RecurrenceText and DayListText for the
 * date sentences. Every date, time, day and month text goes through the PreviewDates callbacks in
 * gDates, which start as the locale's pictures and can be replaced by SetPreviewDates under
 * gDatesMutex. PreviewAppearanceFrom reads font, bold flags, background image and colours, which
 * the builders apply before showing the content.
 */
#include "editing/PreviewContent.h"

#include <cmath>
#include <mutex>

#include "base/Language.h"
#include "pim/PimConnection.h"
#include "platform/locale/Locale.h"
#include "platform/time/Clock.h"
#include "platform/time/Time.h"
#include "settings/Option.h"
#include "settings/OptionStore.h"

namespace {

// String ids of the preview's texts.
constexpr std::uint32_t kTextTomorrow = 404, kTextToday = 405, kTextYesterday = 406;
constexpr std::uint32_t kTextFree = 445, kTextTentative = 447, kTextBusy = 444, kTextOutOfOffice = 446;
constexpr std::uint32_t kTextStart = 518, kTextDue = 522, kTextCompleted = 526, kTextNone = 723;
constexpr std::uint32_t kTextCategories = 724, kTextNoSubject = 2300, kTextOccurs = 2401;
constexpr std::uint32_t kTextReminder = 2402, kTextStatus = 2404, kTextAttendees = 2406, kTextTo = 4710;
constexpr std::uint32_t kTextAllDay = 10020;
// Category texts longer than this are cut to their first 1023 characters in both previews.
constexpr std::size_t kCategoriesMax = 1023;

std::u16string T(std::uint32_t id) { return std::u16string(LoadText(id).View()); }

std::u16string S(const CeString& text) { return std::u16string(text.View()); }

// Only the part of the notes the page shows is taken, and how much more there is.
template <typename Content>
void SetNotes(Content& c, const CeString& notes) {
  const std::u16string_view part = PreviewNotesPart(notes.View());
  c.notes = std::u16string(part);
  c.notesLeftOut = notes.View().size() - part.size();
}

// to_string yields only ASCII digits and '-', so widening each byte gives the same text: -12
// becomes u"-12".
std::u16string Number(long long n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// Starts from a value-initialised time and returns whatever the conversion leaves in it; whether
// the conversion succeeded is not passed on.
plat::LocalTime Local(double date) {
  plat::LocalTime t{};
  plat::FromOleDate(date, t);
  return t;
}

// Each callback looks up the current locale when it is called, so a locale change shows in the
// next text without rebuilding these.
PreviewDates LocaleDates() {
  PreviewDates d;
  d.mediumDate = [](double date) {
    const auto info = plat::locale::Current();
    return plat::locale::FormatDatePicture(Local(date), info->longDate, *info);
  };
  d.timeText = [](double date) {
    const auto info = plat::locale::Current();
    return plat::locale::FormatTimePicture(Local(date), info->timeNoSeconds, *info);
  };
  // Indexes are wrapped rather than rejected: weekday -1 gives index 6 and weekday 7 gives 0;
  // month 13 gives index 0 and month 0 gives index 11.
  d.dayName = [](int weekday) { return plat::locale::Current()->dayNames[((weekday % 7) + 7) % 7]; };
  d.monthName = [](int month) { return plat::locale::Current()->monthNames[((month - 1) % 12 + 12) % 12]; };
  // Flooring drops the time of day, so today equals the floor of any date on the same day, which
  // is how WhenText compares it.
  d.today = [] { return std::floor(plat::Clock::NowOle()); };
  return d;
}

std::mutex gDatesMutex;  // guards gDates while the frame sets it
PreviewDates gDates = LocaleDates();

double OleOf(const plat::LocalTime& t) {
  plat::OleDate d = 0;
  // A time that cannot be converted becomes NoDate, which HasDate rejects, so callers just leave
  // that part out.
  return plat::ToOleDate(t, d) ? d : NoDate;
}

// Day numbers of zero or below count as no date, along with NoDate itself.
bool HasDate(double d) { return !IsNoDate(d) && d > 0; }

// The instance words ("Occurs the first ") and the day kind of an nth pattern.
std::u16string InstanceText(const RecurrenceInfo& p) {
  // instance is clamped so that 0 or less picks the same text id as 1 and anything above 5 the
  // same as 5, keeping the id within the five starting at 10010.
  std::u16string s = T(10010 + static_cast<std::uint32_t>(std::clamp(p.instance, 1, 5) - 1));
  s += u' ';
  const std::uint32_t mask = p.dayOfWeekMask & 0x7F;
  // The order of the tests matters: all seven bits first, then any mask holding both bit 0 and bit
  // 6 whatever else it holds, then any holding all of bits 1 to 5. For example, 0x3F fails the
  // first two tests and takes the third branch; only masks matching none of them are listed day by
  // day.
  if (mask == 0x7F)
    s += T(10019);
  else if ((mask & 0x41) == 0x41)
    s += T(10015);
  else if ((mask & 0x3E) == 0x3E)
    s += T(10016);
  else
    s += DayListText(mask);
  s += u' ';
  return s;
}

}  // namespace

void SetPreviewDates(PreviewDates dates) {
  // Missing callbacks are filled from the locale ones, so CurrentPreviewDates can rely on every
  // member being set. The fallback is built before locking, so the lock covers only the
  // assignment.
  const PreviewDates fallback = LocaleDates();
  if (!dates.mediumDate) dates.mediumDate = fallback.mediumDate;
  if (!dates.timeText) dates.timeText = fallback.timeText;
  if (!dates.dayName) dates.dayName = fallback.dayName;
  if (!dates.monthName) dates.monthName = fallback.monthName;
  if (!dates.today) dates.today = fallback.today;
  std::lock_guard lock(gDatesMutex);
  gDates = std::move(dates);
}

const PreviewDates& CurrentPreviewDates() {
  std::lock_guard lock(gDatesMutex);
  // Returns the global itself rather than a copy.
  return gDates;
}

std::u16string DayListText(std::uint32_t mask) {
  const PreviewDates& d = CurrentPreviewDates();
  std::vector<std::u16string> names;
  // Only bits 0 to 6 are read, in bit order, so the names come Sunday first.
  for (int day = 0; day < 7; ++day) {
    if (mask & (1u << day)) names.push_back(d.dayName(day));
  }
  std::u16string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // ' & ' goes only before the last name and ', ' before the others, so three names give "A, B &
    // C". One name gets no separator, and an empty mask gives an empty text.
    if (i > 0) out += (i + 1 == names.size()) ? u" & " : u", ";
    out += names[i];
  }
  return out;
}

std::u16string RecurrenceText(const RecurrenceInfo& p, bool allDay, bool withTimes, double start,
                              double end) {
  const PreviewDates& d = CurrentPreviewDates();
  const long long n = p.interval;
  std::u16string s;
  // Types other than 0, 1, 2, 3, 5 and 6 return an empty sentence. Every handled type ends its
  // part with text 10002, and the pattern dates are appended after it.
  switch (p.type) {
    case 0:  // daily
      s += T(10000) + u' ';
      // Intervals of 0 and of 1 each have their own wording; larger intervals put the number
      // first, so 3 gives "3" followed by text 10001.
      if (n == 0)
        s += T(10015) + u' ' + T(10002) + u' ';
      else if (n == 1)
        s += T(10019) + u' ' + T(10002) + u' ';
      else
        s += Number(n) + u' ' + T(10001) + u' ' + T(10002) + u' ';
      break;
    case 1:  // weekly
      s += T(10000) + u' ';
      // The week count is written only for intervals above 1, so a weekly pattern with interval 1
      // names just its days.
      if (n > 1) s += Number(n) + u' ' + T(10005) + u' ' + T(10017) + u' ';
      s += DayListText(p.dayOfWeekMask) + u' ' + T(10002) + u' ';
      break;
    case 2:  // monthly
      s += T(10006) + u' ' + Number(p.dayOfMonth) + u' ' + T(10007) + u' ' + Number(n) + u' ' + T(10008) +
           u' ' + T(10002) + u' ';
      break;
    case 3:  // monthly on the nth
      s += InstanceText(p) + T(10007) + u' ' + Number(n) + u' ' + T(10008) + u' ' + T(10002) + u' ';
      break;
    case 5:  // yearly
      s +=
          T(10000) + u' ' + d.monthName(p.monthOfYear) + u' ' + Number(p.dayOfMonth) + u' ' + T(10002) + u' ';
      break;
    case 6:  // yearly on the nth
      s += InstanceText(p) + T(10009) + u' ' + d.monthName(p.monthOfYear) + u' ' + T(10002) + u' ';
      break;
    default:
      return {};
  }
  const double patternStart = OleOf(p.patternStart);
  if (HasDate(patternStart)) s += d.mediumDate(patternStart) + u' ';
  const double patternEnd = OleOf(p.patternEnd);
  // The end date is added only when the pattern has one and it converts. The times are added only
  // for a timed item with both ends set, so tasks, which pass withTimes false, never get them.
  if (!p.noEndDate && HasDate(patternEnd)) s += T(10004) + u' ' + d.mediumDate(patternEnd) + u' ';
  if (withTimes && !allDay && HasDate(start) && HasDate(end))
    s += T(10003) + u' ' + d.timeText(start) + u" - " + d.timeText(end);
  return s;
}

std::u16string WhenText(double start, double end, bool allDay) {
  const PreviewDates& d = CurrentPreviewDates();
  if (!HasDate(start)) return {};
  const double startDay = std::floor(start);
  if (allDay) {
    std::u16string s = T(kTextAllDay) + u'\n' + d.mediumDate(start);
    // The end of an all-day item is the day after its last day: start 100 and end 102 give the
    // range 100 to 101, while end 101 gives the single date.
    if (HasDate(end) && std::floor(end) - startDay > 1) s += u'-' + d.mediumDate(end - 1);
    return s;
  }
  // The one-day form is used only when end falls on the start's day number. An item from 100.5 to
  // exactly 101.0 ends on the next day number and takes the two-date form below.
  if (!HasDate(end) || std::floor(end) == startDay) {
    std::u16string s = d.timeText(start);
    if (HasDate(end) && end != start) s += u'-' + d.timeText(end);
    s += u'\n';
    const double today = d.today();
    // Relative words are used only for yesterday, today and tomorrow; any other day shows its
    // date.
    if (startDay == today)
      s += T(kTextToday);
    else if (startDay == today + 1)
      s += T(kTextTomorrow);
    else if (startDay == today - 1)
      s += T(kTextYesterday);
    else
      s += d.mediumDate(start);
    return s;
  }
  return d.timeText(start) + u' ' + d.mediumDate(start) + u' ' + T(kTextTo) + u'\n' + d.timeText(end) + u' ' +
         d.mediumDate(end);
}

ApptPreviewContent ApptContentOf(const COutlookMobileAppointment& a, double start, double end,
                                 const COptionStore* settings) {
  ApptPreviewContent c;
  // The organiser is appended only when meetingStatus is nonzero and an organizer is known.
  c.subject = a.subject.IsEmpty() ? T(kTextNoSubject) : S(a.subject);
  if (a.meetingStatus != 0 && !a.organizer.IsEmpty()) c.subject += u" (" + S(a.organizer) + u")";
  const bool allDay = a.HasFlag(kItemAllDay);
  // Occurrence times that are missing fall back to the item's own start and end.
  if (!HasDate(start)) start = a.start;
  if (!HasDate(end)) end = a.end;
  if (a.HasFlag(kItemRecurring) && a.recurrence.recurring) {
    c.recurrenceLabel = T(kTextOccurs);
    c.recurrence = RecurrenceText(a.recurrence, allDay, true, start, end);
  }
  if (!a.location.IsEmpty()) c.location = u"(" + S(a.location) + u")";
  c.when = WhenText(start, end, allDay);
  if (a.HasFlag(kItemReminder)) {
    c.reminderLabel = T(kTextReminder);
    COptionDuration lead;
    // A duration option is built here only to format reminderMinutes as that option's value text;
    // settings may be null.
    lead.InitDuration(const_cast<COptionStore*>(settings), false, 0, u"Prv.Lead", 0, a.reminderMinutes,
                      T(kTextNone), false, 0, 0xFFFFFFFFu);
    c.reminder = lead.ValueText();
  }
  const std::u16string categories = S(a.categoryText);
  if (!categories.empty()) {
    c.categoriesLabel = T(kTextCategories);
    c.categories = categories.substr(0, kCategoriesMax);
  }
  if (!a.attendees.empty()) {
    c.attendeesLabel = T(kTextAttendees);
    for (const Attendee& at : a.attendees) c.attendees.push_back({S(at.name), S(at.address)});
  }
  static constexpr std::uint32_t kBusyTexts[] = {kTextFree, kTextTentative, kTextBusy, kTextOutOfOffice};
  // A busyStatus of 4 or more leaves both status fields empty.
  if (a.busyStatus < 4) {
    c.busyLabel = T(kTextStatus);
    c.busy = T(kBusyTexts[a.busyStatus]);
  }
  SetNotes(c, a.notes);
  return c;
}

TaskPreviewContent TaskContentOf(const COutlookMobileTask& t) {
  const PreviewDates& d = CurrentPreviewDates();
  TaskPreviewContent c;
  c.subject = t.subject.IsEmpty() ? T(kTextNoSubject) : S(t.subject);
  if (t.HasFlag(kItemRecurring) && t.recurrence.recurring) {
    c.recurrenceLabel = T(kTextOccurs);
    // Tasks pass allDay true, withTimes false and no dates, so their sentence never carries times.
    c.recurrence = RecurrenceText(t.recurrence, true, false, NoDate, NoDate);
  }
  if (t.IsComplete() && HasDate(t.dateCompleted)) {
    c.completedLabel = T(kTextCompleted);
    c.completed = d.mediumDate(t.dateCompleted);
  }
  // Start and due are always filled, with the None text when the date is missing, unlike the
  // optional fields around them.
  c.startLabel = T(kTextStart);
  c.start = HasDate(t.startDate) ? d.mediumDate(t.startDate) : T(kTextNone);
  c.dueLabel = T(kTextDue);
  c.due = HasDate(t.dueDate) ? d.mediumDate(t.dueDate) : T(kTextNone);
  const std::u16string categories = S(t.categoryText);
  if (!categories.empty()) {
    c.categoriesLabel = T(kTextCategories);
    c.categories = categories.substr(0, kCategoriesMax);
  }
  if (t.HasFlag(kItemReminder) && HasDate(t.reminderTime)) {
    c.reminderLabel = T(kTextReminder);
    c.reminder = d.mediumDate(t.reminderTime) + u' ' + d.timeText(t.reminderTime);
  }
  SetNotes(c, t.notes);
  return c;
}

PreviewAppearance PreviewAppearanceFrom(const COptionStore* settings, const COptionStore* colours,
                                        std::u16string_view face, bool eastAsian, bool appointment) {
  PreviewAppearance a;
  // An empty face falls back to Tahoma; a longer face is cut to 31 characters.
  a.face = face.empty() ? std::u16string(u"Tahoma") : std::u16string(face.substr(0, 31));
  a.background = 0xFFFFFF;  // the window colour
  a.text = 0x000000;
  if (settings) {
    a.size = static_cast<int>(settings->Number(u"App.PreviewSize", 8));
    a.headersBold = settings->YesNo(u"App.PrvHdrBold");
    a.textBold = settings->YesNo(u"App.PrvTextBold");
    const std::u16string image = settings->TextValue(appointment ? u"App.ImgApptPrv" : u"App.ImgTaskPrv");
    // An image name shorter than 5 characters counts as no image, and an image that is set is
    // always tiled.
    if (image.size() >= 5) {
      a.backgroundImage = image;
      a.tile = true;
    }
  }
  // This runs after the settings are read, so East Asian text is never bold, whatever the settings
  // say.
  if (eastAsian) {
    a.headersBold = a.textBold = false;
    a.subjectNormal = true;
  }
  if (colours) {
    // Each colour defaults to the value already in a and is masked to its low 24 bits.
    a.headers = colours->Number(u"Prv.Headers", a.headers) & 0xFFFFFF;
    a.text = colours->Number(u"Prv.Text", a.text) & 0xFFFFFF;
    a.links = colours->Number(u"Prv.Links", a.links) & 0xFFFFFF;
  }
  return a;
}

bool BuildApptPreview(CHtmlApptPreview& preview, CPimConnection* connection, std::uint32_t id, double start,
                      double end, const PreviewAppearance& look, const COptionStore* settings) {
  COutlookMobileAppointment item;
  item.openFlags = 0x100;  // the occurrence asked for, without a question
  // The plain notes only: the page shows no formatting, and a derived copy of
  // megabytes of notes would only cost memory.
  if (item.Open(connection, nullptr, id, 0, 0, start) != 1) return false;
  // For an occurrence, the store's own occurrence times replace the ones asked for, so the page
  // shows the occurrence that was actually opened.
  if (item.isOccurrence) {
    start = item.occurrenceStart;
    end = item.occurrenceEnd;
  }
  preview.SetAppearance(look);
  return preview.ShowAppointment(ApptContentOf(item, start, end, settings));
}

bool BuildTaskPreview(CHtmlTaskPreview& preview, CPimConnection* connection, std::uint32_t id,
                      const PreviewAppearance& look) {
  COutlookMobileTask item;
  if (item.Open(connection, nullptr, id, 0, 0, NoDate) != 1) return false;  // plain notes, as above
  preview.SetAppearance(look);
  return preview.ShowTask(TaskContentOf(item));
}
