#include "plot/plot_driver.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/exception_name.h"
#include "common/program_info.h"
#include "common/record_scan.h"
#include "common/stat_file_search.h"
#include "common/stat_rec.h"
#include "platform/code_page.h"
#include "plot/atomic_file.h"
#include "plot/chart_data.h"
#include "plot/csv_writer.h"
#include "plot/html_page.h"
#include "plot/options.h"
#include "plot/page_traffic.h"
#include "plot/svg_writer.h"
#include "plot/traffic.h"

namespace orven {
namespace {

// The search takes every path that the systems here can open.
constexpr std::size_t MAX_PATH_TEXT = 4095;

// A failure to write a message cannot be reported anywhere.
void say(Env& env, std::string_view text) {
  std::string line(text);
  line += '\n';
  (void)env.standard_error().write(line.data(), line.size());
}

void say_cannot_write(Env& env, const std::string& name, const Status& status) {
  say(env, "Fatal : cannot write " + name + ": " + status.text());
}

// Replacing the statistics file with a chart would lose the user's data.
void say_is_stat_file(Env& env, const std::string& name) {
  say(env, "Fatal : " + name + " is the statistics file");
}

// True when the temporaries of a and b (a finished, b not yet opened) are
// one file: the second would cut the first.
bool same_temporary(Env& env, const AtomicFile& a, const AtomicFile& b) {
  if (a.temporary().empty()) return false;
  Result<FileInfo> first = env.stat(a.temporary());
  Result<FileInfo> second = env.stat(b.target() + TEMPORARY_SUFFIX);
  return first && second && first->identity == second->identity;
}

enum class OutputKind { chart, table, page };

std::string_view output_word(OutputKind kind) {
  switch (kind) {
    case OutputKind::chart:
      return "the chart";
    case OutputKind::table:
      return "the table";
    case OutputKind::page:
      break;
  }
  return "the page";
}

struct Output {
  OutputKind kind;
  std::unique_ptr<AtomicFile> file;
};

// What the run has to write: the traffic of the chart and the table, the
// page's, and how to say them.
struct Written {
  const Traffic& traffic;
  const ChartData& chart;
  const PageTraffic* page;  // null without /H
  const CodePage& code_page;
  rec_date today;
  std::uint64_t records;
};

std::vector<Output> planned_outputs(Env& env, const PlotSettings& settings) {
  std::vector<Output> outputs;
  if (writes_svg(settings)) {
    outputs.push_back({OutputKind::chart, std::make_unique<AtomicFile>(env, settings.svg_name)});
  }
  if (!settings.csv_name.empty()) {
    outputs.push_back({OutputKind::table, std::make_unique<AtomicFile>(env, settings.csv_name)});
  }
  if (!settings.html_name.empty()) {
    outputs.push_back({OutputKind::page, std::make_unique<AtomicFile>(env, settings.html_name)});
  }
  return outputs;
}

void write_output(Output& output, const PlotSettings& settings, const Written& w) {
  ReportStream& out = output.file->stream();
  switch (output.kind) {
    case OutputKind::chart:
      write_svg(out, w.chart, {settings, w.today, w.code_page});
      return;
    case OutputKind::table:
      write_csv(out, w.traffic, w.code_page);
      return;
    case OutputKind::page:
      write_html_page(out, *w.page, {settings, w.today, w.code_page, w.records});
      return;
  }
}

// Refuses an output that would replace the statistics file or share the
// temporary of one before it: false, having said why.
bool may_write(Env& env, const std::vector<Output>& outputs, std::size_t k,
               ReadableFile& stat_file) {
  const AtomicFile& file = *outputs[k].file;
  const std::string temporary = file.target() + TEMPORARY_SUFFIX;
  if (names_stat_file(env, file.target(), stat_file) ||
      names_stat_file(env, temporary, stat_file)) {
    say_is_stat_file(env, file.target());
    return false;
  }
  for (std::size_t before = 0; before < k; ++before) {
    if (same_temporary(env, *outputs[before].file, file)) {
      say(env, "Fatal : " + std::string(output_word(outputs[before].kind)) + " and " +
                   std::string(output_word(outputs[k].kind)) +
                   " would be one file: " + file.target());
      return false;
    }
  }
  return true;
}

// The outputs are written in full, then put in place one after the other,
// so that a failed write leaves every target as it was.
int write_outputs(Env& env, const PlotSettings& settings, const Written& written,
                  ReadableFile& stat_file) {
  std::vector<Output> outputs = planned_outputs(env, settings);
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    if (!may_write(env, outputs, k, stat_file)) return PLOT_FAILED;
    AtomicFile& file = *outputs[k].file;
    Status status = file.open(&stat_file);
    if (file.is_stat_file()) {
      say_is_stat_file(env, file.target());
      return PLOT_FAILED;
    }
    if (status) {
      write_output(outputs[k], settings, written);
      status = file.finish();
    }
    if (!status) {
      say_cannot_write(env, file.target(), status);
      return PLOT_FAILED;
    }
  }
  for (const Output& output : outputs) {
    if (const Status status = output.file->commit(); !status) {
      say_cannot_write(env, output.file->target(), status);
      return PLOT_FAILED;
    }
  }
  return PLOT_COMPLETE;
}

// "orvenplt: wrote orven.svg and table.csv: 3 periods of 7 days, 5 groups"
void say_written(Env& env, const PlotSettings& settings, const ChartData& chart,
                 std::size_t groups) {
  const auto counted = [](std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
  };
  std::vector<std::string> names;
  if (writes_svg(settings)) names.push_back(settings.svg_name);
  if (!settings.csv_name.empty()) names.push_back(settings.csv_name);
  if (!settings.html_name.empty()) names.push_back(settings.html_name);
  std::string text = "orvenplt: wrote ";
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (k != 0) text += k + 1 == names.size() ? " and " : ", ";
    text += names[k];
  }
  // The page's periods are its own: the count is of the chart's or the table's.
  if (names.size() == 1 && !settings.html_name.empty()) {
    say(env, text);
    return;
  }
  text += ": " + counted(chart.periods.size(), "period", "periods") + " of " +
          period_length_text(settings.period_unit, settings.period_days) + ", " +
          counted(groups, "group", "groups");
  say(env, text);
}

