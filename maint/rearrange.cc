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
#include "common/record_reader.h"
#include "common/stat_rec.h"
#include "common/wild_match.h"
#include "maint/damaged_tail.h"
#include "maint/date_repair.h"
#include "maint/record_edits.h"
#include "maint/record_sort.h"
#include "maint/replacement.h"
#include "maint/sorted_records.h"
#include "maint/store_failure.h"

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
Status make_store(Env& env, std::uint32_t n, const std::string& swap_name, const std::string& label,
                  SortedRecords& records) {
  StoreRequest request;
  request.rows = 1;
  request.columns = n;
  request.element_size = static_cast<std::uint16_t>(STAT_REC_SIZE);
  request.swap_name = swap_name;
  request.memory_budget = store_budget(env);
  request.options = STORE_DELETE_SWAP;
  record_store::Creation creation = record_store::create(env, request);
  if (!creation.store) return store_creation_failure(creation.reason, swap_name, label, n);
  records.store = std::move(creation.store);
  return Status::ok();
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

// How often the name is opened again when it names another file by the
// time its lock is granted (another run replaced it meanwhile).
constexpr int LOCK_TRIES = 5;

// ORVEN.STA opened in its directory and locked, once its name is known to
// still name the file whose lock is held: a run that opened the file just
// before another replaced it would otherwise rearrange, and replace, a file
// that is no longer the statistics file. What the name shows of that file
// (its identity, access and names) goes into original.
Result<std::unique_ptr<ReadableFile>> open_locked(Directory& directory, LoadedFile& original) {
  const std::string& label = original.label;
  for (int attempt = 0; attempt < LOCK_TRIES; ++attempt) {
    Result<std::unique_ptr<ReadableFile>> opened =
        directory.open_read(original.name, Sharing::share_all);
    if (!opened) return failure_in(opened.status(), Failure::none, label, "cannot open");
    std::unique_ptr<ReadableFile> file = std::move(opened.value());
    if (!file->is_regular()) {
      return own_failure(Failure::nothing_changed, label,
                         "is not a regular file (a FIFO, socket or device)");
    }
    if (const Status locked = file->lock(); !locked) {
      const bool held_by_other = locked.number() == EAGAIN || locked.number() == EWOULDBLOCK;
      return failure_in(locked, held_by_other ? Failure::locked : Failure::none, label,
                        "cannot lock");
    }
    const Result<FileInfo> named = directory.stat(original.name);
    const Result<FileIdentity> held = file->identity();
    if (!held) return failure_in(held.status(), Failure::none, label, "cannot look at it");
    if (named && named->identity == held.value()) {
      original.identity = named->identity;
      original.access = named->access;
      original.links = named->links;
      return file;
    }
  }
  return own_failure(Failure::replaced_each_time, label,
                     "was replaced by other programs each time the tool locked it (" +
                         std::to_string(LOCK_TRIES) + " times)");
}

// One rearrangement, step by step. Every failure is made where it happens,
// with the file's label and what was being done; rearrange() tells it.
class Rearrangement {
 public:
  Rearrangement(Env& env, const ToolSettings& settings, const std::string& swap_name, Console& out,
                Messages& messages)
      : env_(env), settings_(settings), swap_name_(swap_name), out_(out), messages_(messages) {}

  Status open(const StatFileNames& names);
  Status load();
  Status sort();
  Status replace();
  void note_rearranged() const;
  // The work file beside the file itself, for the advice.
  const std::string& work_name() const { return real_.work_name; }

 private:
  Status resolve(const StatFileNames& names);
  Status hold_records(std::uint64_t n);
  Status read_records(RecordReader& reader);
  Status read_damaged_end();

  Env& env_;
  const ToolSettings& settings_;
  const std::string& swap_name_;
  Console& out_;
  Messages& messages_;
  StatFileNames real_;
  LoadedFile original_;
  // Declared in this order so that the records, whose view reads the file,
  // go before it, and the file before its directory.
  std::unique_ptr<Directory> directory_;
  // Open and locked until it has been replaced: a writer that waits for the
  // lock appends only to the new file. It closes on every way out.
  std::unique_ptr<ReadableFile> stat_file_;
  SortedRecords records_;
  LoadCounts counts_;
  bool cut_ = false;  // the damaged end is cut off
};

// The file itself, where ORVEN.STA is a link: it is what the processor
// writes, so it is what gets repaired, and the link stays.
Status Rearrangement::resolve(const StatFileNames& names) {
  real_ = names;
  original_.label = names.stat_name;
  const Result<std::string> resolved = env_.resolve_links(names.stat_name);
  if (!resolved)
    return failure_in(resolved.status(), Failure::none, original_.label, "cannot open");
  if (resolved.value() != names.stat_name) {
    real_.stat_name = resolved.value();
    real_.work_name = directory_part(real_.stat_name) + WORK_FILE_NAME;
    original_.label = names.stat_name + " (" + real_.stat_name + ")";
  }
  return Status::ok();
}

Status Rearrangement::open(const StatFileNames& names) {
  if (Status resolved = resolve(names); !resolved) return resolved;
  const std::string directory_path = directory_part(real_.stat_name);
  original_.name = real_.stat_name.substr(directory_path.size());
  // The directory is looked up once: every later step is taken in it.
  Result<std::unique_ptr<Directory>> directory = env_.open_directory(directory_path);
  if (!directory) {
    return failure_in(directory.status(), Failure::none, original_.label,
                      "cannot open its directory");
  }
  directory_ = std::move(directory.value());
  Result<std::unique_ptr<ReadableFile>> locked = open_locked(*directory_, original_);
  if (!locked) return locked.status();
  stat_file_ = std::move(locked.value());
  const Result<std::uint64_t> length = stat_file_->length();
  if (!length)
    return failure_in(length.status(), Failure::none, original_.label, "cannot look at it");
  original_.length = length.value();
  return Status::ok();
}

// The keys of the n whole records, or where they do not fit, a store.
Status Rearrangement::hold_records(std::uint64_t n) {
  const std::string& label = original_.label;
  if (n > UINT32_MAX) {
    return own_failure(Failure::no_memory, label, "has more records than the tool can hold");
  }
  records_.upper_case_tags = settings_.removal_masks.mask_count > 0;
  const auto count = static_cast<std::uint32_t>(n);
  if (n == 0 || make_keys(env_, count, *stat_file_, n * STAT_REC_SIZE, records_)) {
    return Status::ok();
  }
  return make_store(env_, count, swap_name_, label, records_);
}

Status Rearrangement::load() {
  const std::uint64_t tail = original_.length % STAT_REC_SIZE;
  cut_ = settings_.cut_damaged_tail && tail > 0;
  const std::uint64_t n = original_.length / STAT_REC_SIZE;
  if (n == 0 && original_.length > 0 && !cut_) {
    return damaged_end_failure(original_.label, original_.length);
  }
  if (Status held = hold_records(n); !held) return held;
  // With a damaged end to cut, only the whole records are read.
  RecordReader reader(*stat_file_, cut_ ? n * STAT_REC_SIZE : original_.length);
  if (!reader.ready()) {
    return own_failure(Failure::no_memory, original_.label, "not enough memory to read it");
  }
  if (Status read = read_records(reader); !read) return read;
  if (Status read = read_damaged_end(); !read) return read;
  // The removal lines are out before anything is replaced.
  if (!out_.flush()) return own_failure(Failure::console_failed, {}, {});
  return Status::ok();
}

// Every record of the reader kept in the keys or the store, or left out
// with a line on standard output when the masks remove its area.
Status Rearrangement::read_records(RecordReader& reader) {
  const MaskInfo& masks = settings_.removal_masks;
  KeptDates dates(DateRepair(settings_.keep_dates, settings_.earliest_date, today_number(env_)));
  KeptRecordEdits edits(records_.upper_case_tags);
  DateKey* const keys = records_.keys.get();
  std::uint32_t index = 0;  // of the next record in the file
  std::size_t block_records = 0;
  while (std::uint8_t* block = reader.next_block(block_records)) {
    for (std::uint8_t* record = block; record != block + block_records * STAT_REC_SIZE;
         record += STAT_REC_SIZE, ++index) {
      if (masks.mask_count > 0) {
        const MaskedTag tag(record);
        if (matches_any(masks, tag.view())) {
          print_removal(out_, record, tag);
          if (out_.failed()) return own_failure(Failure::console_failed, {}, {});
          ++counts_.removed;
          continue;
        }
      }
      const date_number date = dates.choose(record, counts_);
      if (keys != nullptr) {
        keys[records_.count] = {date, index};
        records_.check += record_check(record, index);
      } else {
        edits.apply(record, date);
        records_.store->put(records_.count, record);
      }
      ++records_.count;
    }
  }
  return reader.failed() ? read_failure(reader, original_.label, original_.length) : Status::ok();
}

// The bytes after the last whole record, read to be saved when they are cut.
Status Rearrangement::read_damaged_end() {
  if (!cut_) return Status::ok();
  std::string& bytes = original_.cut_bytes;
  bytes.resize(static_cast<std::size_t>(original_.length % STAT_REC_SIZE));
  const Result<std::size_t> got = stat_file_->read(bytes.data(), bytes.size());
  if (got && got.value() == bytes.size()) return Status::ok();
  return failure_in(got ? Status::error(EIO) : got.status(), Failure::nothing_changed,
                    original_.label, "cannot read its damaged end");
}

Status Rearrangement::sort() {
  const std::string& label = original_.label;
  if (records_.keys != nullptr) {
    sort_date_keys(records_.keys.get(), records_.count);
  } else if (records_.store != nullptr &&
             !sort_records(*records_.store, 0, records_.count, compare_received)) {
    return own_failure(Failure::no_memory, label, "not enough memory to sort its records");
  }
  if (records_.damaged()) return store_damage(*records_.store, label, "while it held the records");
  return Status::ok();
}

Status Rearrangement::replace() {
  return write_and_replace(*directory_, real_, original_, records_, messages_, *stat_file_);
}

void Rearrangement::note_rearranged() const {
  std::string text = "rearranged: " + count_of(records_.count, "record", "records") + " kept";
  if (counts_.redated > 0) text += ", " + with_thousands(counts_.redated) + " of them re-dated";
  if (counts_.removed > 0) text += "; " + with_thousands(counts_.removed) + " removed";
  if (counts_.out_of_order > 0) {
    text +=
        "; " + count_of(counts_.out_of_order, "record was", "records were") + " out of date order";
  } else {
    text += "; they were in date order already";
  }
  messages_.note(original_.label, text);
}

}  // namespace

Outcome rearrange(Env& env, const ToolSettings& settings, const StatFileNames& names,
                  const std::string& swap_name, Console& out, Messages& messages) {
  Rearrangement run(env, settings, swap_name, out, messages);
  Status done = run.open(names);
  if (done) done = run.load();
  if (done) done = run.sort();
  if (done) done = run.replace();
  if (done) {
    run.note_rearranged();
  } else if (kind_of(done) != Failure::console_failed) {
    // Standard output's failure is the driver's to tell.
    messages.failure(done, advice(kind_of(done), ToolMode::rearrange, run.work_name()));
  }
  return outcome_of(done);
}

}  // namespace orven
