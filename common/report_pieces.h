// A long report made in pieces on several threads: each piece is written
// into a stream of its own by a worker, and the pieces are put into the
// report stream in their order, so that the report is the same text as if
// one thread had written it. Only a few pieces are held at any time.
#pragma once

#include <cstddef>
#include <functional>

#include "common/report_stream.h"

namespace orven {

// Writes piece k of the report into out. Called on worker threads, one
// piece at a time on each: it may read what the caller's thread set up but
// must change nothing that another piece reads.
using PieceWriter = std::function<void(std::size_t k, ReportStream& out)>;

// Puts pieces 0 to count - 1 into out, in order. An exception thrown by
// write_piece (std::bad_alloc) is thrown here, after the workers have
// stopped; a failed write of out stops the work early. Where no worker
// threads can be had, the pieces are written here, one after the other.
void put_pieces(ReportStream& out, std::size_t count, const PieceWriter& write_piece);

}  // namespace orven
