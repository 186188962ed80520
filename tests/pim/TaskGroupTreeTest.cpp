// The task grouping tree: every node class's bit and caption, membership and
// order at the day thresholds of each grouping, subject and category groups,
// count texts, the open state across rebuilds, and groupings the settings file
// should not hold. Today is 10 March 2026 (the clock of PimTest).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/Language.h"
#include "pim/PimTestSupport.h"
#include "pim/TaskGroupTree.h"
#include "pim/lists/ListsTestSupport.h"
#include "platform/fs/DeviceFs.h"
#include "platform/resources/StringTable.h"
#include "platform/text/Utf.h"

namespace {

using Strings = std::vector<std::u16string>;
// One group as the view shows it: its caption and its members' subjects.
using Group = std::pair<std::u16string, Strings>;
using Groups = std::vector<Group>;

// Spec fields default to this, so a task made without dates has no start, due or completion date.
constexpr double kNone = NoDate;

// Adds a loaded language module to PimTest, so captions and count texts resolve to the strings the
// tests compare against.
class TaskGroupTreeTest : public pimtest::PimTest {
 protected:
  void SetUp() override {
    PimTest::SetUp();
    ASSERT_TRUE(plat::fs::CreateDirectories(u"\\Program Files\\Daymire"));
    // Every shipped module is written into the program directory first; LoadLanguageModule then
    // loads one of them by language id from that directory.
    for (const auto& module : plat::resources::ShippedLanguageModules()) {
      ASSERT_TRUE(plat::fs::WriteFileAtomic(u"\\Program Files\\Daymire\\" + plat::FromUtf8(module.name), module.bytes));
    }
    ASSERT_TRUE(LoadLanguageModule(u"\\Program Files\\Daymire\\", 0x0409));
  }
  void TearDown() override {
    // The module is freed before the base teardown, the reverse of SetUp's order.
    FreeLanguageModule();
    PimTest::TearDown();
  }

  // Day offsets from today, at 18:00 so that only the integer part counts.
  static double In(int days) { return Date(2026, 3, 10) + days + 0.75; }

  // Aggregate initialization fills the fields in declaration order: subject, start, due,
  // completed, importance, sensitivity, categories. The defaults describe an undated, incomplete
  // task of importance 1 and sensitivity 0 with no categories.
  struct Spec {
    const char16_t* subject;
    double start = kNone;
    double due = kNone;
    double completed = kNone;  // set: the task is complete
    std::uint32_t importance = 1;
    std::uint32_t sensitivity = 0;
    const char16_t* categories = u"";
  };
  static TaskPtr Make(const Spec& s) {
    auto t = std::make_shared<COutlookMobileTask>();
    t->subject = s.subject;
    t->startDate = s.start;
    t->dueDate = s.due;
    t->dateCompleted = s.completed;
    // Only the completion date decides completeness: a task with one is complete whatever its
    // start or due dates.
    t->SetFlag(kItemComplete, s.completed != kNone);
    t->importance = s.importance;
    t->sensitivity = s.sensitivity;
    t->SetCategoryText(s.categories);
    return t;
  }
  static std::vector<TaskPtr> MakeAll(const std::vector<Spec>& specs) {
    std::vector<TaskPtr> out;
    for (const Spec& s : specs) out.push_back(Make(s));
    return out;
  }

  // Tasks around today for the date groupings, in list order.
  static std::vector<Spec> DatedTasks() {
    // The pairs at 7/8 and 30/31 days sit on each side of the Next 7 Days and Next 30 Days limits.
    // "done late" is due yesterday but completed today, so it checks that completion takes a task
    // out of the due groups while its start date still counts.
    return {
        {u"today", In(0), In(0)},
        {u"tomorrow", In(1), In(1)},
        {u"in7", In(7), In(7)},
        {u"in8", In(8), In(8)},
        {u"in30", In(30), In(30)},
        {u"in31", In(31), In(31)},
        {u"yesterday", In(-1), In(-1)},
        {u"done late", In(-1), In(-1), In(0)},
        {u"undated"},
        {u"done7", kNone, kNone, In(-7)},
        {u"done8", kNone, kNone, In(-8)},
        {u"done30", kNone, kNone, In(-30)},
        {u"done31", kNone, kNone, In(-31)},
    };
  }

