#include "core/memory_plan.h"

#include <algorithm>

namespace mbs {

std::int64_t animals_per_buffer(std::uint64_t working_memory, std::uint64_t n_buffers, std::uint64_t bytes_per_animal,
                                std::int64_t most) {
  const auto at_most = static_cast<std::uint64_t>(std::max<std::int64_t>(most, 1));
  if (bytes_per_animal == 0) return static_cast<std::int64_t>(at_most);
  const std::uint64_t fitting = working_memory / std::max<std::uint64_t>(n_buffers, 1) / bytes_per_animal;
  return static_cast<std::int64_t>(std::clamp<std::uint64_t>(fitting, 1, at_most));
}

}  // namespace mbs
