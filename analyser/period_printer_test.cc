#include "analyser/period_printer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "analyser/driver.h"
#include "tests/support/held_records.h"
#include "tests/support/mem_env.h"
#include "tests/support/records.h"

namespace orven {
namespace {

enum class Printing { on_the_taker, aside, aside_unfinished };

// Weekly totals of count records over areas areas, ten a day from 1 June
// 1997, taken in blocks as the scan hands them over: the report of the
// closed periods (not the last one, which only the end of the run prints),
// printed as printing says. An unfinished printer is dropped as after a
// failure of the run.
std::string closed_periods(testing::StringFile& out, int count, int areas, Printing printing) {
  testing::HeldRun held(out);
  held.options.settings.report_mode = ReportMode::by_area;
  held.options.settings.total_days = 7;
  held.options.today = {17, 8, 1997};
  const day_number first_day = to_day_number({1, 6, 1997});
  for (int k = 0; k < count; ++k) {
    const std::string tag = "AREA." + std::to_string(k % areas);
    held.records().add(testing::make_record(
        {.received = from_day_number(static_cast<day_number>(first_day + k / 10)),
         .size = static_cast<std::uint32_t>(100 + k),
         .areatag = tag}));
  }
  std::optional<PeriodPrinter> printer;
  if (printing != Printing::on_the_taker) {
    printer.emplace(held.options.settings, held.run().out_stream);
  }
  const std::uint64_t records = held.records().count();
  for (std::uint64_t first = 0; first < records; first += 64) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(64, records - first));
    take_block(held.options, held.run(), held.scan(first, n), printer ? &*printer : nullptr);
  }
  if (printing == Printing::aside) {
    printer->finish();
    EXPECT_FALSE(printer->failed());
  }
  printer.reset();
  (void)held.run().out_stream.close();
  return out.text();
}

TEST(PeriodPrinter, PrintsTheClosedPeriodsAsTheTakerWould) {
  testing::StringFile taker_out;
  const std::string taker = closed_periods(taker_out, 700, 7, Printing::on_the_taker);
  ASSERT_NE(taker.find("Time period: 27/7/1997 - 2/8/1997"), std::string::npos);
  for (const Printing printing : {Printing::aside, Printing::aside_unfinished}) {
    testing::StringFile out;
    // Unfinished: every period handed over is in the stream all the same.
    EXPECT_EQ(closed_periods(out, 700, 7, printing), taker);
  }
}

TEST(PeriodPrinter, AFailedWriteIsSeenByTheTaker) {
  // A week of 30,000 areas is more than the stream holds: its first write
  // fails while the printer prints it.
  testing::StringFile out(1);
  testing::HeldRun held(out);
  held.options.settings.report_mode = ReportMode::by_area;
  held.options.settings.total_days = 7;
  held.options.today = {17, 8, 1997};
  for (int k = 0; k < 30000; ++k) {
    const std::string tag = "AREA." + std::to_string(k);
    held.records().add(testing::make_record({.received = {2, 6, 1997}, .areatag = tag}));
  }
  held.records().add(testing::make_record({.received = {10, 6, 1997}}));
  PeriodPrinter printer(held.options.settings, held.run().out_stream);
  EXPECT_FALSE(printer.failed());
  take_block(held.options, held.run(), held.scan(0, 30001), &printer);
  printer.finish();
  EXPECT_TRUE(printer.failed());
}

}  // namespace
}  // namespace orven
