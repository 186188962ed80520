/*
 * Fills a CSettingsStore with the program's concrete options and keeps one process-wide pointer to
 * the current store. SetUp sets the file path and identity and turns on writing of defaults. It
 * then creates each option through Make, which keeps ownership in owned_, and initialises it with
 * this store, a key, a default and mostly a choice list. Choice lists come from three builders:
 * value and string-id pairs, plain number ranges and locale-formatted hours. Some defaults and one
 * choice set depend on the CSettingsEnvironment passed in, such as screen size, fonts, date
 * pictures and image files.
 */
#include "settings/SettingsStore.h"

#include <atomic>

#include "platform/fs/DeviceFs.h"
#include "platform/locale/Locale.h"
#include "platform/text/Print.h"

namespace {

// Atomic so CurrentSettings can be read from any thread; null until SetCurrentSettings.
std::atomic<CSettingsStore*> gCurrent{nullptr};

using Choices = std::vector<COptionDword::Choice>;

// Each pair is a value, then the string id of its label; the third field stays empty.
Choices Ids(std::initializer_list<std::pair<std::uint32_t, int>> list) {
  Choices c;
  for (auto& [value, id] : list) c.push_back({value, id, {}});
  return c;
}

// Inclusive at both ends, with no label id: Values(6, 12) gives the seven choices 6 to 12.
Choices Values(std::uint32_t from, std::uint32_t to) {
  Choices c;
  for (std::uint32_t v = from; v <= to; ++v) c.push_back({v, 0, {}});
  return c;
}

// Whole hours labelled with the time of day (hour 24 shown as midnight).
Choices Hours(std::uint32_t from, std::uint32_t to) {
  // Each label uses the locale's time format without seconds; h % 24 turns 24 into hour 0, so
  // Hours(12, 24) gives 13 choices.
  auto info = plat::locale::Current();
  Choices c;
  for (std::uint32_t h = from; h <= to; ++h) {
    plat::LocalTime t;
    t.hour = static_cast<int>(h % 24);
    c.push_back({h, 0, plat::locale::FormatTimePicture(t, info->timeNoSeconds, *info)});
  }
  return c;
}

// Pairs of value and label string id, listed in the order the choices are offered, which is not
// value order.
const std::initializer_list<std::pair<std::uint32_t, int>> kSortFields = {
    {0, 723}, {4, 527}, {1, 711}, {2, 521}, {3, 727}, {5, 713}, {6, 714}};
const std::initializer_list<std::pair<std::uint32_t, int>> kSortOrders = {{1, 716}, {0, 717}};
const std::initializer_list<std::pair<std::uint32_t, int>> kInputModes = {
    {0, 3700}, {1, 3701}, {2, 3702}, {3, 3703}, {4, 3704}, {5, 3705}, {6, 3706}, {7, 3707}, {8, 3708}};
const std::initializer_list<std::pair<std::uint32_t, int>> kSearchFields = {
    {0, 723},   {1, 14104}, {8, 14107}, {9, 14108}, {3, 14101},
    {7, 14106}, {5, 14103}, {2, 14100}, {6, 14105}, {4, 14102}};

// Bits 0, 1 and 6 set (value 67), passed to both day-of-week options.
constexpr unsigned kSunMonSat = (1u << 0) | (1u << 1) | (1u << 6);

}  // namespace

CSettingsStore* CurrentSettings() { return gCurrent.load(); }
void SetCurrentSettings(CSettingsStore* store) { gCurrent.store(store); }

CSettingsStore::CSettingsStore() = default;

// Clears the global only when it still points at this store, so destroying another store leaves
// the current one in place.
CSettingsStore::~CSettingsStore() {
  CSettingsStore* self = this;
  gCurrent.compare_exchange_strong(self, nullptr);
}

template <typename T>
T* CSettingsStore::Make() {
  // The store owns every option through owned_; the raw pointer returned stays valid as long as
  // the store.
  auto p = std::make_unique<T>();
  T* raw = p.get();
  owned_.push_back(std::move(p));
  return raw;
}

