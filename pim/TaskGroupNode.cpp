/*
 * Holds the table of fixed task group kinds (kind, bit, title string id, name string id, factory)
 * and the tests that decide whether a task belongs to a group. MakeFixedTaskGroupNode builds a
 * node from its table row; the subject and category kinds have no factory and are built from a
 * name instead. A fixed node takes its title and name from the string table, cut to
 * kTaskGroupNameMax. AddIfMatches runs the kind's Matches test against today's day number and
 * appends the task; the date tests compare whole days within ranges counted from today.
 */
#include "pim/TaskGroupNode.h"

#include <cmath>

#include "base/Language.h"
#include "platform/text/Utf.h"

namespace {

using K = TaskGroupKind;

// String ids of the titles.
constexpr std::uint32_t kTitleCompleted = 526;
constexpr std::uint32_t kTitlePriority = 712;
constexpr std::uint32_t kTitleSensitivity = 714;
constexpr std::uint32_t kTitleDue = 522;
constexpr std::uint32_t kTitleStart = 518;
// String ids of names and counts.
constexpr std::uint32_t kNameNone = 723;
constexpr std::uint32_t kNameToday = 405;
constexpr std::uint32_t kNameNext7Days = 7509;
constexpr std::uint32_t kNameNext30Days = 7510;
constexpr std::uint32_t kNameLater = 7511;
constexpr std::uint32_t kCountOne = 7500;
constexpr std::uint32_t kCountMany = 7501;

// 30 December 2999: the last day a "later" group takes (no date lies beyond).
constexpr double kLastDay = 401767;

// The day number of a date; NoDate for none.
double DayOf(double date) { return IsNoDate(date) ? NoDate : std::floor(date); }

// The range is inclusive at both ends: a date of 40002.6 with first 40001 and last 40007 gives day
// 40002, so true.
bool DayIn(double date, double first, double last) {
  const double day = DayOf(date);
  return day >= first && day <= last;
}

// The complete flag is required, so a dateCompleted left on an uncompleted task does not count.
bool CompletedIn(const COutlookMobileTask& task, double first, double last) {
  return task.IsComplete() && DayIn(task.dateCompleted, first, last);
}

// Keeps at most max UTF-16 units; a shorter text is copied whole.
std::u16string Cut(std::u16string_view text, std::size_t max) { return std::u16string(text.substr(0, max)); }

std::u16string Text(std::uint32_t id) { return Cut(LoadText(id).View(), kTaskGroupNameMax); }

// The format text with its first %d (or %i, %u) replaced by the number and
// "%%" by "%"; any other conversion stays as it is.
std::u16string FillCount(std::u16string_view format, int count) {
  std::u16string out;
  bool filled = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char16_t c = format[i];
    // At the end next is u'\0', so a lone trailing '%' is copied as it is.
    const char16_t next = i + 1 < format.size() ? format[i + 1] : u'\0';
    if (c == u'%' && next == u'%') {
      out += u'%';
      ++i;
    } else if (c == u'%' && !filled && (next == u'd' || next == u'i' || next == u'u')) {
      // The digits of std::to_string are ASCII, so widening each char is exact; a negative count
      // keeps its '-'.
      for (char ch : std::to_string(count)) out += static_cast<char16_t>(ch);
      // Only the first conversion is filled: with "%d of %d" and 3 the result is "3 of %d".
      filled = true;
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

// One instantiation per node class gives the table a plain function pointer to build that node.
template <class Node>
std::unique_ptr<CTaskList_GroupNode> Make() {
  return std::make_unique<Node>();
}

}  // namespace

// TaskGroupKindInfoOf indexes this table by the kind's integer value, so rows must stay in
// TaskGroupKind order. The subject and category rows have no bit, no strings and no factory.
const TaskGroupKindInfo kTaskGroupKinds[kTaskGroupKindCount] = {
    {K::kAll, 0x10000000, 0, 7513, Make<CTaskList_AllNode>},
    {K::kCompleteNo, 0x2, kTitleCompleted, 401, Make<CTaskList_CompleteNode_NO>},
    {K::kCompleteYes, 0x1, kTitleCompleted, 400, Make<CTaskList_CompleteNode_YES>},
    {K::kPriorityLow, 0x100, kTitlePriority, 475, Make<CTaskList_PriorityNode_Low>},
    {K::kPriorityNormal, 0x80, kTitlePriority, 474, Make<CTaskList_PriorityNode_Normal>},
    {K::kPriorityHigh, 0x40, kTitlePriority, 473, Make<CTaskList_PriorityNode_High>},
    {K::kSensitivityNormal, 0x4, kTitleSensitivity, 7502, Make<CTaskList_SensitivityNode_Normal>},
    {K::kSensitivityPersonal, 0x10, kTitleSensitivity, 7503, Make<CTaskList_SensitivityNode_Personal>},
    {K::kSensitivityPrivate, 0x8, kTitleSensitivity, 7504, Make<CTaskList_SensitivityNode_Private>},
    {K::kSensitivityConfidential, 0x20, kTitleSensitivity, 7505,
     Make<CTaskList_SensitivityNode_Confidential>},
    {K::kDateCompletedToday, 0x400, kTitleCompleted, kNameToday, Make<CTaskList_DateCompletedNode_Today>},
    {K::kDateCompletedPast7Days, 0x800, kTitleCompleted, 7506, Make<CTaskList_DateCompletedNode_Past7Days>},
    {K::kDateCompletedPast30Days, 0x1000, kTitleCompleted, 7507,
     Make<CTaskList_DateCompletedNode_Past30Days>},
    {K::kDateCompletedPast30PlusDays, 0x2000, kTitleCompleted, 7508,
     Make<CTaskList_DateCompletedNode_Past30PlusDays>},
    {K::kDateCompletedNone, 0x4000, kTitleCompleted, kNameNone, Make<CTaskList_DateCompletedNode_None>},
    {K::kDateDueToday, 0x8000, kTitleDue, kNameToday, Make<CTaskList_DateDueNode_Today>},
    {K::kDateDueOverdue, 0x10000, kTitleDue, 523, Make<CTaskList_DateDueNode_Overdue>},
    {K::kDateDueNone, 0x20000, kTitleDue, kNameNone, Make<CTaskList_DateDueNode_None>},
    {K::kDateDueNext7Days, 0x40000, kTitleDue, kNameNext7Days, Make<CTaskList_DateDueNode_Next7Days>},
    {K::kDateDueNext30Days, 0x80000, kTitleDue, kNameNext30Days, Make<CTaskList_DateDueNode_Next30Days>},
    {K::kDateDueNext30PlusDays, 0x100000, kTitleDue, kNameLater, Make<CTaskList_DateDueNode_Next30PlusDays>},
    {K::kDateStartToday, 0x200000, kTitleStart, kNameToday, Make<CTaskList_DateStartNode_Today>},
    {K::kDateStartStarted, 0x400000, kTitleStart, 7512, Make<CTaskList_DateStartNode_Started>},
    {K::kDateStartNone, 0x800000, kTitleStart, kNameNone, Make<CTaskList_DateStartNode_None>},
    {K::kDateStartNext7Days, 0x1000000, kTitleStart, kNameNext7Days, Make<CTaskList_DateStartNode_Next7Days>},
    {K::kDateStartNext30Days, 0x2000000, kTitleStart, kNameNext30Days,
     Make<CTaskList_DateStartNode_Next30Days>},
    {K::kDateStartNext30PlusDays, 0x4000000, kTitleStart, kNameLater,
     Make<CTaskList_DateStartNode_Next30PlusDays>},
    {K::kSubject, 0, 0, 0, nullptr},
    {K::kCategory, 0, 0, 0, nullptr},
};

const TaskGroupKindInfo& TaskGroupKindInfoOf(TaskGroupKind kind) {
  return kTaskGroupKinds[static_cast<int>(kind)];
}

std::unique_ptr<CTaskList_GroupNode> MakeFixedTaskGroupNode(TaskGroupKind kind) {
  const TaskGroupKindInfo& info = TaskGroupKindInfoOf(kind);
  // Null for the kinds without a factory (subject, category).
  return info.make ? info.make() : nullptr;
}

// A title or name id of 0 leaves that text empty.
CTaskList_GroupNode::CTaskList_GroupNode(TaskGroupKind kind) : kind_(kind) {
  const TaskGroupKindInfo& info = TaskGroupKindInfoOf(kind);
  bit_ = info.bit;
  if (info.titleId != 0) title_ = Text(info.titleId);
  if (info.nameId != 0) name_ = Text(info.nameId);
}

// The name is cut to the name maximum and the key to the key maximum; bit and title stay unset.
CTaskList_GroupNode::CTaskList_GroupNode(TaskGroupKind kind, std::u16string_view name,
                                         std::u16string_view categoryKey)
    : kind_(kind), name_(Cut(name, kTaskGroupNameMax)), categoryKey_(Cut(categoryKey, kTaskGroupKeyMax)) {}

bool CTaskList_GroupNode::AddIfMatches(const TaskPtr& task, int today) {
  // A null task or one that fails the test is not added.
  if (!task || !Matches(*task, today)) return false;
  Add(task);
  return true;
}

void CTaskList_GroupNode::Add(const TaskPtr& task) {
  // Only a task equal to the last member is skipped, so adding one task twice in a row keeps one
  // entry; earlier members are not searched.
  if (!task || (!members_.empty() && members_.back() == task)) return;
  members_.push_back(task);
}

CeString CTaskList_GroupNode::Caption() const {
  // An empty name shows the "none" text; with title "Due" and name "Today" the caption is "Due :
  // Today".
  std::u16string name = name_.empty() ? Text(kNameNone) : name_;
  if (!title_.empty()) name = title_ + u" : " + name;
  return CeString(std::u16string_view(name));
}

CeString CTaskList_GroupNode::CountText() const {
  const int count = Count();
  // A count of 1 uses its text unchanged; other counts have their number filled into the first %d,
  // so 3 with "%d tasks" gives "(3 tasks)".
  const CeString text = LoadText(count == 1 ? kCountOne : kCountMany);
  std::u16string out = u"(" + std::u16string(text.View()) + u")";
  if (count != 1) out = FillCount(out, count);
  return CeString(std::u16string_view(out));
}

bool CTaskList_GroupNode::NameEquals(std::u16string_view text) const {
  // The text is cut to the same maximum as names before a case-insensitive compare, so a long text
  // still matches the name that was cut from it.
  return plat::EqualNoCase(name_, text.substr(0, kTaskGroupNameMax));
}

CTaskList_SubjectNode::CTaskList_SubjectNode(std::u16string_view subject)
    : CTaskList_GroupNode(TaskGroupKind::kSubject, subject, {}) {}

// The category serves as both name and key, each cut to its own maximum.
CTaskList_CategoryNode::CTaskList_CategoryNode(std::u16string_view category)
    : CTaskList_GroupNode(TaskGroupKind::kCategory, category, category) {}

// The tests. today is a day number; a date's day is its integer part.

bool CTaskList_AllNode::Matches(const COutlookMobileTask&, int) const { return true; }
bool CTaskList_CompleteNode_NO::Matches(const COutlookMobileTask& t, int) const { return !t.IsComplete(); }
bool CTaskList_CompleteNode_YES::Matches(const COutlookMobileTask& t, int) const { return t.IsComplete(); }

// Importance values 0, 1 and 2 match the low, normal and high nodes; other values match none of
// the three.
bool CTaskList_PriorityNode_Low::Matches(const COutlookMobileTask& t, int) const { return t.importance == 0; }
bool CTaskList_PriorityNode_Normal::Matches(const COutlookMobileTask& t, int) const {
  return t.importance == 1;
}
bool CTaskList_PriorityNode_High::Matches(const COutlookMobileTask& t, int) const {
  return t.importance == 2;
}

bool CTaskList_SensitivityNode_Normal::Matches(const COutlookMobileTask& t, int) const {
  return t.sensitivity == 0;
}
bool CTaskList_SensitivityNode_Personal::Matches(const COutlookMobileTask& t, int) const {
  return t.sensitivity == 1;
}
bool CTaskList_SensitivityNode_Private::Matches(const COutlookMobileTask& t, int) const {
  return t.sensitivity == 2;
}
bool CTaskList_SensitivityNode_Confidential::Matches(const COutlookMobileTask& t, int) const {
  return t.sensitivity == 3;
}

bool CTaskList_DateCompletedNode_Today::Matches(const COutlookMobileTask& t, int today) const {
  return CompletedIn(t, today, today);
}
// With today 40000 the completed groups are 40000, 39993 to 39999, 39970 to 39992, and 39969 or
// earlier, with no gap or overlap.
bool CTaskList_DateCompletedNode_Past7Days::Matches(const COutlookMobileTask& t, int today) const {
  return CompletedIn(t, today - 7, today - 1);
}
bool CTaskList_DateCompletedNode_Past30Days::Matches(const COutlookMobileTask& t, int today) const {
  return CompletedIn(t, today - 30, today - 8);
}
bool CTaskList_DateCompletedNode_Past30PlusDays::Matches(const COutlookMobileTask& t, int today) const {
  return t.IsComplete() && DayOf(t.dateCompleted) <= today - 31;
}
// The same test as CTaskList_CompleteNode_NO: without the complete flag a task counts as having no
// completion date, whatever dateCompleted holds.
bool CTaskList_DateCompletedNode_None::Matches(const COutlookMobileTask& t, int) const {
  return !t.IsComplete();
}

bool CTaskList_DateDueNode_Today::Matches(const COutlookMobileTask& t, int today) const {
  return DayIn(t.dueDate, today, today);
}
// Only the overdue test excludes completed tasks; the other due tests ignore completion.
bool CTaskList_DateDueNode_Overdue::Matches(const COutlookMobileTask& t, int today) const {
  return !t.IsComplete() && DayOf(t.dueDate) < today;
}
bool CTaskList_DateDueNode_None::Matches(const COutlookMobileTask& t, int) const {
  return IsNoDate(t.dueDate);
}
// With today 40000 the due groups run 40001 to 40007, then 40008 to 40030, then 40031 up to
// kLastDay.
bool CTaskList_DateDueNode_Next7Days::Matches(const COutlookMobileTask& t, int today) const {
  return DayIn(t.dueDate, today + 1, today + 7);
}
bool CTaskList_DateDueNode_Next30Days::Matches(const COutlookMobileTask& t, int today) const {
  return DayIn(t.dueDate, today + 8, today + 30);
}
bool CTaskList_DateDueNode_Next30PlusDays::Matches(const COutlookMobileTask& t, int today) const {
  return DayIn(t.dueDate, today + 31, kLastDay);
}

bool CTaskList_DateStartNode_Today::Matches(const COutlookMobileTask& t, int today) const {
  return DayIn(t.startDate, today, today);
}
bool CTaskList_DateStartNode_Started::Matches(const COutlookMobileTask& t, int today) const {
  // Any start day before today counts as started, whether or not the task is complete.
  return DayOf(t.startDate) < today;
}
bool CTaskList_DateStartNode_None::Matches(const COutlookMobileTask& t, int) const {
  return IsNoDate(t.startDate);
}
bool CTaskList_DateStartNode_Next7Days::Matches(const COutlookMobileTask& t, int today) const {
  return DayIn(t.startDate, today + 1, today + 7);
}
bool CTaskList_DateStartNode_Next30Days::Matches(const COutlookMobileTask& t, int today) const {
  return DayIn(t.startDate, today + 8, today + 30);
}
bool CTaskList_DateStartNode_Next30PlusDays::Matches(const COutlookMobileTask& t, int today) const {
  return DayIn(t.startDate, today + 31, kLastDay);
}
