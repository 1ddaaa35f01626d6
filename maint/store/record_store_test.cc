/*
 * Checks the store from the outside: which kind of storage a request gets, how an array is cut
 * into blocks or pages, which page the cache gives up, and what a failure leaves behind. The tests
 * shape a request with one_row, pass it to record_store::create and compare what get returns with
 * the pattern that element computes. FaultEnv counts the calls to the system and makes a chosen
 * one fail, so page traffic and error codes can be checked without looking inside the store.
 * TempDir gives each swap file a directory whose entries can be inspected.
 */
#include "maint/store/record_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "common/stat_rec.h"
#include "maint/store/block_shape.h"
#include "maint/store/swap_file_store.h"
#include "tests/support/fault_env.h"
#include "tests/support/temp_dir.h"

namespace orven {
namespace {

using testing::FaultEnv;
using testing::file_exists;
using testing::Op;
using testing::TempDir;

// At 82 bytes, 799 records end one byte short of BLOCK_LIMIT and the 800th goes past it, which is
// why these two counts recur below.
constexpr std::uint16_t RECORD = 82;

// Rows and kind order keep their defaults, so memory is tried first and the swap file last; the
// budget decides which of them is taken.
StoreRequest one_row(std::uint32_t n, std::int64_t budget, const std::string& swap_name) {
  StoreRequest request;
  request.columns = n;
  request.element_size = RECORD;
  request.memory_budget = budget;
  request.options = STORE_DELETE_SWAP;
  request.swap_name = swap_name;
  return request;
}

// Byte k is (i * 31 + k) modulo 256, so neighbouring elements differ and a wrong offset shows. The
// pattern repeats every 256 elements; the same place in the next page of 400 still differs, by 400
// * 31 modulo 256 = 112.
std::vector<std::uint8_t> element(std::uint32_t i) {
  std::vector<std::uint8_t> e(RECORD);
  for (std::size_t k = 0; k < e.size(); ++k) e[k] = static_cast<std::uint8_t>(i * 31 + k);
  return e;
}

// All puts come before the first get, so a store with a small cache must write its early pages out
// and load them again. The ASSERT leaves only this helper; the calling test goes on after it.
void fill_and_check(record_store& store, std::uint32_t n) {
  for (std::uint32_t i = 0; i < n; ++i) store.put(i, element(i).data());
  std::vector<std::uint8_t> got(RECORD);
  for (std::uint32_t i = 0; i < n; ++i) {
    store.get(i, got.data());
    ASSERT_EQ(got, element(i)) << "element " << i;
  }
}

TEST(BlockShape, OneRowOfRecords) {
  auto shape = find_block_shape(1, 799, RECORD, BLOCK_LIMIT);  // 65518 bytes
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->block_count(), 1u);
  EXPECT_EQ(shape->block_columns, 799u);

  // One record too many gives two even blocks of 400, not 799 and 1. Column 401 is therefore
  // element 1 of block 1.
  shape = find_block_shape(1, 800, RECORD, BLOCK_LIMIT);  // 65600 bytes
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->block_count(), 2u);
  EXPECT_EQ(shape->block_columns, 400u);
  EXPECT_EQ(shape->locate(0, 399).block, 0u);
  EXPECT_EQ(shape->locate(0, 400).block, 1u);
  EXPECT_EQ(shape->locate(0, 401).element, 1u);

  // Far beyond the old 16374-block table: ten million records.
  shape = find_block_shape(1, 10'000'000, RECORD, BLOCK_LIMIT);
  ASSERT_TRUE(shape);
  // Only the two rules that matter are checked here: a block stays within the limit, and the
  // blocks together cover every record. The product may exceed the record count, because the last
  // block can be partly empty.
  EXPECT_LE(shape->block_elements() * RECORD, BLOCK_LIMIT);
  EXPECT_GE(shape->block_count() * shape->block_elements(), 10'000'000u);
}

TEST(BlockShape, CutsTheDimensionThatWastesLess) {
  // 300 x 300 bytes: 2 groups of rows waste nothing; neither do 2 of
  // columns, and the columns win the tie.
  auto shape = find_block_shape(300, 300, 1, 65519);
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->block_rows, 300u);
  EXPECT_EQ(shape->block_columns, 150u);
  // 3 rows x 100000 columns: cutting the 3 rows into 5 groups wastes 2 rows,
  // cutting the columns wastes nothing.
  shape = find_block_shape(3, 100000, 1, 65519);
  ASSERT_TRUE(shape);
  // 300000 bytes need five blocks of at most 65519; each takes all 3 rows and 20000 columns, 60000
  // bytes.
  EXPECT_EQ(shape->block_rows, 3u);
  EXPECT_EQ(shape->block_count(), 5u);
  // An element larger than the limit has no shape.
  EXPECT_FALSE(find_block_shape(1, 2, 65535, 65519));
}

