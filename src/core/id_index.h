#pragma once
// Animal IDs seen so far, each with where it was first seen (a line number, a position):
// a repeated animal is found in one look-up as the IDs go by, and an ID is found again
// among many. One flat open-addressing table, at most half full, in the run's zero-filled,
// huge-page memory (core/arrays.h): an insert allocates nothing of its own, and a caller
// that knows the next IDs can have their slots fetched ahead (prefetch), so that a million
// inserts cost a few milliseconds rather than a cache miss each.
#include <cstdint>
#include <optional>

#include "core/arrays.h"

namespace mbs {

class IdIndex {
 public:
  // `expected`: how many IDs will come, when known, so that the table is sized once.
  explicit IdIndex(std::int64_t expected = 0);

  // Adds `id`, seen at `where` (>= 0). When the ID is there already, keeps the first and
  // returns its place.
  std::optional<std::int64_t> insert(std::int32_t id, std::int64_t where);
  // Where `id` was first seen, if it was.
  std::optional<std::int64_t> find(std::int32_t id) const;
  // Starts loading the slot where `id` would go: a hint, a few IDs before its insert.
  void prefetch(std::int32_t id) const { __builtin_prefetch(&slots_[home(id)]); }
  std::int64_t size() const { return size_; }

 private:
  struct Slot {
    std::int32_t id;
    std::int64_t where_plus_1;  // 0: empty, so that fresh (zero-filled) memory is an empty table
  };
  std::int64_t home(std::int32_t id) const {
    // IDs are often consecutive numbers: Fibonacci hashing spreads them over the high
    // bits, which then scale to the table's size (any size, not only powers of two).
    const std::uint64_t mixed = std::uint64_t{static_cast<std::uint32_t>(id)} * 0x9E3779B97F4A7C15ull;
    return static_cast<std::int64_t>((static_cast<unsigned __int128>(mixed) * n_slots_) >> 64);
  }
  void grow();

  Array1<Slot> slots_;       // at most half full
  std::uint64_t n_slots_ = 0;
  std::int64_t size_ = 0;
};

}  // namespace mbs
