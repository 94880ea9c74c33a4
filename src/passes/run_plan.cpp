#include "passes/run_plan.h"

#include <algorithm>
#include <cstdint>

#include "compute/locus_major_values.h"
#include "core/arrays.h"
#include "passes/genotype_pass.h"

namespace mbs {
namespace {

constexpr std::uint64_t kDouble = sizeof(double);
constexpr std::uint64_t kId = sizeof(std::int32_t);
// A locus's name and place as a map or .bim line gives them, strings included.
constexpr std::uint64_t kMapLocusBytes = 96;
// Output units' buffers, and what a library keeps beside the buffers it is given
// (htslib's BGZF blocks and thread queue, the inflaters' state).
constexpr std::uint64_t kOutputBuffers = kMiB;
constexpr std::uint64_t kLibraryState = 4 * kMiB;
// Bytes a genotype file line takes per code at the most where the codes are separated.
constexpr std::uint64_t kTextBytesPerLocus = 16;
// The most an array's huge pages add to what it asks for.
constexpr std::uint64_t kPageSlack = 2 * kMiB;

std::uint64_t u(std::int64_t n) { return static_cast<std::uint64_t>(std::max<std::int64_t>(n, 0)); }

// The arrays the run keeps while any pass runs: the effects (and the solver's while it
// solves), the statistics, the map, the matrix animals with their DGVs.
std::uint64_t run_arrays(const RunState& state, std::uint64_t n_traits) {
  const std::uint64_t n_snps = u(state.dimensions.n_snps);
  const std::uint64_t matrix_animals = u(state.dimensions.n_matrix_animals);
  return 2 * allocated_bytes(n_snps * n_traits * kDouble) + 2 * allocated_bytes(n_snps * kDouble) +
         3 * allocated_bytes(n_snps * kId) + (state.options.map_file.empty() ? 0 : n_snps * kMapLocusBytes) +
         allocated_bytes(matrix_animals * kId) + 2 * allocated_bytes(matrix_animals * n_traits * kDouble) +
         matrix_animals * (kId + n_traits * kDouble + 32);
}

PassMemory matrix_pass(const RunState& state, std::uint64_t n_traits) {
  const std::uint64_t column_bytes = u(state.dimensions.n_matrix_snps) * kDouble;
  const std::int64_t block =
      animals_per_buffer(state.options.working_memory, 2, column_bytes, state.dimensions.n_matrix_animals);
  PassMemory pass;
  // Each worker's tile of the block, the second buffer of the rule being the kernel's
  // reading ahead.
  pass.streamed = 2 * u(block) * column_bytes + u(state.threads.backsolve_workers) * kPageSlack;
  pass.set_sizes = kOutputBuffers + 2 * allocated_bytes(kReadAheadPieceBytes) + allocated_bytes(kTextBufferBytes) +
                   kCompressedInputBytes;
  pass.arrays = run_arrays(state, n_traits);
  return pass;
}

PassMemory genotype_pass(const RunState& state, const GenotypeSource& source, std::uint64_t n_traits) {
  const std::uint64_t n_snps = u(state.dimensions.n_snps);
  // With --previous the earlier effects are scored beside this evaluation's.
  const std::uint64_t n_scored = state.options.previous_file.empty() ? n_traits : 2 * n_traits;
  const std::uint64_t workers = u(state.threads.parse_workers);
  const std::uint64_t width = (n_scored + 3) / 4 * 4;
  PassMemory pass;
  pass.arrays = run_arrays(state, n_scored) + allocated_bytes(n_snps * n_scored * kDouble);
  pass.set_sizes = kOutputBuffers;
  // Per animal: its ID and scores as read (a vector that may hold twice its size while it
  // grows), its breeding values as written, its place among the IDs, its pairing with a DGV.
  pass.per_animal = 2 * (kId + n_scored * kDouble) + kId + n_traits * kDouble + 32 + 2 * n_traits * kDouble;
  // Where integer codes go through tables of loci groups: each thread's tables, and each
  // locus's values of the codes.
  const std::uint64_t tables =
      allocated_bytes(workers * u(LocusMajorSums::table_doubles(static_cast<std::int64_t>(n_scored))) * kDouble);
  const std::uint64_t code_values = allocated_bytes(n_snps * 32);
  switch (source.kind()) {
    case GenotypeContainer::text: {
      // The chunks share --memory, one animal a chunk at the least; each of the reader's
      // slots (one a thread, and one being read) holds three arrays: values, digits, text.
      const std::uint64_t slots = workers + 1;
      pass.streamed = std::max<std::uint64_t>(state.options.working_memory,
                                              slots * (n_snps * (kDouble + 1 + kTextBytesPerLocus) + 64)) +
                      slots * 3 * kPageSlack;
      pass.set_sizes += kLayoutBufferBytes + allocated_bytes(kBgzfInputBytes) + kCompressedInputBytes + kLibraryState;
      if (n_scored >= u(kTableTraits)) {
        // The batch takes three quarters of --memory (the reader the rest), rounded up to whole
        // quads of animals; its sums and values, each thread's tables, the code values.
        const std::uint64_t batch = u(kMostBatchAnimals) + 3;
        pass.set_sizes += allocated_bytes(4 * ((n_snps + 3) / 4)) + allocated_bytes(batch * width * kDouble) +
                          allocated_bytes(batch * n_scored * kDouble) + code_values + tables;
      }
      break;
    }
    case GenotypeContainer::plink_bed:
      // Two blocks of loci, 32 loci at the least (a quarter of a byte per animal each),
      // each thread's tables of loci groups, each locus's code values and observations.
      pass.streamed = 2 * allocated_bytes(kLocusBlockBytes);
      pass.set_sizes += tables;
      pass.arrays += code_values + n_snps * (16 + 1 + kMapLocusBytes);
      pass.per_animal += 2 * 32 / 4 + width * kDouble + 64;
      break;
    case GenotypeContainer::vcf:
      // One block of values, one locus at the least; the line and the decoded record.
      pass.streamed = allocated_bytes(kLocusBlockBytes);
      pass.set_sizes += 2 * kVcfLineBytes + kLibraryState;
      if (n_scored >= u(kTableTraits) && !state.options.vcf_dosages) {
        // The block's calls packed (a 32nd of its values), each thread's tables, the code
        // values.
        pass.set_sizes += allocated_bytes(kLocusBlockBytes / 32 + kMiB) + code_values + tables;
      }
      pass.arrays += n_snps * (16 + kMapLocusBytes);
      pass.per_animal += kDouble + 2 * 8 + 32 + width * kDouble + 64;
      break;
  }
  return pass;
}

}  // namespace

MemoryPlan plan_memory(const RunState& state, const GenotypeSource* genotypes) {
  MemoryPlan plan;
  plan.working_memory = state.options.working_memory;
  const std::uint64_t n_traits = u(state.parameters.n_traits);
  plan.has_matrix_pass = state.parameters.compute_effects;
  if (plan.has_matrix_pass) plan.matrix = matrix_pass(state, n_traits);
  plan.has_genotype_pass = genotypes != nullptr;
  if (plan.has_genotype_pass) plan.genotypes = genotype_pass(state, *genotypes, n_traits);
  return plan;
}

std::string plan_line(const ThreadPlan& threads, const MemoryPlan& memory) {
  return "marker_backsolve: plan: " + threads.describe() + "; " + memory.describe();
}

}  // namespace mbs