std::string counted_records(std::uint64_t n) {
  return std::to_string(n) + (n == 1 ? " record " : " records ");
}

// One line for each kind of problem the records had, after the line of
// what was written.
void say_data_problems(Env& env, const DataProblems& problems, std::uint64_t partial_bytes) {
  if (problems.out_of_order != 0) {
    say(env, "orvenplt: " + counted_records(problems.out_of_order) +
                 "out of date order, each counted in the period of its date");
  }
  if (problems.after_today != 0) {
    say(env, "orvenplt: " + counted_records(problems.after_today) +
                 "dated after today, left out (is a clock wrong?)");
  }
  if (problems.invalid_dates != 0) {
    say(env, "orvenplt: " + counted_records(problems.invalid_dates) +
                 "with impossible dates (a day, month or year out of range), left out");
  }
  if (partial_bytes != 0) {
    say(env, "orvenplt: a partial last record of " + std::to_string(partial_bytes) +
                 " bytes, ignored (is the file being written?)");
  }
}

// A file whose dates are mostly impossible is not a statistics file, or
// not one of this record layout: a chart of it would mislead.
bool refuse_impossible_dates(Env& env, const std::string& path, const DataProblems& problems) {
  if (problems.invalid_dates * 2 <= problems.records) return false;
  say(env, "Fatal : " + path +
               " does not look like a statistics file: " + std::to_string(problems.invalid_dates) +
               " of " + std::to_string(problems.records) + " records have impossible dates");
  return true;
}

struct Accumulated {
  Traffic traffic;                  // of the chart and the table
  std::optional<PageTraffic> page;  // with /H
  DataProblems problems;
};

