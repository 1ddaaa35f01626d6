#include <new>

#include "platform/memory.h"

namespace orven {

// Large pages on Windows need a privilege that a console program does not
// have: the blocks are ordinary heap memory.
void LargeBlockRelease::operator()(unsigned char* block) const {
  delete[] block;
}

LargeBlock allocate_large_block() {
  return LargeBlock(new (std::nothrow) unsigned char[LARGE_BLOCK_BYTES]);
}

}  // namespace orven
