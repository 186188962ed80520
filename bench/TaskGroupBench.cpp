// The task grouping tree over 5,000 tasks (half of them completed, 20
// categories, dates spread over a year around today, 5,000 distinct subjects):
// one rebuild of the tree and the list of what the view shows, per grouping.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "pim/TaskGroupTree.h"
#include "platform/time/Clock.h"

namespace {

constexpr int kTasks = 5000;
constexpr int kCategories = 20;

std::u16string Number(const char16_t* prefix, int n) {
  const std::string digits = std::to_string(n);
  return prefix + std::u16string(digits.begin(), digits.end());
}

// The tasks are built once. Their dates are relative to today's date, so the data repeats within a
// day. The subjects "Task 0" to "Task 4999" are all distinct.
const std::vector<TaskPtr>& Tasks() {
  static const std::vector<TaskPtr> tasks = [] {
    const double today = std::floor(plat::Clock::NowOle());
    std::vector<TaskPtr> out;
    unsigned seed = 7;
    // This is a linear congruential generator seeded with 7. It uses bits from 16 upward, modulo
    // range; for example, next(10) yields 0 to 9.
    auto next = [&seed](unsigned range) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % range;
    };
    for (int i = 0; i < kTasks; ++i) {
      auto t = std::make_shared<COutlookMobileTask>();
      t->subject = CeString(std::u16string_view(Number(u"Task ", i)));
      // About nine in ten tasks get dates. The start falls from today−180 to today+179, at midday.
      // The due date falls 0 to 13 days after the start.
      if (next(10) != 0) {
        t->startDate = today - 180 + next(360) + 0.5;
        t->dueDate = t->startDate + next(14);
      }
      // The even indexes are completed: 2,500 of the 5,000 tasks.
      if (i % 2 == 0) {
        t->SetFlag(kItemComplete, true);
        t->dateCompleted = today - next(60) + 0.5;
      }
      t->importance = next(3);
      t->sensitivity = next(4);
      std::u16string categories;
      const unsigned count = next(3);  // 0, 1 or 2 categories
      for (unsigned c = 0; c < count; ++c) {
        if (c) categories += u", ";
        // The draws are independent, so one task can get the same category twice.
        categories += Number(u"Category ", static_cast<int>(next(kCategories)));
      }
      t->SetCategoryText(categories);
      out.push_back(t);
    }
    return out;
  }();
  return tasks;
}

void BM_RebuildAndEntries(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  const auto& tasks = Tasks();
  // The tree is reused, so each iteration rebuilds the same object.
  TaskGroupTree tree;
  for (auto _ : state) {
    tree.Rebuild(mode, 0, tasks);
    benchmark::DoNotOptimize(tree.Entries());
  }
  // The node count is taken after the last rebuild.
  state.counters["groups"] = tree.NodeCount();
}
BENCHMARK(BM_RebuildAndEntries)
    ->ArgName("grouping")
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(5)
    ->Arg(6)
    ->Arg(7)
    ->Arg(10)
    ->Arg(11)
    ->Unit(benchmark::kMillisecond);

}  // namespace
