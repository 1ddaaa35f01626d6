#include "maint/record_sort.h"

#include <memory>
#include <new>
#include <utility>

#include "common/stat_rec.h"
#include "maint/quicksort.h"

namespace orven {

namespace {

int compare_dates(date_number a, date_number b) {
  if (a == b) return 0;
  return a > b ? 1 : -1;
}

// The store seen by the quicksort: every step goes through scratch A and B.
struct StoreRange {
  record_store& store;
  std::uint8_t* a;
  std::uint8_t* b;
  element_compare compare_elements;

  int compare(std::uint32_t i, std::uint32_t j) {
    store.get(i, a);
    store.get(j, b);
    return compare_elements(a, b);
  }
  void exchange(std::uint32_t i, std::uint32_t j) {
    store.get(i, a);
    store.get(j, b);
    store.put(i, b);
    store.put(j, a);
  }
};

struct KeyRange {
  DateKey* keys;

  int compare(std::uint32_t i, std::uint32_t j) const {
    return compare_dates(keys[i].date, keys[j].date);
  }
  void exchange(std::uint32_t i, std::uint32_t j) { std::swap(keys[i], keys[j]); }
};

}  // namespace

int compare_received(const std::uint8_t* a, const std::uint8_t* b) {
  return compare_dates(to_date_number(fields_at(a + stat_rec_offset::received)),
                       to_date_number(fields_at(b + stat_rec_offset::received)));
}

bool sort_records(record_store& store, std::uint32_t first, std::uint32_t count,
                  element_compare compare) {
  const std::uint16_t size = store.element_size();
  if (size == 0 || count == 0) return true;
  std::unique_ptr<std::uint8_t[]> a(new (std::nothrow) std::uint8_t[size]);
  std::unique_ptr<std::uint8_t[]> b(new (std::nothrow) std::uint8_t[size]);
  if (a == nullptr || b == nullptr) return false;
  StoreRange range{store, a.get(), b.get(), compare};
  quicksort(range, first, count);
  return true;
}

void sort_date_keys(DateKey* keys, std::uint32_t count) {
  KeyRange range{keys};
  quicksort(range, 0, count);
}

}  // namespace orven
