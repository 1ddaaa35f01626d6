// First-in-first-out queues of fixed-size file records. The elements are
// copies held by value in chunks of CHUNK_ITEMS; the chunks come from a
// FileArena that allocates them in large blocks, so putting a file costs no
// heap allocation of its own and a queue's memory is its elements plus one
// pointer per chunk. The arena owns the memory of all queues of one table
// and releases it at once when the table is emptied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace orven {

inline constexpr std::size_t CHUNK_ITEMS = 32;

// The elements are made in place when they are put: a fresh chunk is raw
// memory, so that the arena's blocks are written once, not zeroed first.
template <class T>
struct FileChunk {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

  FileChunk* next;
  alignas(T) unsigned char storage[sizeof(T) * CHUNK_ITEMS];

  // Puts item at k and asks the processor to fetch the memory of the next
  // element for writing. The queues of a table are filled a few elements at
  // a time each, in turn; the next element of this one comes thousands of
  // records later, when the fetch is long done, and its first write finds
  // its cache line present instead of waiting for main memory. (A fetch
  // past the chunk or of an untouched page does nothing.)
  void put(std::size_t k, const T& item) {
    std::construct_at(slot(k), item);
    __builtin_prefetch(storage + sizeof(T) * (k + 1) + sizeof(T) - 1, 1);
  }
  const T& at(std::size_t k) const {
    return *std::launder(reinterpret_cast<const T*>(storage + sizeof(T) * k));
  }

 private:
  T* slot(std::size_t k) { return reinterpret_cast<T*>(storage + sizeof(T) * k); }
};

template <class T>
class FileArena {
 public:
  static constexpr std::size_t CHUNKS_PER_BLOCK = 64;

  // A fresh chunk; throws std::bad_alloc when memory runs out.
  FileChunk<T>* new_chunk() {
    if (used_ == CHUNKS_PER_BLOCK || blocks_.empty()) {
      // Grow the list first, so that a failed push_back cannot leak the block.
      if (blocks_.size() == blocks_.capacity()) blocks_.reserve(2 * blocks_.size() + 16);
      // Default-initialised: the chunks' storage stays unwritten until used.
      blocks_.push_back(std::unique_ptr<FileChunk<T>[]>(new FileChunk<T>[CHUNKS_PER_BLOCK]));
      used_ = 0;
    }
    FileChunk<T>* chunk = &blocks_.back()[used_++];
    chunk->next = nullptr;
    return chunk;
  }

  // Releases every chunk; queues that used them must be dropped too.
  void clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    used_ = 0;
  }

 private:
  std::vector<std::unique_ptr<FileChunk<T>[]>> blocks_;
  std::size_t used_ = 0;  // chunks handed out from the newest block
};

template <class T>
class file_queue {
 public:
  // Adds a copy of item at the newest end. On std::bad_alloc the queue is
  // unchanged.
  void put(FileArena<T>& arena, const T& item) {
    if (tail_ == nullptr || tail_used_ == CHUNK_ITEMS) {
      FileChunk<T>* chunk = arena.new_chunk();
      if (tail_ == nullptr) {
        head_ = chunk;
      } else {
        tail_->next = chunk;
      }
      tail_ = chunk;
      tail_used_ = 0;
    }
    tail_->put(tail_used_++, item);
    ++size_;
  }

  // Removes the element put earliest and returns it. The queue must not be empty.
  const T& take_oldest() {
    if (head_pos_ == CHUNK_ITEMS) {
      head_ = head_->next;
      head_pos_ = 0;
    }
    --size_;
    return head_->at(head_pos_++);
  }

  // The element put last. The queue must not be empty.
  const T& newest() const { return tail_->at(tail_used_ - 1); }

  std::uint64_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  FileChunk<T>* head_ = nullptr;
  FileChunk<T>* tail_ = nullptr;
  std::size_t head_pos_ = 0;   // next element to take in head_
  std::size_t tail_used_ = 0;  // elements put into tail_
  std::uint64_t size_ = 0;
};

}  // namespace orven
