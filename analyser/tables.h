// The analyser's use of the group tables (common/group_tables.h): what a
// selected record is counted in, by report mode.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/group_tables.h"
#include "common/stat_rec.h"

namespace orven {

struct RunState;

// Counts a selected record in its area; the tag is upper-cased already and
// tag_length long (areatag_length()). Returns the area's number in the area
// table.
std::uint32_t add_to_areas(RunState& state, const stat_rec& rec, std::size_t tag_length);
// Counts a selected record in its uplink, as add_to_areas().
void add_to_uplinks(RunState& state, const stat_rec& rec, std::size_t tag_length);
// The same for a record that add_to_areas() has counted as area number
// area: the uplink table names its files' areas through the area table.
void add_to_uplinks(RunState& state, const stat_rec& rec, std::size_t tag_length,
                    std::uint32_t area);
// After a failure: releases both tables and closes a report file named
// with /O.
void free_tables(RunState& state);

}  // namespace orven
