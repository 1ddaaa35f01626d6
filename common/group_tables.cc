#include "common/group_tables.h"

#include <cstring>
#include <new>

#include "common/field_words.h"

namespace orven {
namespace {

std::uint64_t mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

// The hash of an area key whose text has length bytes. Every record pays
// for it, so it is kept short: one multiplication per word, all
// independent of each other, and one to fold their sum. Most tags have
// fewer than 17 characters: their last three words are NULs, which are
// left out.
[[gnu::always_inline]] inline std::uint32_t key_hash(const area_key& key, std::size_t length) {
  static constexpr std::uint64_t factors[AREATAG_WORDS] = {
      0x9e3779b97f4a7c15ULL, 0xc2b2ae3d27d4eb4fULL, 0x165667b19e3779f9ULL, 0xd6e8feb86659fd93ULL,
      0xff51afd7ed558ccdULL};
  std::uint64_t h = key.words[0] * factors[0] + key.words[1] * factors[1];
  if (length > 16) {
    for (std::size_t w = 2; w < AREATAG_WORDS; ++w) h += key.words[w] * factors[w];
  }
  return static_cast<std::uint32_t>(((h ^ (h >> 32)) * 0xc4ceb9fe1a85ec53ULL) >> 32);
}

// The key words of the record's tag of length bytes (its text, NULs after
// it) and their hash.
[[gnu::always_inline]] inline area_key key_of(const stat_rec& rec, std::size_t length,
                                              std::uint32_t& hash) {
  area_key key;
  key.words[0] = areatag_word(rec, 0) & text_lanes(length, 0);
  key.words[1] = areatag_word(rec, 1) & text_lanes(length, 1);
  if (length > 16) {
    for (std::size_t w = 2; w < AREATAG_WORDS; ++w) {
      key.words[w] = areatag_word(rec, w) & text_lanes(length, w);
    }
  }
  hash = key_hash(key, length);
  return key;
}

// The 16 bits of a hash that an area entry keeps: the ones that do not
// choose the slot in tables of up to 65,536 slots.
std::uint16_t hash_tag(std::uint32_t hash) {
  return static_cast<std::uint16_t>(hash >> 16);
}

std::uint32_t hash_of(node_addr a) {
  const std::uint64_t word =
      static_cast<std::uint64_t>(a.zone) | static_cast<std::uint64_t>(a.net) << 16 |
      static_cast<std::uint64_t>(a.node) << 32 | static_cast<std::uint64_t>(a.point) << 48;
  return static_cast<std::uint32_t>(mix(word) >> 32);
}

// Empties entries, keeping their room for the next period unless it is far
// more than this period used.
template <class Entry>
void keep_room(std::vector<Entry>& entries) {
  if (entries.capacity() > 4 * entries.size() + 64) {
    std::vector<Entry>().swap(entries);
  } else {
    entries.clear();
  }
}

}  // namespace

std::uint32_t AreaTable::add(const stat_rec& rec, Keep keep, std::size_t tag_length) {
  std::uint32_t hash;
  const area_key key = key_of(rec, tag_length, hash);
  const std::uint16_t tag = hash_tag(hash);
  sorted_by_area* entry = nullptr;
  if (slots_.empty()) {
    entry = &insert(0, key, tag_length, hash);
  } else {
    for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
      sorted_by_area& slot = slots_[at];
      if (slot.position_plus_one == 0) {
        entry = &insert(at, key, tag_length, hash);
        break;
      }
      if (slot.hash_tag == tag && slot.key.same(key)) {
        entry = &slot;
        break;
      }
    }
  }
  if (keep != Keep::nothing) keep_file(rec, keep, files_[entry->position()]);
  entry->count += 1;
  entry->total += rec.size;
  return entry->position_plus_one - 1;
}

