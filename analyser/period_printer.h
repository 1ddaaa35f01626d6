// The totals of the periods that close during the pass, printed on a thread
// of their own while the taker goes on with the next period. On many
// processors the taker sets the pace of the pass, and printing was a
// quarter of its work, and more with many areas. The reports go out one
// after the other, in period order, as the taker would print them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "analyser/options.h"
#include "analyser/run_state.h"
#include "common/worker_pool.h"

namespace orven {

class PeriodPrinter {
 public:
  // A printer for the run's report stream, which only it writes until
  // finish().
  PeriodPrinter(const Settings& settings, ReportStream& out);
  // finish(), but what printing any report throws is dropped, then stops
  // the thread: after a failure of the run, what was handed over is in the
  // stream, as printing it on the taker would have left it.
  ~PeriodPrinter();
  PeriodPrinter(const PeriodPrinter&) = delete;
  PeriodPrinter& operator=(const PeriodPrinter&) = delete;

  // Whether a printer can print the closed periods of a run with these
  // settings: the totals, not the listings nor the no-traffic report
  // (which read the file again).
  static bool suits(const Settings& settings);
  // Whether the run's closed periods go to a printer: where it suits them
  // and a processor is left beside the scan's threads.
  static bool pays(const Settings& settings);

  // Prints the totals of the run's tables under the open period, as
  // print_report() does, and empties the tables: they are handed over to
  // the thread once its place is free (the period PLACES before is
  // printed), and the run counts on in empty ones. Throws what printing an
  // earlier period threw.
  void print(RunState& run);
  // Waits until every period handed over is printed; throws what printing
  // threw.
  void finish();
  // True once the report stream failed (it is read by the printer alone).
  bool failed() const { return failed_.load(std::memory_order_acquire); }

 private:
  struct Report {
    PeriodEngine period{EmptyPeriods::one_per_record};
    std::vector<sorted_by_area> areas;
    std::vector<sorted_by_node> uplinks;
  };
  // The reports handed over and not yet taken back. Periods differ in
  // what they print, and where the taker waited for the one before the
  // period it hands over, it waited for every long one: with room for a
  // few, the printer catches up over the short ones (weekly totals of
  // 100,000 areas on 15 processors took a tenth less time than with two).
  static constexpr std::size_t PLACES = 8;

  void print_place(std::uint64_t k);

  const Settings& settings_;
  ReportStream& out_;
  Report places_[PLACES];  // report k at k % PLACES
  std::uint64_t handed_ = 0;
  std::uint64_t taken_ = 0;  // the reports before it are printed and taken back
  std::atomic<bool> failed_{false};
  std::unique_ptr<WorkerPool> pool_;  // stopped before the reports go
};

}  // namespace orven
