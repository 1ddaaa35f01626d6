#include "common/read_ahead.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/support/mem_env.h"

namespace orven {
namespace {

using testing::StringReadable;

std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t k = 0; k < n; ++k) s[k] = static_cast<char>('a' + k * 7 % 26);
  return s;
}

// Everything next() hands out, block sizes included, up to the end or the
// first failure.
struct Taken {
  std::string bytes;
  std::vector<std::size_t> sizes;
  bool short_read = false;
  int error = 0;
};

Taken take_all(ReadAhead& blocks) {
  Taken t;
  for (;;) {
    Result<ReadAhead::Block> block = blocks.next();
    if (!block) {
      t.error = block.status().number();
      return t;
    }
    if (block->size == 0) return t;
    t.bytes.append(reinterpret_cast<const char*>(block->data), block->size);
    t.sizes.push_back(block->size);
    t.short_read = t.short_read || block->short_read;
  }
}

TEST(ReadAhead, BlocksArriveInFileOrderWithTheSizesOfPlainReads) {
  struct Case {
    std::size_t file;
    std::size_t length;  // to read
    std::size_t block;
  };
  for (const Case c : {Case{0, 0, 64}, Case{10, 10, 64}, Case{64, 64, 64}, Case{1000, 1000, 64},
                       Case{64 * 50 + 5, 64 * 50 + 5, 64}, Case{1000, 300, 64}}) {
    SCOPED_TRACE(c.file);
    const std::string file = pattern(c.file);
    StringReadable readable(file);
    ReadAhead blocks(readable, c.length, c.block);
    const Taken t = take_all(blocks);
    EXPECT_EQ(t.error, 0);
    EXPECT_FALSE(t.short_read);
    EXPECT_EQ(t.bytes, file.substr(0, c.length));
    for (std::size_t k = 0; k + 1 < t.sizes.size(); ++k) EXPECT_EQ(t.sizes[k], c.block);
    // After the end, the end again.
    Result<ReadAhead::Block> again = blocks.next();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->size, 0u);
  }
}

TEST(ReadAhead, AFailedReadEndsTheBlocksAfterThoseReadBeforeIt) {
  const std::string file = pattern(64 * 30);
  StringReadable readable(file, 1 << 20, /*fail_at=*/12);
  ReadAhead blocks(readable, file.size(), 64);
  const Taken t = take_all(blocks);
  EXPECT_EQ(t.error, EIO);
  EXPECT_EQ(t.bytes, file.substr(0, 64 * 11));
}

TEST(ReadAhead, AShortReadIsTheLastBlock) {
  // The file gives 40 bytes a read, fewer than a block asks for: the first
  // read is taken as the end of a file that was cut.
  const std::string file = pattern(64 * 30);
  StringReadable readable(file, 40);
  ReadAhead blocks(readable, file.size(), 64);
  const Taken t = take_all(blocks);
  EXPECT_EQ(t.error, 0);
  EXPECT_TRUE(t.short_read);
  EXPECT_EQ(t.bytes, file.substr(0, 40));
}

TEST(ReadAhead, LeavingEarlyStopsTheReader) {
  const std::string file = pattern(64 * 1000);
  StringReadable readable(file);
  {
    ReadAhead blocks(readable, file.size(), 64);
    Result<ReadAhead::Block> first = blocks.next();
    ASSERT_TRUE(first);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first->data), first->size),
              file.substr(0, 64));
  }  // returns: the reader was stopped, not waited for to the end of the file
  SUCCEED();
}

}  // namespace
}  // namespace orven
