#include "core/arrays.h"

#include <sys/mman.h>
#include <sys/sysinfo.h>

#include <atomic>
#include <cstdlib>
#include <limits>

#include "core/io_error.h"

namespace mbs {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// A mapping advised for huge pages costs one fault per 2 MB, about 0.15 ms to clear the
// page, instead of 512 faults of 10 to 15 us each. From 128 KB up (where the heap would
// map fresh pages too) that is cheaper even when most of the huge page goes unused: the
// input buffers, the chunks' texts and digits and the per-locus tables are of this size,
// and their faults were a fifth of a stored run's time. Below it, the heap.
constexpr std::size_t kMapThreshold = std::size_t{128} << 10;

// Mapped memory is only committed when touched, so the kernel grants any size, and a
// garbled count in an input file would end in the out-of-memory killer halfway through
// filling an array. Mapped blocks are therefore held to what the machine has (memory and
// swap), and a larger demand is error 41 before anything is touched.
std::atomic<std::size_t> mapped_bytes{0};

std::size_t memory_budget() {
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return std::numeric_limits<std::size_t>::max();
  return (static_cast<std::size_t>(info.totalram) + info.totalswap) * info.mem_unit;
}

}  // namespace

std::int64_t checked_element_count(std::int64_t rows, std::int64_t cols, std::size_t element_size) {
  if (rows < 0) rows = 0;
  if (cols < 0) cols = 0;
  std::int64_t count = 0;
  std::int64_t bytes = 0;
  if (__builtin_mul_overflow(rows, cols, &count) ||
      __builtin_mul_overflow(count, static_cast<std::int64_t>(element_size), &bytes)) {
    fail_io(IoErrorCode::size_overflow);
  }
  return count;
}

void AlignedBlockDeleter::operator()(void* p) const {
  if (bytes >= kMapThreshold) {
    munmap(p, bytes);
    mapped_bytes -= bytes;
  } else {
    std::free(p);
  }
}

AlignedBlock allocate_block(std::int64_t count, std::size_t element_size) {
  std::size_t bytes = static_cast<std::size_t>(count) * element_size;
  if (bytes < kMapThreshold) {
    // calloc(0) may return null; one byte keeps "allocated" distinct from "absent".
    void* p = std::calloc(bytes == 0 ? 1 : bytes, 1);
    if (p == nullptr) fail_io(IoErrorCode::out_of_memory);
    return AlignedBlock(p, AlignedBlockDeleter{bytes});
  }
  // Map 2 MB more than needed, then trim both ends to a 2 MB-aligned block of whole huge
  // pages, so that the kernel can back all of it with huge pages.
  std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  if (rounded < bytes || rounded > std::numeric_limits<std::size_t>::max() - kHugePage) {
    fail_io(IoErrorCode::size_overflow);
  }
  static const std::size_t budget = memory_budget();
  if (rounded > budget || mapped_bytes.load() > budget - rounded) fail_io(IoErrorCode::out_of_memory);
  std::size_t mapped = rounded + kHugePage;
  void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (raw == MAP_FAILED) fail_io(IoErrorCode::out_of_memory);
  auto start = reinterpret_cast<std::uintptr_t>(raw);
  std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  std::size_t head = aligned - start;
  if (head > 0) munmap(raw, head);
  std::size_t tail = mapped - head - rounded;
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + rounded), tail);
  madvise(reinterpret_cast<void*>(aligned), rounded, MADV_HUGEPAGE);
  mapped_bytes += rounded;
  return AlignedBlock(reinterpret_cast<void*>(aligned), AlignedBlockDeleter{rounded});
}

std::uint64_t allocated_bytes(std::uint64_t bytes) {
  if (bytes < kMapThreshold) return bytes;
  return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

void populate_block(void* data, std::size_t bytes) {
  if (data == nullptr || bytes < kMapThreshold) return;
  // A mapped block starts on a huge page and spans whole ones (allocate_block).
  const std::size_t mapped = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  (void)madvise(data, mapped, MADV_POPULATE_WRITE);
}

}  // namespace mbs
