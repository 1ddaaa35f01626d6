#include "common/report_pieces.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace orven {
namespace {

// The text of a piece, as a worker's stream flushes it.
class TextSink final : public WritableFile {
 public:
  Status write(const void* data, std::size_t n) override {
    text.append(static_cast<const char*>(data), n);
    return Status::ok();
  }
  Status sync() override { return Status::ok(); }
  Status close() override { return Status::ok(); }
  Result<FileIdentity> identity() override { return FileIdentity{}; }

  std::string text;
};

// A place for one piece between the worker that writes it and the
// caller's thread that puts it out. Pieces k, k + slots, k + 2 slots...
// pass through slot k in turn; each slot has its own lock, so that a
// worker and the caller wait only for each other.
struct Slot {
  TextSink sink;
  ReportStream stream;
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t piece = 0;  // the piece the slot is for now
  bool ready = false;       // its text is in sink
  bool failed = false;      // its worker threw: error holds what
  std::exception_ptr error;
};

class Pieces {
 public:
  Pieces(std::size_t count, const PieceWriter& write_piece, std::size_t slots)
      : count_(count), write_piece_(write_piece), slots_(slots) {
    for (std::size_t s = 0; s < slots; ++s) {
      slots_[s].stream.attach(slots_[s].sink);
      slots_[s].piece = s;
    }
  }

  ~Pieces() { stop(); }

  // Starts up to workers threads; false when not one could be started.
  bool start(std::size_t workers) {
    for (std::size_t w = 0; w < workers; ++w) {
      try {
        threads_.emplace_back(&Pieces::work, this);
      } catch (const std::system_error&) {
        break;
      }
    }
    return !threads_.empty();
  }

  // Puts the pieces into out in order; throws what a worker threw, once
  // the workers have stopped.
  void put_all(ReportStream& out) {
    std::exception_ptr error;
    for (std::uint64_t k = 0; k < count_ && !out.failed(); ++k) {
      Slot& slot = slots_[k % slots_.size()];
      {
        std::unique_lock<std::mutex> lock(slot.mutex);
        slot.changed.wait(lock, [&] { return slot.ready || slot.failed; });
        if (slot.failed) {
          error = slot.error;
          break;
        }
      }
      // The slot's text is the caller's until the slot moves on.
      out.put(slot.sink.text);
      slot.sink.text.clear();
      {
        std::lock_guard<std::mutex> lock(slot.mutex);
        slot.ready = false;
        slot.piece = k + slots_.size();
      }
      slot.changed.notify_all();
    }
    stop();
    if (error) std::rethrow_exception(error);
  }

 private:
  void stop() {
    stop_ = true;
    for (Slot& slot : slots_) {
      { std::lock_guard<std::mutex> lock(slot.mutex); }  // a waiter sees stop_ at its next check
      slot.changed.notify_all();
    }
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }

  void work() {
    for (;;) {
      const std::uint64_t k = next_.fetch_add(1);
      if (k >= count_) return;
      Slot& slot = slots_[k % slots_.size()];
      {
        std::unique_lock<std::mutex> lock(slot.mutex);
        slot.changed.wait(lock, [&] { return stop_ || slot.piece == k; });
        if (stop_) return;
      }
      bool ok = true;
      std::exception_ptr error;
      try {
        write_piece_(static_cast<std::size_t>(k), slot.stream);
        slot.stream.flush();
      } catch (...) {
        ok = false;
        error = std::current_exception();
      }
      {
        std::lock_guard<std::mutex> lock(slot.mutex);
        slot.ready = ok;
        slot.failed = !ok;
        slot.error = error;
      }
      slot.changed.notify_all();
      if (!ok) return;
    }
  }

  const std::uint64_t count_;
  const PieceWriter& write_piece_;
  std::vector<Slot> slots_;
  std::vector<std::thread> threads_;
  std::atomic<std::uint64_t> next_{0};  // the next piece for a worker to take
  std::atomic<bool> stop_{false};
};

}  // namespace

void put_pieces(ReportStream& out, std::size_t count, const PieceWriter& write_piece) {
  // A short report is not worth the threads.
  constexpr std::size_t FEW_PIECES = 16;
  const std::size_t cores = std::thread::hardware_concurrency();
  const std::size_t workers = std::min<std::size_t>(cores > 1 ? cores - 1 : 0, 8);
  if (count >= FEW_PIECES && workers > 0) {
    Pieces pieces(count, write_piece, 4 * workers);
    if (pieces.start(workers)) {
      pieces.put_all(out);
      return;
    }
  }
  for (std::size_t k = 0; k < count && !out.failed(); ++k) write_piece(k, out);
}

}  // namespace orven
