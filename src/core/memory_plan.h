#pragma once
// --memory shared out among the buffers of a streamed pass. The passes run one after the
// other (the matrix blocks while the effects are solved, then the genotype chunks), so
// each pass has the whole of it for its own buffers; within a pass, every buffer whose
// size grows with the animals it holds counts, at what it allocates for one animal.
#include <cstdint>

namespace mbs {

// Animals per buffer when `n_buffers` buffers of `bytes_per_animal` bytes per animal share
// working_memory: at most `most`, and never fewer than 1, so that a pass always moves
// even when the memory allowed would not hold one animal.
std::int64_t animals_per_buffer(std::uint64_t working_memory, std::uint64_t n_buffers, std::uint64_t bytes_per_animal,
                                std::int64_t most);

}  // namespace mbs
