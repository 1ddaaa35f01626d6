#include <sys/mman.h>

#include <cstdlib>

#include "platform/memory.h"

namespace orven {

void LargeBlockRelease::operator()(unsigned char* block) const {
  std::free(block);
}

LargeBlock allocate_large_block() {
  void* block = std::aligned_alloc(LARGE_BLOCK_BYTES, LARGE_BLOCK_BYTES);
  if (block == nullptr) return LargeBlock();
#ifdef MADV_HUGEPAGE
  // Only a hint: where the system declines, the block is ordinary pages.
  (void)madvise(block, LARGE_BLOCK_BYTES, MADV_HUGEPAGE);
#endif
  return LargeBlock(static_cast<unsigned char*>(block));
}

}  // namespace orven
