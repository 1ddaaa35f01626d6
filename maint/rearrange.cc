#include "maint/rearrange.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>

#include "common/stat_rec.h"
#include "common/wild_match.h"
#include "maint/date_repair.h"
#include "maint/record_reader.h"
#include "maint/record_sort.h"
#include "maint/replacement.h"
#include "maint/sorted_records.h"

namespace orven {

namespace {

// What the store's budget leaves for the rest of the run: the sort keys,
// the read and write blocks, and the margin below free memory.
constexpr std::uint64_t MEMORY_MARGIN = 328;
constexpr std::uint64_t IO_BLOCKS_BYTES =
    RecordReader::BLOCK_RECORDS * STAT_REC_SIZE + WRITE_BLOCK_BYTES;

std::int64_t store_budget(Env& env, std::uint32_t n) {
  const std::optional<std::uint64_t> available = env.available_memory();
  if (!available) return INT64_MAX;
  const std::uint64_t reserved =
      std::uint64_t{n} * sizeof(DateKey) + IO_BLOCKS_BYTES + MEMORY_MARGIN;
  if (*available <= reserved) return 0;
  return static_cast<std::int64_t>(std::min<std::uint64_t>(*available - reserved, INT64_MAX));
}

// A store of one row of n records, and the keys when it is in memory.
int make_store(Env& env, std::uint32_t n, const std::string& swap_name, SortedRecords& records) {
  StoreRequest request;
  request.rows = 1;
  request.columns = n;
  request.element_size = static_cast<std::uint16_t>(STAT_REC_SIZE);
  request.swap_name = swap_name;
  request.memory_budget = store_budget(env, n);
  request.options = STORE_DELETE_SWAP;
  record_store::Creation creation = record_store::create(env, request);
  if (!creation.store) return RESULT_NO_MEMORY;
  records.store = std::move(creation.store);
  if (records.store->kind() == StoreKind::memory) {
    records.keys.reset(new (std::nothrow) DateKey[n]);
    if (records.keys == nullptr) return RESULT_NO_MEMORY;
  }
  return RESULT_OK;
}

void print_removal(Console& out, const std::uint8_t* record) {
  out.put("File ");
  out.put(field_text(reinterpret_cast<const char*>(record + stat_rec_offset::file_name),
                     FILE_NAME_SIZE));
  out.put(" removed from area ");
  out.put(
      field_text(reinterpret_cast<const char*>(record + stat_rec_offset::areatag), AREATAG_SIZE));
  out.put(".\n");
}

// Upper-cases a to z of the stored tag, up to its NUL, and matches it.
bool removed_by(const MaskInfo& masks, std::uint8_t* record) {
  char* tag = reinterpret_cast<char*>(record + stat_rec_offset::areatag);
  for (std::size_t k = 0; k < AREATAG_SIZE && tag[k] != '\0'; ++k) {
    if (tag[k] >= 'a' && tag[k] <= 'z') tag[k] = static_cast<char>(tag[k] - 'a' + 'A');
  }
  return matches_any(masks, field_text(tag, AREATAG_SIZE));
}

void store_date(std::uint8_t* record, date_number date) {
  const date_fields fields = from_date_number(date);
  std::uint8_t* p = record + stat_rec_offset::received;
  store_u16(p, static_cast<std::uint16_t>(fields.day));
  store_u16(p + 2, static_cast<std::uint16_t>(fields.month));
  store_u16(p + 4, static_cast<std::uint16_t>(fields.year));
}

}  // namespace

Outcome rearrange(Env& env, const ToolSettings& settings, const StatFileNames& names,
                  const std::string& swap_name, Console& out) {
  Result<std::unique_ptr<ReadableFile>> opened =
      env.open_read(names.stat_name, Sharing::share_read_write);
  if (!opened) return Outcome::result(RESULT_FILE_ERROR);
  // The lock is held until the work file is complete (the file closes on
  // every way out of this function).
  std::unique_ptr<ReadableFile> stat_file = std::move(opened.value());
  ReadableFile& file = *stat_file;
  if (!file.lock()) return Outcome::result(RESULT_FILE_ERROR);
  DateRepair repair(settings.keep_dates, settings.earliest_date, today_number(env));

  LoadedFile original;
  const Result<std::uint64_t> length = file.length();
  const Result<FileIdentity> identity = file.identity();
  const Result<FileInfo> info = env.stat(names.stat_name);
  if (!length || !identity || !info) return Outcome::result(RESULT_FILE_ERROR);
  original.length = length.value();
  original.identity = identity.value();
  original.read_only = info.value().read_only;
  const std::uint64_t n = original.length / STAT_REC_SIZE;
  if (n == 0 && original.length > 0) return Outcome::result(RESULT_FILE_ERROR);
  if (n > UINT32_MAX) return Outcome::result(RESULT_NO_MEMORY);

  SortedRecords records;
  if (n > 0) {
    if (const int made = make_store(env, static_cast<std::uint32_t>(n), swap_name, records);
        made != RESULT_OK) {
      return Outcome::result(made);
    }
  }
  RecordReader reader(file, original.length);
  if (!reader.ready()) return Outcome::result(RESULT_NO_MEMORY);
  const MaskInfo& masks = settings.removal_masks;
  ReceivedDateNumbers dates;
  while (std::uint8_t* record = reader.next()) {
    if (masks.mask_count > 0 && removed_by(masks, record)) {
      print_removal(out, record);
      if (out.failed()) return Outcome::console_failure();
      continue;
    }
    const date_number date = repair.choose(dates.of(record + stat_rec_offset::received));
    store_date(record, date);
    records.store->put(records.count, record);
    if (records.keys != nullptr) records.keys[records.count] = {date, records.count};
    ++records.count;
  }
  if (reader.failed()) return Outcome::result(RESULT_FILE_ERROR);
  // The removal lines are out before anything is replaced.
  if (!out.flush()) return Outcome::console_failure();

  if (records.keys != nullptr) {
    sort_date_keys(records.keys.get(), records.count);
  } else if (records.store != nullptr &&
             !sort_records(*records.store, 0, records.count, compare_received)) {
    return Outcome::result(RESULT_NO_MEMORY);
  }
  if (records.damaged()) return Outcome::result(RESULT_FILE_ERROR);
  return write_and_replace(env, names, original, records, out, stat_file);
}

}  // namespace orven
