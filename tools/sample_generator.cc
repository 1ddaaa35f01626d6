/*
 * Makes up records from a single seeded random stream and passes them on in encoded blocks.
 * generate first draws the tags, the uplinks and a main uplink for each area; then for each record
 * it picks an area, an uplink and a day, and has make_file invent a file to suit the tag. The
 * helpers share that one Rng, so the order and number of draws are part of the output: one draw
 * added, dropped or moved changes what follows, and a test pins the default file by its hash.
 */
#include "tools/sample_generator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numeric>
#include <set>
#include <string_view>
#include <vector>

#include "tools/names.h"

namespace orven::gen {
namespace {

namespace chr = std::chrono;

// splitmix64: small, fast and the same on every platform.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n).
  std::uint32_t below(std::uint32_t n) {
    // Scales the upper 32 bits instead of taking a remainder: with n 100, a half-way draw of 2^31
    // gives 50. The product of two 32-bit numbers fits 64 bits.
    return static_cast<std::uint32_t>((next() >> 32) * n >> 32);
  }
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  bool chance(double p) { return unit() < p; }

 private:
  std::uint64_t state_;
};

chr::sys_days to_sys_days(rec_date d) {
  return chr::sys_days{chr::year{d.year} / chr::month{d.month} / chr::day{d.day}};
}

rec_date to_rec_date(chr::sys_days days) {
  const chr::year_month_day ymd{days};
  return {static_cast<std::uint16_t>(static_cast<unsigned>(ymd.day())),
          static_cast<std::uint16_t>(static_cast<unsigned>(ymd.month())),
          static_cast<std::uint16_t>(static_cast<int>(ymd.year()))};
}

// Zipf-like popularity: rank k gets weight 1 / (k + 1.5).
class Popularity {
 public:
  // Running sums scaled to end at 1. For n 3 the weights 0.667, 0.4 and 0.286 give 0.493, 0.789
  // and 1, so pick turns u 0.6 into rank 1, the first entry above it. n must not be 0, as pick
  // would have no entry to return.
  explicit Popularity(std::uint32_t n) : cdf_(n) {
    double sum = 0;
    for (std::uint32_t k = 0; k < n; ++k) {
      sum += 1.0 / (k + 1.5);
      cdf_[k] = sum;
    }
    for (double& c : cdf_) c /= sum;
  }
  std::uint32_t pick(Rng& rng) const {
    const double u = rng.unit();
    const auto it = std::upper_bound(cdf_.begin(), cdf_.end(), u);
    return static_cast<std::uint32_t>(
        std::min<std::ptrdiff_t>(it - cdf_.begin(), static_cast<std::ptrdiff_t>(cdf_.size()) - 1));
  }

 private:
  std::vector<double> cdf_;
};

// Deals 0 .. n-1 in a fresh random order each round (a shuffle done card by
// card): each draw is uniform, yet no value waits more than 2n - 1 draws, so
// even a short stretch of the file holds every area.
class Deck {
 public:
  explicit Deck(std::uint32_t n) : cards_(n) { std::iota(cards_.begin(), cards_.end(), 0u); }
  // Swaps a random card of the undealt rest into place next_. A new round starts from the order
  // the last one left, which does no harm since each round shuffles in full. An empty deck must
  // not be dealt from.
  std::uint32_t deal(Rng& rng) {
    if (next_ == cards_.size()) next_ = 0;
    const auto rest = static_cast<std::uint32_t>(cards_.size() - next_);
    std::swap(cards_[next_], cards_[next_ + rng.below(rest)]);
    return cards_[next_++];
  }

