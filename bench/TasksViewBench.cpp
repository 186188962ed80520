// The Tasks view on a store of 5,000 tasks (half of them completed, 20
// categories, dates spread over a year around today): the rebuild of a load
// per grouping (filter, sort, tree and rows), its layout at 480 x 640, one
// painted frame, and the update after a store change to one task (the list
// patches the task, the view rebuilds and lays out again).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "appearance/ColorScheme.h"
#include "appearance/ImageCache.h"
#include "pim/CategoryRegistry.h"
#include "pim/PimLists.h"
#include "platform/fs/DeviceFs.h"
#include "platform/gdi/Gdi.h"
#include "platform/store/StoreTypes.h"
#include "platform/time/Clock.h"
#include "settings/SettingsStore.h"
#include "views/ItemListPainter.h"
#include "views/TasksSupport.h"
#include "views/ViewResources.h"

namespace {

constexpr int kTasks = 5000;
constexpr int kCategories = 20;
constexpr int kWidth = 480, kHeight = 640;

std::u16string Number(const char16_t* prefix, int n) {
  const std::string digits = std::to_string(n);
  return prefix + std::u16string(digits.begin(), digits.end());
}

// The path is computed again from the pid on every call, so the capture-less atexit lambda removes
// the same directory that Connection created.
std::string BenchDir() {
  return std::filesystem::temp_directory_path() / ("dm_tasksview_bench_" + std::to_string(::getpid()));
}

// The connection is created once. The device file system is rooted in the temp directory, the
// logon runs, and 5,000 tasks are saved. A failed logon or any save result other than kSaved
// aborts. The connection is allocated with new and kept for the whole process.
CPimConnection& Connection() {
  static CPimConnection* connection = [] {
    std::filesystem::create_directories(BenchDir());
    plat::fs::SetRoot(BenchDir());
    auto* c = new CPimConnection();
    if (!c->Logon(nullptr, false, nullptr, 0, nullptr)) {
      std::fprintf(stderr, "logon failed: %s\n", c->LogonStatus().message.c_str());
      std::abort();
    }
    const double today = std::floor(plat::Clock::NowOle());
    unsigned seed = 7;
    auto next = [&seed](unsigned range) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % range;
    };
    for (int i = 0; i < kTasks; ++i) {
      COutlookMobileTask t;
      // Subjects are drawn from 2,000 numbers, so unlike the task-group benchmark, many subjects
      // repeat.
      t.subject = CeString(std::u16string_view(Number(u"Task ", static_cast<int>(next(2000)))));
      if (next(10) != 0) {
        t.SetStartDate(today - 180 + next(360) + 0.5);
        t.SetDueDate(t.startDate + next(14));
      }
      if (i % 2 == 0) {
        t.SetFlag(kItemComplete, true);
        t.SetDateCompleted(today - next(60) + 0.5);
      }
      t.importance = next(3);
      t.sensitivity = next(4);
      std::u16string categories;
      const unsigned count = next(3);
      for (unsigned k = 0; k < count; ++k) {
        if (k) categories += u", ";
        categories += Number(u"Category ", static_cast<int>(next(kCategories)));
      }
      t.SetCategoryText(categories);
      if (t.Save(c, nullptr, false) != PimSaveResult::kSaved) std::abort();
    }
    std::atexit([] { std::filesystem::remove_all(BenchDir()); });
    return c;
  }();
  return *connection;
}

// What a Tasks view holds, with the settings of a user who opened every group.
struct Scene {
  // The settings value 4294967295 equals 0xFFFFFFFF, the same mask that Load passes as the initial
  // expansion.
  Scene() : lists(&Connection(), 1) {
    settings.SetUp(u"", u"1.0", CSettingsEnvironment{});
    settings.SetFromText(u"Tasks.GroupExp", u"4294967295");
    colours.SetUp(u"");
    res.settings = &settings;
    res.colours = &colours;
    res.images = &images;
    res.categories = &categories;
    // The text callback ignores the string id and returns the fallback, or an empty string when
    // the fallback is null.
    res.text = [](std::uint32_t, const char16_t* fallback) {
      return std::u16string(fallback ? fallback : u"");
    };
    lists.Tasks().SetPauses(false);
    // Load must return at least kTasks or the process aborts, so every benchmark sees all the
    // saved tasks.
    if (lists.Tasks().Load(false, nullptr, 0) < kTasks) std::abort();
    options = TasksDisplayOptions(res);
    plat::gdi::FontDesc text;
    text.height = -16;
    plat::gdi::FontDesc header = text;
    header.weight = plat::gdi::kFontWeightBold;
    options.textFont = options.plainTextFont = plat::gdi::Font::Create(text);
    options.headerFont = plat::gdi::Font::Create(header);
    painter = std::make_unique<CItemListPainter>(&res);
  }
  // One load: the rebuild of the rows and their layout.
  void Load(int grouping, bool first) {
    settings.SetFromText(u"Tasks.Grouping", std::u16string(Number(u"", grouping)));
    const TasksQuery query = ReadTasksQuery(res);
    const TaskGroupExpansion initial{0xFFFFFFFFu, u""};
    BuildTasksView(res, &lists.Tasks(), query, ChooseTasksFilter(nullptr, own, false),
                   first ? &initial : nullptr, true, tasks, tree, rows);
    painter->SetRows(&rows, &options);
    // The rows are laid out in the fixed 480 x 640 area.
    painter->Layout(kLayoutRemembered, 0, 0, &area);
  }

