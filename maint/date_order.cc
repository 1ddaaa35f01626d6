/*
 * Walks the statistics file once from front to back and stops at the first record whose date
 * breaks the order. check_date_order() opens the file and fixes the two values the whole run
 * depends on, today and the length; check_records() then compares the dates. Whatever goes wrong
 * travels up as one Status, which test_date_order() turns into a message and a result code.
 */
#include "maint/date_order.h"

#include <memory>

#include "common/record_reader.h"
#include "common/stat_rec.h"
#include "maint/damaged_tail.h"
#include "maint/outcome.h"

namespace orven {

namespace {

// The index counts from 0 but people count from 1: index 0 is "record 1".
std::string record_label(std::uint64_t index) {
  return "record " + with_thousands(index + 1);
}

// Why record `index`, dated cur, breaks the date order.
std::string why_out_of_order(date_number cur, const std::uint8_t* received, std::uint64_t index,
                             date_number previous, date_number today, date_number earliest) {
  // An invalid date has to be ruled out first, since the comparisons below mean nothing for
  // BAD_DATE.
  if (cur == BAD_DATE) {
    return record_label(index) + " has an invalid date (" + date_text(fields_at(received)) + ")";
  }
  if (cur < earliest) {
    return record_label(index) + " is dated " + date_text(cur) +
           ", before the earliest valid date " + date_text(earliest);
  }
  if (cur > today) {
    return record_label(index) + " is dated " + date_text(cur) + ", after today (" +
           date_text(today) + ")";
  }
  // Only cur < previous is left here. The first record cannot come this far, because previous is
  // then still the earliest date, so index - 1 does not wrap below zero.
  return record_label(index) + " is dated " + date_text(cur) + ", before " +
         record_label(index - 1) + " (" + date_text(previous) + ")";
}

// The first record of the reader's that breaks the date order, as a
// failure, else its own failure, if any.
Status check_records(RecordReader& reader, const ToolSettings& settings, date_number today,
                     const std::string& stat_name, std::uint64_t length) {
  // Starting from the earliest date lets the first record pass through the same comparison as the
  // others.
  date_number previous = settings.earliest_date;
  std::uint64_t last_packed = NO_PACKED_DATE;
  std::uint64_t index = 0;
  std::size_t count = 0;
  while (const std::uint8_t* block = reader.next_block(count)) {
    for (const std::uint8_t* record = block; record != block + count * STAT_REC_SIZE;
         record += STAT_REC_SIZE, ++index) {
      const std::uint8_t* received = record + stat_rec_offset::received;
      // The same date as the record before passed already.
      const std::uint64_t packed = packed_received(received);
      // Skipping saves the conversion for runs of equal dates; previous already holds this date,
      // and the loop header still advances index.
      if (packed == last_packed) continue;
      last_packed = packed;
      const date_number cur = to_date_number(fields_at(received));
      if (cur == BAD_DATE || cur < settings.earliest_date || cur > today || cur < previous) {
        return own_failure(
            Failure::out_of_order, stat_name,
            why_out_of_order(cur, received, index, previous, today, settings.earliest_date));
      }
      previous = cur;
    }
  }
  // No further block means either the end or a failure, so a damaged end is reported only after
  // the whole records before it have passed.
  return reader.failed() ? read_failure(reader, stat_name, length) : Status::ok();
}

Status check_date_order(Env& env, const ToolSettings& settings, const std::string& stat_name) {
  Result<std::unique_ptr<ReadableFile>> opened =
      env.open_read(stat_name, Sharing::share_read_write);
  if (!opened) return failure_in(opened.status(), Failure::none, stat_name, "cannot open");
  ReadableFile& file = *opened.value();
  if (!file.is_regular()) {
    return own_failure(Failure::nothing_changed, stat_name,
                       "is not a regular file (a FIFO, socket or device)");
  }
  // Today is taken once: a run that passes midnight still measures every
  // record against the same day.
  const date_number today = today_number(env);
  const Result<std::uint64_t> length = file.length();
  if (!length) {
    return failure_in(length.status(), Failure::none, stat_name, "cannot take its length");
  }
  RecordReader reader(file, length.value());
  if (!reader.ready())
    return own_failure(Failure::no_memory, stat_name, "not enough memory to read it");
  return check_records(reader, settings, today, stat_name, length.value());
}

}  // namespace

int test_date_order(Env& env, const ToolSettings& settings, const std::string& stat_name,
                    Messages& messages) {
  const Status checked = check_date_order(env, settings, stat_name);
  if (!checked) messages.failure(checked, advice(kind_of(checked), ToolMode::test, {}));
  // The code comes from the same Status as the message, so the two cannot disagree.
  return outcome_of(checked).code;
}

}  // namespace orven