  // Every group with all its members, open or not.
  static Groups Dump(const TaskGroupTree& tree) {
    // Each node's Count is also checked against its member list, so every test that dumps verifies
    // counts too.
    Groups out;
    for (int i = 0; i < tree.NodeCount(); ++i) {
      const CTaskList_GroupNode* node = tree.Node(i);
      Strings members;
      for (const TaskPtr& t : node->Members()) members.emplace_back(t->subject.View());
      EXPECT_EQ(node->Count(), static_cast<int>(members.size()));
      out.emplace_back(std::u16string(node->Caption().View()), members);
    }
    return out;
  }
  static std::vector<bool> OpenStates(const TaskGroupTree& tree) {
    std::vector<bool> out;
    for (int i = 0; i < tree.NodeCount(); ++i) out.push_back(tree.Node(i)->IsOpen());
    return out;
  }
  static Strings Captions(const TaskGroupTree& tree) {
    Strings out;
    for (int i = 0; i < tree.NodeCount(); ++i) out.emplace_back(tree.Node(i)->Caption().View());
    return out;
  }
};

// Lets the case table hold one function pointer per node class, each testing the class with
// dynamic_cast.
template <class Node>
bool IsA(const CTaskList_GroupNode* node) {
  return dynamic_cast<const Node*>(node) != nullptr;
}

TEST_F(TaskGroupTreeTest, EveryFixedNodeClassHasItsBitAndCaption) {
  const struct {
    TaskGroupKind kind;
    bool (*isClass)(const CTaskList_GroupNode*);
    std::uint32_t bit;
    const char16_t* caption;
  } cases[] = {
      {TaskGroupKind::kAll, IsA<CTaskList_AllNode>, 0x10000000, u"All Tasks"},
      {TaskGroupKind::kCompleteNo, IsA<CTaskList_CompleteNode_NO>, 0x2, u"Completed : No"},
      {TaskGroupKind::kCompleteYes, IsA<CTaskList_CompleteNode_YES>, 0x1, u"Completed : Yes"},
      {TaskGroupKind::kPriorityLow, IsA<CTaskList_PriorityNode_Low>, 0x100, u"Priority : Low"},
      {TaskGroupKind::kPriorityNormal, IsA<CTaskList_PriorityNode_Normal>, 0x80, u"Priority : Normal"},
      {TaskGroupKind::kPriorityHigh, IsA<CTaskList_PriorityNode_High>, 0x40, u"Priority : High"},
      {TaskGroupKind::kSensitivityNormal, IsA<CTaskList_SensitivityNode_Normal>, 0x4,
       u"Sensitivity : Normal"},
      {TaskGroupKind::kSensitivityPersonal, IsA<CTaskList_SensitivityNode_Personal>, 0x10,
       u"Sensitivity : Personal"},
      {TaskGroupKind::kSensitivityPrivate, IsA<CTaskList_SensitivityNode_Private>, 0x8,
       u"Sensitivity : Private"},
      {TaskGroupKind::kSensitivityConfidential, IsA<CTaskList_SensitivityNode_Confidential>, 0x20,
       u"Sensitivity : Confidential"},
      {TaskGroupKind::kDateCompletedToday, IsA<CTaskList_DateCompletedNode_Today>, 0x400,
       u"Completed : Today"},
      {TaskGroupKind::kDateCompletedPast7Days, IsA<CTaskList_DateCompletedNode_Past7Days>, 0x800,
       u"Completed : Past 7 Days"},
      {TaskGroupKind::kDateCompletedPast30Days, IsA<CTaskList_DateCompletedNode_Past30Days>, 0x1000,
       u"Completed : Past 30 Days"},
      {TaskGroupKind::kDateCompletedPast30PlusDays, IsA<CTaskList_DateCompletedNode_Past30PlusDays>, 0x2000,
       u"Completed : Older"},
      {TaskGroupKind::kDateCompletedNone, IsA<CTaskList_DateCompletedNode_None>, 0x4000, u"Completed : None"},
      {TaskGroupKind::kDateDueToday, IsA<CTaskList_DateDueNode_Today>, 0x8000, u"Due : Today"},
      {TaskGroupKind::kDateDueOverdue, IsA<CTaskList_DateDueNode_Overdue>, 0x10000, u"Due : Overdue"},
      {TaskGroupKind::kDateDueNone, IsA<CTaskList_DateDueNode_None>, 0x20000, u"Due : None"},
      {TaskGroupKind::kDateDueNext7Days, IsA<CTaskList_DateDueNode_Next7Days>, 0x40000, u"Due : Next 7 Days"},
      {TaskGroupKind::kDateDueNext30Days, IsA<CTaskList_DateDueNode_Next30Days>, 0x80000,
       u"Due : Next 30 Days"},
      {TaskGroupKind::kDateDueNext30PlusDays, IsA<CTaskList_DateDueNode_Next30PlusDays>, 0x100000,
       u"Due : Later"},
      {TaskGroupKind::kDateStartToday, IsA<CTaskList_DateStartNode_Today>, 0x200000, u"Start Date : Today"},
      {TaskGroupKind::kDateStartStarted, IsA<CTaskList_DateStartNode_Started>, 0x400000,
       u"Start Date : Started"},
      {TaskGroupKind::kDateStartNone, IsA<CTaskList_DateStartNode_None>, 0x800000, u"Start Date : None"},
      {TaskGroupKind::kDateStartNext7Days, IsA<CTaskList_DateStartNode_Next7Days>, 0x1000000,
       u"Start Date : Next 7 Days"},
      {TaskGroupKind::kDateStartNext30Days, IsA<CTaskList_DateStartNode_Next30Days>, 0x2000000,
       u"Start Date : Next 30 Days"},
      {TaskGroupKind::kDateStartNext30PlusDays, IsA<CTaskList_DateStartNode_Next30PlusDays>, 0x4000000,
       u"Start Date : Later"},
  };
  // seen gathers every bit so far. A bit already in it means two kinds share one, and the saved
  // open-state bitmask could not tell them apart.
  std::uint32_t seen = 0;
  for (const auto& c : cases) {
    const auto node = MakeFixedTaskGroupNode(c.kind);
    ASSERT_NE(node, nullptr) << static_cast<int>(c.kind);
    EXPECT_TRUE(c.isClass(node.get())) << static_cast<int>(c.kind);
    EXPECT_EQ(node->Kind(), c.kind);
    EXPECT_EQ(node->Bit(), c.bit) << static_cast<int>(c.kind);
    EXPECT_EQ(node->Caption().View(), c.caption);
    EXPECT_FALSE(node->IsCategory());
    EXPECT_TRUE(node->IsOpen());  // new nodes are open
    EXPECT_EQ(seen & c.bit, 0u) << "bit shared";
    seen |= c.bit;
  }
  // Subject and category groups are made per name by the tree, so the fixed-node factory returns
  // null for them.
  EXPECT_EQ(MakeFixedTaskGroupNode(TaskGroupKind::kSubject), nullptr);
  EXPECT_EQ(MakeFixedTaskGroupNode(TaskGroupKind::kCategory), nullptr);
  // kTaskGroupKinds must be indexed by kind value, so a lookup by kind lands on that kind's entry.
  for (int i = 0; i < kTaskGroupKindCount; ++i) EXPECT_EQ(static_cast<int>(kTaskGroupKinds[i].kind), i);
}

// The groups read their texts from the language module: a module without
// them would show empty captions.
TEST_F(TaskGroupTreeTest, EveryTextIdOfTheTreeIsInEveryShippedModule) {
  // Besides each kind's nonzero title and name ids, four fixed ids are checked; a zero id means
  // the kind has no such text and is skipped.
  std::vector<std::uint32_t> ids = {723, 2300, 7500, 7501};
  for (const auto& info : kTaskGroupKinds) {
    if (info.titleId) ids.push_back(info.titleId);
    if (info.nameId) ids.push_back(info.nameId);
  }
  const auto modules = plat::resources::ShippedLanguageModules();
  // At least two modules are required, so the check covers more than the one loaded in SetUp.
  ASSERT_GE(modules.size(), 2u);
  for (const auto& m : modules) {
    const auto table = plat::resources::StringTable::Parse(m.bytes);
    ASSERT_TRUE(table) << m.name;
    for (std::uint32_t id : ids) EXPECT_TRUE(table->Contains(id)) << m.name << ": " << id;
    ASSERT_TRUE(table->Find(7501)) << m.name;
    // Every module's text 7501 must also hold a %d placeholder.
    EXPECT_NE(table->Find(7501)->find(u"%d"), std::u16string::npos) << m.name;
  }
}

// With today 10 March, In(7) is in Next 7 Days but In(8) falls into Next 30 Days; In(30) stays
// there and In(31) goes to Later. Completion dates use the same limits backwards: done7 is Past 7
// Days, done8 and done30 Past 30 Days, done31 Older.
TEST_F(TaskGroupTreeTest, DateGroupingsPlaceTasksAtTheirDayThresholds) {
  const struct {
    int mode;
    Groups expected;  // default group order
  } cases[] = {
      {TaskGroupTree::kModeDue,
       {{u"Due : Later", {u"in31"}},
        {u"Due : Next 30 Days", {u"in8", u"in30"}},
        {u"Due : Next 7 Days", {u"tomorrow", u"in7"}},
        {u"Due : Today", {u"today"}},
        // Completed, it is under no due group.
        {u"Due : Overdue", {u"yesterday"}},
        {u"Due : None", {u"undated", u"done7", u"done8", u"done30", u"done31"}}}},
      {TaskGroupTree::kModeStart,
       {{u"Start Date : Later", {u"in31"}},
        {u"Start Date : Next 30 Days", {u"in8", u"in30"}},
        {u"Start Date : Next 7 Days", {u"tomorrow", u"in7"}},
        {u"Start Date : Today", {u"today"}},
        {u"Start Date : Started", {u"yesterday", u"done late"}},
        {u"Start Date : None", {u"undated", u"done7", u"done8", u"done30", u"done31"}}}},
      {TaskGroupTree::kModeCompleted,
       {{u"Completed : Today", {u"done late"}},
        {u"Completed : Past 7 Days", {u"done7"}},
        {u"Completed : Past 30 Days", {u"done8", u"done30"}},
        {u"Completed : Older", {u"done31"}},
        {u"Completed : None",
         {u"today", u"tomorrow", u"in7", u"in8", u"in30", u"in31", u"yesterday", u"undated"}}}},
  };
  const auto tasks = MakeAll(DatedTasks());
  for (const auto& c : cases) {
    TaskGroupTree tree;
    // The second argument is the group order: 0 lists the groups as in expected, 1 in reverse.
    tree.Rebuild(c.mode, 0, tasks);
    // Today is the integer day of 10 March, so the 18:00 times that In returns compare by day
    // only.
    EXPECT_EQ(tree.Today(), static_cast<int>(Date(2026, 3, 10)));
    EXPECT_EQ(Dump(tree), c.expected) << "mode " << c.mode;
    // Group order 1: the same groups the other way round, members unchanged.
    Groups reversed(c.expected.rbegin(), c.expected.rend());
    tree.Rebuild(c.mode, 1, tasks);
    EXPECT_EQ(Dump(tree), reversed) << "mode " << c.mode << " reversed";
  }
}

TEST_F(TaskGroupTreeTest, DueDatesAtTheEdgesOfTheLaterGroup) {
  // 30 December 2999 is the last day a date group takes; a due date of
  // 1 January 4501 or later means none.
  const auto tasks =
      MakeAll({{u"last day", kNone, 401767.5}, {u"after", kNone, 401768.0}, {u"4501", kNone, 949999.0}});
  TaskGroupTree tree;
  tree.Rebuild(TaskGroupTree::kModeDue, 1, tasks);
  EXPECT_EQ(Dump(tree), (Groups{{u"Due : None", {u"4501"}},
                                {u"Due : Overdue", {}},
                                {u"Due : Today", {}},
                                {u"Due : Next 7 Days", {}},
                                {u"Due : Next 30 Days", {}},
                                {u"Due : Later", {u"last day"}}}));
}

// Importance 2, 1, 0 maps to High, Normal, Low. Sensitivity 0 to 3 maps to Normal, Personal,
// Private, Confidential, as the expected groups show (e.g. "high" has sensitivity 3, so
// Confidential).
TEST_F(TaskGroupTreeTest, CompletionImportanceSensitivityAndAllGroupings) {
  const auto tasks = MakeAll({
      {u"high", kNone, kNone, kNone, 2, 3},
      {u"normal", kNone, kNone, kNone, 1, 0},
      {u"low done", kNone, kNone, In(-2), 0, 1},
      {u"private", kNone, kNone, kNone, 1, 2},
  });
  const struct {
    int mode;
    Groups expected;  // default group order
  } cases[] = {
      {TaskGroupTree::kModeComplete,
       {{u"Completed : Yes", {u"low done"}}, {u"Completed : No", {u"high", u"normal", u"private"}}}},
      {TaskGroupTree::kModeImportance,
       {{u"Priority : High", {u"high"}},
        {u"Priority : Normal", {u"normal", u"private"}},
        {u"Priority : Low", {u"low done"}}}},
      {TaskGroupTree::kModeSensitivity,
       {{u"Sensitivity : Confidential", {u"high"}},
        {u"Sensitivity : Private", {u"private"}},
        {u"Sensitivity : Personal", {u"low done"}},
        {u"Sensitivity : Normal", {u"normal"}}}},
      {TaskGroupTree::kModeAll, {{u"All Tasks", {u"high", u"normal", u"low done", u"private"}}}},
  };
  for (const auto& c : cases) {
    TaskGroupTree tree;
    tree.Rebuild(c.mode, 0, tasks);
    // A valid mode is kept as given, unlike the unknown modes of the next test.
    EXPECT_EQ(tree.Mode(), c.mode);
    EXPECT_EQ(Dump(tree), c.expected) << "mode " << c.mode;
    tree.Rebuild(c.mode, 1, tasks);
    EXPECT_EQ(Dump(tree), Groups(c.expected.rbegin(), c.expected.rend())) << "mode " << c.mode;
  }
}

TEST_F(TaskGroupTreeTest, UnknownGroupingsShowAllTasksOrGroupByCategoryAboveTheLast) {
  const auto tasks = MakeAll({{u"a"}, {u"b", kNone, In(3), In(0)}});
  // 12, 99 and the largest int all become category grouping; 0, 8, 9 and -1 become All, and 1 to
  // 7, 10 and 11 pass through unchanged.
  for (int mode : {12, 99, 0x7fffffff}) {
    EXPECT_EQ(TaskGroupTree::NormalizeMode(mode), TaskGroupTree::kModeCategory) << mode;
    TaskGroupTree tree;
    tree.Rebuild(mode, 0, tasks);
    EXPECT_EQ(tree.Mode(), TaskGroupTree::kModeCategory) << mode;
  }
  for (int mode : {0, 8, 9, -1}) {
    EXPECT_EQ(TaskGroupTree::NormalizeMode(mode), TaskGroupTree::kModeAll) << mode;
    TaskGroupTree tree;
    tree.Rebuild(mode, 0, tasks);
    EXPECT_EQ(tree.Mode(), TaskGroupTree::kModeAll) << mode;
    EXPECT_EQ(Dump(tree), (Groups{{u"All Tasks", {u"a", u"b"}}})) << mode;
    // The single All group is open even though no expanded bits were set.
    EXPECT_EQ(OpenStates(tree), std::vector<bool>{true}) << mode;
  }
  for (int mode : {1, 2, 3, 4, 5, 6, 7, 10, 11}) EXPECT_EQ(TaskGroupTree::NormalizeMode(mode), mode);
}

// Subjects group without case on their first 127 characters. longA and longB differ only after
// that prefix and in case, so they share one group, captioned with the first member's text cut to
// 127 lowercase x. Empty subjects gather under "(No Subject)". Default order lists groups from Z
// to A.
TEST_F(TaskGroupTreeTest, SubjectGroupsShareNamesWithoutCaseAndStartCollapsed) {
  const std::u16string longA = std::u16string(127, u'x') + u"-first";
  const std::u16string longB = std::u16string(127, u'X') + u"-second";
  const auto tasks = MakeAll({
      {u"abc"},
      {u""},
      {u"zeta"},
      {u"ABC"},
      {longA.c_str()},
      {u"Abc"},
      {longB.c_str()},
      {u""},
  });
  TaskGroupTree tree;
  tree.SetExpandedBits(0xFFFFFFFFu);  // no bit opens a subject group
  tree.Rebuild(TaskGroupTree::kModeSubject, 0, tasks);
  const std::u16string x127(127, u'x');
  EXPECT_EQ(Dump(tree), (Groups{{u"zeta", {u"zeta"}},
                                {x127, {longA, longB}},
                                {u"abc", {u"abc", u"ABC", u"Abc"}},
                                {u"(No Subject)", {u"", u""}}}));
  EXPECT_EQ(OpenStates(tree), (std::vector<bool>{false, false, false, false}));
  for (int i = 0; i < tree.NodeCount(); ++i) {
    // Subject groups carry bit 0 and an empty title, so the bitmask holds nothing for them and
    // SetExpandedBits cannot open them.
    EXPECT_EQ(tree.Node(i)->Bit(), 0u);
    EXPECT_TRUE(tree.Node(i)->Title().empty());
  }

  // A to Z; opened groups are closed again by the next rebuild.
  tree.Node(0)->ToggleOpen();
  tree.Rebuild(TaskGroupTree::kModeSubject, 1, tasks);
  // Order 1 lists A to Z, with the empty-subject group sorting first.
  EXPECT_EQ(Captions(tree), (Strings{u"(No Subject)", u"abc", x127, u"zeta"}));
  EXPECT_EQ(OpenStates(tree), (std::vector<bool>{false, false, false, false}));
}

// A node keeps only the first 127 characters of its name. So a 126-character text fails, while any
// text with the same first 127 characters matches in either case.
TEST_F(TaskGroupTreeTest, NamesCompareWithoutCaseOnTheirFirst127Characters) {
  const std::u16string base(127, u'n');
  const CTaskList_SubjectNode longNode(base + u"tail");
  const CTaskList_CategoryNode unnamed(u"");
  const struct {
    const CTaskList_GroupNode* node;
    std::u16string text;
    bool equal;
  } cases[] = {
      {&longNode, base, true},
      {&longNode, std::u16string(127, u'N') + u"other tail", true},
      {&longNode, std::u16string(126, u'n'), false},
      {&unnamed, u"", true},
      {&unnamed, u" ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.node->NameEquals(c.text), c.equal) << c.text.size();
  // Name returns the stored 127-character prefix, without the tail.
  EXPECT_EQ(longNode.Name(), base);
  // A category node with an empty name is captioned "None".
  EXPECT_EQ(unnamed.Caption().View(), u"None");
}

// "Work, Home" yields two groups. "home" joins the Home group made from the first spelling. "Zoo,
// zoo" makes one group and lists its task once. Default order runs Z to A with the uncategorized
// group last; order 1 reverses it.
TEST_F(TaskGroupTreeTest, CategoryGroupsOnePerCategoryAndOneWithout) {
  const auto tasks = MakeAll({
      {u"both", kNone, kNone, kNone, 1, 0, u"Work, Home"},
      {u"plain"},
      {u"home only", kNone, kNone, kNone, 1, 0, u"home"},
      {u"twice", kNone, kNone, kNone, 1, 0, u"Zoo, zoo"},
      {u"plain 2"},
  });
  TaskGroupTree tree;
  tree.Rebuild(TaskGroupTree::kModeCategory, 0, tasks);
  EXPECT_EQ(Dump(tree), (Groups{{u"Zoo", {u"twice"}},
                                {u"Work", {u"both"}},
                                {u"Home", {u"both", u"home only"}},
                                {u"None", {u"plain", u"plain 2"}}}));
  for (int i = 0; i < tree.NodeCount(); ++i) EXPECT_TRUE(tree.Node(i)->IsCategory());
  // The group without category has an empty name, though its caption reads "None".
  EXPECT_EQ(tree.Node(3)->Name(), u"");
  // The key keeps the first spelling seen, "Home", not the later "home".
  EXPECT_EQ(tree.Node(2)->CategoryKey(), u"Home");

  tree.Rebuild(TaskGroupTree::kModeCategory, 1, tasks);
  EXPECT_EQ(Captions(tree), (Strings{u"None", u"Home", u"Work", u"Zoo"}));
}

// The singular "item" is used only for exactly one member; zero and larger counts take "items".
TEST_F(TaskGroupTreeTest, CountTexts) {
  const struct {
    int members;
    const char16_t* text;
  } cases[] = {{0, u"(0 items)"}, {1, u"(1 item)"}, {2, u"(2 items)"}, {1234, u"(1234 items)"}};
  for (const auto& c : cases) {
    CTaskList_AllNode node;
    for (int i = 0; i < c.members; ++i) node.Add(Make({u"t"}));
    EXPECT_EQ(node.Count(), c.members);
    EXPECT_EQ(node.CountText().View(), c.text);
  }
}

TEST_F(TaskGroupTreeTest, FixedGroupsKeepTheirOpenStateAcrossRebuilds) {
  const auto tasks = MakeAll({{u"high", kNone, kNone, kNone, 2}, {u"low", kNone, kNone, kNone, 0}});
  TaskGroupTree tree;
  // First load of a run: the settings' state (High open; bit 0x2 belongs to another grouping).
  const TaskGroupExpansion initial{0x40 | 0x2, u""};
  // A fixed node opens when its bit is in the expansion. initial sets High (0x40) and 0x2, which
  // is Completed : No in another grouping and so opens nothing here.
  tree.Rebuild(TaskGroupTree::kModeImportance, 0, tasks, &initial);
  EXPECT_EQ(OpenStates(tree), (std::vector<bool>{true, false, false}));

  tree.Node(0)->ToggleOpen();  // High closed
  tree.Node(2)->ToggleOpen();  // Low open
  // With reversed order Low is index 0. Open states follow the group, not its position, so Low is
  // open and High is closed.
  tree.Rebuild(TaskGroupTree::kModeImportance, 1, tasks);
  EXPECT_EQ(Captions(tree), (Strings{u"Priority : Low", u"Priority : Normal", u"Priority : High"}));
  EXPECT_EQ(OpenStates(tree), (std::vector<bool>{true, false, false}));
  // High's 0x40 is cleared and Low's 0x100 added; 0x2 from the other grouping is left alone.
  EXPECT_EQ(tree.ExpandedBits(), 0x100u | 0x2u);

  // Only the header of a closed group is shown.
  std::vector<std::pair<int, std::u16string>> entries;
  // Each group gives a header entry with a null task, followed by its members only if open. Here
  // only Low (index 0) is open, so "low" follows its header. Each entry's group must be
  // Node(groupIndex).
  for (const auto& e : tree.Entries()) {
    EXPECT_EQ(e.group, tree.Node(e.groupIndex));
    entries.emplace_back(e.groupIndex, e.task ? std::u16string(e.task->subject.View()) : u"");
  }
  EXPECT_EQ(entries,
            (std::vector<std::pair<int, std::u16string>>{{0, u""}, {0, u"low"}, {1, u""}, {2, u""}}));

  // Another grouping keeps the bits of this one; coming back restores them.
  tree.Rebuild(TaskGroupTree::kModeComplete, 0, tasks);
  // 0x2 survived the importance rebuilds, so Completed : No opens while Completed : Yes (0x1)
  // stays closed.
  EXPECT_EQ(OpenStates(tree), (std::vector<bool>{false, true}));  // Yes closed, No (0x2) open
  tree.Rebuild(TaskGroupTree::kModeImportance, 0, tasks);
  // In default order Low is last, and its 0x100 bit was kept across the completion grouping.
  EXPECT_EQ(OpenStates(tree), (std::vector<bool>{false, false, true}));

  // Clearing records the open state too.
  tree.Node(2)->ToggleOpen();
  // Closing Low and then clearing drops 0x100, leaving only 0x2 in the recorded bits.
  tree.Clear();
  EXPECT_EQ(tree.NodeCount(), 0);
  EXPECT_EQ(tree.ExpandedBits(), 0x2u);
}

TEST_F(TaskGroupTreeTest, ToggleAllAndTheAlwaysOpenAllGroup) {
  const auto tasks = MakeAll({{u"a", kNone, In(1)}, {u"b", kNone, In(40)}});
  TaskGroupTree tree;
  const TaskGroupExpansion initial{0x40000, u""};  // Next 7 Days open
  tree.Rebuild(TaskGroupTree::kModeDue, 0, tasks, &initial);
  EXPECT_EQ(OpenStates(tree), (std::vector<bool>{false, false, true, false, false, false}));
  // ToggleAll closes every group when any is open, and opens every group when none is.
  tree.ToggleAll();  // one open: all close
  EXPECT_EQ(OpenStates(tree), std::vector<bool>(6, false));
  tree.ToggleAll();  // none open: all open
  EXPECT_EQ(OpenStates(tree), std::vector<bool>(6, true));
  tree.Rebuild(TaskGroupTree::kModeDue, 0, tasks);
  // ToggleAll's result was recorded into the bits, so a rebuild without an expansion keeps all six
  // open.
  EXPECT_EQ(OpenStates(tree), std::vector<bool>(6, true));
  // Six headers plus the two tasks, as every group is open.
  EXPECT_EQ(tree.Entries().size(), 8u);

  // The All group is open whatever was saved.
  tree.Rebuild(TaskGroupTree::kModeAll, 0, tasks);
  tree.ToggleAll();
  EXPECT_EQ(OpenStates(tree), std::vector<bool>{false});
  tree.SetExpandedBits(0);
  tree.Rebuild(TaskGroupTree::kModeAll, 0, tasks);
  // Even with every bit cleared, the All group reopens on rebuild.
  EXPECT_EQ(OpenStates(tree), std::vector<bool>{true});
  // The All header plus its two tasks.
  EXPECT_EQ(tree.Entries().size(), 3u);
}

TEST_F(TaskGroupTreeTest, OpenCategoryGroupsAreKeptByName) {
  // Ten categories: more than one item's six-name set holds.
  std::vector<Spec> specs;
  std::vector<std::u16string> names;
  for (int i = 0; i < 10; ++i) names.push_back(u"Cat" + std::u16string(1, static_cast<char16_t>(u'A' + i)));
  for (const auto& n : names) specs.push_back({n.c_str(), kNone, kNone, kNone, 1, 0, n.c_str()});
  specs.push_back({u"plain"});
  const auto tasks = MakeAll(specs);

  TaskGroupTree tree;
  const TaskGroupExpansion initial{0, u"catb, Gone"};
  // Category names match without case, so "catb" opens CatB, which is index 2 in order 1. "Gone"
  // names no group and opens nothing.
  tree.Rebuild(TaskGroupTree::kModeCategory, 1, tasks, &initial);
  ASSERT_EQ(tree.NodeCount(), 11);
  std::vector<bool> open(11, false);
  open[2] = true;  // None, CatA, CatB, ...
  EXPECT_EQ(OpenStates(tree), open);

  tree.ToggleAll();
  tree.ToggleAll();  // all open
  tree.Rebuild(TaskGroupTree::kModeCategory, 1, tasks);
  open.assign(11, true);
  open[0] = false;  // the group without category has no name to keep
  EXPECT_EQ(OpenStates(tree), open);
  EXPECT_EQ(tree.ExpandedCategories().Count(), 10);
  // The open names are saved in A to Z order as one comma-separated text.
  EXPECT_EQ(tree.ExpandedCategoriesText(), u"CatA, CatB, CatC, CatD, CatE, CatF, CatG, CatH, CatI, CatJ");

  // A stop at another grouping keeps the names.
  tree.Rebuild(TaskGroupTree::kModeImportance, 0, tasks);
  tree.Rebuild(TaskGroupTree::kModeCategory, 0, tasks);
  EXPECT_EQ(tree.ExpandedCategories().Count(), 10);
  const std::vector<bool> states = OpenStates(tree);
  EXPECT_EQ(std::count(states.begin(), states.end(), true), 10);
}

TEST_F(TaskGroupTreeTest, HundredsOfCategoriesEachGetAGroup) {
  std::vector<Spec> specs;
  std::vector<std::u16string> names;
  for (int i = 0; i < 600; ++i) {
    // Adding 10000 and dropping the first digit zero-pads i to four digits, e.g. 7 gives "10007"
    // and then "0007".
    const std::string digits = std::to_string(10000 + i).substr(1);  // c0000 .. c0599
    names.push_back(u"c" + std::u16string(digits.begin(), digits.end()));
  }
  for (const auto& n : names) specs.push_back({n.c_str(), kNone, kNone, kNone, 1, 0, n.c_str()});
  const auto tasks = MakeAll(specs);
  TaskGroupTree tree;
  // Order 1 sorts A to Z, so node i holds names[i].
  tree.Rebuild(TaskGroupTree::kModeCategory, 1, tasks);
  ASSERT_EQ(tree.NodeCount(), 600);
  for (int i = 0; i < 600; ++i) {
    EXPECT_EQ(tree.Node(i)->Name(), names[i]);
    EXPECT_EQ(tree.Node(i)->Count(), 1);
  }
  // The open names are kept up to the 512 of the set.
  tree.ToggleAll();
  // ToggleAll opens all 600 (none were open); SaveExpanded records the open names without a
  // rebuild.
  tree.SaveExpanded();
  EXPECT_EQ(tree.ExpandedCategories().Count(), 512);
}

TEST_F(TaskGroupTreeTest, PlacementOutsideTheBuiltGroupingsAndLongCategories) {
  TaskGroupTree tree;
  // Nothing built yet: nothing to land in.
  EXPECT_FALSE(tree.Place(Make({u"a"})));
  tree.Build(TaskGroupTree::kModeDue, 0);
  // This task is complete, so, as in the due grouping above, it lands in no due group and Place
  // returns false.
  EXPECT_FALSE(tree.Place(Make({u"done late", kNone, In(-3), In(-1)})));
  // Due in two days, this task lands in Next 7 Days.
  EXPECT_TRUE(tree.Place(Make({u"soon", kNone, In(2)})));
  EXPECT_FALSE(tree.Place(nullptr));

  // Names keep 127 characters, keys 63; a longer category finds its group.
  const std::u16string longName(200, u'k');
  // In category grouping, Place creates a group the first time a category is seen. The second
  // task, with the same 200-character category, finds that group by its cut key instead of making
  // another.
  tree.Build(TaskGroupTree::kModeCategory, 0);
  EXPECT_TRUE(tree.Place(Make({u"one", kNone, kNone, kNone, 1, 0, longName.c_str()})));
  EXPECT_TRUE(tree.Place(Make({u"two", kNone, kNone, kNone, 1, 0, longName.c_str()})));
  ASSERT_EQ(tree.NodeCount(), 1);
  EXPECT_EQ(tree.Node(0)->Name().size(), 127u);
  EXPECT_EQ(tree.Node(0)->CategoryKey().size(), 63u);
  EXPECT_EQ(tree.Node(0)->Count(), 2);
}

TEST_F(TaskGroupTreeTest, StoredTasksKeepTheListOrderInsideEachGroup) {
  using liststest::AddTask;
  plat::store::Store& s = *conn->GetStore();
  // Archive is the one task the view's filter drops as completed, so six are loaded but five are
  // grouped.
  AddTask(s, u"Pay rent", NoDate, In(3));
  AddTask(s, u"buy milk", NoDate, In(0));
  AddTask(s, u"Archive", NoDate, In(5), true);
  AddTask(s, u"call Bob", NoDate, In(1));
  AddTask(s, u"Renew passport", NoDate, In(20), false, u"Home");
  AddTask(s, u"Expenses", NoDate, NoDate, false, u"Work");
  COutlookMobileTaskList list(conn.get(), 1);
  list.SetPauses(false);
  ASSERT_EQ(list.Load(false, nullptr, 0), 6);

  // The view's query: completed tasks hidden, subject from A to Z.
  std::vector<TaskPtr> tasks;
  list.FilterTasks(tasks, false, nullptr, 0);
  COutlookMobileTaskList::SortTasks(tasks, 1, true, 0, false, 0, false);
  TaskGroupTree tree;
  tree.Rebuild(TaskGroupTree::kModeDue, 1, tasks);
  // Members keep the sorted list's order without case, so "call Bob" comes before "Pay rent", and
  // "buy milk" before both in the None group below.
  EXPECT_EQ(Dump(tree), (Groups{{u"Due : None", {u"Expenses"}},
                                {u"Due : Overdue", {}},
                                {u"Due : Today", {u"buy milk"}},
                                {u"Due : Next 7 Days", {u"call Bob", u"Pay rent"}},
                                {u"Due : Next 30 Days", {u"Renew passport"}},
                                {u"Due : Later", {}}}));
  tree.Rebuild(TaskGroupTree::kModeCategory, 0, tasks);
  EXPECT_EQ(Dump(tree), (Groups{{u"Work", {u"Expenses"}},
                                {u"Home", {u"Renew passport"}},
                                {u"None", {u"buy milk", u"call Bob", u"Pay rent"}}}));
  // The members are the list's own tasks.
  EXPECT_EQ(tree.Node(1)->Members()[0].get(), list.Find(tree.Node(1)->Members()[0]->id).get());
}

}  // namespace
