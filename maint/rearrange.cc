#include "maint/rearrange.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include "common/field_words.h"
#include "common/stat_rec.h"
#include "common/wild_match.h"
#include "maint/damaged_tail.h"
#include "maint/date_repair.h"
#include "maint/record_edits.h"
#include "maint/record_reader.h"
#include "maint/record_sort.h"
#include "maint/replacement.h"
#include "maint/sorted_records.h"

namespace orven {

namespace {

// What the rest of a run needs beside what holds the records: the read and
// write blocks, and the margin below free memory.
constexpr std::uint64_t MEMORY_MARGIN = 328;
constexpr std::uint64_t IO_BLOCKS_BYTES = BLOCK_RECORDS * STAT_REC_SIZE + WRITE_BLOCK_BYTES;
// Left beside the swap file's pages for what is allocated after them: the
// allocator's rounding and spare room around the blocks, the messages.
constexpr std::uint64_t SWAP_RESERVE = 512 << 10;

// The keys are held in memory and the records read again from the file in
// their sorted order, through a view that maps the file where the system
// can: that takes its length of address space, and memory enough to keep
// its pages while they are read out of order. Where that cannot be had,
// the swap file holds the records instead.
bool keys_fit(Env& env, std::uint32_t n, std::uint64_t file_bytes) {
  const std::optional<std::uint64_t> available = env.available_memory();
  if (!available) return true;
  const std::uint64_t needed = std::uint64_t{n} * sizeof(DateKey) + file_bytes + IO_BLOCKS_BYTES +
                               VIEW_SCRATCH_BYTES + MEMORY_MARGIN;
  return needed <= *available;
}

std::int64_t store_budget(Env& env) {
  const std::optional<std::uint64_t> available = env.available_memory();
  if (!available) return INT64_MAX;
  const std::uint64_t reserved = IO_BLOCKS_BYTES + SWAP_RESERVE + MEMORY_MARGIN;
  if (*available <= reserved) return 0;
  return static_cast<std::int64_t>(std::min<std::uint64_t>(*available - reserved, INT64_MAX));
}

// Why the store could not be made, from its reason code.
std::string store_failure_text(std::uint16_t reason, const std::string& swap_name) {
  if (reason == store_error::NO_MEMORY || reason == store_error::NO_PAGE_SHAPE || reason == 0) {
    return "not enough memory, even for the pages of a swap file";
  }
  if (reason >= store_error::SWAP_SYSTEM_ERROR) {
    return "the swap file " + swap_name + " could not be written: " +
           Status::error(reason - store_error::SWAP_SYSTEM_ERROR).text();
  }
  return "not enough memory, and the swap file " + swap_name +
         " could not be made: " + Status::error(reason).text();
}

// The keys of n records and the view of the file they are read from; false
// (and nothing) when either cannot be had.
bool make_keys(Env& env, std::uint32_t n, ReadableFile& file, std::uint64_t file_bytes,
               SortedRecords& records) {
  if (!keys_fit(env, n, file_bytes)) return false;
  std::unique_ptr<DateKey[]> keys(new (std::nothrow) DateKey[n]);
  std::unique_ptr<FileRecords> from(new (std::nothrow) FileRecords(file, file_bytes));
  if (keys == nullptr || from == nullptr || !from->open()) return false;
  records.keys = std::move(keys);
  records.file = std::move(from);
  return true;
}

// A store that takes the records themselves, in one row of n.
int make_store(Env& env, std::uint32_t n, const std::string& swap_name, SortedRecords& records,
               std::string& why) {
  StoreRequest request;
  request.rows = 1;
  request.columns = n;
  request.element_size = static_cast<std::uint16_t>(STAT_REC_SIZE);
  request.swap_name = swap_name;
  request.memory_budget = store_budget(env);
  request.options = STORE_DELETE_SWAP;
  record_store::Creation creation = record_store::create(env, request);
  if (!creation.store) {
    why = store_failure_text(creation.reason, swap_name);
    return RESULT_NO_MEMORY;
  }
  records.store = std::move(creation.store);
  return RESULT_OK;
}

// The tag as the removal masks see it: the record's, in capitals (the
// record itself is edited only when it is kept: KeptRecordEdits).
struct MaskedTag {
  explicit MaskedTag(const std::uint8_t* record) {
    std::memcpy(text, record + stat_rec_offset::areatag, AREATAG_SIZE);
    upper_case_tag(text);
  }
  std::string_view view() const { return field_text(text, AREATAG_SIZE); }
  char text[AREATAG_SIZE];
};

void print_removal(Console& out, const std::uint8_t* record, const MaskedTag& tag) {
  out.put("File ");
  out.put(field_text(reinterpret_cast<const char*>(record + stat_rec_offset::file_name),
                     FILE_NAME_SIZE));
  out.put(" removed from area ");
  out.put(tag.view());
  out.put(".\n");
}

// What the loading found, for the closing note.
struct LoadCounts {
  std::uint64_t removed = 0;
  std::uint64_t redated = 0;       // written with a date other than their own
  std::uint64_t out_of_order = 0;  // dated before the record in front of them
};

// The date of every kept record, as the repair chooses it.
class KeptDates {
 public:
  explicit KeptDates(const DateRepair& repair) : repair_(repair) {}

