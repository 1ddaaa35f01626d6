// Queues of the records of a group's files, by number, read in the order
// they were put. A queue keeps the gap from each number to the one before
// it, in one to eight bytes: the files of a group follow each other in the
// file a few hundred or thousand records apart, so that most gaps take one
// or two bytes where a whole number takes five or eight, and the hundreds
// of megabytes of fresh memory that the listings' queues took, which the
// system clears before it hands them out, shrink to a fraction.
//
// The chunks come from a FileArena that carves them out of large blocks,
// so putting a file costs no heap allocation of its own and a queue's
// memory is its gaps plus a small header per chunk. The arena owns the
// memory of all queues of one table and releases it at once when the table
// is emptied.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "common/block_supply.h"
#include "common/group_count.h"
#include "platform/memory.h"

namespace orven {

// A queue's first chunk holds FIRST_CHUNK_BYTES of gaps and each further
// one twice as many as the one before, up to CHUNK_BYTES: a group of a few
// files takes little memory, and the files of a large group lie in long
// runs, which the processor reads (and its address translation covers)
// far better than many short ones spread over the arena.
inline constexpr std::size_t FIRST_CHUNK_BYTES = 40;
inline constexpr std::size_t CHUNK_BYTES = 1024;
// The most files that a chunk holds: a gap takes a byte at least.
inline constexpr std::size_t CHUNK_FILES = CHUNK_BYTES;

// The coding of a gap: its two low bits say how many bytes it takes, the
// rest of them hold it, little-endian. A gap is written as a whole word
// whose bytes past its own are overwritten by the next one, and read as a
// whole word: neither way branches on its length.
namespace file_gap {
inline constexpr std::size_t WORD_BYTES = 8;
inline constexpr std::uint8_t BYTES[4] = {1, 2, 3, 8};
// The gaps below each limit; the last is more than any file's number of
// records: 2^62 records of 82 bytes each are more bytes than a file
// offset can name.
inline constexpr std::uint64_t LIMITS[4] = {std::uint64_t{1} << 6, std::uint64_t{1} << 14,
                                            std::uint64_t{1} << 22, std::uint64_t{1} << 62};

inline void store_word(unsigned char* p, std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &word, WORD_BYTES);
  } else {
    for (std::size_t b = 0; b < WORD_BYTES; ++b) p[b] = static_cast<unsigned char>(word >> 8 * b);
  }
}
inline std::uint64_t load_word(const unsigned char* p) {
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, p, WORD_BYTES);
  } else {
    for (std::size_t b = 0; b < WORD_BYTES; ++b) word |= std::uint64_t{p[b]} << 8 * b;
  }
  return word;
}

// Writes gap (below LIMITS[3]) at p, with room for WORD_BYTES; gives its length.
inline std::size_t put(unsigned char* p, std::uint64_t gap) {
  const unsigned kind =
      unsigned{gap >= LIMITS[0]} + unsigned{gap >= LIMITS[1]} + unsigned{gap >= LIMITS[2]};
  store_word(p, gap << 2 | kind);
  return BYTES[kind];
}
// Reads the gap at p, with WORD_BYTES readable there, and moves p past it.
inline std::uint64_t take(const unsigned char*& p) {
  const std::uint64_t word = load_word(p);
  const unsigned kind = static_cast<unsigned>(word & 3);
  p += BYTES[kind];
  return (word >> 2) & (LIMITS[kind] - 1);
}
}  // namespace file_gap

// A chunk's header; its capacity bytes of gaps follow it in the arena's
// block. A fresh chunk is raw memory, so that the arena's blocks are
// written once, not zeroed first.
class FileChunk {
 public:
  FileChunk(std::size_t capacity, record_index base)
      : capacity_(static_cast<std::uint32_t>(capacity)), base_(base) {}

  // Writes the numbers of its first count files to out, oldest first.
  void read(std::size_t count, record_index* out) const {
    const unsigned char* p = gaps();
    record_index index = base_;
    for (std::size_t k = 0; k < count; ++k) {
      index += file_gap::take(p);
      out[k] = index;
    }
  }

 private:
  friend class file_queue;
  unsigned char* gaps() { return reinterpret_cast<unsigned char*>(this) + sizeof(FileChunk); }
  const unsigned char* gaps() const {
    return reinterpret_cast<const unsigned char*>(this) + sizeof(FileChunk);
  }

