#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/mapping_guard.h"

namespace orven {
namespace {

// The live mappings, for the handler: a fixed table of atomic pointers, as
// a signal handler can neither lock nor allocate.
constexpr std::size_t MAX_MAPPINGS = 64;
std::atomic<GuardedMapping*> live[MAX_MAPPINGS];
std::once_flag handler_installed;
struct sigaction previous_action;

void on_bus_error(int signal, siginfo_t* info, void* context) {
  for (std::atomic<GuardedMapping*>& slot : live) {
    GuardedMapping* mapping = slot.load(std::memory_order_acquire);
    if (mapping != nullptr && mapping->absorb_fault(info->si_addr)) return;
  }
  // Not ours: what the program would have met without the guard.
  if ((previous_action.sa_flags & SA_SIGINFO) != 0 && previous_action.sa_sigaction != nullptr) {
    previous_action.sa_sigaction(signal, info, context);
    return;
  }
  ::sigaction(SIGBUS, &previous_action, nullptr);
}

void install_handler() {
  struct sigaction action {};
  action.sa_sigaction = on_bus_error;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, &previous_action);
}

}  // namespace

GuardedMapping::GuardedMapping(int fd, std::size_t length, bool whole) {
  std::call_once(handler_installed, install_handler);
  // A mapping read all over has every page mapped at once: a page that is
  // not mapped yet can be neither prefetched nor read without a fault of
  // its own.
  void* p = ::mmap(nullptr, length, PROT_READ, MAP_SHARED | (whole ? MAP_POPULATE : 0), fd, 0);
  if (p == MAP_FAILED) return;
  data_ = static_cast<unsigned char*>(p);
  length_ = length;
  page_ = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  for (std::atomic<GuardedMapping*>& slot : live) {
    GuardedMapping* none = nullptr;
    if (slot.compare_exchange_strong(none, this, std::memory_order_acq_rel)) return;
  }
  // Too many at once: the caller reads instead.
  ::munmap(data_, length_);
  data_ = nullptr;
}

GuardedMapping::~GuardedMapping() {
  if (data_ == nullptr) return;
  for (std::atomic<GuardedMapping*>& slot : live) {
    GuardedMapping* self = this;
    if (slot.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel)) break;
  }
  ::munmap(data_, length_);
}

void GuardedMapping::map_ahead(std::size_t offset, std::size_t n) const {
  if (data_ == nullptr || offset >= length_) return;
#ifdef MADV_POPULATE_READ
  n = std::min(n, length_ - offset);
  const std::size_t first = offset - offset % page_;
  // A failure (a system without it, a file cut meanwhile) leaves the pages
  // to be mapped at their first reads, as without the hint.
  (void)::madvise(data_ + first, offset + n - first, MADV_POPULATE_READ);
#endif
}

bool GuardedMapping::absorb_fault(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  const auto begin = reinterpret_cast<std::uintptr_t>(data_);
  if (data_ == nullptr || at < begin || at >= begin + length_) return false;
  void* first = reinterpret_cast<void*>(at - at % page_);
  if (::mmap(first, page_, PROT_READ, MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) ==
      MAP_FAILED) {
    return false;
  }
  damaged_.store(true, std::memory_order_release);
  return true;
}

}  // namespace orven