TEST(RecordStore, MemoryKindHolds799And800Records) {
  FaultEnv env;
  // One count fills a single block, the other needs two, so the second run also crosses a block
  // boundary.
  for (std::uint32_t n : {799u, 800u}) {
    auto created = record_store::create(env, one_row(n, 1 << 20, "unused"));
    ASSERT_TRUE(created.store) << n;
    EXPECT_EQ(created.store->kind(), StoreKind::memory);
    EXPECT_EQ(created.store->element_size(), RECORD);
    fill_and_check(*created.store, n);
  }
}

TEST(RecordStore, ZeroDimensionsOrElementSizeAreRefused) {
  FaultEnv env;
  TempDir dir;
  StoreRequest request = one_row(10, 1 << 20, dir.file("swap"));
  // The order has four places to fill, so the swap file is repeated. It stands behind memory here
  // to show that a bad request does not reach the point of making a file.
  request.kind_order = {StoreKind::memory, StoreKind::swap_file, StoreKind::swap_file,
                        StoreKind::swap_file};
  StoreRequest zero_rows = request;
  zero_rows.rows = 0;
  StoreRequest zero_columns = request;
  zero_columns.columns = 0;
  StoreRequest zero_size = request;
  zero_size.element_size = 0;
  EXPECT_EQ(record_store::create(env, zero_rows).reason, store_error::BAD_DIMENSIONS);
  EXPECT_EQ(record_store::create(env, zero_columns).reason, store_error::BAD_DIMENSIONS);
  EXPECT_EQ(record_store::create(env, zero_size).reason, store_error::ZERO_ELEMENT_SIZE);
  EXPECT_FALSE(record_store::create(env, zero_size).store);
  EXPECT_FALSE(file_exists(dir.file("swap")));
}

TEST(RecordStore, SmallBudgetFallsToTheSwapFileAndDisposalRemovesIt) {
  FaultEnv env;
  TempDir dir;
  const std::string swap = dir.file("TMP$$TMP.TMP");
  const std::uint32_t n = 5000;  // 410000 bytes
  // The array is larger than the 200000 bytes allowed, so memory is refused and the order moves on
  // to the swap file.
  auto created = record_store::create(env, one_row(n, 200000, swap));
  ASSERT_TRUE(created.store);
  EXPECT_EQ(created.store->kind(), StoreKind::swap_file);
  // The file is removed from the directory as soon as it is open: no name is
  // left behind, however the program ends.
  EXPECT_FALSE(file_exists(swap));
  EXPECT_TRUE(dir.entries().empty());
  fill_and_check(*created.store, n);
  EXPECT_EQ(created.store->last_error(), 0);
  created.store->dispose();
  EXPECT_TRUE(dir.entries().empty());

  // Without a kind that fits: the reason of the last attempt.
  StoreRequest memory_only = one_row(n, 200000, swap);
  // With the swap file out of the order and the other two kinds skipped, memory makes the only
  // real attempt, and its code is the one reported.
  memory_only.kind_order = {StoreKind::memory, StoreKind::expanded, StoreKind::extended,
                            StoreKind::expanded};
  // The assignment destroys the first store, which was already disposed of; its destructor's
  // second dispose() must do nothing.
  created = record_store::create(env, memory_only);
  EXPECT_FALSE(created.store);
  EXPECT_EQ(created.reason, store_error::NO_MEMORY);
  EXPECT_FALSE(file_exists(swap));
}

TEST(RecordStore, SwapFileNameThatIsTakenIsLeftAlone) {
  FaultEnv env;
  TempDir dir;
  // Another file, and a link to one, under the names the store would use.
  const std::string victim = dir.file("victim");
  testing::write_file(victim, "someone's data");
  testing::write_file(dir.file("TMP$$TMP.TMP"), "another run's swap file");
  // Opening this name through the link would overwrite the victim file. The names .TMP and .001
  // are both taken, so the store has to settle on .002.
  ASSERT_EQ(::symlink(victim.c_str(), dir.file("TMP$$TMP.001").c_str()), 0);
  StoreRequest request = one_row(5000, 100000, dir.file("TMP$$TMP.TMP"));
  request.options = 0;  // kept, so that the name chosen can be seen
  auto created = record_store::create(env, request);
  ASSERT_TRUE(created.store) << created.reason;
  fill_and_check(*created.store, 5000);
  created.store->dispose();
  EXPECT_EQ(created.store->last_error(), 0);
  EXPECT_EQ(testing::read_file(victim), "someone's data");
  EXPECT_EQ(testing::read_file(dir.file("TMP$$TMP.TMP")), "another run's swap file");
  EXPECT_EQ(testing::read_file(dir.file("TMP$$TMP.002")).substr(0, 6), "LARRAY");
}

