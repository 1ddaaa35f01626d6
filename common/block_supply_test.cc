#include "common/block_supply.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace orven {
namespace {

TEST(BlockSupply, HandsOutWholeDistinctBlocksReadyOrNot) {
  std::vector<LargeBlock> taken;
  {
    BlockSupply supply;
    // More than the thread keeps ready, so that some come ready and some fresh.
    for (int k = 0; k < 12; ++k) {
      LargeBlock block = supply.take();
      ASSERT_TRUE(block);
      std::memset(block.get(), k, LARGE_BLOCK_BYTES);
      taken.push_back(std::move(block));
    }
  }  // the supply ends with blocks still ready; the taken ones stay valid
  std::set<const unsigned char*> distinct;
  for (std::size_t k = 0; k < taken.size(); ++k) {
    distinct.insert(taken[k].get());
    EXPECT_EQ(taken[k][LARGE_BLOCK_BYTES - 1], static_cast<unsigned char>(k));
  }
  EXPECT_EQ(distinct.size(), taken.size());
}

}  // namespace
}  // namespace orven