void CSettingsStore::SetUp(const std::u16string& path, const std::u16string& version, const CSettingsEnvironment& env) {
  // SaveToBytes writes the header lines only because an identity is set here.
  SetPath(path);
  SetIdentity(std::u16string(u"Daymire"), version);
  // Bit 0 set: every option is written to the file, defaults included.
  SetWriteAll(1);

  // Shorthands: ids default to 9999 and the value shows on the name's row.
  auto list = [&](const char16_t* key, std::uint32_t def, Choices choices, int name, int id = 9999,
                  bool inl = true) {
    // Returns the option so callers can set a choice format or a name on it.
    auto* o = Make<COptionDword>();
    o->InitList(this, true, id, key, name, std::move(choices), def, inl);
    return o;
  };
  auto range = [&](const char16_t* key, std::uint32_t def, std::uint32_t lo, std::uint32_t hi, int name,
                   int id = 9999, bool inl = true) {
    Make<COptionDword>()->InitRange(this, true, id, key, name, lo, hi, def, inl);
  };
  auto yesno = [&](const char16_t* key, bool def, int name, int id = 9999, bool inl = true) {
    Make<COptionYesNo>()->InitYesNo(this, true, id, key, name, def, inl);
  };
  auto text = [&](const char16_t* key, std::optional<std::u16string> def, int name = 0, bool inl = true) {
    Make<COptionText>()->InitText(this, true, 9999, key, name, std::move(def), false, inl);
  };
  // Choices 6 to `top` (12 unless given), id 1200, each shown through choice format 1604.
  auto fontSizes = [&](const char16_t* key, std::uint32_t def, int name, std::uint32_t top = 12) {
    auto* o = list(key, def, Values(6, top), name, 1200);
    o->SetChoiceFormat(1604);
  };
  // Same choices and format as fontSizes up to 12, but with the default id 9999.
  auto sizes = [&](const char16_t* key, std::uint32_t def, int name) {
    auto* o = list(key, def, Values(6, 12), name);
    o->SetChoiceFormat(1604);
  };
  // Both day-of-week options use id 1100, name 515 and kSunMonSat.
  auto days = [&](const char16_t* key) {
    Make<COptionDayOfWeek>()->InitDays(this, true, 1100, key, 515, kSunMonSat, 0, false, true);
  };
  // Sort-order options get no name id; their name is NameText(726) indented by two spaces.
  auto order = [&](const char16_t* key, std::uint32_t def) {
    auto* o = list(key, def, Ids(kSortOrders), 0, 3850);
    o->SetName(plat::PrintToString(u"  %s", NameText(726).c_str()));
  };
  auto sort = [&](const char16_t* key, std::uint32_t def, int name) { list(key, def, Ids(kSortFields), name, 3849); };
  // Empty when the environment supplies no datePicture function.
  auto picture = [&](int type) -> std::u16string { return env.datePicture ? env.datePicture(type) : u""; };
  // Returns the first of .bmp, .jpg and .gif that exists, or empty when none does or no folder is
  // set. The base is appended straight to imagesFolder, so that text must end in a separator.
  auto picturePath = [&](const char16_t* base) -> std::u16string {
    if (env.imagesFolder.empty()) return {};
    for (const char16_t* ext : {u"bmp", u"jpg", u"gif"}) {
      std::u16string p = env.imagesFolder + base + u"." + ext;
      if (plat::fs::FileExists(p)) return p;
    }
    return {};
  };
  // Read once and shared by the three reminder time options.
  std::u16string noneText = NameText(723);

  // Each call below creates one option, in this order.
  list(u"Cal.WeekOne", 1, Ids({{0, 3500}, {1, 3501}, {2, 3502}, {3, 3503}}), 1605);
  days(u"Cal.1stDayOfWeek");
  list(u"Cal.HrStatBegin", 6, Hours(0, 11), 2120);
  list(u"Cal.HrStatEnd", 20, Hours(12, 24), 2121);
  list(u"Cal.HrStatWorkBegin", 8, Hours(0, 11), 2122);
  list(u"Cal.HrStatWorkEnd", 17, Hours(12, 24), 2123);
  yesno(u"Cal.HrStatDivisions", true, 2203);
  list(u"Cal.PastAppts", 1, Ids({{0, 4101}, {1, 4102}}), 4104);
  yesno(u"Cal.ShowEvents", false, 4105);
  yesno(u"Icon.Reminder", true, 3000);
  yesno(u"Icon.Recurring", true, 3001);
  yesno(u"Icon.Attendees", true, 3002);
  yesno(u"Icon.Note", true, 3003);
  yesno(u"Icon.Conflict", true, 3004);
  yesno(u"Icon.Sensitivity", true, 3005);
  yesno(u"Icon.Priority", true, 3006);
  yesno(u"Icon.TeamTask", true, 3007);
  yesno(u"Icon.Hyperlink", true, 3008);
  sort(u"CalTask.Sort1", 4, 718);
  order(u"CalTask.Order1", 0);
  sort(u"CalTask.Sort2", 2, 719);
  order(u"CalTask.Order2", 1);
  sort(u"CalTask.Sort3", 1, 719);
  order(u"CalTask.Order3", 1);
  // inl is false here, unlike the two reminder switches that follow.
  yesno(u"Rmd.TaskOn", true, 0, 1301, false);
  Make<COptionTime>()->InitTime(this, true, 9999, u"Rmd.Task", 665, 480, noneText, true, 0);
  yesno(u"Rmd.ApptOn", true, 0, 1301);
  Make<COptionDuration>()->InitDuration(this, true, 9999, u"Rmd.Appt", 668, 15, noneText, true, 0, 44640);
  yesno(u"Rmd.EventOn", true, 0, 1301);
  Make<COptionDuration>()->InitDuration(this, true, 9999, u"Rmd.Event", 4010, 1080, noneText, true, 0, 44640);
  {
    // Takes its font list and system font from the environment, under id 1000.
    auto* font = Make<COptionFontPick>();
    font->InitFont(this, true, 1000, u"App.Font", 710, true);
    font->SetFonts(env.fonts, env.systemFont);
  }
  range(u"App.SplashDelay", 1500, 0, 5000, 0);
  list(u"App.Updates", 0, Ids({{0, 403}, {1, 2000}, {2, 2001}}), 663);
  yesno(u"App.Cleartype", true, 2002);
  range(u"App.ViewLast", 3, 1, 9999, 0);
  yesno(u"App.ViewMenu", true, 2005, 9998);
  {
    // Choice 0 first, then one per environment view, labelled by the view's own name instead of a
    // string id.
    Choices views = Ids({{0, 2003}});
    for (const auto& v : env.views) views.push_back({v.id, 0, v.name});
    list(u"App.ViewStartup", 0, std::move(views), 4106);
  }
  // The default comes from the environment.
  text(u"App.ViewOrder", env.defaultViewOrder, 0, false);
  yesno(u"App.AsDefCalendar", false, 4109);
  yesno(u"App.AsDefContacts", false, 4107);
  yesno(u"App.AsDefTasks", false, 4108);
  list(u"App.TextColors", 0, Ids({{0, 4500}, {1, 4110}, {2, 4111}}), 4112);
  list(u"App.IndicatorColors", 0, Ids({{0, 403}, {1, 4110}, {2, 4111}}), 4113);
  yesno(u"App.DatePickFocus", true, 0);
  yesno(u"App.ApplyFilterOnNew", false, 15000);
  yesno(u"App.AutoSaveText", false, 11203);
  // Default subject and location texts are resolved through the text source once, at setup.
  text(u"App.ApptSubj", NameText(11200), 0, false);
  text(u"App.ApptLocn", NameText(11202), 0, false);
  text(u"App.TaskSubj", NameText(11201), 0, false);
  yesno(u"App.PrvTextBold", false, 1602);
  yesno(u"App.PrvHdrBold", false, 1606);
  yesno(u"App.ConfirmOnDelete", true, 1954);
  yesno(u"App.PPCNavBar", env.pocketPc, 1953);
  // Default 11 when verticalDpi is 131, else 9, within 8 to 12.
  range(u"App.PreviewSize", env.verticalDpi == 131 ? 11 : 9, 8, 12, 1952);
  // An empty default when no matching image file exists.
  text(u"App.ImgNoItems", picturePath(u"noitems"), 3600);
  text(u"App.ImgApptPrv", picturePath(u"apptbkg"), 1951);
  text(u"App.ImgTaskPrv", picturePath(u"taskbkg"), 1950);
  list(u"App.InputModePref", 7, Ids(kInputModes), 3720);
  list(u"App.InputModeLast", 1, Ids(kInputModes), 0);
  text(u"App.IconSet", std::nullopt, 0, false);
  text(u"App.Theme", std::nullopt, 0, false);
  text(u"App.Palette", std::nullopt, 0, false);
  // The whole 32-bit range is allowed.
  range(u"App.UserTips", 0, 0, 0xFFFFFFFFu, 0);
  yesno(u"App.LegacyAddins", false, 0, 9999, false);
  yesno(u"App.PPCKeyMod", false, 0, 9999, false);

  fontSizes(u"Week.ContentSize", 7, 441);
  sizes(u"Week.DateSize", 7, 1601);
  yesno(u"Week.TextBold", false, 1602);
  yesno(u"Week.DateBold", true, 1603);
  yesno(u"Week.Compressed", false, 4114);
  // Explicit id 1200, and inl false.
  list(u"Week.Timeline", 3, Ids({{0, 4115}, {3, 4116}, {1, 4117}, {2, 4118}}), 4119, 1200, false);
  yesno(u"Week.WkNumbers", true, 4120);
  yesno(u"Week.Tasks", true, 4121);
  yesno(u"Week.CompletedTasks", true, 4122);
  yesno(u"Week.OverdueTasks", true, 3722);
  yesno(u"Week.UndatedTasks", true, 3723);
  yesno(u"Week.TodayAtTop", true, 4123);
  yesno(u"Week.TopDown", false, 4124);
  // The date pictures ask datePicture for type 0 here, and for 23 or 25 by monthBeforeDay below.
  text(u"Week.TitleDate", picture(0));
  text(u"Week.BoxDate", picture(env.monthBeforeDay ? 23 : 25));
  yesno(u"Week.NavByWeek", false, 4125);
  list(u"Week.DatePos", 0, Ids({{0, 4400}, {1, 4401}}), 4402);
  text(u"Week.Categories", u"", 0, false);
  yesno(u"Week.NoCategories", false, 0);

  range(u"Agenda.Days", 5, 1, 7, 3721);
  fontSizes(u"Agenda.TextSize", 8, 441);
  sizes(u"Agenda.DateSize", 8, 1601);
  yesno(u"Agenda.TextBold", false, 1602);
  yesno(u"Agenda.DateBold", true, 1603);
  yesno(u"Agenda.Compressed", false, 4114);
  yesno(u"Agenda.Timeline", true, 4119, 1200);
  yesno(u"Agenda.Tasks", true, 4121);
  yesno(u"Agenda.CompletedTasks", true, 4122);
  yesno(u"Agenda.OverdueTasks", true, 3722);
  yesno(u"Agenda.UndatedTasks", true, 3723);
  yesno(u"Agenda.WrapAppts", true, 3724);
  yesno(u"Agenda.WrapTasks", true, 3725);
  text(u"Agenda.Date", picture(env.monthBeforeDay ? 56 : 57));
  text(u"Agenda.Categories", u"", 0, false);
  yesno(u"Agenda.NoCategories", false, 0);

  fontSizes(u"Tasks.TextSize", 8, 441);
  sizes(u"Tasks.HeaderSize", 8, 1607);
  yesno(u"Tasks.TextBold", false, 1602);
  yesno(u"Tasks.HeaderBold", true, 1606);
  yesno(u"Tasks.Wrap", true, 3732);
  yesno(u"Tasks.Compressed", false, 4114);
  yesno(u"Tasks.ShowDone", true, 3802);
  yesno(u"Tasks.EntryBar", false, 3801);
  list(u"Tasks.Grouping", 11,
       Ids({{11, 7513}, {10, 724}, {4, 527}, {5, 713}, {2, 521}, {3, 727}, {7, 728}, {6, 714}, {1, 711}}), 715, 3849);
  order(u"Tasks.GroupOrder", 0);
  sort(u"Tasks.Sort1", 4, 718);
  order(u"Tasks.Order1", 0);
  sort(u"Tasks.Sort2", 2, 719);
  order(u"Tasks.Order2", 1);
  sort(u"Tasks.Sort3", 1, 719);
  order(u"Tasks.Order3", 1);
  text(u"Tasks.Categories", u"", 0, false);
  yesno(u"Tasks.NoCategories", false, 0);
  text(u"Tasks.CategoriesExp", u"", 0, false);
  range(u"Tasks.GroupExp", 0, 0, 0xFFFFFFFFu, 0);

  yesno(u"Month.Preview", true, 13011);
  // top is 9, so only the choices 6 to 9.
  fontSizes(u"Month.TextSize", 7, 13012, 9);
  range(u"Month.Days", 0, 0, 255, 0);
  days(u"Month.1stDayOfWeek");
  list(u"Month.Display", 2,
       Ids({{6, 13000}, {1, 13001}, {5, 13002}, {2, 13003}, {3, 13004}, {4, 13005}, {0, 13006}}), 13007);
  yesno(u"Month.Tasks", true, 4121);
  yesno(u"Month.CompletedTasks", true, 4122);
  yesno(u"Month.OverdueTasks", true, 3722);
  yesno(u"Month.UndatedTasks", true, 3723);
  range(u"Month.GoToView", 2, 0, 9999, 13008);
  // Three cases for one key. Without env.pocketPc and wider than tall, it gets two choices with
  // default 3. Otherwise, at least 240 by 240 gives four choices with default 0, and anything
  // smaller gives two with default 0. Example: 320 by 240 without env.pocketPc takes the first
  // case.
  if (!env.pocketPc && env.screenWidth > env.screenHeight)
    list(u"Month.PrevPosn", 3, Ids({{2, 13015}, {3, 13016}}), 13009);
  else if (env.screenWidth >= 240 && env.screenHeight >= 240)
    list(u"Month.PrevPosn", 0, Ids({{1, 13017}, {0, 13014}, {2, 13015}, {3, 13016}}), 13009);
  else
    list(u"Month.PrevPosn", 0, Ids({{1, 13017}, {0, 13014}}), 13009);
  yesno(u"Month.PrevIcons", true, 3726);
  text(u"Month.TitleDate", picture(0));
  yesno(u"Month.WkNumbers", false, 528);
  range(u"Month.SMTWRFS", 0, 0, 3, 0);
  text(u"Month.Categories", u"", 0, false);
  yesno(u"Month.NoCategories", false, 0);

  fontSizes(u"Today.TextSize", 8, 441);
  yesno(u"Today.TextBold", false, 1602);
  yesno(u"Today.Timeline", true, 3727, 1200);
  yesno(u"Today.Compressed", false, 4114);
  yesno(u"Today.Tasks", true, 4121);
  yesno(u"Today.CompletedTasks", true, 4122);
  yesno(u"Today.OverdueTasks", true, 3722);
  yesno(u"Today.UndatedTasks", true, 3723);
  yesno(u"Today.WrapAppts", true, 3724);
  yesno(u"Today.WrapTasks", true, 3725);
  text(u"Today.Categories", u"", 0, false);
  yesno(u"Today.NoCategories", false, 0);

  // The same hour lists as the Cal.HrStat options, with defaults 0, 24, 6 and 18.
  list(u"HourlyDay.Begin", 0, Hours(0, 11), 2120);
  list(u"HourlyDay.End", 24, Hours(12, 24), 2121);
  list(u"HourlyDay.WorkBegin", 6, Hours(0, 11), 2122);
  list(u"HourlyDay.WorkEnd", 18, Hours(12, 24), 2123);
  yesno(u"HourlyDay.Limit", true, 3728);
  list(u"HourlyDay.Resolution", 30,
       Ids({{5, 14200}, {6, 14201}, {10, 14202}, {15, 14203}, {30, 14204}, {60, 14205}}), 3729);
  yesno(u"HourlyDay.AltTimeZoneOn", false, 3730);
  // inl false: the value is not on the name's row.
  range(u"HourlyDay.AltTimeZone", 0, 0, 99999, 3731, 9999, false);
  text(u"HourlyDay.Categories", u"", 0, false);
  yesno(u"HourlyDay.NoCategories", false, 0);

  fontSizes(u"Contacts.TextSize", 9, 441);
  yesno(u"Contacts.TextBold", true, 1602);
  yesno(u"Contacts.PictureBar", true, 3800);
  text(u"Contacts.Categories", u"", 0, false);
  yesno(u"Contacts.NoCategories", false, 0);
  yesno(u"Contacts.SmartSearch", false, 14110);
  // Three search fields share one choice list, with defaults 1, 3 and 0.
  list(u"Contacts.ExSrch1", 1, Ids(kSearchFields), 14109);
  list(u"Contacts.ExSrch2", 3, Ids(kSearchFields), 14109);
  list(u"Contacts.ExSrch3", 0, Ids(kSearchFields), 14109);
  // The default follows env.hasPhone.
  yesno(u"Contacts.OneTouchDial", env.hasPhone, 14600);
  yesno(u"Contacts.Compressed", false, 4114);

  fontSizes(u"Search.TextSize", 9, 441);
  yesno(u"Search.TextBold", true, 1602);
  list(u"Search.Type", 0, Ids({{0, 14500}, {1, 14501}}), 14502);
}
