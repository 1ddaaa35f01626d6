#include "maint/date_test.h"

#include <algorithm>
#include <memory>
#include <new>

#include "common/stat_rec.h"
#include "maint/outcome.h"
#include "maint/record_reader.h"

namespace orven {

int test_date_order(Env& env, const ToolSettings& settings, const std::string& stat_name) {
  Result<std::unique_ptr<ReadableFile>> opened =
      env.open_read(stat_name, Sharing::share_read_write);
  if (!opened) return RESULT_FILE_ERROR;
  ReadableFile& file = *opened.value();
  // Today is taken once: a run that passes midnight still measures every
  // record against the same day.
  const date_number today = today_number(env);
  const Result<std::uint64_t> length = file.length();
  if (!length) return RESULT_FILE_ERROR;

  RecordReader reader(file, length.value());
  if (!reader.ready()) return RESULT_FILE_ERROR;
  date_number previous = settings.earliest_date;
  ReceivedDateNumbers dates;
  while (const std::uint8_t* record = reader.next()) {
    const date_number cur = dates.of(record + stat_rec_offset::received);
    if (cur == BAD_DATE) return RESULT_DATE_ORDER;  // not a valid date
    if (cur < settings.earliest_date || cur > today || cur < previous) return RESULT_DATE_ORDER;
    previous = cur;
  }
  return reader.failed() ? RESULT_FILE_ERROR : RESULT_OK;
}

}  // namespace orven
