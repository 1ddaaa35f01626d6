// How an array of rows x columns elements is cut into blocks (or pages) of
// at most a given number of bytes: u rows x t columns each, laid out as a
// grid. Element (r, c) lies in block (r / u) + (c / t) * blocks_along_rows,
// at element ((r % u) + (c % t) * u) within it. With one row, block k holds
// the elements k*t to k*t + t - 1 in order.
#pragma once

#include <cstdint>
#include <optional>

namespace orven {

struct BlockShape {
  std::uint32_t block_rows = 0;     // u
  std::uint32_t block_columns = 0;  // t
  std::uint32_t blocks_along_rows = 0;
  std::uint32_t blocks_along_columns = 0;

  std::uint64_t block_count() const {
    return std::uint64_t{blocks_along_rows} * blocks_along_columns;
  }
  std::uint64_t block_elements() const { return std::uint64_t{block_rows} * block_columns; }

  struct Place {
    std::uint64_t block;
    std::uint64_t element;  // index of the element within its block
  };
  Place locate(std::uint32_t row, std::uint32_t column) const {
    return {row / block_rows + std::uint64_t{column / block_columns} * blocks_along_rows,
            row % block_rows + std::uint64_t{column % block_columns} * block_rows};
  }
};

// The shape with the fewest blocks that fit `limit` bytes: k blocks are
// tried from the fewest the data needs upwards; for each k the rows or the
// columns are cut into k groups, whichever wastes fewer elements (the
// columns on a tie), and the first k whose block fits is taken. Nothing when
// no shape fits (a single element larger than the limit, or an empty array).
std::optional<BlockShape> find_block_shape(std::uint32_t rows, std::uint32_t columns,
                                           std::uint16_t element_size, std::uint64_t limit);

}  // namespace orven
