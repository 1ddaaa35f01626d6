// record_store: a two-dimensional array of fixed-size elements (rows x
// columns) that may be larger than the memory the program can have. At
// creation it takes the first kind of storage, in an order the caller gives,
// that can hold the array:
//   1 ordinary memory, in blocks of at most 65519 bytes;
//   3 a swap file with a cache of pages in memory.
// Kinds 2 (expanded memory) and 4 (extended memory) are DOS memory services
// that no system here has; the kind order skips them.
//
// Accesses return nothing. A failure (an index out of range when checked, a
// swap-file page that cannot be written or read) sets last_error() and calls
// the error procedure; a caller that must not go on with damaged contents
// asks last_error() when it is done.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/env.h"

namespace orven {

enum class StoreKind : std::uint8_t { memory = 1, expanded = 2, swap_file = 3, extended = 4 };

// Option bits. The tool asks only for STORE_DELETE_SWAP; the other two are
// part of the store's interface as specified, and only its tests set them.
inline constexpr std::uint8_t STORE_SYNC_PAGES = 1;     // swap file consistent after every page
inline constexpr std::uint8_t STORE_DELETE_SWAP = 2;    // delete the swap file at disposal
inline constexpr std::uint8_t STORE_CHECK_INDICES = 4;  // check indices on every access

// Error codes. The tool reads them in one place, maint/store_failure.cc,
// which turns them into its own failures.
namespace store_error {
inline constexpr std::uint16_t NO_MEMORY = 8;
inline constexpr std::uint16_t ZERO_ELEMENT_SIZE = 8050;
inline constexpr std::uint16_t BAD_DIMENSIONS = 8056;  // a dimension 0, or too large for the kind
inline constexpr std::uint16_t NO_PAGE_SHAPE = 8057;
inline constexpr std::uint16_t ROW_OUT_OF_RANGE = 18052;
inline constexpr std::uint16_t COLUMN_OUT_OF_RANGE = 18053;
inline constexpr std::uint16_t SWAP_SYSTEM_ERROR = 10000;  // + the system's error number
inline constexpr std::uint16_t SWAP_SHORT_WRITE = 10160;
inline constexpr std::uint16_t SWAP_SHORT_READ = 10161;
inline constexpr std::uint16_t SWAP_COMMIT_REFUSED = 18058;
}  // namespace store_error

// Blocks of ordinary memory and pages of the swap file stay within this.
inline constexpr std::uint32_t BLOCK_LIMIT = 65519;

struct StoreRequest {
  std::uint32_t rows = 1;
  std::uint32_t columns = 0;
  std::uint16_t element_size = 0;
  std::string swap_name;  // the swap file, made only when kind 3 is taken
  // Bytes of ordinary memory the store may take for elements.
  std::int64_t memory_budget = 0;
  std::uint8_t options = 0;
  std::array<StoreKind, 4> kind_order{StoreKind::memory, StoreKind::expanded, StoreKind::extended,
                                      StoreKind::swap_file};
};

class record_store {
 public:
  using error_procedure = std::function<void(std::uint16_t code)>;

  struct Creation {
    std::unique_ptr<record_store> store;  // nothing when no kind could hold the array
    std::uint16_t reason = 0;             // then the code of the last failed attempt
  };
  static Creation create(Env& env, const StoreRequest& request);

  virtual ~record_store() = default;
  record_store(const record_store&) = delete;
  record_store& operator=(const record_store&) = delete;

  void put(std::uint32_t row, std::uint32_t column, const void* buffer);
  void get(std::uint32_t row, std::uint32_t column, void* buffer);
  // Element i of a store of one row.
  void put(std::uint32_t index, const void* buffer) { put(0, index, buffer); }
  void get(std::uint32_t index, void* buffer) { get(0, index, buffer); }

  std::uint16_t element_size() const { return element_size_; }
  std::uint32_t rows() const { return rows_; }
  std::uint32_t columns() const { return columns_; }
  virtual StoreKind kind() const = 0;

  // 0, or the code of the last failure.
  std::uint16_t last_error() const { return last_error_; }
  // Replaces the default procedure, which sounds the console bell once per
  // failure while bell signalling is on. Part of the store's interface as
  // specified: the tool keeps the default and asks last_error(); only the
  // store's tests call these two.
  void set_error_procedure(error_procedure procedure) { procedure_ = std::move(procedure); }
  void set_bell(bool on) { bell_ = on; }

  // Gives back the memory; the swap-file kind closes its file and deletes it
  // (option bit 1) or writes it out and leaves it. Every kind's destructor
  // does it when it was not done before; a second call does nothing.
  void dispose();

 protected:
  record_store(Env& env, const StoreRequest& request);
  // Sets the last error and calls the error procedure.
  void fail(std::uint16_t code);
  Env& env() { return env_; }
  std::uint8_t options() const { return options_; }

  virtual void read_element(std::uint32_t row, std::uint32_t column, void* buffer) = 0;
  virtual void write_element(std::uint32_t row, std::uint32_t column, const void* buffer) = 0;
  virtual void release() = 0;

 private:
  bool indices_fit(std::uint32_t row, std::uint32_t column);

  Env& env_;
  std::uint32_t rows_;
  std::uint32_t columns_;
  std::uint16_t element_size_;
  std::uint8_t options_;
  std::uint16_t last_error_ = 0;
  error_procedure procedure_;
  bool bell_ = true;
  bool disposed_ = false;
};

}  // namespace orven
