// The records of the statistics file as every program reads them: whole
// records, up to the length the file had when it was sized (records
// appended later are not read), either block after block into a buffer of
// the reader's own, or at any position into the caller's memory. A read
// that falls short means the file was cut meanwhile: what is left of a
// record is not a record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/stat_rec.h"
#include "platform/env.h"
#include "platform/status.h"

namespace orven {

// Records read at a time: about 128 KiB a read, few enough system calls not
// to count, and a buffer that stays in the processor's cache, into which
// the system copies the data (a 1 MiB buffer read a file held in memory
// about 40% slower).
inline constexpr std::size_t BLOCK_RECORDS = 1600;

class RecordReader {
 public:
  // The first `length` bytes of file, which is at its start.
  RecordReader(ReadableFile& file, std::uint64_t length);
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  // Block after block. False when the block buffer could not be had.
  bool ready();
  // The next whole record (82 bytes, writable in place), or nullptr at the
  // end and after a failure.
  std::uint8_t* next();
  // The whole records left of the block read last, reading the next block
  // when none are: the first of them (writable in place) and their number
  // in `count`; nullptr, as next(), at the end and after a failure.
  std::uint8_t* next_block(std::size_t& count);

  // At any position: up to `count` records from record `first` into `to`
  // (room for count records), and the number read. Fewer where the file
  // ends earlier, 0 after a read error. A read that goes on where the one
  // before ended makes no seek.
  std::size_t read_at(std::uint64_t first, std::size_t count, std::uint8_t* to);

  // True after a failed read, or when the file ended inside a record or
  // before its length.
  bool failed() const { return failed_; }

  enum class Failure {
    none,
    read_error,      // read() failed: status() says why
    ended_early,     // the file ended before its length (it shrank)
    partial_record,  // all of the length was read, and its end is not a whole record
  };
  Failure failure() const { return failure_; }
  Status status() const { return status_; }
  // Bytes the reader has been given by the file.
  std::uint64_t bytes_read() const { return bytes_read_; }

 private:
  // Reads up to want bytes at offset into to: the bytes read, and a short
  // read or a failure noted.
  std::size_t read_bytes(std::uint64_t offset, std::size_t want, std::uint8_t* to);
  // Makes sure that a record is ready; false at the end and after a failure.
  bool ready_record();
  bool fill();

  ReadableFile& file_;
  const std::uint64_t length_;
  std::uint64_t position_ = 0;  // of the file's reads
  struct BlockDelete {
    void operator()(std::uint8_t* block) const;
  };
  std::unique_ptr<std::uint8_t[], BlockDelete> buffer_;
  bool buffer_tried_ = false;
  std::size_t filled_ = 0;   // bytes in the buffer
  std::size_t offset_ = 0;   // start of the next record in the buffer
  bool ends_short_ = false;  // the data in the buffer is the last there is
  bool failed_ = false;
  Failure failure_ = Failure::none;
  Status status_;
  std::uint64_t bytes_read_ = 0;
};

}  // namespace orven