// Variant 0 is the name itself. Others replace the extension, or add one if there is none; the dot
// in dir.d belongs to the directory and must stay.
TEST(RecordStore, SwapFileVariantsReplaceTheExtension) {
  EXPECT_EQ(swap_file_variant("TMP$$TMP.TMP", 0), "TMP$$TMP.TMP");
  EXPECT_EQ(swap_file_variant("TMP$$TMP.TMP", 1), "TMP$$TMP.001");
  EXPECT_EQ(swap_file_variant("dir.d/swap", 12), "dir.d/swap.012");
  EXPECT_EQ(swap_file_variant("swap", 999), "swap.999");
}

TEST(RecordStore, SwapFileKeepsTheMostRecentlyUsedPage) {
  FaultEnv env;
  TempDir dir;
  // Pages of 400 records (two per 800); room for two buffers of 32800 bytes.
  // The page limit is half the cache, so 400 records fit and 401 do not.
  constexpr std::uint32_t PER_PAGE = 400;
  // The budget is 65625 bytes, so the page limit is 32812: 400 records take 32800 bytes and 401
  // would take 32882. Each buffer costs 32810, and two of them fit with 5 bytes to spare.
  StoreRequest request = one_row(4 * PER_PAGE, 2 * (32800 + 10) + 5, dir.file("swap"));
  request.kind_order = {StoreKind::swap_file, StoreKind::memory, StoreKind::memory,
                        StoreKind::memory};
  auto created = record_store::create(env, request);
  ASSERT_TRUE(created.store) << created.reason;
  record_store& store = *created.store;
  ASSERT_EQ(store.kind(), StoreKind::swap_file);
  // Every page written once; a page is read back only when it is not cached.
  fill_and_check(store, 4 * PER_PAGE);
  std::vector<std::uint8_t> e(RECORD);
  // Touches the first element of a page and returns how many file reads that took: 0 when the page
  // was cached, 1 when it had to be loaded.
  const auto reads_of = [&](std::uint32_t page) {
    const int before = env.calls(Op::paged_read);
    store.get(page * PER_PAGE, e.data());
    return env.calls(Op::paged_read) - before;
  };
  // The check above ended by reading pages 2 and 3, so these are cached and page 0 is not. Loading
  // 0 and then 1 pushes both out, and the repeated use of 0 makes page 1 the oldest when page 2 is
  // wanted.
  EXPECT_EQ(reads_of(0), 1);
  EXPECT_EQ(reads_of(1), 1);
  EXPECT_EQ(reads_of(0), 0);
  EXPECT_EQ(reads_of(2), 1) << "takes the buffer of page 1, used longest ago";
  EXPECT_EQ(reads_of(0), 0);
  EXPECT_EQ(reads_of(2), 0);
  EXPECT_EQ(reads_of(1), 1);
}

TEST(RecordStore, SwapFileFailuresAreRecordedAsLastError) {
  for (Op op : {Op::paged_write, Op::paged_read}) {
    // A new environment for each operation starts its call counts and its injected failure afresh.
    FaultEnv env;
    TempDir dir;
    const std::string swap = dir.file("swap");
    auto created = record_store::create(env, one_row(5000, 100000, swap));
    ASSERT_TRUE(created.store);
    ASSERT_EQ(created.store->kind(), StoreKind::swap_file);
    std::vector<std::uint16_t> reported;
    created.store->set_error_procedure([&](std::uint16_t code) { reported.push_back(code); });
    // The first page write after creation (the header was written before),
    // or the first page read back.
    env.fail_nth(op, op == Op::paged_write ? env.calls(op) + 1 : 1, ENOSPC);
    // A page holds at most 609 records here (50000 / 82), so 5000 records need at least nine pages
    // and the cache must write and reload some. The bytes read back are not compared, because the
    // failed page may be damaged.
    for (std::uint32_t i = 0; i < 5000; ++i) created.store->put(i, element(i).data());
    std::vector<std::uint8_t> got(RECORD);
    for (std::uint32_t i = 0; i < 5000; ++i) created.store->get(i, got.data());
    EXPECT_TRUE(env.injected());
    EXPECT_EQ(created.store->last_error(), store_error::SWAP_SYSTEM_ERROR + ENOSPC);
    // Exactly one report is expected: the store carries on after the failure, and later accesses
    // that succeed leave last_error() as it was.
    EXPECT_EQ(reported, (std::vector<std::uint16_t>{static_cast<std::uint16_t>(10000 + ENOSPC)}));
    created.store.reset();
    EXPECT_FALSE(file_exists(swap));
  }
}