  FileChunk* next_ = nullptr;
  std::uint32_t capacity_;   // bytes of gaps
  std::uint32_t count_ = 0;  // its files, once a chunk follows it
  record_index base_;        // the number before its first file's gap
};

class FileArena {
 public:
  static constexpr std::size_t BLOCK_BYTES = LARGE_BLOCK_BYTES;

  // A fresh chunk of capacity bytes of gaps (at most CHUNK_BYTES) after
  // base; throws std::bad_alloc when memory runs out.
  FileChunk* new_chunk(std::size_t capacity, record_index base) {
    constexpr std::size_t align = alignof(std::max_align_t);
    const std::size_t bytes = (sizeof(FileChunk) + capacity + align - 1) / align * align;
    if (blocks_.empty() || BLOCK_BYTES - used_ < bytes) {
      // Grow the list first, so that a failed push_back cannot leak the block.
      if (blocks_.size() == blocks_.capacity()) blocks_.reserve(2 * blocks_.size() + 16);
      // Unwritten until used.
      LargeBlock block = supply_.take();
      if (!block) throw std::bad_alloc();
      blocks_.push_back(std::move(block));
      used_ = 0;
    }
    void* place = blocks_.back().get() + used_;
    used_ += bytes;
    return ::new (place) FileChunk(capacity, base);
  }

  // Releases every chunk; queues that used them must be dropped too.
  void clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    used_ = 0;
  }

 private:
  static_assert(sizeof(FileChunk) + CHUNK_BYTES <= BLOCK_BYTES);
  static_assert(FIRST_CHUNK_BYTES >= file_gap::WORD_BYTES);

  BlockSupply supply_;
  std::vector<LargeBlock> blocks_;
  std::size_t used_ = 0;  // bytes handed out from the newest block
};

class file_queue {
 public:
  // Adds the file of the record numbered index, which comes after every
  // file in the queue, at the newest end. On std::bad_alloc the queue is
  // unchanged.
  void put(FileArena& arena, record_index index) {
    // The tail's place and capacity are kept here, not read from the
    // chunk's header: that is a cache line of its own, far from where the
    // gap goes.
    if (tail_capacity_ - tail_used_ < file_gap::WORD_BYTES) {
      const std::size_t capacity = tail_ == nullptr
                                       ? FIRST_CHUNK_BYTES
                                       : std::min<std::size_t>(2 * tail_capacity_, CHUNK_BYTES);
      FileChunk* chunk = arena.new_chunk(capacity, last_);
      if (tail_ == nullptr) {
        head_ = chunk;
      } else {
        tail_->count_ = tail_count_;
        tail_->next_ = chunk;
      }
      tail_ = chunk;
      tail_used_ = 0;
      tail_count_ = 0;
      tail_capacity_ = static_cast<std::uint32_t>(capacity);
    }
    unsigned char* at = tail_->gaps() + tail_used_;
    tail_used_ += static_cast<std::uint32_t>(file_gap::put(at, index - last_));
    // The next gap of this queue comes thousands of records later, when
    // this fetch is long done: its write finds the cache line present
    // instead of waiting for main memory. (A fetch past the chunk or of an
    // untouched page does nothing.)
    __builtin_prefetch(at + file_gap::WORD_BYTES, 1);
    ++tail_count_;
    last_ = index;
    ++size_;
  }

  // Calls f(chunk, n) for each chunk of the queue that holds files, oldest
  // first: its first n files are the queue's (FileChunk::read()).
  template <class F>
  void for_each_run(F&& f) const {
    for (const FileChunk* chunk = head_; chunk != nullptr; chunk = chunk->next_) {
      const std::size_t count = chunk == tail_ ? tail_count_ : chunk->count_;
      if (count > 0) f(chunk, count);
    }
  }

  // The number of the file put last; 0 while the queue is empty.
  record_index newest() const { return last_; }

  std::uint64_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  FileChunk* head_ = nullptr;
  FileChunk* tail_ = nullptr;
  record_index last_ = 0;            // the number put last
  std::uint32_t tail_used_ = 0;      // bytes of gaps in tail_
  std::uint32_t tail_capacity_ = 0;  // of tail_; 0 before the first chunk
  std::uint32_t tail_count_ = 0;     // files in tail_
  std::uint64_t size_ = 0;
};

}  // namespace orven
