// Kind 3 of record_store: the array in a swap file, cut into pages (shaped
// like the blocks of kind 1) of which a few are kept in a cache of page
// buffers. A page is written to the file only when its buffer is taken for
// another page, the least recently used one.
//
// The file: a 32-byte header, the table of page positions (8 bytes each,
// 0 for a page never written), then the pages in the order they were first
// written. All numbers little-endian.
//   0  8  "LARRAY\0\0"         16  2  element size
//   8  4  rows                 18  4  page rows
//  12  4  columns              22  4  page columns
//                              26  4  pages;  30  2  zero
#pragma once

#include <memory>
#include <string>

#include "maint/store/block_shape.h"
#include "maint/store/record_store.h"

namespace orven {

// When the swap file's name is taken (another run in the same directory, or
// any other file), the extension gives way to .001, .002 and so on.
inline constexpr int SWAP_FILE_VARIANTS = 999;
std::string swap_file_variant(const std::string& name, int variant);

class swap_file_store final : public record_store {
 public:
  // The cache takes the budget, but at most nine tenths of the memory the
  // system has available; a page at most half of that and 65519 bytes.
  // Nothing, with the reason in `code`, when no page shape fits (8057), the
  // buffers cannot be had (8), or the file cannot be made (the system's
  // error number, or 10000 + it while writing the header).
  static std::unique_ptr<record_store> create(Env& env, const StoreRequest& request,
                                              std::uint16_t& code);
  ~swap_file_store() override { dispose(); }

  StoreKind kind() const override { return StoreKind::swap_file; }

 private:
  static constexpr std::uint64_t HEADER_BYTES = 32;
  static constexpr std::int32_t NO_BUFFER = -1;

  struct PageBuffer {
    std::unique_ptr<std::uint8_t[]> data;
    std::uint64_t page = 0;
    std::uint16_t stamp = 0;
    bool in_use = false;
    bool changed = false;
  };

  swap_file_store(Env& env, const StoreRequest& request, const BlockShape& shape);
  bool allocate(std::size_t buffers);
  // Creates the file under the request's name, or the first free variant.
  Status open_file(const StoreRequest& request);
  Status write_header();
  // The buffer that holds the element's page, loaded if need be.
  PageBuffer& buffer_for(std::uint32_t row, std::uint32_t column, std::uint64_t& element);
  void write_back(PageBuffer& buffer);

  void read_element(std::uint32_t row, std::uint32_t column, void* buffer) override;
  void write_element(std::uint32_t row, std::uint32_t column, const void* buffer) override;
  void release() override;

  std::string name_;  // the file's name while it has one (kept files)
  BlockShape shape_;
  std::uint64_t page_bytes_ = 0;
  std::unique_ptr<PagedFile> file_;
  std::size_t buffer_count_ = 0;
  std::unique_ptr<PageBuffer[]> buffers_;
  std::unique_ptr<std::uint64_t[]> positions_;      // of every page; 0: never written
  std::unique_ptr<std::int32_t[]> buffer_of_page_;  // NO_BUFFER or the buffer holding it
  std::uint64_t pages_written_ = 0;
  std::uint16_t use_counter_ = 0;
};

}  // namespace orven