sorted_by_area& AreaTable::insert(std::size_t at, const area_key& key, std::size_t tag_length,
                                  std::uint32_t hash) {
  const std::size_t position = order_.size();
  if (position >= UINT32_MAX - 1) throw std::bad_alloc();
  // Room first: nothing is changed when it cannot be had.
  if (order_.capacity() == position) order_.reserve(2 * position + 64);
  if (files_.capacity() == position) files_.reserve(2 * position + 64);
  if (slots_.empty() || 2 * (position + 1) > slots_.size()) {
    grow();
    for (at = hash & mask_; slots_[at].position_plus_one != 0; at = (at + 1) & mask_) {
    }
  }
  sorted_by_area& entry = slots_[at];
  entry.key = key;
  entry.position_plus_one = static_cast<std::uint32_t>(position + 1);
  entry.hash_tag = hash_tag(hash);
  entry.tag_length = static_cast<std::uint8_t>(tag_length);  // at most 40
  order_.push_back(static_cast<std::uint32_t>(at));
  files_.emplace_back();
  return entry;
}

void AreaTable::grow() {
  const std::size_t size = slots_.empty() ? 64 : 2 * slots_.size();
  std::vector<sorted_by_area> bigger(size);
  const std::size_t mask = size - 1;
  for (std::uint32_t& slot : order_) {
    const sorted_by_area& entry = slots_[slot];
    std::size_t at = key_hash(entry.key, entry.tag_length) & mask;
    while (bigger[at].position_plus_one != 0) at = (at + 1) & mask;
    bigger[at] = entry;
    slot = static_cast<std::uint32_t>(at);
  }
  slots_.swap(bigger);
  mask_ = mask;
}

void AreaTable::keep_file(const stat_rec& rec, Keep keep, area_files& kept) {
  if (keep == Keep::every_file) {
    kept.files.put(arena_, rec.uplink, rec.received, rec.size, rec.file_name);
  } else {
    kept.last_file = {rec.uplink, rec.received, rec.size, rec.file_name};
  }
}

void AreaTable::clear() {
  // The next period tends to bring as many areas: the slots stay unless
  // they are far more than this period used.
  if (slots_.size() > 8 * order_.size() + 64) {
    std::vector<sorted_by_area>().swap(slots_);
    mask_ = 0;
  } else {
    for (const std::uint32_t slot : order_) slots_[slot] = sorted_by_area{};
  }
  keep_room(order_);
  keep_room(files_);
  arena_.clear();
}

std::uint32_t TagDictionary::number_of(const stat_rec& rec, std::size_t tag_length) {
  std::uint32_t hash;
  const area_key key = key_of(rec, tag_length, hash);
  std::size_t at = index_.find(hash, [&](std::size_t p) { return keys_[p].same(key); });
  if (at == HashIndex::NOT_FOUND) {
    at = keys_.size();
    keys_.push_back(key);
    try {
      lengths_.push_back(static_cast<std::uint8_t>(tag_length));  // at most 40
      index_.insert(hash, at);
    } catch (...) {
      keys_.resize(at);
      lengths_.resize(at);
      throw;
    }
  }
  return static_cast<std::uint32_t>(at);  // the index holds fewer than 2^32 - 2
}

void TagDictionary::clear() {
  keep_room(keys_);
  keep_room(lengths_);
  index_.clear();
}

void UplinkTable::add(const stat_rec& rec, bool keep_files, std::size_t tag_length) {
  count_record(rec, keep_files, keep_files ? tags_.number_of(rec, tag_length) : 0);
}

void UplinkTable::add(const stat_rec& rec, const AreaTable& areas, std::uint32_t area) {
  areas_ = &areas;
  count_record(rec, true, area);
}

void UplinkTable::count_record(const stat_rec& rec, bool keep_files, std::uint32_t area) {
  const std::uint32_t hash = hash_of(rec.uplink);
  std::size_t at =
      index_.find(hash, [&](std::size_t p) { return entries_[p].uplink == rec.uplink; });
  if (at == HashIndex::NOT_FOUND) {
    at = entries_.size();
    sorted_by_node& entry = entries_.emplace_back();
    entry.uplink = rec.uplink;
    try {
      index_.insert(hash, at);
    } catch (...) {
      entries_.pop_back();
      throw;
    }
  }
  sorted_by_node& entry = entries_[at];
  if (keep_files) entry.files.put(arena_, rec.size, area, rec.received, rec.file_name);
  entry.count += 1;
  entry.total += rec.size;
}

void UplinkTable::clear() {
  areas_ = nullptr;
  keep_room(entries_);
  index_.clear();
  arena_.clear();
  tags_.clear();
}

}  // namespace orven
