// wild_match() at its worst: masks of 20 stars and a few letters against
// 39-character tags that almost match, so that every star's piece is tried
// at many places before the match fails (or succeeds only at the end). A
// matcher that backtracks to every star would take years here.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "common/wild_match.h"

namespace orven {
namespace {

struct Case {
  std::string mask;
  std::string text;
};

std::vector<Case> worst_cases() {
  std::string stars_then_letters;  // "*A*A...*A*B": 20 stars
  for (int k = 0; k < 19; ++k) stars_then_letters += "*A";
  stars_then_letters += "*B";
  const std::string all_a(39, 'A');
  return {
      {stars_then_letters, all_a},                       // fails at the very end
      {stars_then_letters, std::string(38, 'A') + "B"},  // matches at the very end
      {std::string(20, '*') + "NODELIST?", std::string(30, 'N') + "NODELISTX"},
      {"*N*O*D*E*L*I*S*T*" + std::string(12, '*') + "Z", std::string(39, 'N')},
  };
}

void BM_WildMatchWorstCase(benchmark::State& state) {
  const std::vector<Case> cases = worst_cases();
  for (auto _ : state) {
    for (const Case& c : cases) benchmark::DoNotOptimize(wild_match(c.mask, c.text));
  }
  // One item is one tag matched against one mask.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(cases.size()));
}
BENCHMARK(BM_WildMatchWorstCase);

}  // namespace
}  // namespace orven
