#include "plot/group_index.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "analyser/field_words.h"
#include "analyser/text.h"

namespace orven {
namespace {


std::uint64_t mixed(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53u;
  return h ^ (h >> 33);
}

// Word by word, without a call of the library's memcmp for 40 bytes.
template <std::size_t N>
bool same_words(const std::array<std::uint64_t, N>& a, const std::array<std::uint64_t, N>& b) {
  std::uint64_t differ = 0;
  for (std::size_t k = 0; k < N; ++k) differ |= a[k] ^ b[k];
  return differ == 0;
}

// One multiplication per word, all independent of each other, and one to
// fold their sum: a chain of dependent steps would cost every record its
// length in latency.
template <std::size_t N>
std::uint32_t words_hash(const std::array<std::uint64_t, N>& words) {
  static constexpr std::uint64_t factors[] = {0x9E3779B97F4A7C15u, 0xC2B2AE3D27D4EB4Fu,
                                              0x165667B19E3779F9u, 0xD6E8FEB86659FD93u,
                                              0xFF51AFD7ED558CCDu};
  static_assert(N <= std::size(factors));
  std::uint64_t h = 0;
  for (std::size_t k = 0; k < N; ++k) h += words[k] * factors[k];
  return static_cast<std::uint32_t>(((h ^ (h >> 32)) * 0xC4CEB9FE1A85EC53u) >> 32);
}

std::uint64_t uplink_key(node_addr addr) {
  return (std::uint64_t{addr.zone} << 48) | (std::uint64_t{addr.net} << 32) |
         (std::uint64_t{addr.node} << 16) | addr.point;
}

}  // namespace

template <class Make>
GroupIndex::Found GroupIndex::find_or_add(const Key& key, std::uint32_t hash, Make make) {
  if (2 * (names_.size() + 1) > slots_.size()) grow();
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t k = hash & mask;; k = (k + 1) & mask) {
    Slot& slot = slots_[k];
    if (slot.id_plus_one == 0) {
      const auto id = static_cast<group_id>(names_.size());
      slot_of_.reserve(id + 1);  // nothing changes when memory runs out
      make();
      slot_of_.push_back(static_cast<std::uint32_t>(k));
      slot.key = key;
      slot.hash = hash;
      slot.id_plus_one = id + 1;
      return {id, slot.counts};
    }
    if (slot.hash == hash && same_words(slot.key, key)) return {slot.id_plus_one - 1, slot.counts};
  }
}

void GroupIndex::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : 2 * old.size(), Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.id_plus_one == 0) continue;
    std::size_t k = slot.hash & mask;
    while (slots_[k].id_plus_one != 0) k = (k + 1) & mask;
    slots_[k] = slot;
    slot_of_[slot.id_plus_one - 1] = static_cast<std::uint32_t>(k);
  }
}

GroupIndex::Found GroupIndex::area(const std::array<char, AREATAG_SIZE>& field, std::size_t length) {
  static_assert(AREATAG_SIZE % 8 == 0);
  // Zero-padded: a tag has no NUL inside, so the padding tells no two apart.
  // The key lives only in this run: its byte order does not matter.
  // Most tags have fewer than 17 characters: their last three words are
  // zeros, not read from the field.
  Key key{};
  const auto word = [&](std::size_t k) {
    std::uint64_t w;
    std::memcpy(&w, field.data() + 8 * k, 8);
    return w & text_lanes(length, k);
  };
  key[0] = word(0);
  key[1] = word(1);
  if (length > 16) {
    key[2] = word(2);
    key[3] = word(3);
    key[4] = word(4);
  }
  const std::string_view tag(field.data(), std::min(length, AREATAG_SIZE));
  return find_or_add(key, words_hash(key), [&] { names_.emplace_back(tag); });
}

GroupIndex::Found GroupIndex::uplink(node_addr addr) {
  const Key key{uplink_key(addr)};
  return find_or_add(key, static_cast<std::uint32_t>(mixed(key[0])),
                     [&] { names_.emplace_back(format_addr(addr).view()); });
}

}  // namespace orven
