/*
 * Works out how many animals fit a buffer under the memory limit, and adds up and words what each
 * pass holds.
 */
#include "core/memory_plan.h"

#include <algorithm>

namespace mbs {
namespace {

std::string describe_pass(const char* name, const PassMemory& pass) {
  return std::string(name) + " " + std::to_string(pass.streamed) + " streamed + " + std::to_string(pass.set_sizes) +
         " set + " + std::to_string(pass.arrays) + " arrays + " + std::to_string(pass.per_animal) +
         " a genotyped animal";
}

}  // namespace

std::int64_t animals_per_buffer(std::uint64_t working_memory, std::uint64_t n_buffers, std::uint64_t bytes_per_animal,
                                std::int64_t most) {
  // Raising the limit to 1 keeps clamp's bounds in order, which it requires, and stops a negative
  // value from wrapping to a huge unsigned one.
  const auto at_most = static_cast<std::uint64_t>(std::max<std::int64_t>(most, 1));
  if (bytes_per_animal == 0) return static_cast<std::int64_t>(at_most);
  // Both divisions round down: 1000 bytes over 2 buffers at 30 bytes an animal give 500, then 16.
  const std::uint64_t fitting = working_memory / std::max<std::uint64_t>(n_buffers, 1) / bytes_per_animal;
  return static_cast<std::int64_t>(std::clamp<std::uint64_t>(fitting, 1, at_most));
}

std::uint64_t PassMemory::bytes(std::int64_t n_animals) const {
  // A negative count adds nothing.
  return streamed + set_sizes + arrays + per_animal * static_cast<std::uint64_t>(std::max<std::int64_t>(n_animals, 0));
}

std::string MemoryPlan::describe() const {
  std::string line = "memory in bytes (--memory " + std::to_string(working_memory) + "):";
  if (has_matrix_pass) line += " " + describe_pass("matrix pass", matrix);
  // The semicolon appears only between two passes.
  if (has_matrix_pass && has_genotype_pass) line += ";";
  if (has_genotype_pass) line += " " + describe_pass("genotype pass", genotypes);
  if (!has_matrix_pass && !has_genotype_pass) line += " no pass";
  return line;
}

}  // namespace mbs