 private:
  std::vector<std::uint32_t> cards_;
  std::size_t next_ = 0;
};

// Known tags go first, and a tag's position is also its rank in Popularity, so they are the
// busiest areas of a skewed file.
std::vector<std::string> make_areatags(std::uint32_t n, Rng& rng) {
  std::vector<std::string> tags;
  std::set<std::string> seen;
  for (std::string_view t : known_areatags) {
    if (tags.size() == n) break;
    tags.emplace_back(t);
    seen.emplace(t);
  }
  while (tags.size() < n) {
    std::string tag(tag_families[rng.below(tag_families.size())]);
    tag += tag_topics[rng.below(tag_topics.size())];
    // A plain name already taken must get a number; if the numbered one is taken too, it is
    // dropped below and drawn again.
    if (rng.chance(0.5) || seen.count(tag) != 0) tag += std::to_string(rng.below(100000));
    if (seen.insert(tag).second) tags.push_back(std::move(tag));
  }
  return tags;
}

std::vector<node_addr> make_uplinks(std::uint32_t n, Rng& rng) {
  std::vector<node_addr> uplinks;
  auto u16 = [](unsigned v) { return static_cast<std::uint16_t>(v); };
  for (const known_addr& a : known_uplinks) {
    if (uplinks.size() == n) break;
    uplinks.push_back({u16(a.zone), u16(a.net), u16(a.node), u16(a.point)});
  }
  while (uplinks.size() < n) {
    const std::uint32_t z = rng.below(100);
    // Of 100 values of z, 55 give zone 2, 25 zone 1, 8 zone 3, 6 zone 4, and the last 6 a zone
    // from 21 to 320 at the cost of one more draw.
    const unsigned zone = z < 55 ? 2 : z < 80 ? 1 : z < 88 ? 3 : z < 94 ? 4 : 21 + rng.below(300);
    const unsigned net = 1 + rng.below(zone == 2 ? 9999 : 999);
    const unsigned node = rng.chance(0.1) ? 0 : 1 + rng.below(9999);
    const unsigned point = rng.chance(0.1) ? 1 + rng.below(999) : 0;
    const node_addr a{u16(zone), u16(net), u16(node), u16(point)};
    if (std::find(uplinks.begin(), uplinks.end(), a) == uplinks.end()) uplinks.push_back(a);
  }
  return uplinks;
}

// Cuts text to width - 1 so that a zero ends it. The whole field is cleared because generate
// reuses one record, where the end of a longer earlier name would remain.
void put_text(char* field, std::size_t width, std::string_view text) {
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), std::min(text.size(), width - 1));
}

// Lower-cases the letters of a tag, all of them or from the second on.
void scramble_case(char* tag, Rng& rng) {
  const bool whole = rng.chance(0.5);
  for (std::size_t k = whole ? 0 : 1; tag[k] != '\0'; ++k) {
    if (tag[k] >= 'A' && tag[k] <= 'Z') tag[k] = static_cast<char>(tag[k] - 'A' + 'a');
  }
}

void make_file(std::string_view tag, rec_date date, std::uint32_t max_size, Rng& rng, char* name,
               std::uint32_t& size) {
  char buf[24];
  // 1 for 1 January. 17.08.1997 gives 229, which becomes the extension .229 or, archived, a letter
  // and the last two digits, such as .Z29.
  const int day_of_year = static_cast<int>(
      (to_sys_days(date) - chr::sys_days{chr::year{date.year} / 1 / 1}).count() + 1);
  if (tag == "NODELIST" || tag == "NODEDIFF" || tag.starts_with("NODEDIF") ||
      tag.starts_with("NODELIS")) {
    const bool archived = rng.chance(0.7);
    const bool list = tag.starts_with("NODELIS");
    std::snprintf(buf, sizeof buf, "%s.%c%02d", list ? "NODELIST" : "NODEDIFF",
                  archived ? "ZAR"[rng.below(3)] : static_cast<char>('0' + day_of_year / 100),
                  day_of_year % 100);
    size = archived ? 20000 + rng.below(80000) : 60000 + rng.below(400000);
    if (list) size *= 8;
  } else if (tag == "FIDONEWS") {
    // 17.08.1997 gives FNEWSV17.ZIP: 1997 % 26 is 21, the letter V.
    std::snprintf(buf, sizeof buf, "FNEWS%c%02d.ZIP", 'A' + (date.year % 26), date.day);
    size = 15000 + rng.below(40000);
  } else if (tag == "ECHOLIST" || tag == "DAILYLST") {
    std::snprintf(buf, sizeof buf, "ELST%02u%02u.ZIP", date.year % 100u, date.month);
    size = 100000 + rng.below(300000);
  } else {
    // 8.3 names: the stem cut so that it and its version number fit 8 characters.
    const std::string_view stem = file_stems[rng.below(file_stems.size())];
    const std::string_view ext = archive_extensions[rng.below(archive_extensions.size())];
    // A stem of over 5 characters keeps 6 at most and gets 2 digits; a shorter one stays whole and
    // gets 3.
    const unsigned digits = stem.size() > 5 ? 2 : 3;
    const auto kept = static_cast<int>(std::min<std::size_t>(stem.size(), 8 - digits));
    std::snprintf(buf, sizeof buf, "%.*s%0*u%.*s", kept, stem.data(), static_cast<int>(digits),
                  rng.below(digits == 2 ? 100 : 1000), static_cast<int>(ext.size()), ext.data());
    // Sizes from a few hundred bytes to some hundreds of megabytes, most small.
    const double u = rng.unit();
    // The size is 300 * (max_size / 300) ^ (u^3), and the cube pulls it down: with 300000000, u
    // 0.5 gives about 1687 bytes. The floor of 301 keeps the logarithm above 0, so a smaller
    // max_size still yields 300.
    const double top = std::log(std::max(max_size, 301u) / 300.0);
    size = static_cast<std::uint32_t>(std::exp(std::log(300.0) + u * u * u * top));
  }
  put_text(name, FILE_NAME_SIZE, buf);
}

}  // namespace