  CSettingsStore settings;
  CColorScheme colours;
  CImageCache images;
  CCategoryRegistry categories;
  CViewResources res;
  CPimLists lists;
  CCategoryItemsVariable own;
  ListDisplayOptions options;
  std::unique_ptr<CItemListPainter> painter;
  std::vector<TaskPtr> tasks;
  TaskGroupTree tree;
  RowList rows;
  const plat::gdi::Rect area{0, 0, kWidth, kHeight};
};

Scene& TheScene() {
  static Scene* scene = new Scene();
  return *scene;
}

// These are the same groupings as in the task-group benchmark.
constexpr int kGroupings[] = {1, 2, 3, 4, 5, 6, 7, 10, 11};

// The grouping setting and the query are prepared before the loop, so only BuildTasksView is
// timed.
void BM_TasksRebuild(benchmark::State& state) {
  Scene& s = TheScene();
  const int grouping = static_cast<int>(state.range(0));
  s.settings.SetFromText(u"Tasks.Grouping", std::u16string(Number(u"", grouping)));
  const TasksQuery query = ReadTasksQuery(s.res);
  const TaskGroupExpansion initial{0xFFFFFFFFu, u""};
  for (auto _ : state) {
    BuildTasksView(s.res, &s.lists.Tasks(), query, ChooseTasksFilter(nullptr, s.own, false), &initial, true,
                   s.tasks, s.tree, s.rows);
  }
  state.counters["rows"] = s.rows.Count();
}

// Each iteration times a full first load: the rebuild plus the layout.
void BM_TasksLoadWithLayout(benchmark::State& state) {
  Scene& s = TheScene();
  const int grouping = static_cast<int>(state.range(0));
  for (auto _ : state) s.Load(grouping, true);
  state.counters["rows"] = s.rows.Count();
}

void BM_TasksFrame(benchmark::State& state) {
  Scene& s = TheScene();
  // The scene is loaded once, and a row is selected before painting. Every iteration paints the
  // whole area into an offscreen bitmap of screen size.
  s.Load(static_cast<int>(state.range(0)), true);
  s.painter->Select(3);
  plat::gdi::Bitmap target(kWidth, kHeight);
  plat::gdi::Dc dc(target);
  for (auto _ : state) s.painter->Paint(dc, &s.area);
}

// A store change to one task: the list takes the changed task from the store,
// then the view rebuilds and lays out its rows.
void BM_TasksOneTaskChange(benchmark::State& state) {
  Scene& s = TheScene();
  const int grouping = static_cast<int>(state.range(0));
  s.Load(grouping, true);
  // s.tasks is only filled after Load, so the task id is taken after it: the middle task of the
  // built view.
  const std::uint32_t id = s.tasks[s.tasks.size() / 2]->id;
  std::uint32_t importance = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The importance cycles 1, 2, 0, 1, and so on, so each iteration stores a value that differs
    // from the previous one. The store write is untimed.
    importance = (importance + 1) % 3;
    COutlookMobileTask::SetTaskImportance(&Connection(), id, importance);
    state.ResumeTiming();
    // The timed part is the list taking the change, then a load with first set to false.
    s.lists.Tasks().OnStoreChange(id, plat::store::kMsgChangedLocal);
    s.Load(grouping, false);
  }
}

// This helper gives both rebuild benchmarks the same argument list and unit.
void Groupings(benchmark::internal::Benchmark* b) {
  b->ArgName("grouping");
  for (int g : kGroupings) b->Arg(g);
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_TasksRebuild)->Apply(Groupings);
BENCHMARK(BM_TasksLoadWithLayout)->Apply(Groupings);
BENCHMARK(BM_TasksFrame)->ArgName("grouping")->Arg(2)->Arg(11)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TasksOneTaskChange)->ArgName("grouping")->Arg(2)->Arg(11)->Unit(benchmark::kMillisecond);

}  // namespace
