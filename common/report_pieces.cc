#include "common/report_pieces.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "common/worker_pool.h"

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
// caller's thread that puts it out.
struct Slot {
  Slot() { stream.attach(sink); }
  TextSink sink;
  ReportStream stream;
};

}  // namespace

void put_pieces(ReportStream& out, std::size_t count, const PieceWriter& write_piece) {
  // A short report is not worth the threads.
  constexpr std::size_t FEW_PIECES = 16;
  // A worker for each processor this process may run on (taskset, a
  // container's quota), not the machine's: more only take turns. The lines'
  // reads wait on memory far more than on the processor, so every one
  // helps (15 workers listed a tenth faster than 8), up to MAX_WORKERS,
  // each with four slots of a stream's buffer. The caller's thread mostly
  // waits, putting out what they wrote; on one processor it writes the
  // pieces itself. On two it starts one worker and writes the pieces
  // nobody began while the one it puts out next is not done: beside two
  // workers it woke one or the other for nearly every piece, each wake a
  // system call of some 18 microseconds on a virtual machine, a seventh of
  // a piece.
  constexpr std::size_t MAX_WORKERS = 16;
  const std::size_t cores = usable_processors();
  const bool helps = cores == 2;
  const std::size_t workers =
      helps ? 1 : (cores > 1 ? std::min<std::size_t>(cores, MAX_WORKERS) : 0);
  if (count >= FEW_PIECES && workers > 0) {
    const std::size_t slot_count = 4 * (workers + (helps ? 1 : 0));
    const std::unique_ptr<Slot[]> slots(new Slot[slot_count]);
    WorkerPool pool({.items = count, .window = slot_count}, [&](std::uint64_t k, std::size_t) {
      Slot& slot = slots[k % slot_count];
      // What the piece's buffer holds stays there for the caller's thread.
      write_piece(static_cast<std::size_t>(k), slot.stream);
    });
    if (pool.start(workers) > 0) {
      for (std::size_t k = 0; k < count && !out.failed(); ++k) {
        if (helps) {
          pool.take_helping(k, workers);
        } else {
          pool.take(k);
        }
        // The slot's text is this thread's until the next take: what a
        // long piece flushed, then the rest of it.
        Slot& slot = slots[k % slot_count];
        out.put(slot.sink.text);
        slot.sink.text.clear();
        out.put_buffered(slot.stream);
      }
      return;
    }
  }
  for (std::size_t k = 0; k < count && !out.failed(); ++k) write_piece(k, out);
}

}  // namespace orven
