// The rows of the pages that are made from their table alone.
#include "settings/pages/SettingsPage.h"

namespace {

using K = PageRow::Kind;

// An option row; the row id and the condition flags default to 0, and the string number is always
// 0.
PageRow O(const char16_t* key, std::uint32_t id = 0, unsigned when = 0) {
  return {K::kOption, key, id, 0, when};
}
// A colour row whose id is always 0, so the hourly table writes its colour rows out in braces to
// give them ids 5 to 8.
PageRow C(const char16_t* key) { return {K::kColour, key, 0, 0, 0}; }
// A text row with an empty key, named by its row id and string number; the calendar table's three
// text rows carry 730, 2115 and 731, the same numbers as the second field of the caltasks, hourly
// and icons tables.
PageRow T(std::uint32_t id, int stringId) { return {K::kText, u"", id, stringId, 0}; }
// Both date rows share the id kRowDatePicture and differ only in kind and string number (2111
// here, 2110 for TitleDate), so the week table, which uses both, holds two rows with that id.
PageRow DayDate(const char16_t* key) { return {K::kDayDate, key, kRowDatePicture, 2111, 0}; }
PageRow TitleDate(const char16_t* key) { return {K::kTitleDate, key, kRowDatePicture, 2110, 0}; }

// Takes the first list by value and appends copies of the second, so nested calls keep a page's
// own rows first, then kListColours, then kListHighlightColours; for agenda that is 14 + 6 + 3 =
// 23 rows.
std::vector<PageRow> Join(std::vector<PageRow> a, const std::vector<PageRow>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The list colours appended by agenda, today, tasks, contacts and search; week and month list
// their own colour rows instead.
const std::vector<PageRow> kListColours = {C(u"List.Bkgd"),         C(u"List.HighlightBkgd"),
                                           C(u"List.HighlightBox"), C(u"List.Separators"),
                                           C(u"List.Header"),       C(u"List.Date")};
// Appended only by agenda and tasks; contacts ends with three colours of its own instead.
const std::vector<PageRow> kListHighlightColours = {C(u"List.HeaderHighlight"), C(u"List.DateHighlight"),
                                                    C(u"List.HeaderBox")};

// Builds the fourteen tables in a fixed order, which SettingsPageNames repeats after "general" and
// "vieworder". Each entry fills PageTable by position: name, two numbers, a flag, a number, a
// flag, the rows, a list of key-to-keys groups and a list of key pairs. It reads kListColours and
// kListHighlightColours, so it must not run before this file's namespace-scope vectors have been
// built, for example from another file's static initialiser.
std::vector<PageTable> MakeTables() {
  std::vector<PageTable> s;
  // The one group ties Agenda.Tasks to four other keys, and every key named in it is also a row of
  // this table.
  s.push_back(
      {"agenda",
       1320,
       211,
       true,
       3,
       true,
       Join(Join({O(u"Agenda.Days"), O(u"Agenda.TextSize"), O(u"Agenda.TextBold"), O(u"Agenda.DateSize"),
                  O(u"Agenda.DateBold"), DayDate(u"Agenda.Date"), O(u"Agenda.Timeline"),
                  O(u"Agenda.Compressed", 100), O(u"Agenda.WrapAppts", 102), O(u"Agenda.WrapTasks", 101),
                  O(u"Agenda.Tasks", 103), O(u"Agenda.CompletedTasks"), O(u"Agenda.OverdueTasks"),
                  O(u"Agenda.UndatedTasks")},
                 kListColours),
            kListHighlightColours),
       {{u"Agenda.Tasks",
         {u"Agenda.CompletedTasks", u"Agenda.OverdueTasks", u"Agenda.UndatedTasks", u"Agenda.WrapTasks"}}},
       {}});
  // Agenda's layout without the day count, the date rows and the highlight colours: 10 own rows +
  // 6 list colours = 16.
  s.push_back(
      {"today",
       1323,
       202,
       true,
       3,
       true,
       Join({O(u"Today.TextSize"), O(u"Today.TextBold"), O(u"Today.Timeline"), O(u"Today.Compressed", 100),
             O(u"Today.WrapAppts", 102), O(u"Today.WrapTasks", 101), O(u"Today.Tasks", 103),
             O(u"Today.CompletedTasks"), O(u"Today.OverdueTasks"), O(u"Today.UndatedTasks")},
            kListColours),
       {{u"Today.Tasks",
         {u"Today.CompletedTasks", u"Today.OverdueTasks", u"Today.UndatedTasks", u"Today.WrapTasks"}}},
       {}});
  // One plain list without Join, so its colour rows are the six Week keys only; no groups and no
  // pairs.
  s.push_back({"week",
               1321,
               210,
               true,
               3,
               true,
               {O(u"Week.ContentSize"),       O(u"Week.TextBold"),     O(u"Week.DateSize"),
                O(u"Week.DateBold"),          O(u"Week.DatePos"),      DayDate(u"Week.BoxDate"),
                TitleDate(u"Week.TitleDate"), O(u"Week.WkNumbers"),    O(u"Week.TodayAtTop"),
                O(u"Week.TopDown"),           O(u"Week.Timeline"),     O(u"Week.Tasks"),
                O(u"Week.CompletedTasks"),    O(u"Week.OverdueTasks"), O(u"Week.UndatedTasks"),
                O(u"Week.NavByWeek"),         C(u"Week.Border"),       C(u"Week.Date"),
                C(u"Week.BkgdSel"),           C(u"Week.BkgdToday"),    C(u"Week.BkgdWkDay"),
                C(u"Week.BkgdWkEnd")},
               {},
               {}});
  // Only TitleDate among the date rows, followed by thirteen colour rows of its own.
  s.push_back({"month",
               1322,
               207,
               true,
               3,
               true,
               {O(u"Month.1stDayOfWeek"), TitleDate(u"Month.TitleDate"),
                O(u"Month.Tasks"),        O(u"Month.CompletedTasks"),
                O(u"Month.OverdueTasks"), O(u"Month.UndatedTasks"),
                O(u"Month.WkNumbers"),    O(u"Month.Display"),
                O(u"Month.Preview"),      O(u"Month.PrevPosn"),
                O(u"Month.TextSize"),     O(u"Month.PrevIcons"),
                C(u"Month.HeaderBkgd"),   C(u"Month.HeaderWeek"),
                C(u"Month.HeaderSat"),    C(u"Month.HeaderSun"),
                C(u"Month.Border"),       C(u"Month.Bkgd"),
                C(u"Month.BkgdAlt"),      C(u"Month.BkgdSel"),
                C(u"Month.BkgdToday"),    C(u"Month.DateWeek"),
                C(u"Month.DateSat"),      C(u"Month.DateSun"),
                C(u"Month.DateSel")},
               {},
               {}});
  // Fifteen own rows + 9 colour rows; the pair list names Tasks.Compressed and Tasks.Wrap in both
  // directions, each key first once, and there are no groups.
  s.push_back(
      {"tasks",
       1326,
       208,
       true,
       3,
       true,
       Join(Join({O(u"Tasks.TextSize"), O(u"Tasks.TextBold"), O(u"Tasks.HeaderSize"), O(u"Tasks.HeaderBold"),
                  O(u"Tasks.ShowDone"), O(u"Tasks.Wrap", 101), O(u"Tasks.Compressed", 100),
                  O(u"Tasks.Grouping"), O(u"Tasks.GroupOrder"), O(u"Tasks.Sort1"), O(u"Tasks.Order1"),
                  O(u"Tasks.Sort2"), O(u"Tasks.Order2"), O(u"Tasks.Sort3"), O(u"Tasks.Order3")},
                 kListColours),
            kListHighlightColours),
       {},
       {{u"Tasks.Compressed", u"Tasks.Wrap"}, {u"Tasks.Wrap", u"Tasks.Compressed"}}});
  // Contacts.OneTouchDial is the only row here with a condition (kNeedsPhone); ShowSettingsPage
  // opens this table's name through CSettingsDlg_ContactsView, not the generic page.
  s.push_back({"contacts",
               1327,
               213,
               true,
               3,
               true,
               Join(Join({O(u"Contacts.TextSize"), O(u"Contacts.TextBold"), O(u"Contacts.PictureBar"),
                          O(u"Contacts.SmartSearch", 100), O(u"Contacts.ExSrch1"), O(u"Contacts.ExSrch2"),
                          O(u"Contacts.ExSrch3"), O(u"Contacts.OneTouchDial", 0, kNeedsPhone)},
                         kListColours),
                    {C(u"Contacts.Name"), C(u"Contacts.Info"), C(u"Contacts.PicListBkgd")}),
               {{u"Contacts.SmartSearch", {u"Contacts.ExSrch1", u"Contacts.ExSrch2", u"Contacts.ExSrch3"}}},
               {}});
  // Three own rows + 6 list colours = 9.
  s.push_back({"search",
               1330,
               215,
               true,
               3,
               true,
               Join({O(u"Search.TextSize"), O(u"Search.TextBold"), O(u"Search.Type")}, kListColours),
               {},
               {}});
  // Four options followed by three text rows with ids 9110, 9108 and 9111; ShowSettingsPage opens
  // this name through CSettingsDlg_GlobalCalendar.
  s.push_back({"calendar",
               4100,
               214,
               false,
               3,
               false,
               {O(u"Cal.WeekOne"), O(u"Cal.1stDayOfWeek"), O(u"Cal.PastAppts"), O(u"Cal.ShowEvents"),
                T(9110, 730), T(9108, 2115), T(9111, 731)},
               {},
               {}});
  // Three sort and order pairs under CalTask keys, the same shape as the Sort and Order rows of
  // the tasks table.
  s.push_back({"caltasks",
               730,
               208,
               false,
               3,
               false,
               {O(u"CalTask.Sort1"), O(u"CalTask.Order1"), O(u"CalTask.Sort2"), O(u"CalTask.Order2"),
                O(u"CalTask.Sort3"), O(u"CalTask.Order3")},
               {},
               {}});
  // Seven options with no ids, conditions or colours.
  s.push_back({"icons",
               731,
               274,
               false,
               3,
               false,
               {O(u"Icon.Reminder"), O(u"Icon.Recurring"), O(u"Icon.Attendees"), O(u"Icon.Conflict"),
                O(u"Icon.Note"), O(u"Icon.Sensitivity"), O(u"Icon.Priority")},
               {},
               {}});
  // Two rows carry conditions (InputModePref kOnlyKeypad, PPCNavBar kOnlyTouch), and the three
  // AsDef rows get ids 5000 to 5002.
  s.push_back({"global",
               1900,
               280,
               true,
               3,
               false,
               {O(u"App.Font"), O(u"App.Cleartype"), O(u"App.ViewMenu"), O(u"App.ViewStartup"), T(9106, 1400),
                O(u"App.TextColors"), O(u"App.IndicatorColors"), O(u"App.InputModePref", 0, kOnlyKeypad),
                O(u"App.PPCNavBar", 0, kOnlyTouch), O(u"App.ApplyFilterOnNew"), O(u"App.ConfirmOnDelete"),
                O(u"App.AsDefCalendar", 5000), O(u"App.AsDefContacts", 5001), O(u"App.AsDefTasks", 5002)},
               {},
               {}});
  // The option rows take ids 1 to 5 through O's second argument.
  s.push_back({"hourly",
               2115,
               279,
               true,
               3,
               false,
               {O(u"Cal.HrStatBegin", 1),
                O(u"Cal.HrStatEnd", 2),
                O(u"Cal.HrStatWorkBegin", 3),
                O(u"Cal.HrStatWorkEnd", 4),
                O(u"Cal.HrStatDivisions", 5),
                {K::kColour, u"TimeStat.Border", 5, 0, 0},
                {K::kColour, u"TimeStat.Bkgd", 6, 0, 0},
                {K::kColour, u"TimeStat.WorkHours", 7, 0, 0},
                {K::kColour, u"TimeStat.Divisions", 8, 0, 0}},
               {},
               {}});
  s.push_back(
      {"reminders", 912, 240, false, 3, false, {O(u"Rmd.Appt"), O(u"Rmd.Event"), O(u"Rmd.Task")}, {}, {}});
  // The only table whose fifth field is 1 rather than 3; two bold rows are flagged kNotEastAsian,
  // and text rows sit among the options and colours.
  s.push_back({"previews",
               4210,
               273,
               false,
               1,
               false,
               {O(u"App.PreviewSize"), O(u"App.PrvTextBold", 0, kNotEastAsian),
                O(u"App.PrvHdrBold", 0, kNotEastAsian), T(9113, 1951), T(9114, 1950), C(u"Prv.Text"),
                C(u"Prv.Headers"), C(u"Prv.Links"), T(9115, 3600)},
               {},
               {}});
  return s;
}

}  // namespace

// Built on the first call by a function-local static, which C++ initialises once even across
// threads; the vector is never changed afterwards, so references and pointers into it stay valid
// for the rest of the program.
const std::vector<PageTable>& PageTables() {
  static const std::vector<PageTable> tables = MakeTables();
  return tables;
}

// Linear search that returns the first table with the name; every name in MakeTables is unique and
// non-empty, so "" or an unknown name yields nullptr, which ShowSettingsPage turns into 0.
const PageTable* FindPageTable(const std::string& name) {
  for (const PageTable& s : PageTables())
    if (name == s.name) return &s;
  return nullptr;
}
