// The removals on the signals that end the program, and the holding of
// those signals across a rename, on POSIX.
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>

#include "platform/env.h"
#include "platform/file-posix.h"

namespace orven {
namespace {

// A fixed table that the handler reads without locks or allocation: what a
// signal handler may do. A slot is armed by storing its directory after
// its name.
constexpr int ENDING_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};
constexpr std::size_t REMOVAL_SLOTS = 8;
struct RemovalSlot {
  std::atomic<bool> taken{false};
  std::atomic<int> directory{-1};  // -1: disarmed; AT_FDCWD for a path
  char name[PATH_MAX] = {};
};
RemovalSlot removal_slots[REMOVAL_SLOTS];

// Normal, held (SignalsHeld: a signal waits), or ending (a handler removes
// the armed names and the program ends).
enum SignalState : int { SIGNALS_NORMAL, SIGNALS_HELD, SIGNALS_ENDING };
std::atomic<int> signal_state{SIGNALS_NORMAL};
std::atomic<int> waiting_signal{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

[[noreturn]] void end_by_signal(int signal_number) {
  for (RemovalSlot& slot : removal_slots) {
    const int directory = slot.directory.load();
    if (directory != -1) ::unlinkat(directory, slot.name, 0);
  }
  ::signal(signal_number, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal_number);
  ::_exit(128 + signal_number);
}

void on_ending_signal(int signal_number) {
  int expected = SIGNALS_NORMAL;
  if (signal_state.compare_exchange_strong(expected, SIGNALS_ENDING)) end_by_signal(signal_number);
  if (expected == SIGNALS_HELD) waiting_signal.store(signal_number);
  // Ending already, on another thread: it ends the program.
}

void install_removal_handler() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  for (const int signal_number : ENDING_SIGNALS) {
    struct sigaction action {};
    if (::sigaction(signal_number, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) {
      continue;  // ignored by whoever started us (nohup): stays ignored
    }
    action = {};
    action.sa_handler = on_ending_signal;
    sigemptyset(&action.sa_mask);
    for (const int other : ENDING_SIGNALS) sigaddset(&action.sa_mask, other);
    ::sigaction(signal_number, &action, nullptr);
  }
}

class PosixSignalRemoval final : public SignalRemoval {
 public:
  PosixSignalRemoval(int directory, const std::string& name) {
    if (name.size() >= PATH_MAX) return;
    for (RemovalSlot& candidate : removal_slots) {
      if (candidate.taken.exchange(true)) continue;
      std::memcpy(candidate.name, name.c_str(), name.size() + 1);
      candidate.directory.store(directory);
      slot_ = &candidate;
      install_removal_handler();
      return;
    }
  }
  ~PosixSignalRemoval() override { disarm(); }
  void disarm() override {
    if (slot_ == nullptr) return;
    slot_->directory.store(-1);
    slot_->taken.store(false);
    slot_ = nullptr;
  }

 private:
  RemovalSlot* slot_ = nullptr;
};

}  // namespace

namespace posix {

std::unique_ptr<SignalRemoval> signal_removal(int directory, const std::string& name) {
  return std::make_unique<PosixSignalRemoval>(directory, name);
}

}  // namespace posix

SignalsHeld::SignalsHeld() {
  // A signal can wait only where the handler is in place: one that comes
  // before the first removal is armed would end the program at once.
  install_removal_handler();
  int expected = SIGNALS_NORMAL;
  while (!signal_state.compare_exchange_weak(expected, SIGNALS_HELD)) {
    // The program is ending by a signal on another thread.
    if (expected == SIGNALS_ENDING) ::pause();
    expected = SIGNALS_NORMAL;
  }
}

SignalsHeld::~SignalsHeld() {
  signal_state.store(SIGNALS_NORMAL);
  const int waiting = waiting_signal.exchange(0);
  if (waiting != 0) on_ending_signal(waiting);
}

}  // namespace orven
