// What a group counts of the records selected into it, and how a record
// counts there: the one rule of the area and uplink tables
// (common/group_tables.h), which count record by record, and of a block's
// totals (common/record_scan.h), which the decoding threads count the same
// way so that the taker can count a whole block into a table at once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orven {

// A record's place in the file: its index, from 0.
using record_index = std::uint64_t;

struct GroupCount {
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;  // 64-bit: nothing wraps
  record_index last = 0;    // the group's last record in file order
};

// A selected record of size bytes, numbered index in the file, counted in
// its group. Its index becomes the group's last unless a later one was
// counted first: a block's totals come before the block's records dated
// before its first, which are counted one by one after them.
inline void count_record(GroupCount& group, std::uint32_t size, record_index index) {
  group.files += 1;
  group.bytes += size;
  group.last = std::max(group.last, index);
}

// The records counted into counted (by count_record()), counted in group
// at once.
inline void count_records(GroupCount& group, const GroupCount& counted) {
  group.files += counted.files;
  group.bytes += counted.bytes;
  group.last = std::max(group.last, counted.last);
}

// A group's count with the group's number.
struct GroupTotal : GroupCount {
  std::uint32_t id = 0;
};

// The counts of groups by their numbers, kept in the order in which the
// groups appeared: a group is entered at its first selected record, after
// every group entered before it. The counts lie together in that order, the
// busiest groups mostly among the first, and a small index by number finds
// a group's place.
class GroupCounts {
 public:
  bool has(std::uint32_t id) const {
    return id < places_.size() && places_[id].generation == generation_;
  }
  // Enters group id, which has() not, and gives its place in the order of
  // appearance. Throws std::bad_alloc, unchanged then.
  std::uint32_t enter(std::uint32_t id) {
    if (id >= places_.size() || counts_.size() == counts_.capacity()) [[unlikely]]
      make_room(id);
    const auto place = static_cast<std::uint32_t>(counts_.size());
    places_[id] = {generation_, place};
    counts_.push_back({{}, id});  // into the room made
    return place;
  }
  // The count of group id, entered at its first call.
  GroupCount& of(std::uint32_t id) {
    if (!has(id)) [[unlikely]]
      enter(id);
    return entered(id);
  }
  // Counts each of totals into its group, by count_records(); enter_new(id)
  // enters a group that has() not (and may throw, as enter() does).
  template <class EnterNew>
  void add_totals(std::span<const GroupTotal> totals, EnterNew enter_new) {
    for (std::size_t g = 0; g < totals.size(); ++g) {
      fetch_ahead(totals, g);
      const std::uint32_t id = totals[g].id;
      if (!has(id)) [[unlikely]]
        enter_new(id);
      count_records(entered(id), totals[g]);
    }
  }
  // The place and the count of group id, which has() already.
  std::uint32_t place_of(std::uint32_t id) const { return places_[id].place; }
  GroupCount& entered(std::uint32_t id) { return counts_[place_of(id)]; }

  // The groups entered so far, with their numbers, in their order of
  // appearance.
  const std::vector<GroupTotal>& in_order() const { return counts_; }
  std::size_t size() const { return counts_.size(); }

  // Forgets every group at once, keeping the room.
  void clear();
  // Forgets where every group is, but keeps the counts: a group met from
  // now on is entered again, after them.
  void forget_places();
  // Hands the counts over into to, in their order, and forgets every group;
  // what to held before is dropped and its room kept for the counts to come.
  void move_into(std::vector<GroupTotal>& to) {
    counts_.swap(to);
    clear();
  }
  // As clear(), and gives the room of the counts back where it was far more
  // than this count used.
  void clear_and_trim();

 private:
  // Asks for what counting totals[g + 1] and further on will look at: the
  // place of a group FETCH_AHEAD on, and the count of one half as far on,
  // whose place was asked for before. Among many groups the totals of a
  // block each meet a place and a count that no cache holds. Inlined: the
  // compiler takes a function of fetches alone for one without effects,
  // and drops its calls.
  [[gnu::always_inline]] void fetch_ahead(std::span<const GroupTotal> totals, std::size_t g) const {
    constexpr std::size_t FETCH_AHEAD = 16;
    if (g + FETCH_AHEAD < totals.size()) {
      const std::uint32_t id = totals[g + FETCH_AHEAD].id;
      if (id < places_.size()) __builtin_prefetch(&places_[id]);
    }
    if (g + FETCH_AHEAD / 2 < totals.size()) {
      const std::uint32_t id = totals[g + FETCH_AHEAD / 2].id;
      if (has(id)) __builtin_prefetch(&counts_[places_[id].place]);
    }
  }
  // Room for group id and one group more; throws std::bad_alloc, unchanged
  // then.
  [[gnu::noinline]] void make_room(std::uint32_t id);

  struct Place {
    std::uint32_t generation = 0;  // generation_ while the group is entered
    std::uint32_t place = 0;
  };

  std::vector<Place> places_;       // by number
  std::vector<GroupTotal> counts_;  // in the order of appearance
  std::uint32_t generation_ = 1;    // 0 is no count's
};

}  // namespace orven
