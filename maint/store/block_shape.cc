/*
 * Searches for a block size by starting from the smallest group count that the array's total bytes
 * allow under the limit, and raising it until one block fits.
 */
#include "maint/store/block_shape.h"

#include <algorithm>
#include <cstdint>

namespace orven {

namespace {

std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b) {
  return (a + b - 1) / b;
}

}  // namespace

std::optional<BlockShape> find_block_shape(std::uint32_t rows, std::uint32_t columns,
                                           std::uint16_t element_size, std::uint64_t limit) {
  if (rows == 0 || columns == 0 || element_size == 0 || limit == 0) return std::nullopt;
  const std::uint64_t elements = std::uint64_t{rows} * columns;
  // The product of two 32-bit counts fits 64 bits, but multiplying it by the element size may not.
  if (elements > UINT64_MAX / element_size) return std::nullopt;
  const std::uint64_t total = elements * element_size;
  // Beyond this k every group is a single row or column: nothing changes.
  const std::uint64_t last_k = std::max<std::uint64_t>(rows, columns);
  for (std::uint64_t k = ceil_div(total, limit);; ++k) {
    const std::uint64_t u = ceil_div(rows, k);
    const std::uint64_t t = ceil_div(columns, k);
    // Neither waste can drop below zero, since u and t are rounded up. For 1 x 1000 elements of 82
    // bytes and a limit of 65519, k starts at 2, row_waste is 1000 and column_waste 0, so the
    // blocks are 1 x 500.
    const std::uint64_t row_waste = std::uint64_t{columns} * (k * u - rows);
    const std::uint64_t column_waste = std::uint64_t{rows} * (k * t - columns);
    BlockShape shape;
    if (column_waste <= row_waste) {
      shape.block_rows = rows;
      shape.block_columns = static_cast<std::uint32_t>(t);
    } else {
      shape.block_rows = static_cast<std::uint32_t>(u);
      shape.block_columns = columns;
    }
    if (shape.block_elements() * element_size > limit) {
      if (k >= last_k) return std::nullopt;
      continue;
    }
    // Counted afresh, as rounding up can leave fewer than k groups: 5 columns with k = 4 give t =
    // 2 and so 3 blocks.
    shape.blocks_along_rows = static_cast<std::uint32_t>(ceil_div(rows, shape.block_rows));
    shape.blocks_along_columns = static_cast<std::uint32_t>(ceil_div(columns, shape.block_columns));
    return shape;
  }
}

}  // namespace orven
