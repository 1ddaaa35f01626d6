/*
 * Builds the text the tool writes to standard error. The failure kind and the tool's mode select
 * the advice, whose clauses are joined with "; ", and Messages::failure() puts it after what went
 * wrong and the system's reason. Failures and notes both go through note(), which puts the program
 * and file in front, and then line(), which ends the line and writes it.
 */
#include "maint/messages.h"

#include "common/text.h"
#include "maint/damaged_tail.h"

namespace orven {

namespace {

constexpr std::string_view RUN_AGAIN = "run 'orvenmnt -R' again";
constexpr std::string_view WHEN_IT_HAS_FINISHED = "try again when it has finished";

// The advice of -T, which changes nothing: only what can be done.
std::string test_advice(Failure kind) {
  switch (kind) {
    case Failure::damaged_end:
      return "'orvenmnt -R -C' cuts them off, saving them in " + std::string(CUT_FILE_NAME) +
             " first";
    case Failure::out_of_order:
      return "'orvenmnt -R' puts the file in order";
    default:
      return {};
  }
}

std::string then(std::string_view first, std::string_view second) {
  std::string text(first);
  text += "; ";
  text += second;
  return text;
}

}  // namespace

// An empty result means there is nothing to add, and failure() then leaves out the "; " as well.
std::string advice(Failure kind, ToolMode mode, const std::string& work_name) {
  if (mode != ToolMode::rearrange) return test_advice(kind);
  const std::string records_in = "the rearranged records are in " + work_name;
  const std::string kept = then(LEFT_AS_IT_WAS, records_in);
  // Without a default, a compiler that checks enum switches can report a Failure kind that has no
  // case here.
  switch (kind) {
    case Failure::none:
    case Failure::ended_early:
    case Failure::console_failed:
    case Failure::out_of_order:
      return {};
    case Failure::nothing_changed:
    case Failure::no_memory:
      return std::string(NOTHING_CHANGED);
    case Failure::damaged_end:
      return then(NOTHING_CHANGED, test_advice(kind));
    case Failure::changed_meanwhile:
      return then(NOTHING_CHANGED, RUN_AGAIN);
    case Failure::replaced_each_time:
      return then(NOTHING_CHANGED, "try again when they have finished");
    case Failure::locked:
      return then("another program is using it", WHEN_IT_HAS_FINISHED);
    case Failure::in_use:
      return then(NOTHING_CHANGED, WHEN_IT_HAS_FINISHED);
    case Failure::work_file_lost:
      return then(NOTHING_CHANGED, work_file_lost_text(work_name));
    case Failure::write_protected:
      return records_in;  // after "so it was left as it was"
    case Failure::owner_not_kept:
      return then(kept, "run the tool as that owner or as root");
    case Failure::attributes_not_kept:
      return then(kept, "run the tool as the file's owner or as root");
    case Failure::not_put_in_place:
      return kept;
  }
  return {};
}

std::string work_file_lost_text(const std::string& work_name) {
  return "its work file " + work_name +
         " was removed or replaced by another program while it was rearranged";
}

// A lock held elsewhere under -R gives "orvenmnt: ORVEN.STA: cannot lock: <reason>; another
// program is using it; try again when it has finished".
void Messages::failure(const Status& why, std::string_view advice) {
  std::string text = why.what();
  if (why.has_reason()) {
    text += ": ";
    text += why.text();
  }
  if (!advice.empty()) {
    text += "; ";
    text += advice;
  }
  note(why.file(), text);
}

void Messages::note(std::string_view file, std::string_view text) {
  std::string out = "orvenmnt: ";
  out += file;
  out += ": ";
  out += text;
  line(std::move(out));
}

// Takes the text by value so that the newline joins it and both go out in a single write.
void Messages::line(std::string text) {
  text += '\n';
  // Standard error is the last resort: a failure to write it has nowhere to go.
  static_cast<void>(err_.write(text.data(), text.size()));
}

// The digits are copied into the string while the result of format_thousands() still exists.
std::string with_thousands(std::uint64_t n) {
  return std::string(format_thousands(n).view());
}

// Only 1 takes the singular: 0 gives "0 records" and 1234 gives "1,234 records".
std::string count_of(std::uint64_t n, std::string_view singular, std::string_view plural) {
  std::string text = with_thousands(n);
  text += ' ';
  text += n == 1 ? singular : plural;
  return text;
}

}  // namespace orven
