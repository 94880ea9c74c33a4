#include "core/id_index.h"

#include <bit>

namespace mbs {
namespace {

constexpr std::size_t kFewestSlots = 64;

std::size_t slots_for(std::int64_t ids) {
  const auto wanted = static_cast<std::size_t>(ids < 0 ? 0 : ids) * 2;
  return std::bit_ceil(wanted < kFewestSlots ? kFewestSlots : wanted);
}

}  // namespace

IdIndex::IdIndex(std::int64_t expected) : slots_(slots_for(expected), Slot{0, -1}) {}

// IDs are often consecutive numbers: Fibonacci hashing spreads them over the table's high
// bits, where the slot is taken from.
std::size_t IdIndex::home(std::int32_t id) const {
  const std::uint64_t mixed = static_cast<std::uint64_t>(static_cast<std::uint32_t>(id)) * 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(mixed >> (64 - std::countr_zero(slots_.size())));
}

std::optional<std::int64_t> IdIndex::insert(std::int32_t id, std::int64_t where) {
  if (static_cast<std::size_t>(size_ + 1) * 2 > slots_.size()) grow();
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t s = home(id);; s = (s + 1) & mask) {
    Slot& slot = slots_[s];
    if (slot.where < 0) {
      slot = Slot{id, where};
      ++size_;
      return std::nullopt;
    }
    if (slot.id == id) return slot.where;
  }
}

std::optional<std::int64_t> IdIndex::find(std::int32_t id) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t s = home(id);; s = (s + 1) & mask) {
    const Slot& slot = slots_[s];
    if (slot.where < 0) return std::nullopt;
    if (slot.id == id) return slot.where;
  }
}

void IdIndex::grow() {
  std::vector<Slot> old(slots_.size() * 2, Slot{0, -1});
  old.swap(slots_);
  size_ = 0;
  for (const Slot& slot : old) {
    if (slot.where >= 0) insert(slot.id, slot.where);
  }
}

}  // namespace mbs
