// The tool's quicksort: a median-of-three pivot and a three-way partition
// that gathers the elements equal to the pivot. It is not stable, and the
// order in which equal elements come out is part of the file the tool
// writes, so the exact sequence of comparisons and exchanges below must not
// change. It is written once, over an abstract range, so that the record
// store and the in-memory keys (record_sort.h) are sorted identically.
//
// Ops provides
//   int compare(std::uint32_t i, std::uint32_t j)   negative, 0 or positive
//   void exchange(std::uint32_t i, std::uint32_t j)
#pragma once

#include <cstdint>

namespace orven {

// The parts of a range that one partition leaves to be sorted: they are
// disjoint, so they may be sorted in either order, or side by side.
struct QuicksortParts {
  std::uint32_t left_first = 0;  // the smaller elements
  std::uint32_t left_count = 0;
  std::uint32_t right_first = 0;  // the greater elements
  std::uint32_t right_count = 0;
};

// The median of the first, middle and last of count (at least 3) elements
// goes to first; false when that sorted them (count 3).
template <class Ops>
bool median_to_first(Ops& ops, std::uint32_t first, std::uint32_t count) {
  const std::uint32_t last = first + count - 1;
  const std::uint32_t mid = first + count / 2;
  if (ops.compare(mid, last) > 0) ops.exchange(mid, last);
  if (ops.compare(mid, first) > 0) {
    ops.exchange(mid, first);
  } else if (ops.compare(first, last) > 0) {
    ops.exchange(first, last);
  }
  if (count != 3) return true;
  ops.exchange(first, mid);
  return false;
}

// Where a partition around the pivot at `first` ends: first..equal_end-1
// holds the elements equal to it, equal_end..greater-1 the smaller ones,
// greater..last the greater ones.
struct PartitionEnds {
  std::uint32_t equal_end;
  std::uint32_t greater;
};

template <class Ops>
PartitionEnds partition_around_first(Ops& ops, std::uint32_t first, std::uint32_t last) {
  // first..lo-1 gathers the elements equal to the pivot, lo..i-1 the
  // smaller ones, the part above last the greater ones.
  std::uint32_t lo = first + 1;
  std::uint32_t i = lo;
  for (;;) {
    int r = ops.compare(i, first);
    bool scanned_to_end = false;
    while (r <= 0) {
      if (r == 0) ops.exchange(i, lo++);
      if (i >= last) {
        scanned_to_end = true;
        break;
      }
      r = ops.compare(++i, first);
    }
    if (scanned_to_end) break;
    // Element i is greater than the pivot: find one from the top that is not.
    while (i < last) {
      r = ops.compare(first, last);
      if (r < 0) {
        --last;
        continue;
      }
      ops.exchange(i, last);
      if (r != 0) {
        ++i;
        --last;
      }
      break;
    }
    if (i >= last) break;
  }
  if (ops.compare(i, first) <= 0) ++i;  // i: the first of the greater part
  return {lo, i};
}

// One step on first..first+count-1: false when that sorted the range (at
// most three elements), else true with the parts still to be sorted.
template <class Ops>
bool quicksort_partition(Ops& ops, std::uint32_t first, std::uint32_t count,
                         QuicksortParts& parts) {
  if (count <= 2) {
    if (count == 2 && ops.compare(first, first + 1) > 0) ops.exchange(first, first + 1);
    return false;
  }
  if (!median_to_first(ops, first, count)) return false;
  const PartitionEnds ends = partition_around_first(ops, first, first + count - 1);
  // Move the equal block between the smaller and the greater part.
  std::uint32_t j = first;
  std::uint32_t k = ends.greater - 1;
  while (j < ends.equal_end && k >= ends.equal_end) ops.exchange(j++, k--);

  parts.left_first = first;
  parts.left_count = ends.greater - ends.equal_end;
  parts.right_first = ends.greater;
  parts.right_count = first + count - ends.greater;
  return true;
}

template <class Ops>
void quicksort(Ops& ops, std::uint32_t first, std::uint32_t count) {
  QuicksortParts parts;
  while (quicksort_partition(ops, first, count, parts)) {
    // Recurse into the part that is not larger; the depth stays within log2.
    if (parts.right_count < parts.left_count) {
      quicksort(ops, parts.right_first, parts.right_count);
      first = parts.left_first;
      count = parts.left_count;
    } else {
      quicksort(ops, parts.left_first, parts.left_count);
      first = parts.right_first;
      count = parts.right_count;
    }
  }
}

}  // namespace orven
