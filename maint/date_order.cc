#include "maint/date_order.h"

#include <memory>

#include "common/stat_rec.h"
#include "maint/damaged_tail.h"
#include "maint/outcome.h"
#include "maint/record_reader.h"

namespace orven {

namespace {

constexpr std::string_view REPAIR = "'orvenmnt -R' puts the file in order";

std::string record_label(std::uint64_t index) {
  return "record " + with_thousands(index + 1);
}

// Why record `index`, dated cur, breaks the date order.
std::string why_out_of_order(date_number cur, const std::uint8_t* received, std::uint64_t index,
                             date_number previous, date_number today, date_number earliest) {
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
  return record_label(index) + " is dated " + date_text(cur) + ", before " +
         record_label(index - 1) + " (" + date_text(previous) + ")";
}

}  // namespace

int test_date_order(Env& env, const ToolSettings& settings, const std::string& stat_name,
                    Messages& messages) {
  Result<std::unique_ptr<ReadableFile>> opened =
      env.open_read(stat_name, Sharing::share_read_write);
  if (!opened) {
    messages.failure(stat_name, "cannot open", opened.status());
    return RESULT_FILE_ERROR;
  }
  ReadableFile& file = *opened.value();
  if (!file.is_regular()) {
    messages.note(stat_name, "is not a regular file (a FIFO, socket or device)");
    return RESULT_FILE_ERROR;
  }
  // Today is taken once: a run that passes midnight still measures every
  // record against the same day.
  const date_number today = today_number(env);
  const Result<std::uint64_t> length = file.length();
  if (!length) {
    messages.failure(stat_name, "cannot take its length", length.status());
    return RESULT_FILE_ERROR;
  }

  RecordReader reader(file, length.value());
  if (!reader.ready()) {
    messages.note(stat_name, "not enough memory to read it");
    return RESULT_NO_MEMORY;
  }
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
      if (packed == last_packed) continue;
      last_packed = packed;
      const date_number cur = to_date_number(fields_at(received));
      if (cur == BAD_DATE || cur < settings.earliest_date || cur > today || cur < previous) {
        messages.note(stat_name, why_out_of_order(cur, received, index, previous, today,
                                                  settings.earliest_date) +
                                     "; " + std::string(REPAIR));
        return RESULT_DATE_ORDER;
      }
      previous = cur;
    }
  }
  if (reader.failed()) {
    report_read_failure(messages, stat_name, reader, length.value(), ToolMode::test);
    return RESULT_FILE_ERROR;
  }
  return RESULT_OK;
}

}  // namespace orven