  date_number choose(const std::uint8_t* record, LoadCounts& counts) {
    const std::uint64_t packed = packed_received(record + stat_rec_offset::received);
    // The repair gives a date that recurs at once the same answer, and such
    // a record is never out of order.
    if (packed != last_packed_) {
      last_packed_ = packed;
      const date_number own = to_date_number(fields_at(record + stat_rec_offset::received));
      date_ = repair_.choose(own);
      redated_ = date_ != own;
      if (own != BAD_DATE && own < last_kept_) ++counts.out_of_order;
      if (own != BAD_DATE) last_kept_ = own;
    }
    counts.redated += redated_ ? 1 : 0;
    return date_;
  }

 private:
  DateRepair repair_;
  std::uint64_t last_packed_ = NO_PACKED_DATE;
  date_number date_ = BAD_DATE;
  bool redated_ = false;
  date_number last_kept_ = INT32_MIN;
};

void note_rearranged(Messages& messages, const LoadedFile& original, const SortedRecords& records,
                     const LoadCounts& counts) {
  std::string text = "rearranged: " + count_of(records.count, "record", "records") + " kept";
  if (counts.redated > 0) text += ", " + with_thousands(counts.redated) + " of them re-dated";
  if (counts.removed > 0) text += "; " + with_thousands(counts.removed) + " removed";
  if (counts.out_of_order > 0) {
    text +=
        "; " + count_of(counts.out_of_order, "record was", "records were") + " out of date order";
  } else {
    text += "; they were in date order already";
  }
  messages.note(original.label, text);
}

// How often the name is opened again when it names another file by the
// time its lock is granted (another run replaced it meanwhile).
constexpr int LOCK_TRIES = 5;

// ORVEN.STA opened in its directory and locked, once its name is known to
// still name the file whose lock is held: a run that opened the file just
// before another replaced it would otherwise rearrange, and replace, a file
// that is no longer the statistics file. What the name shows of that file
// (its identity, access and names) goes into original. Null after a
// failure, which is reported.
std::unique_ptr<ReadableFile> open_locked(Directory& directory, LoadedFile& original,
                                          Messages& messages) {
  for (int attempt = 0; attempt < LOCK_TRIES; ++attempt) {
    Result<std::unique_ptr<ReadableFile>> opened =
        directory.open_read(original.name, Sharing::share_all);
    if (!opened) {
      messages.failure(original.label, "cannot open", opened.status());
      return nullptr;
    }
    std::unique_ptr<ReadableFile> file = std::move(opened.value());
    if (!file->is_regular()) {
      messages.note(original.label,
                    "is not a regular file (a FIFO, socket or device); "
                    "nothing was changed");
      return nullptr;
    }
    if (const Status locked = file->lock(); !locked) {
      messages.failure(original.label, "cannot lock", locked,
                       locked.number() == EAGAIN || locked.number() == EWOULDBLOCK
                           ? "another program is using it; try again when it has finished"
                           : "");
      return nullptr;
    }
    const Result<FileInfo> named = directory.stat(original.name);
    const Result<FileIdentity> held = file->identity();
    if (!held) {
      messages.failure(original.label, "cannot look at it", held.status());
      return nullptr;
    }
    if (named && named->identity == held.value()) {
      original.identity = named->identity;
      original.access = named->access;
      original.links = named->links;
      return file;
    }
  }
  messages.note(original.label, "was replaced by other programs each time the tool locked it (" +
                                    std::to_string(LOCK_TRIES) +
                                    " times); nothing was changed; try again when they have "
                                    "finished");
  return nullptr;
}

}  // namespace

Outcome rearrange(Env& env, const ToolSettings& settings, const StatFileNames& names,
                  const std::string& swap_name, Console& out, Messages& messages) {
  // The file itself, where ORVEN.STA is a link: it is what the processor
  // writes, so it is what gets repaired, and the link stays.
  StatFileNames real = names;
  LoadedFile original;
  original.label = names.stat_name;
  if (const Result<std::string> resolved = env.resolve_links(names.stat_name); !resolved) {
    messages.failure(original.label, "cannot open", resolved.status());
    return Outcome::result(RESULT_FILE_ERROR);
  } else if (resolved.value() != names.stat_name) {
    real.stat_name = resolved.value();
    real.work_name = directory_part(real.stat_name) + WORK_FILE_NAME;
    original.label = names.stat_name + " (" + real.stat_name + ")";
  }
  const std::string directory_path = directory_part(real.stat_name);
  original.name = real.stat_name.substr(directory_path.size());

  // The directory is looked up once: every later step is taken in it.
  Result<std::unique_ptr<Directory>> opened_directory = env.open_directory(directory_path);
  if (!opened_directory) {
    messages.failure(original.label, "cannot open its directory", opened_directory.status());
    return Outcome::result(RESULT_FILE_ERROR);
  }
  Directory& directory = *opened_directory.value();
  // Open and locked until it has been replaced: a writer that waits for the
  // lock appends only to the new file. It closes on every way out.
  std::unique_ptr<ReadableFile> stat_file = open_locked(directory, original, messages);
  if (stat_file == nullptr) return Outcome::result(RESULT_FILE_ERROR);
  ReadableFile& file = *stat_file;
  DateRepair repair(settings.keep_dates, settings.earliest_date, today_number(env));

  const Result<std::uint64_t> length = file.length();
  if (!length) {
    messages.failure(original.label, "cannot look at it", length.status());
    return Outcome::result(RESULT_FILE_ERROR);
  }
  original.length = length.value();
  const std::uint64_t tail = original.length % STAT_REC_SIZE;
  const bool cut = settings.cut_damaged_tail && tail > 0;
  const std::uint64_t n = original.length / STAT_REC_SIZE;
  if (n == 0 && original.length > 0 && !cut) {
    RecordReader none(file, 0);
    report_read_failure(messages, original.label, none, original.length, ToolMode::rearrange);
    return Outcome::result(RESULT_FILE_ERROR);
  }
  if (n > UINT32_MAX) {
    messages.note(original.label, "has more records than the tool can hold; nothing was changed");
    return Outcome::result(RESULT_NO_MEMORY);
  }

  // With a damaged end to cut, only the whole records are read.
  const std::uint64_t whole_bytes = n * STAT_REC_SIZE;
  const MaskInfo& masks = settings.removal_masks;
  SortedRecords records;
  records.upper_case_tags = masks.mask_count > 0;
  if (n > 0 && !make_keys(env, static_cast<std::uint32_t>(n), file, whole_bytes, records)) {
    std::string why;
    if (const int made = make_store(env, static_cast<std::uint32_t>(n), swap_name, records, why);
        made != RESULT_OK) {
      messages.note(original.label, "cannot hold its " + count_of(n, "record", "records") + ": " +
                                        why + "; nothing was changed");
      return Outcome::result(made);
    }
  }
  RecordReader reader(file, cut ? whole_bytes : original.length);
  if (!reader.ready()) {
    messages.note(original.label, "not enough memory to read it; nothing was changed");
    return Outcome::result(RESULT_NO_MEMORY);
  }
  LoadCounts counts;
  KeptDates dates(repair);
  KeptRecordEdits edits(records.upper_case_tags);
  DateKey* const keys = records.keys.get();
  std::uint32_t index = 0;  // of the next record in the file
  std::size_t block_records = 0;
  while (std::uint8_t* block = reader.next_block(block_records)) {
    for (std::uint8_t* record = block; record != block + block_records * STAT_REC_SIZE;
         record += STAT_REC_SIZE, ++index) {
      if (masks.mask_count > 0) {
        const MaskedTag tag(record);
        if (matches_any(masks, tag.view())) {
          print_removal(out, record, tag);
          if (out.failed()) return Outcome::console_failure();
          ++counts.removed;
          continue;
        }
      }
      const date_number date = dates.choose(record, counts);
      if (keys != nullptr) {
        keys[records.count] = {date, index};
        records.check += record_check(record, index);
      } else {
        edits.apply(record, date);
        records.store->put(records.count, record);
      }
      ++records.count;
    }
  }
  if (reader.failed()) {
    report_read_failure(messages, original.label, reader, original.length, ToolMode::rearrange);
    return Outcome::result(RESULT_FILE_ERROR);
  }
  if (cut) {
    original.cut_bytes.resize(static_cast<std::size_t>(tail));
    const Result<std::size_t> got = file.read(original.cut_bytes.data(), original.cut_bytes.size());
    if (!got || got.value() != tail) {
      messages.failure(original.label, "cannot read its damaged end",
                       got ? Status::error(EIO) : got.status(), "nothing was changed");
      return Outcome::result(RESULT_FILE_ERROR);
    }
  }
  // The removal lines are out before anything is replaced.
  if (!out.flush()) return Outcome::console_failure();

  if (records.keys != nullptr) {
    sort_date_keys(records.keys.get(), records.count);
  } else if (records.store != nullptr &&
             !sort_records(*records.store, 0, records.count, compare_received)) {
    messages.note(original.label, "not enough memory to sort its records; nothing was changed");
    return Outcome::result(RESULT_NO_MEMORY);
  }
  if (records.damaged()) {
    messages.note(original.label, "the swap file failed while it held the records (store error " +
                                      std::to_string(records.store->last_error()) +
                                      "); nothing was changed");
    return Outcome::result(RESULT_FILE_ERROR);
  }
  const Outcome outcome =
      write_and_replace(directory, real, original, records, messages, stat_file);
  if (outcome.kind == Outcome::Kind::result && outcome.code == RESULT_OK) {
    note_rearranged(messages, original, records, counts);
  }
  return outcome;
}

}  // namespace orven
