#include "analyser/period_printer.h"

#include "analyser/reports.h"

namespace orven {

PeriodPrinter::PeriodPrinter(const Settings& settings, ReportStream& out)
    : settings_(settings),
      out_(out),
      pool_(std::make_unique<WorkerPool>(
          WorkerPool::Shape{.items = UINT64_MAX, .window = PLACES, .opened = false},
          [this](std::uint64_t k, std::size_t) { print_place(k); })) {
  // Without a thread, each report is printed when it is taken back.
  (void)pool_->start(1);
}

PeriodPrinter::~PeriodPrinter() {
  // Every report handed over is taken back, whichever one's printing
  // threw: the failure that ends the run is the one being handled.
  while (taken_ < handed_) {
    try {
      pool_->take(taken_++);
    } catch (...) {
    }
  }
}

bool PeriodPrinter::suits(const Settings& settings) {
  return settings.total_days != 0 && settings.idle_days == 0 &&
         settings.report_mode != ReportMode::unsorted;
}

bool PeriodPrinter::pays(const Settings& settings) {
  // A processor beside the scan's threads and the taker: on fewer, the
  // printer only takes turns with them (measured slower on 8).
  return suits(settings) && usable_processors() > scan_workers() + 1;
}

void PeriodPrinter::print(RunState& run) {
  // The place of this report held the report PLACES before it: that one
  // is taken back first, with any before it.
  while (handed_ - taken_ >= PLACES) pool_->take(taken_++);
  Report& report = places_[handed_ % PLACES];
  report.period = run.period;
  run.area_table.move_entries_into(report.areas);
  run.uplink_table.move_entries_into(report.uplinks);
  pool_->open(++handed_);
}

void PeriodPrinter::finish() {
  while (taken_ < handed_) pool_->take(taken_++);
}

void PeriodPrinter::print_place(std::uint64_t k) {
  Report& report = places_[k % PLACES];
  print_period_totals(settings_, report.period, report.areas, report.uplinks, out_);
  failed_.store(out_.failed(), std::memory_order_release);
}

}  // namespace orven
