#pragma once
// Animal IDs seen so far, each with where it was first seen (a line number, a position):
// a repeated animal is found in one look-up as the IDs go by, and an ID is found again
// among many. One flat open-addressing table, twice the IDs' count in slots, so that an
// insert costs no allocation of its own and stays cheap beside the reading of an animal.
#include <cstdint>
#include <optional>
#include <vector>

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
  std::int64_t size() const { return size_; }

 private:
  struct Slot {
    std::int32_t id;
    std::int64_t where;  // -1: empty
  };
  std::size_t home(std::int32_t id) const;
  void grow();

  std::vector<Slot> slots_;  // a power of two, at most half full
  std::int64_t size_ = 0;
};

}  // namespace mbs
