// Queues of fixed-size file records, read in the order they were put. The elements are
// copies held by value in chunks; the chunks come from a FileArena that
// carves them out of large blocks, so putting a file costs no heap
// allocation of its own and a queue's memory is its elements plus a small
// header per chunk. The arena owns the memory of all queues of one table
// and releases it at once when the table is emptied.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/block_supply.h"
#include "platform/memory.h"

namespace orven {

// A queue's first chunk holds FIRST_CHUNK_ITEMS elements and each further
// one twice as many as the one before, up to CHUNK_ITEMS: a group of a few
// files takes little memory, and the files of a large group lie in long
// runs, which the processor reads (and its address translation covers)
// far better than many short ones spread over the arena.
inline constexpr std::size_t FIRST_CHUNK_ITEMS = 8;
inline constexpr std::size_t CHUNK_ITEMS = 256;

// A chunk's header; its capacity elements follow it in the arena's block.
// The elements are made in place when they are put: a fresh chunk is raw
// memory, so that the arena's blocks are written once, not zeroed first.
template <class T>
struct FileChunk {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

  FileChunk* next = nullptr;
  std::size_t capacity = 0;

  // Puts item at k and asks the processor to fetch the memory of the next
  // element for writing. The queues of a table are filled a few elements at
  // a time each, in turn; the next element of this one comes thousands of
  // records later, when the fetch is long done, and its first write finds
  // its cache line present instead of waiting for main memory. (A fetch
  // past the chunk or of an untouched page does nothing.)
  //
  // The element is made from fields (T's members in order, or one T), in
  // place: a copy made elsewhere first would be written field by field and
  // read back in wider pieces, which the processor cannot take from its
  // pending writes.
  template <class... Fields>
  void put(std::size_t k, Fields&&... fields) {
    ::new (static_cast<void*>(slot(k))) T{std::forward<Fields>(fields)...};
    __builtin_prefetch(storage() + sizeof(T) * (k + 2) - 1, 1);
  }
  const T& at(std::size_t k) const {
    return *std::launder(reinterpret_cast<const T*>(storage() + sizeof(T) * k));
  }

 private:
  unsigned char* storage() { return reinterpret_cast<unsigned char*>(this) + sizeof(FileChunk); }
  const unsigned char* storage() const {
    return reinterpret_cast<const unsigned char*>(this) + sizeof(FileChunk);
  }
  T* slot(std::size_t k) { return reinterpret_cast<T*>(storage() + sizeof(T) * k); }
};

template <class T>
class FileArena {
 public:
  static constexpr std::size_t BLOCK_BYTES = LARGE_BLOCK_BYTES;

  // A fresh chunk of capacity elements (at most CHUNK_ITEMS); throws
  // std::bad_alloc when memory runs out.
  FileChunk<T>* new_chunk(std::size_t capacity) {
    static_assert(alignof(T) <= alignof(FileChunk<T>) && sizeof(FileChunk<T>) % alignof(T) == 0);
    constexpr std::size_t align = alignof(std::max_align_t);
    const std::size_t bytes =
        (sizeof(FileChunk<T>) + capacity * sizeof(T) + align - 1) / align * align;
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
    FileChunk<T>* chunk = ::new (place) FileChunk<T>;
    chunk->capacity = capacity;
    return chunk;
  }

  // Releases every chunk; queues that used them must be dropped too.
  void clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    used_ = 0;
  }

 private:
  static_assert(sizeof(FileChunk<T>) + CHUNK_ITEMS * sizeof(T) <= BLOCK_BYTES);

  BlockSupply supply_;
  std::vector<LargeBlock> blocks_;
  std::size_t used_ = 0;  // bytes handed out from the newest block
};

template <class T>
class file_queue {
 public:
  // Adds an element made of fields (see FileChunk::put()) at the newest
  // end. On std::bad_alloc the queue is unchanged.
  template <class... Fields>
  void put(FileArena<T>& arena, Fields&&... fields) {
    // The tail's capacity is kept here, not read from the chunk's header:
    // that is a cache line of its own, far from where the element goes.
    if (tail_used_ == tail_capacity_) {
      const std::size_t capacity = tail_ == nullptr
                                       ? FIRST_CHUNK_ITEMS
                                       : std::min<std::size_t>(2 * tail_capacity_, CHUNK_ITEMS);
      FileChunk<T>* chunk = arena.new_chunk(capacity);
      if (tail_ == nullptr) {
        head_ = chunk;
      } else {
        tail_->next = chunk;
      }
      tail_ = chunk;
      tail_used_ = 0;
      tail_capacity_ = static_cast<std::uint32_t>(capacity);
    }
    tail_->put(tail_used_++, std::forward<Fields>(fields)...);
    ++size_;
  }

  // Calls f(chunk, first, n) for each run of elements in the queue, oldest
  // first: elements first to first + n - 1 of chunk (chunk->at()).
  template <class F>
  void for_each_run(F&& f) const {
    for (const FileChunk<T>* chunk = head_; chunk != nullptr; chunk = chunk->next) {
      const std::size_t used = chunk == tail_ ? tail_used_ : chunk->capacity;
      if (used > 0) f(chunk, std::size_t{0}, used);
    }
  }

  // The element put last. The queue must not be empty.
  const T& newest() const { return tail_->at(tail_used_ - 1); }

  std::uint64_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  FileChunk<T>* head_ = nullptr;
  FileChunk<T>* tail_ = nullptr;
  std::uint32_t tail_used_ = 0;      // elements put into tail_
  std::uint32_t tail_capacity_ = 0;  // of tail_; 0 before the first chunk
  std::uint64_t size_ = 0;
};

}  // namespace orven
