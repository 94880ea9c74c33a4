// How many animals a buffer of a streamed pass holds within --memory.
#include "core/memory_plan.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace mbs {
namespace {

struct ShareCase {
  const char* title;
  std::uint64_t working_memory, n_buffers, bytes_per_animal;
  std::int64_t most, animals;
};

// The expected figure is the memory divided by buffers times bytes per animal, rounded down,
// capped at most and then raised to at least 1: 1000 / (3 * 100) gives 3, while 1024 / (2 * 4096)
// gives 0 and so 1. The lower limit wins over a most of 0.
TEST(AnimalsPerBuffer, Table) {
  const ShareCase cases[] = {
      {"two buffers share the memory", 1000, 2, 100, 50, 5},
      {"what is left over is not used", 1099, 2, 100, 50, 5},
      {"three buffers", 1000, 3, 100, 50, 3},
      {"capped at the most", 1 << 20, 2, 100, 50, 50},
      {"less than one animal still holds one", 1024, 2, 4096, 50, 1},
      {"no memory at all still holds one", 0, 2, 100, 50, 1},
      {"nothing per animal: the most", 1000, 2, 0, 50, 50},
      {"nothing per animal and no animals: one", 1000, 2, 0, 0, 1},
      {"a most of zero: one", 1 << 20, 2, 100, 0, 1},
      {"no buffer counts as one", 1000, 0, 100, 50, 10},
  };
  for (const ShareCase& c : cases) {
    EXPECT_EQ(animals_per_buffer(c.working_memory, c.n_buffers, c.bytes_per_animal, c.most), c.animals) << c.title;
  }
}

}  // namespace
}  // namespace mbs
