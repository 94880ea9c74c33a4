#pragma once
// --memory shared out among the buffers of the streamed passes, and every other buffer a
// pass holds, counted. The passes run one after the other (the matrix blocks while the
// effects are solved, then the genotype file), so each pass has the whole of --memory for
// the buffers that grow with what they hold; within a pass, every such buffer counts, at
// what it allocates for one animal (or locus). The buffers of set sizes (the reading
// ahead, the decompression, the first lines of a file) are set here, where the plan
// counts them, and the readers take their sizes from here.
#include <cstddef>
#include <cstdint>
#include <string>

namespace mbs {

inline constexpr std::size_t kMiB = std::size_t{1} << 20;

// Compressed bytes a gzip or zstd reader takes from its file at a time.
inline constexpr std::size_t kCompressedInputBytes = kMiB;
// Compressed bytes the BGZF reader takes at a time: many blocks, inflated on two threads.
inline constexpr std::size_t kBgzfInputBytes = 4 * kMiB;
// Each of the two pieces of a text input decompressed ahead of its reader.
inline constexpr std::size_t kReadAheadPieceBytes = kMiB;
// The first buffer of a text input (it grows only for a longer line).
inline constexpr std::size_t kTextBufferBytes = 4 * kMiB;
// The genotype file's first lines, read to learn its layout; the chunks have their own.
inline constexpr std::size_t kLayoutBufferBytes = std::size_t{256} << 10;
// A block of a locus-major genotype file, read or decoded once and passed over by every
// thread: held in the second-level cache, those passes cost no trip to memory, and the
// fewer pages it touches, the fewer the page faults, which a virtual machine makes dear.
inline constexpr std::size_t kLocusBlockBytes = kMiB;
// The VCF reader's line buffer at the start (it doubles for a longer line).
inline constexpr std::size_t kVcfLineBytes = kMiB;

// Animals per buffer when `n_buffers` buffers of `bytes_per_animal` bytes per animal share
// working_memory: at most `most`, and never fewer than 1, so that a pass always moves
// even when the memory allowed would not hold one animal.
std::int64_t animals_per_buffer(std::uint64_t working_memory, std::uint64_t n_buffers, std::uint64_t bytes_per_animal,
                                std::int64_t most);

// What one pass holds at once, by kind of buffer.
struct PassMemory {
  std::uint64_t streamed = 0;    // the blocks or chunks sized from --memory
  std::uint64_t set_sizes = 0;   // buffers of set sizes: reading ahead, decompression, first lines
  std::uint64_t arrays = 0;      // arrays of one entry per locus or matrix animal: effects, statistics, DGVs
  std::uint64_t per_animal = 0;  // bytes per animal of the pass's file: its results and sums

  // At the most, with n_animals animals in the pass's file.
  std::uint64_t bytes(std::int64_t n_animals) const;
};

// The run's memory: the pass that holds most decides the peak.
struct MemoryPlan {
  std::uint64_t working_memory = 0;
  PassMemory matrix;     // the back-solving pass over the matrix
  PassMemory genotypes;  // the genotype file's pass
  bool has_matrix_pass = false;
  bool has_genotype_pass = false;

  // One line: each pass's figure, in bytes, by kind of buffer.
  std::string describe() const;
};

}  // namespace mbs
