// Read-only mappings of files that may be cut while mapped. Touching a page
// past the new end raises SIGBUS; the guard puts a page of zeros there
// instead and marks the mapping damaged, so the program reads zeros, learns
// of it afterwards and reports a read error instead of dying.
#pragma once

#include <atomic>
#include <cstddef>

namespace orven {

class GuardedMapping {
 public:
  // Maps the first length bytes of fd (length > 0), every page at once
  // when whole; mapped() is false when the system refuses (no address
  // space, a file that cannot be mapped).
  GuardedMapping(int fd, std::size_t length, bool whole);
  ~GuardedMapping();
  GuardedMapping(const GuardedMapping&) = delete;
  GuardedMapping& operator=(const GuardedMapping&) = delete;

  bool mapped() const { return data_ != nullptr; }
  const unsigned char* data() const { return data_; }
  bool damaged() const { return damaged_.load(std::memory_order_acquire); }
  // Maps the pages of the n bytes at offset now, where the system can.
  void map_ahead(std::size_t offset, std::size_t n) const;

  // For the signal handler: replaces the page of address with zeros and
  // marks the mapping damaged when address lies in it.
  bool absorb_fault(const void* address);

 private:
  unsigned char* data_ = nullptr;
  std::size_t length_ = 0;
  std::size_t page_ = 0;
  std::atomic<bool> damaged_{false};
};

}  // namespace orven
