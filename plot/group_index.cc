#include "plot/group_index.h"

#include <algorithm>
#include <cstring>

#include "analyser/field_words.h"
#include "analyser/text.h"

namespace orven {
namespace {

constexpr std::uint64_t MIX = 0xFF51AFD7ED558CCDu;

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

template <std::size_t N>
std::uint32_t words_hash(const std::array<std::uint64_t, N>& words) {
  std::uint64_t h = 0x9E3779B97F4A7C15u;
  for (const std::uint64_t word : words) h = (h ^ word) * MIX;
  return static_cast<std::uint32_t>(mixed(h));
}

std::uint64_t uplink_key(node_addr addr) {
  return (std::uint64_t{addr.zone} << 48) | (std::uint64_t{addr.net} << 32) |
         (std::uint64_t{addr.node} << 16) | addr.point;
}

}  // namespace

template <class Same, class Make>
group_id GroupIndex::find_or_add(std::uint32_t hash, Same same, Make make) {
  if (2 * (names_.size() + 1) > slots_.size()) grow();
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t k = hash & mask;; k = (k + 1) & mask) {
    Slot& slot = slots_[k];
    if (slot.id_plus_one == 0) {
      const auto id = static_cast<group_id>(names_.size());
      make();
      slot = {hash, id + 1};
      return id;
    }
    if (slot.hash == hash && same(slot.id_plus_one - 1)) return slot.id_plus_one - 1;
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
  }
}

group_id GroupIndex::area(const std::array<char, AREATAG_SIZE>& field, std::size_t length) {
  static_assert(AREATAG_SIZE % 8 == 0);
  // Zero-padded: a tag has no NUL inside, so the padding tells no two apart.
  // The key lives only in this run: its byte order does not matter.
  TagKey key;
  for (std::size_t k = 0; k < key.size(); ++k) {
    std::uint64_t word;
    std::memcpy(&word, field.data() + 8 * k, 8);
    key[k] = word & text_lanes(length, k);
  }
  const std::string_view tag(field.data(), std::min(length, AREATAG_SIZE));
  return find_or_add(
      words_hash(key), [&](group_id id) { return same_words(area_keys_[id], key); },
      [&] {
        names_.emplace_back(tag);
        area_keys_.push_back(key);
      });
}

group_id GroupIndex::uplink(node_addr addr) {
  const std::uint64_t key = uplink_key(addr);
  return find_or_add(
      static_cast<std::uint32_t>(mixed(key)), [&](group_id id) { return uplink_keys_[id] == key; },
      [&] {
        names_.emplace_back(format_addr(addr).view());
        uplink_keys_.push_back(key);
      });
}

}  // namespace orven