TEST(RecordStore, SwapFileThatCannotBeMadeFailsTheKind) {
  FaultEnv env;
  TempDir dir;
  // An error other than a taken name ends the search for a free one at once. The reason is the
  // bare system number, without the 10000 that marks a failed write.
  env.fail_nth(Op::open, 1, EACCES);
  auto created = record_store::create(env, one_row(5000, 100000, dir.file("swap")));
  EXPECT_FALSE(created.store);
  EXPECT_EQ(created.reason, EACCES);

  // Counting starts again, so that call 1 means the first page write of the next creation.
  env.reset_counts();
  env.fail_nth(Op::paged_write, 1, EIO);  // the header
  created = record_store::create(env, one_row(5000, 100000, dir.file("swap")));
  EXPECT_FALSE(created.store);
  EXPECT_EQ(created.reason, store_error::SWAP_SYSTEM_ERROR + EIO);
  EXPECT_FALSE(file_exists(dir.file("swap")));
}

TEST(RecordStore, SwapFileKeptConsistentWhenAsked) {
  FaultEnv env;
  TempDir dir;
  StoreRequest request = one_row(5000, 100000, dir.file("swap"));
  request.options = STORE_DELETE_SWAP | STORE_SYNC_PAGES;
  auto created = record_store::create(env, request);
  ASSERT_TRUE(created.store);
  created.store->set_error_procedure([](std::uint16_t) {});
  for (std::uint32_t i = 0; i < 5000; ++i) created.store->put(i, element(i).data());
  const int synced = env.calls(Op::sync);
  EXPECT_GT(synced, 0);  // after every page written
  // The next sync after the puts is refused. The page itself was written, so the contents still
  // compare equal and only last_error() tells of the failure.
  env.fail_nth(Op::sync, synced + 1);
  fill_and_check(*created.store, 5000);
  EXPECT_EQ(created.store->last_error(), store_error::SWAP_COMMIT_REFUSED);
}

TEST(RecordStore, SwapFileWithoutDeletionStaysWithEveryPage) {
  FaultEnv env;
  TempDir dir;
  StoreRequest request = one_row(5000, 100000, dir.file("swap"));
  request.options = 0;
  auto created = record_store::create(env, request);
  ASSERT_TRUE(created.store);
  record_store& store = *created.store;
  // Nothing is read back, so the last pages written exist only in the cache until dispose() writes
  // them out.
  for (std::uint32_t i = 0; i < 5000; ++i) store.put(i, element(i).data());
  store.dispose();
  EXPECT_EQ(store.last_error(), 0);
  const std::string image = testing::read_file(dir.file("swap"));
  ASSERT_GE(image.size(), 32u);
  EXPECT_EQ(image.substr(0, 6), "LARRAY");
  // Offset 26 of the header holds the page count; the table of 8-byte positions starts at offset
  // 32.
  const std::uint32_t pages = load_u32(reinterpret_cast<const std::uint8_t*>(image.data()) + 26);
  EXPECT_GT(pages, 1u);
  ASSERT_GE(image.size(), 32 + pages * 8);
  // Every page has a position now: none was left in the cache only.
  for (std::uint64_t k = 0; k < pages; ++k) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(image.data()) + 32 + k * 8;
    // The two halves of the 64-bit position are joined with OR, so the result is 0 only when the
    // whole position is 0, the mark of a page never written.
    EXPECT_NE(load_u32(p) | load_u32(p + 4), 0u) << "page " << k;
  }
}

TEST(RecordStore, IndexChecksWhenAsked) {
  FaultEnv env;
  StoreRequest request = one_row(10, 1 << 20, "unused");
  request.options = STORE_CHECK_INDICES;
  auto created = record_store::create(env, request);
  ASSERT_TRUE(created.store);
  created.store->set_error_procedure([](std::uint16_t) {});
  std::vector<std::uint8_t> e = element(1);
  // Valid indices are row 0 and columns 0 to 9, so each of the two calls is one past the end in
  // one dimension. The second code replaces the first.
  created.store->put(0, 10, e.data());
  EXPECT_EQ(created.store->last_error(), store_error::COLUMN_OUT_OF_RANGE);
  created.store->put(1, 0, e.data());
  EXPECT_EQ(created.store->last_error(), store_error::ROW_OUT_OF_RANGE);
}

TEST(RecordStore, DefaultErrorProcedureRingsTheBell) {
  FaultEnv env;
  StoreRequest request = one_row(10, 1 << 20, "unused");
  request.options = STORE_CHECK_INDICES;
  auto created = record_store::create(env, request);
  ASSERT_TRUE(created.store);
  std::vector<std::uint8_t> e(RECORD);
  // No error procedure is set here, so the default one writes the bell character to the
  // environment's console. With the bell off, the second failure must leave that text unchanged.
  created.store->get(0, 99, e.data());
  EXPECT_EQ(env.console_text(), "\a");
  created.store->set_bell(false);
  created.store->get(0, 99, e.data());
  EXPECT_EQ(env.console_text(), "\a");
}

}  // namespace
}  // namespace orven
