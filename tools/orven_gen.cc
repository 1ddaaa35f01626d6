// orven-gen: writes a realistic statistics file for demos and benchmarks.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/sample_generator.h"

namespace {

// Reads option and value pairs into a GeneratorOptions, opens the output and hands generate a
// callback that writes each block to it. Whatever is not given keeps the default from
// GeneratorOptions; only the output name has none and must be present. The defaults in the help
// text are typed by hand, so a change there has to be repeated here. An option refused while
// parsing prints the help and exits with 2 before the output is opened; a failure after that exits
// with 1.
void usage() {
  std::fputs(
      "usage: orven-gen [options] -o FILE\n"
      "  --records N      number of records (1000)\n"
      "  --areas N        distinct area tags (40)\n"
      "  --uplinks N      distinct uplink addresses (8)\n"
      "  --from DD.MM.YYYY  first date (01.01.1996)\n"
      "  --to DD.MM.YYYY    last date (17.08.1997)\n"
      "  --seed N         random seed (1)\n"
      "  --out-of-order P share of records dated back 1 to 30 days (0.002)\n"
      "  --mixed-case P   share of tags not stored in capitals (0.03)\n"
      "  --max-size N     largest file of a program area in bytes (300000000)\n"
      "  --spread S       skewed: a few busy areas, each fed mostly by one uplink;\n"
      "                   even: every area and uplink equally often (skewed)\n"
      "  -o FILE          output file, - for standard output\n",
      stderr);
}

// The first test refuses text without digits, the second text with anything after them, such as
// 10k. value is written even when the answer is false.
bool number(const char* text, unsigned long long& value) {
  char* end = nullptr;
  value = std::strtoull(text, &end, 10);
  return end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  orven::gen::GeneratorOptions options;
  std::string out;
  for (int k = 1; k < argc; k += 2) {  // every option takes a value
    const std::string arg = argv[k];
    const char* value = k + 1 < argc ? argv[k + 1] : nullptr;
    unsigned long long n = 0;
    // False when the option is the last word. Branches that use value look at ok first, since
    // value is then null.
    bool ok = value != nullptr;
    if (arg == "--records") {
      ok = ok && number(value, n);
      options.records = n;
    } else if (arg == "--areas") {
      ok = ok && number(value, n) && n <= 10000000;
      options.areas = static_cast<std::uint32_t>(n);
    } else if (arg == "--uplinks") {
      ok = ok && number(value, n) && n <= 100000;
      options.uplinks = static_cast<std::uint32_t>(n);
    } else if (arg == "--seed") {
      ok = ok && number(value, n);
      options.seed = n;
    } else if (arg == "--from") {
      ok = ok && orven::gen::parse_date(value, options.from);
    } else if (arg == "--to") {
      ok = ok && orven::gen::parse_date(value, options.to);
    } else if (arg == "--out-of-order") {
      // The comma drops the assigned number and yields true, so a share of 0 does not count as a
      // failure.
      ok = ok && (options.out_of_order = std::atof(value), true);
    } else if (arg == "--mixed-case") {
      ok = ok && (options.mixed_case = std::atof(value), true);
    } else if (arg == "--max-size") {
      // Checked before the cast: 4294967296 would otherwise narrow to 0.
      ok = ok && number(value, n) && n <= UINT32_MAX;
      options.max_size = static_cast<std::uint32_t>(n);
    } else if (arg == "--spread") {
      const std::string spread = ok ? value : "";
      ok = spread == "skewed" || spread == "even";
      options.spread = spread == "even" ? orven::gen::Spread::even : orven::gen::Spread::skewed;
    } else if (arg == "-o") {
      out = ok ? value : "";
    } else {
      ok = false;
    }
    if (!ok) {
      usage();
      return 2;
    }
  }
  if (out.empty()) {
    usage();
    return 2;
  }
  std::FILE* file = out == "-" ? stdout : std::fopen(out.c_str(), "wb");
  if (file == nullptr) {
    std::perror(out.c_str());
    return 1;
  }
  const bool written = orven::gen::generate(options, [&](const std::uint8_t* bytes, std::size_t n) {
    return std::fwrite(bytes, 1, n, file) == n;
  });
  // Buffered bytes may reach the disk only here, so a full disk can show up now though each fwrite
  // succeeded. This runs after a failed write too, so that the file is closed.
  const bool closed = file == stdout ? std::fflush(file) == 0 : std::fclose(file) == 0;
  if (!written || !closed) {
    std::fprintf(stderr, "orven-gen: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
