/*
 * Keeps an array in a file and works on it through a small cache of page buffers. Creation fixes
 * the page shape and the number of buffers, takes the memory, and only then makes the file and
 * writes its header. Reads and writes of elements both go through buffer_for, which finds or loads
 * the page and may first send another page out through write_back. Two tables tie this together:
 * positions_ says where a page lies in the file, and buffer_of_page_ says which buffer holds it
 * now. When a kept file is released, changed pages must be written before the header, because
 * writing them can assign new positions.
 */
#include "maint/store/swap_file_store.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>

#include "common/stat_rec.h"

namespace orven {

namespace {

// The 6 bytes that every page carries in the cache's accounting, and the
// 10 bytes that every buffer costs with its bookkeeping.
constexpr std::uint64_t PAGE_EXTRA = 6;
constexpr std::uint64_t BUFFER_EXTRA = 10;

// Puts a system error into the range from 10000 up, so that it cannot be taken for the store's own
// small codes: error 28 becomes 10028.
std::uint16_t system_code(const Status& status) {
  return static_cast<std::uint16_t>(store_error::SWAP_SYSTEM_ERROR + status.number());
}

}  // namespace

std::unique_ptr<record_store> swap_file_store::create(Env& env, const StoreRequest& request,
                                                      std::uint16_t& code) {
  std::int64_t cache = request.memory_budget;
  // Dividing before multiplying keeps the product from overflowing, at the cost of a few bytes of
  // rounding.
  if (const std::optional<std::uint64_t> available = env.available_memory()) {
    cache = std::min<std::int64_t>(cache, static_cast<std::int64_t>(*available / 10 * 9));
  }
  // A cache of 100000 bytes limits pages to 50000; one of 200000 is held to BLOCK_LIMIT. A budget
  // of zero or less gives a limit of 0, which the next test refuses.
  const std::uint64_t page_limit =
      cache <= 0 ? 0 : std::min<std::uint64_t>(static_cast<std::uint64_t>(cache) / 2, BLOCK_LIMIT);
  const std::uint64_t row_bytes = std::uint64_t{request.columns} * request.element_size;
  const std::uint64_t column_bytes = std::uint64_t{request.rows} * request.element_size;
  // One fitting dimension is enough, since the other can be cut. One row of 5000 records is 410000
  // bytes long, but its columns are only 82 bytes high, so it passes.
  if (row_bytes + PAGE_EXTRA > page_limit && column_bytes + PAGE_EXTRA > page_limit) {
    code = store_error::NO_PAGE_SHAPE;
    return nullptr;
  }
  std::optional<BlockShape> shape;
  // The first comparison bounds row_bytes to 65519, so the multiplication by a 32-bit row count
  // cannot overflow.
  if (row_bytes <= page_limit && row_bytes * request.rows + PAGE_EXTRA <= page_limit) {
    shape = BlockShape{request.rows, request.columns, 1, 1};  // the whole array is one page
  } else {
    shape = find_block_shape(request.rows, request.columns, request.element_size, page_limit);
  }
  // Buffer numbers are kept as 32-bit signed values with -1 for none, and there are never more
  // buffers than pages, so this bound covers them too.
  if (!shape || shape->block_count() > INT32_MAX) {
    code = store_error::NO_PAGE_SHAPE;
    return nullptr;
  }
  const std::uint64_t page_bytes = shape->block_elements() * request.element_size;
  // More buffers than pages would never be filled. A cache of 65625 bytes with pages of 32800
  // gives 65625 / 32810 = 2.
  const std::uint64_t buffers = std::min<std::uint64_t>(
      static_cast<std::uint64_t>(cache) / (page_bytes + BUFFER_EXTRA), shape->block_count());
  // A tiny cache can end here: 18 bytes with a page of 9 gives 18 / 19 = 0.
  if (buffers == 0) {
    code = store_error::NO_PAGE_SHAPE;
    return nullptr;
  }

  std::unique_ptr<swap_file_store> store(new (std::nothrow) swap_file_store(env, request, *shape));
  // Memory is taken before the file is made, so a failure here leaves nothing on disk.
  if (store == nullptr || !store->allocate(static_cast<std::size_t>(buffers))) {
    code = store_error::NO_MEMORY;
    return nullptr;
  }
  Status opened = store->open_file(request);
  if (!opened) {
    // The bare system number, without 10000 added, lets the caller tell a file that could not be
    // made from one that could not be written.
    code = static_cast<std::uint16_t>(opened.number());
    return nullptr;
  }
  if (const Status written = store->write_header(); !written) {
    code = system_code(written);
    // A half-made file is never left behind, whatever the options say.
    static_cast<void>(store->file_->close());
    // With file_ empty, the destructor's release() skips the file; otherwise a kept file would get
    // its header written once more.
    store->file_.reset();
    if (!store->name_.empty()) static_cast<void>(env.remove(store->name_));
    return nullptr;
  }
  return store;
}

std::string swap_file_variant(const std::string& name, int variant) {
  if (variant == 0) return name;
  std::size_t base = name.size();
  // The search runs backwards and stops at a path separator, so only a dot in the last part of the
  // path counts as the start of an extension.
  for (std::size_t k = name.size(); k > 0 && !is_path_separator(name[k - 1]); --k) {
    if (name[k - 1] == '.') {
      base = k - 1;
      break;
    }
  }
  std::string number = std::to_string(variant);
  // Pads to three digits, so 12 becomes 012. The min keeps the unsigned subtraction from wrapping
  // for longer numbers.
  number.insert(0, 3 - std::min<std::size_t>(number.size(), 3), '0');
  return name.substr(0, base) + "." + number;
}

Status swap_file_store::open_file(const StoreRequest& request) {
  const bool deleted = (request.options & STORE_DELETE_SWAP) != 0;
  // A name that nothing has, never followed through a link: another run in
  // the same directory, or a file of that name, is left alone.
  Status status = Status::error(EEXIST);
  // The starting status lets the first round run. Variants 0 to 999 are tried in turn until one is
  // created or fails for a reason other than being taken; if all are taken, EEXIST is returned.
  for (int variant = 0; variant <= SWAP_FILE_VARIANTS && status.number() == EEXIST; ++variant) {
    const std::string name = swap_file_variant(request.swap_name, variant);
    Result<std::unique_ptr<PagedFile>> file =
        env().create_paged(name, deleted ? PagedLifetime::removed_at_close : PagedLifetime::kept);
    status = file.status();
    if (file) {
      file_ = std::move(file.value());
      // A file removed at close has no name left to remove.
      if (!deleted) name_ = name;
    }
  }
  return status;
}

// page_bytes_ is the size of a full page and is used for every page, even one that the array fills
// only in part, so pages lie at equal steps in the file.
swap_file_store::swap_file_store(Env& env, const StoreRequest& request, const BlockShape& shape)
    : record_store(env, request),
      shape_(shape),
      page_bytes_(shape.block_elements() * request.element_size) {}

// Returns false as soon as one allocation fails; what was already taken is freed with the store.
bool swap_file_store::allocate(std::size_t buffers) {
  const auto pages = static_cast<std::size_t>(shape_.block_count());
  buffers_.reset(new (std::nothrow) PageBuffer[buffers]);
  positions_.reset(new (std::nothrow) std::uint64_t[pages]);
  buffer_of_page_.reset(new (std::nothrow) std::int32_t[pages]);
  if (buffers_ == nullptr || positions_ == nullptr || buffer_of_page_ == nullptr) return false;
  // The arrays come uninitialised from new. Position 0 can mean "never written" because the header
  // occupies the start of the file.
  std::fill_n(positions_.get(), pages, 0);
  std::fill_n(buffer_of_page_.get(), pages, NO_BUFFER);
  buffer_count_ = buffers;
  for (std::size_t b = 0; b < buffers; ++b) {
    buffers_[b].data.reset(new (std::nothrow) std::uint8_t[page_bytes_]);
    if (buffers_[b].data == nullptr) return false;
  }
  return true;
}

// Writes the header and the whole position table in one piece, so each call brings the file up to
// date with positions_. Four pages make 32 + 4 * 8 = 64 bytes.
Status swap_file_store::write_header() {
  const auto pages = static_cast<std::size_t>(shape_.block_count());
  const std::size_t bytes = HEADER_BYTES + pages * 8;
  std::unique_ptr<std::uint8_t[]> image(new (std::nothrow) std::uint8_t[bytes]);
  if (image == nullptr) return Status::error(ENOMEM);
  std::uint8_t* p = image.get();
  // Only the fixed header needs clearing, for the bytes no field below covers; the loop fills the
  // entire table.
  std::memset(p, 0, HEADER_BYTES);
  std::memcpy(p, "LARRAY", 6);
  store_u32(p + 8, rows());
  store_u32(p + 12, columns());
  store_u16(p + 16, element_size());
  store_u32(p + 18, shape_.block_rows);
  store_u32(p + 22, shape_.block_columns);
  store_u32(p + 26, static_cast<std::uint32_t>(pages));
  for (std::size_t k = 0; k < pages; ++k) store_u64(p + HEADER_BYTES + k * 8, positions_[k]);
  return file_->write_at(0, p, bytes);
}

// Returns the buffer holding the element's page and sets element to its index within that page.
// The reference is good only until the next call, which may give the buffer to another page.
swap_file_store::PageBuffer& swap_file_store::buffer_for(std::uint32_t row, std::uint32_t column,
                                                         std::uint64_t& element) {
  const BlockShape::Place place = shape_.locate(row, column);
  element = place.element;
  std::int32_t b = buffer_of_page_[place.block];
  if (b == NO_BUFFER) {
    // The first free buffer, else the one used longest ago.
    std::size_t chosen = 0;
    bool found_free = false;
    for (std::size_t k = 0; k < buffer_count_; ++k) {
      if (!buffers_[k].in_use) {
        chosen = k;
        found_free = true;
        break;
      }
      // Stamps matter only when no buffer is free, since a free one found later in the scan
      // overrides this choice.
      if (buffers_[k].stamp < buffers_[chosen].stamp) chosen = k;
    }
    PageBuffer& buffer = buffers_[chosen];
    if (!found_free) {
      // This must come before the buffer takes its new page number, because write_back finds the
      // file position through buffer.page.
      if (buffer.changed) write_back(buffer);
      buffer_of_page_[buffer.page] = NO_BUFFER;
    }
    // A page never written keeps whatever the buffer held.
    if (const std::uint64_t position = positions_[place.block]; position != 0) {
      // After a failed read the page still counts as loaded, so further accesses go on with
      // damaged contents and do not report again while it stays cached.
      if (const Status read = file_->read_at(position, buffer.data.get(), page_bytes_); !read) {
        fail(system_code(read));
      }
    }
    buffer.in_use = true;
    buffer.changed = false;
    buffer.page = place.block;
    b = static_cast<std::int32_t>(chosen);
    buffer_of_page_[place.block] = b;
  }
  PageBuffer& buffer = buffers_[static_cast<std::size_t>(b)];
  // The 16-bit counter wraps after 65535. Old stamps would then look newer than new ones, so all
  // are set to 0 and the order of use builds up again from there.
  if (++use_counter_ == 0) {
    for (std::size_t k = 0; k < buffer_count_; ++k) buffers_[k].stamp = 0;
  }
  buffer.stamp = use_counter_;
  return buffer;
}

void swap_file_store::write_back(PageBuffer& buffer) {
  std::uint64_t& position = positions_[buffer.page];
  if (position == 0) {
    // A page gets its place at its first write and keeps it. With four pages of 32800 bytes, the
    // first written goes to 64 and the second to 32864.
    position = HEADER_BYTES + shape_.block_count() * 8 + pages_written_ * page_bytes_;
    ++pages_written_;
    // The table goes out before the page, and the sync at the end covers both.
    if ((options() & STORE_SYNC_PAGES) != 0) {
      if (const Status written = write_header(); !written) fail(system_code(written));
    }
  }
  if (const Status written = file_->write_at(position, buffer.data.get(), page_bytes_); !written) {
    fail(system_code(written));
  }
  buffer.changed = false;
  if ((options() & STORE_SYNC_PAGES) != 0 && !file_->sync()) {
    fail(store_error::SWAP_COMMIT_REFUSED);
  }
}

void swap_file_store::read_element(std::uint32_t row, std::uint32_t column, void* out) {
  std::uint64_t element = 0;
  PageBuffer& buffer = buffer_for(row, column, element);
  std::memcpy(out, buffer.data.get() + element * element_size(), element_size());
}

void swap_file_store::write_element(std::uint32_t row, std::uint32_t column, const void* in) {
  std::uint64_t element = 0;
  PageBuffer& buffer = buffer_for(row, column, element);
  std::memcpy(buffer.data.get() + element * element_size(), in, element_size());
  // Set after buffer_for, which clears the flag when it loads a page.
  buffer.changed = true;
}

void swap_file_store::release() {
  if (file_ != nullptr) {
    if ((options() & STORE_DELETE_SWAP) != 0) {
      // Its name went when it was made; closing it frees the space.
      static_cast<void>(file_->close());
      file_.reset();
    } else {
      // Pages still only in the cache go out first, so that the header written next holds their
      // positions.
      for (std::size_t k = 0; k < buffer_count_; ++k) {
        if (buffers_[k].in_use && buffers_[k].changed) write_back(buffers_[k]);
      }
      if (const Status written = write_header(); !written) fail(system_code(written));
      if (const Status closed = file_->close(); !closed) fail(system_code(closed));
      file_.reset();
    }
  }
  buffers_.reset();
  positions_.reset();
  buffer_of_page_.reset();
  buffer_count_ = 0;
}

}  // namespace orven
