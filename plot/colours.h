// The colour of each series, fixed by its name: a group keeps its colour in
// every chart, whatever else is drawn beside it, so that a sysop who knows
// NODELIST as blue finds it blue at /P400 and at /P420 alike.
//
// Each name orders the palette by a hash of the name and the entry
// (rendezvous hashing) and takes the first entry of that order that no
// busier series of the chart has taken: the busiest always gets its first
// choice, no two series drawn together share a colour, and a collision moves
// only the lesser of the two, to the same next choice every time. "other"
// is a grey that the palette does not hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "plot/chart_data.h"
#include "plot/options.h"

namespace orven {

inline constexpr std::string_view OTHER_COLOUR = "#BBBBBB";
inline constexpr std::size_t PALETTE_SIZE = 20;
static_assert(PALETTE_SIZE >= KEEP_MAX, "a colour for every kept series");

// Entry k of the palette, "#RRGGBB".
std::string_view palette_colour(std::size_t k);

// How strongly name prefers palette entry k: higher is preferred.
std::uint64_t colour_preference(std::string_view name, std::size_t k);

// The colour of each series, in the order of the series (busiest first,
// "other" last), by the rule above.
std::vector<std::string_view> series_colours(const std::vector<Series>& series);

}  // namespace orven
