// Reads the records of ORVEN.STA in large blocks and hands them out one at a
// time, up to the length the file had when it was sized: records appended
// later are not read.
#pragma once

#include <cstdint>
#include <memory>

#include "common/record_input.h"
#include "platform/env.h"

namespace orven {

// Reads BLOCK_RECORDS records at a time, as the analyser and the chart do.
class RecordReader {
 public:
  RecordReader(ReadableFile& file, std::uint64_t length);
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  // False when the block buffer could not be had.
  bool ready() const { return buffer_ != nullptr; }
  // The next whole record (82 bytes, writable in place), or nullptr at the
  // end and after a failure.
  std::uint8_t* next();
  // The whole records left of the block read last, reading the next block
  // when none are: the first of them (writable in place) and their number
  // in `count`; nullptr, as next(), at the end and after a failure.
  std::uint8_t* next_block(std::size_t& count);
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
  // Makes sure that a record is ready; false at the end and after a failure.
  bool ready_record();
  bool fill();

  ReadableFile& file_;
  std::uint64_t remaining_;
  struct BlockDelete {
    void operator()(std::uint8_t* block) const;
  };
  std::unique_ptr<std::uint8_t[], BlockDelete> buffer_;
  std::size_t filled_ = 0;   // bytes in the buffer
  std::size_t offset_ = 0;   // start of the next record in the buffer
  bool ends_short_ = false;  // the data in the buffer is the last there is
  bool failed_ = false;
  Failure failure_ = Failure::none;
  Status status_;
  std::uint64_t bytes_read_ = 0;
};

}  // namespace orven