// One pass over the records, decoded on several threads and taken here in
// file order, for the chart, the table and the page alike; each
// accumulator only where its output is asked for. Empty when the file
// cannot be read, having said why.
std::optional<Accumulated> accumulate(Env& env, const PlotSettings& settings, rec_date today,
                                      ReadableFile& stat_file, std::uint64_t length) {
  const bool chart_or_table = writes_svg(settings) || !settings.csv_name.empty();
  TrafficAccumulator accumulator(settings, today);
  std::optional<PageAccumulator> page_accumulator;
  ScanGroups groups = accumulator.scan_groups();
  if (!settings.html_name.empty()) {
    page_accumulator.emplace(settings, today, accumulator.keys());
    groups = PageAccumulator::scan_groups();
  }
  const Status read =
      scan_records(stat_file, length / STAT_REC_SIZE, accumulator.keys(),
                   fitted_to_processors(groups), scan_workers(), [&](const ScannedBlock& block) {
                     if (chart_or_table) accumulator.add(block);
                     if (page_accumulator) page_accumulator->add(block);
                     return true;
                   });
  if (!read) {
    say(env, read.text());
    return std::nullopt;
  }
  Accumulated accumulated{accumulator.finish(), std::nullopt, {}};
  accumulated.problems = accumulated.traffic.problems;
  if (page_accumulator) {
    accumulated.page.emplace(page_accumulator->finish());
    // Its accumulators take every record, the chart's not where unused.
    if (!chart_or_table) accumulated.problems = accumulated.page->areas.front().problems;
  }
  return accumulated;
}

int run(Env& env, const std::vector<std::string>& args, const char* argv0) {
  const CalendarDate local = env.local_date();
  const rec_date today{static_cast<std::uint16_t>(local.day),
                       static_cast<std::uint16_t>(local.month),
                       static_cast<std::uint16_t>(local.year)};
  const std::string_view usage = plot_usage();
  if (const InfoRequest asked = info_request(args); asked != InfoRequest::none) {
    const std::string text =
        asked == InfoRequest::help ? std::string(usage) : version_text("orvenplt", system_name());
    const Status written = env.standard_output().write(text.data(), text.size());
    return written ? PLOT_COMPLETE : PLOT_FAILED;
  }
  PlotSettings settings;
  std::string problem;
  if (!parse_plot_command_line(settings, env, today, args, problem)) {
    if (!problem.empty()) say(env, "orvenplt: " + problem);
    (void)env.standard_error().write(usage.data(), usage.size());
    return PLOT_FAILED;
  }

  const Result<CodePage> code_page = CodePage::load(settings.code_page);
  if (!code_page) {
    say(env, "Fatal : cannot convert code page " + std::to_string(settings.code_page) + ": " +
                 code_page.status().text());
    return PLOT_FAILED;
  }

  const std::optional<std::string> stat_path = find_stat_path(env, argv0, MAX_PATH_TEXT);
  if (!stat_path) {
    say(env, "Fatal : cannot find ORVEN.STA");
    say(env, stat_file_not_found_line(env, argv0, MAX_PATH_TEXT));
    return PLOT_FAILED;
  }
  const OpenedStatFile opened = open_stat_file(env, *stat_path, Sharing::share_read_write);
  if (!opened.file) {
    say(env, opened.failure);
    return PLOT_FAILED;
  }
  ReadableFile& stat_file = *opened.file;
  Result<std::uint64_t> length = stat_file.length();
  if (!length) {
    say(env, length.status().text());
    say(env, cannot_read_stat_file_line(*stat_path));
    return PLOT_FAILED;
  }

  std::optional<Accumulated> accumulated = accumulate(env, settings, today, stat_file, *length);
  if (!accumulated) {
    say(env, cannot_read_stat_file_line(*stat_path));
    return PLOT_FAILED;
  }
  const Traffic& traffic = accumulated->traffic;
  const DataProblems& problems = accumulated->problems;
  if (refuse_impossible_dates(env, *stat_path, problems)) return PLOT_FAILED;
  const PageTraffic* page = accumulated->page ? &*accumulated->page : nullptr;
  settings.period_unit = traffic.unit;
  settings.period_days = traffic.period_days;
  const ChartData chart = fold_groups(traffic, settings.keep);
  const int code = write_outputs(
      env, settings, {traffic, chart, page, *code_page, today, problems.records}, stat_file);
  if (code == PLOT_COMPLETE) {
    say_written(env, settings, chart, traffic.group_names.size());
    say_data_problems(env, problems, *length % STAT_REC_SIZE);
  }
  return code;
}

}  // namespace

int run_plot(Env& env, const std::vector<std::string>& args, const char* argv0) {
  // Memory for the groups and periods running out: the analyser's message
  // and exit code; the temporaries go with the unwinding.
  try {
    return run(env, args, argv0);
  } catch (const std::exception& e) {
    say(env, "Thrown " + std::string(exception_type_name(e)));
  } catch (...) {
    say(env, "Thrown unknown");
  }
  return PLOT_FAILED;
}

}  // namespace orven