// Leaves date untouched unless the text passes; ok() refuses days the month lacks, such as
// 29.02.1997.
bool parse_date(const std::string& text, rec_date& date) {
  unsigned d = 0, m = 0, y = 0;
  char dot1 = 0, dot2 = 0;
  if (std::sscanf(text.c_str(), "%u%c%u%c%u", &d, &dot1, &m, &dot2, &y) != 5) return false;
  if (dot1 != '.' || dot2 != '.') return false;
  const chr::year_month_day ymd{chr::year{static_cast<int>(y)}, chr::month{m}, chr::day{d}};
  if (!ymd.ok() || y < 1980 || y > 2100) return false;
  date = {static_cast<std::uint16_t>(d), static_cast<std::uint16_t>(m),
          static_cast<std::uint16_t>(y)};
  return true;
}

bool generate(const GeneratorOptions& options,
              const std::function<bool(const std::uint8_t* bytes, std::size_t n)>& emit) {
  if (options.areas == 0 || options.uplinks == 0) return false;
  const chr::sys_days first = to_sys_days(options.from);
  const chr::sys_days last = to_sys_days(options.to);
  if (last < first) return false;
  // Both end days count: the default range is 366 + 229 = 595 days.
  const auto span = static_cast<std::uint64_t>((last - first).count() + 1);

  Rng rng(options.seed);
  const std::vector<std::string> tags = make_areatags(options.areas, rng);
  const std::vector<node_addr> uplinks = make_uplinks(options.uplinks, rng);
  std::vector<std::uint32_t> primary_uplink(tags.size());
  const Popularity uplink_rank(options.uplinks);
  for (auto& u : primary_uplink) u = uplink_rank.pick(rng);
  const Popularity area_rank(options.areas);
  // Built for the even spread only: at ten million areas a deck is 40 MB.
  const bool even = options.spread == Spread::even;
  Deck area_deck(even ? options.areas : 0);
  Deck uplink_deck(even ? options.uplinks : 0);

  constexpr std::size_t kBlockRecords = 8192;
  std::vector<std::uint8_t> block(kBlockRecords * STAT_REC_SIZE);
  std::size_t filled = 0;
  stat_rec rec;
  for (std::uint64_t i = 0; i < options.records; ++i) {
    std::uint32_t area = 0;
    std::uint32_t uplink = 0;
    if (even) {
      area = area_deck.deal(rng);
      uplink = uplink_deck.deal(rng);
    } else {
      area = area_rank.pick(rng);
      uplink = rng.chance(0.9) ? primary_uplink[area] : uplink_rank.pick(rng);
    }
    // Multiplied before dividing, so that dates rise evenly: with 1000 records over 595 days,
    // record 500 falls on day 297 and record 999 on 594, the last.
    auto day = static_cast<std::int64_t>(i * span / options.records);
    if (rng.chance(options.out_of_order)) day = std::max<std::int64_t>(0, day - 1 - rng.below(30));
    rec.uplink = uplinks[uplink];
    rec.received = to_rec_date(first + chr::days{day});
    put_text(rec.areatag.data(), AREATAG_SIZE, tags[area]);
    // Changes only the record's copy; make_file gets the tag from tags[area], so the changed case
    // does not alter the kind of file.
    if (rng.chance(options.mixed_case)) scramble_case(rec.areatag.data(), rng);
    make_file(tags[area], rec.received, options.max_size, rng, rec.file_name.data(), rec.size);
    encode_stat_rec(rec, block.data() + filled * STAT_REC_SIZE);
    if (++filled == kBlockRecords) {
      if (!emit(block.data(), filled * STAT_REC_SIZE)) return false;
      filled = 0;
    }
  }
  // The last, partly filled block: 20000 records make two of 8192 and one of 3616. With no
  // records, emit is not called and the result is true.
  return filled == 0 || emit(block.data(), filled * STAT_REC_SIZE);
}

}  // namespace orven::gen
