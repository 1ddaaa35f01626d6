#include "common/report_stream.h"

#include <gtest/gtest.h>

#include "common/text.h"
#include "tests/support/mem_env.h"

namespace orven {
namespace {

using testing::ForwardFile;
using testing::StringFile;

TEST(ReportStream, LinesAndTextArriveInOrderAcrossFlushes) {
  StringFile file;
  ReportStream out;
  out.attach(file);
  std::string expected;
  // Enough to fill the buffer several times, with lines straddling its end.
  for (int k = 0; k < 20000; ++k) {
    char* p = out.begin_line();
    p = write_decimal(p, static_cast<std::uint64_t>(k));
    p = write_text(p, " line\n");
    out.end_line(p);
    out.put(std::string(static_cast<std::size_t>(k % 50), 'x'));
    out.put('\n');
    out.rule(static_cast<std::size_t>(k % 7));
    expected += std::to_string(k) + " line\n" + std::string(static_cast<std::size_t>(k % 50), 'x') +
                "\n" + std::string(static_cast<std::size_t>(k % 7), '=') + "\n";
  }
  out.put(std::string(ReportStream::BUFFER_SIZE * 2 + 3, 'y'));  // one text larger than the buffer
  expected += std::string(ReportStream::BUFFER_SIZE * 2 + 3, 'y');
  EXPECT_TRUE(out.close().is_ok());
  EXPECT_EQ(file.text(), expected);
  EXPECT_GT(file.writes(), 4);
  EXPECT_EQ(file.closes(), 0) << "a file the stream does not own stays open";
}

TEST(ReportStream, FirstFailedWriteIsKeptAndLaterOutputDropped) {
  StringFile file(/*fail_at=*/2);
  ReportStream out;
  out.attach(file);
  const std::string block(ReportStream::BUFFER_SIZE, 'a');
  out.put(block);
  out.put(block);  // the first flush happens here and succeeds
  EXPECT_FALSE(out.failed());
  out.put(block);  // the second flush fails
  EXPECT_TRUE(out.failed());
  EXPECT_EQ(out.status().number(), ENOSPC);
  out.put("more");
  const Status closed = out.close();
  EXPECT_EQ(closed.number(), ENOSPC);
  EXPECT_EQ(file.text(), block);
  EXPECT_EQ(file.writes(), 2) << "nothing written after the failure";
}

// A piece's buffered text joins the stream after what the stream holds,
// copied where it fits and written as it lies where it does not; the piece
// is empty afterwards, and a failed stream takes no more.
TEST(ReportStream, APiecesBufferedTextFollowsTheStreamsOwn) {
  const std::size_t big = ReportStream::BUFFER_SIZE - 100;
  for (const std::size_t own : {std::size_t{0}, std::size_t{10}, std::size_t{200}}) {
    for (const std::size_t piece_size : {std::size_t{0}, std::size_t{50}, big}) {
      SCOPED_TRACE(::testing::Message() << own << " bytes then a piece of " << piece_size);
      StringFile file;
      ReportStream out;
      out.attach(file);
      ReportStream piece;
      out.put(std::string(own, 'a'));
      piece.put(std::string(piece_size, 'b'));
      out.put_buffered(piece);
      out.put_buffered(piece);  // nothing is left in it
      out.put("c");
      EXPECT_TRUE(out.close().is_ok());
      EXPECT_EQ(file.text(), std::string(own, 'a') + std::string(piece_size, 'b') + "c");
      // Copied into the buffer (one write at the close) unless it did not fit.
      EXPECT_EQ(file.writes(), own + piece_size + 1 > ReportStream::BUFFER_SIZE ? 3 : 1);
    }
  }
  StringFile failing(/*fail_at=*/1);
  ReportStream out;
  out.attach(failing);
  ReportStream piece;
  out.put(std::string(200, 'a'));
  piece.put(std::string(big, 'b'));
  out.put_buffered(piece);  // the stream's own text fails to go out, and the piece stays in
  EXPECT_EQ(out.status().number(), ENOSPC);
  EXPECT_EQ(failing.text(), "");
  EXPECT_EQ(failing.writes(), 1);
}

TEST(ReportStream, OwnedFileIsClosedOnceAndItsCloseFailureCounts) {
  StringFile file;
  file.fail_close();
  ReportStream out;
  out.attach(std::make_unique<ForwardFile>(file));
  out.put("report\n");
  EXPECT_EQ(out.close().number(), EIO);
  EXPECT_EQ(file.text(), "report\n");
  EXPECT_TRUE(out.close().number() == EIO) << "closing twice keeps the first failure";
  EXPECT_EQ(file.closes(), 1) << "the stream let go of the file at the first close";
}

TEST(ReportStream, WritingWithoutAFileFails) {
  // Before the first attach, and after a close has let the file go.
  StringFile file;
  for (const bool closed : {false, true}) {
    ReportStream out;
    if (closed) {
      out.attach(file);
      ASSERT_TRUE(out.close());
    }
    out.put("lost");
    EXPECT_EQ(out.flush().number(), EBADF) << closed;
  }
  EXPECT_EQ(file.text(), "");
}

}  // namespace
}  // namespace orven
