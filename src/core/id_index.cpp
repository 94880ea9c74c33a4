/*
 * Open-addressing lookup with linear probing: insert and find both start at an ID's home slot and
 * step on, wrapping at the end, until they meet the ID or an empty slot.
 */
#include "core/id_index.h"

#include <algorithm>
#include <utility>

namespace mbs {
namespace {

constexpr std::int64_t kFewestSlots = 64;

}  // namespace

IdIndex::IdIndex(std::int64_t expected)
    : slots_(std::max(kFewestSlots, 2 * expected)), n_slots_(static_cast<std::uint64_t>(slots_.size())) {}

std::optional<std::int64_t> IdIndex::insert(std::int32_t id, std::int64_t where) {
  // Growing before the probe keeps an empty slot in the table, without which the loops here and in
  // find would not end: with 64 slots, the 33rd insert doubles them.
  if ((size_ + 1) * 2 > slots_.size()) grow();
  for (std::int64_t s = home(id);; s = s + 1 == slots_.size() ? 0 : s + 1) {
    Slot& slot = slots_[s];
    if (slot.where_plus_1 == 0) {
      slot = Slot{id, where + 1};
      ++size_;
      return std::nullopt;
    }
    if (slot.id == id) return slot.where_plus_1 - 1;
  }
}

std::optional<std::int64_t> IdIndex::find(std::int32_t id) const {
  for (std::int64_t s = home(id);; s = s + 1 == slots_.size() ? 0 : s + 1) {
    const Slot& slot = slots_[s];
    if (slot.where_plus_1 == 0) return std::nullopt;
    if (slot.id == id) return slot.where_plus_1 - 1;
  }
}

void IdIndex::grow() {
  Array1<Slot> old(slots_.size() * 2);
  std::swap(old, slots_);
  // home() scales by n_slots_, so it must be current before the re-inserts.
  n_slots_ = static_cast<std::uint64_t>(slots_.size());
  size_ = 0;
  for (std::int64_t s = 0; s < old.size(); ++s) {
    if (old[s].where_plus_1 != 0) insert(old[s].id, old[s].where_plus_1 - 1);
  }
}

}  // namespace mbs
