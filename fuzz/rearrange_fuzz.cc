// The rearrangement over arbitrary file contents, in a directory of its own.
// Input: one settings byte (1 keep dates, 2 an earliest date, 4 masks, 8 cut
// a damaged end), a few bytes of removal masks up to a NUL, then
// the contents of ORVEN.STA. After a rearrangement that reports success:
//   - the kept records plus the removed ones are exactly the input records
//     (as multisets, the date field aside; tags upper-cased when masks were
//     given), and the removed ones are exactly those the masks match;
//   - without keep_dates, every date is valid, no earlier than the earliest
//     date and in order; with it, every record keeps its own date.
// After a failure ORVEN.STA is unchanged. No swap file is ever left behind.
// A damaged end that is cut is saved, byte for byte, in ORVEN.CUT.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/ascii.h"
#include "common/stat_rec.h"
#include "common/wild_match.h"
#include "maint/console.h"
#include "maint/messages.h"
#include "maint/rearrange.h"
#include "maint/switches.h"
#include "maint/tool_calendar.h"
#include "platform/env.h"

using namespace orven;
namespace fs = std::filesystem;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

class DiscardingFile final : public WritableFile {
 public:
  Status write(const void*, std::size_t) override { return Status::ok(); }
  Status sync() override { return Status::ok(); }
  Status close() override { return Status::ok(); }
  Result<FileIdentity> identity() override { return Status::error(9); }
};

const fs::path& work_dir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("orven-fuzz-rearrange-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A record without its date, tag upper-cased (when masks were given).
std::string undated(const std::string& bytes, std::size_t k, bool upper) {
  std::string r = bytes.substr(k, STAT_REC_SIZE);
  std::fill_n(r.begin() + stat_rec_offset::received, 6, '\0');
  if (upper) {
    for (std::size_t j = stat_rec_offset::areatag; j < STAT_REC_SIZE && r[j] != '\0'; ++j) {
      r[j] = ascii_upper(r[j]);
    }
  }
  return r;
}

date_fields date_at(const std::string& bytes, std::size_t k) {
  const auto* p =
      reinterpret_cast<const std::uint8_t*>(bytes.data() + k + stat_rec_offset::received);
  return {static_cast<std::int16_t>(load_u16(p)), static_cast<std::int16_t>(load_u16(p + 2)),
          static_cast<std::int16_t>(load_u16(p + 4))};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t flags = data[0];
  std::size_t pos = 1;
  std::string mask_text;
  while (pos < size && data[pos] != 0 && mask_text.size() < 24)
    mask_text += static_cast<char>(data[pos++]);
  if (pos < size && data[pos] == 0) ++pos;
  const std::string input(reinterpret_cast<const char*>(data + pos), size - pos);

  ToolSettings settings;
  settings.tool_mode = ToolMode::rearrange;
  settings.keep_dates = (flags & 1) != 0;
  settings.cut_damaged_tail = (flags & 8) != 0;
  if ((flags & 2) != 0) settings.earliest_date = to_date_number(1, 8, 1997);
  if ((flags & 4) != 0) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t comma = mask_text.find(',', start);
      std::string piece =
          mask_text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      if (settings.removal_masks.mask_count == MASK_CAPACITY) break;
      national_upper_case(piece);
      settings.removal_masks.masks[settings.removal_masks.mask_count++] = piece;
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  const bool masked = settings.removal_masks.mask_count > 0;

  const fs::path dir = work_dir();
  const fs::path stat = dir / "ORVEN.STA";
  const fs::path swap = dir / "TMP$$TMP.TMP";
  const fs::path cut = dir / "ORVEN.CUT";
  fs::remove(cut);
  {
    std::ofstream out(stat, std::ios::binary | std::ios::trunc);
    out.write(input.data(), static_cast<std::streamsize>(input.size()));
  }
  StatFileNames names{stat.string(), (dir / "ORVEN.~TA").string()};
  DiscardingFile sink;
  Console console(sink);
  Messages messages(sink);
  const Outcome outcome =
      rearrange(Env::system(), settings, names, swap.string(), console, messages);
  check(!fs::exists(swap));
  const std::string output = slurp(stat);
  if (outcome.kind != Outcome::Kind::result || outcome.code != RESULT_OK) {
    check(output == input);
    check(!fs::exists(cut));
    return 0;
  }
  const std::size_t whole = input.size() - input.size() % STAT_REC_SIZE;
  check(whole == input.size() || settings.cut_damaged_tail);
  check(output.size() % STAT_REC_SIZE == 0);
  if (whole != input.size()) {
    check(slurp(cut) == input.substr(whole));
  } else {
    check(!fs::exists(cut));
  }

  std::vector<std::string> expected_kept, kept;
  for (std::size_t k = 0; k < whole; k += STAT_REC_SIZE) {
    const std::string rec = undated(input, k, masked);
    const std::string_view tag = field_text(rec.data() + stat_rec_offset::areatag, AREATAG_SIZE);
    if (masked && matches_any(settings.removal_masks, tag)) continue;
    expected_kept.push_back(rec);
  }
  date_number previous = settings.earliest_date;
  for (std::size_t k = 0; k < output.size(); k += STAT_REC_SIZE) {
    kept.push_back(undated(output, k, false));
    const date_number d = to_date_number(date_at(output, k));
    if (!settings.keep_dates) {
      check(d != BAD_DATE && d >= previous);
      previous = d;
    }
  }
  std::sort(expected_kept.begin(), expected_kept.end());
  std::sort(kept.begin(), kept.end());
  check(kept == expected_kept);
  return 0;
}
