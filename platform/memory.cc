/*
 * Allocates large blocks with new[] and frees them with delete[].
 */
#include "platform/memory.h"

#include <new>

namespace orven {

void LargeBlockRelease::operator()(unsigned char* block) const {
  delete[] block;
}

LargeBlock allocate_large_block() {
  // Without nothrow, exhaustion would throw instead of giving an empty block.
  return LargeBlock(new (std::nothrow) unsigned char[LARGE_BLOCK_BYTES]);
}

}  // namespace orven
