// The matrix goes through the products in blocks of columns (animals), as many as half the
// working memory holds. Each worker thread takes its own band of the rows (loci) of every
// block: it reads its band of each column with a positional read into its own buffer and
// multiplies it there. So the reading, which at a few traits is most of the pass's work (a
// copy out of the page cache), is shared between the cores like the products, and no
// thread waits for another until the end. At many traits the product is the work, and a
// block of few animals would make it fetch the band's sums (rows x traits, beyond the
// caches) for every few animals: there a block spans more animals and each worker takes
// its band panel by panel of rows, in a tile of the same size. The bands and panels split
// the rows, never a sum: the effects are the same for any number of threads and traits.
//
// A value of the matrix that is not a number, or infinite, would make its locus's effects
// NaN. The product itself finds it: such a value leaves its row's sums non-finite, which
// the product sees as it stores them, so it says after each tile whether the tile may hold
// one, and only then is the tile searched. The run stops naming the
// first such value in the file's order, whatever the threads, blocks and panels.
#include "passes/matrix_pass.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "compute/snp_backsolve.h"
#include "core/arrays.h"
#include "core/block_workers.h"
#include "core/file_names.h"
#include "core/memory_plan.h"
#include "core/progress_bar.h"
#include "core/run_stop.h"
#include "inputs/matrix_files.h"
#include "textio/list_write.h"

namespace mbs {
namespace {

// Bands start on a multiple of this many rows: whole 64-byte lines of the effects, and
// whole steps of the product's vector loop.
constexpr std::int64_t kRowStep = 8;
// How far the kernel is asked to read ahead of the workers: enough to keep a disk busy when
// the matrix is not in the page cache (a run beyond memory), where a worker's reads of its
// band alone look random to the kernel and would each wait for the disk.
constexpr std::uint64_t kReadAheadBytes = std::uint64_t{256} << 20;

// Rows of a panel of a band: the band whole when the tile holds it, else as many rows as
// the tile holds, a whole number of 64-byte lines and an odd one, so that a panel's columns
// do not all fall in the same few sets of the caches.
std::int64_t panel_rows(std::int64_t band, std::int64_t most) {
  if (most >= band) return band;
  const std::int64_t lines = std::max<std::int64_t>(most / kRowStep, 1);
  return std::min(band, (lines % 2 == 1 ? lines : std::max<std::int64_t>(lines - 1, 1)) * kRowStep);
}

// A matrix value that is not finite: its column (animal) and row (locus), from 0.
struct NonFinite {
  std::int64_t animal;
  std::int64_t row;
  double value;
};

// The first value of a tile (n_rows x n_animals, column-major) that is not finite, in
// column-major order, with its column and row within the tile.
std::optional<NonFinite> first_non_finite(const double* tile, std::int64_t n_rows, std::int64_t n_animals) {
  for (std::int64_t k = 0; k < n_animals; ++k) {
    for (std::int64_t i = 0; i < n_rows; ++i) {
      if (!std::isfinite(tile[k * n_rows + i])) return NonFinite{k, i, tile[k * n_rows + i]};
    }
  }
  return std::nullopt;
}

[[noreturn]] void stop_on_non_finite(const NonFinite& found, const Array1<std::int32_t>& animal_ids) {
  const std::string value = std::isnan(found.value) ? "NaN" : found.value > 0 ? "Infinity" : "-Infinity";
  stop_program({list_line({std::string(files::kMatrix.name) + " holds " + value + " in locus row",
                           static_cast<std::int32_t>(found.row + 1), " of animal column",
                           static_cast<std::int32_t>(found.animal + 1), " (animal", animal_ids[found.animal], "),"}),
                list_line({"but every value of the matrix must be a finite number."})});
}

}  // namespace

SnpEffects solve_snp_effects(const RunState& state) {
  const MatrixColumns matrix(state.dimensions);
  SnpEffectsSolver solver(state.dimensions.n_snps, state.dimensions.n_matrix_snps, state.matrix_animals);
  const std::int64_t n_rows = std::max(state.dimensions.n_matrix_snps, 0);
  const std::int64_t n_animals = std::max(state.dimensions.n_matrix_animals, 0);
  // Each worker's tile holds what its band of a block of columns would, at the most: the
  // memory plan counts that. At many traits it is cut into panels of fewer rows and more
  // animals, so that each pass of the product over its rows' sums (a tile's rows x the
  // traits) serves more animals.
  const std::int64_t memory_block = animals_per_buffer(state.options.working_memory, 2, matrix.column_bytes(), n_animals);
  const std::int64_t wide = std::min(n_animals, tile_animals(state.matrix_animals.dgv.cols()));
  const std::int64_t block = std::max(memory_block, std::max<std::int64_t>(wide, 1));

  const std::int64_t steps = (n_rows + kRowStep - 1) / kRowStep;
  const int workers =
      static_cast<int>(std::clamp<std::int64_t>(state.threads.backsolve_workers, 1, std::max<std::int64_t>(steps, 1)));
  const auto band_start = [&](int w) { return std::min(n_rows, steps * w / workers * kRowStep); };

  ProgressBar bar(files::kMatrix.name, matrix_bytes(state.dimensions));
  std::atomic<std::uint64_t> bytes_done{0};
  std::atomic<bool> failed{false};
  // The first block in which a worker found a value that is not finite. Every worker still
  // reads its band of that block, so that the first one in the file is among those found.
  std::atomic<std::int64_t> last_block{std::numeric_limits<std::int64_t>::max()};
  std::vector<std::optional<NonFinite>> non_finite(static_cast<std::size_t>(workers));
  // Blocks handed to the kernel's read-ahead so far, each once, by whichever worker is
  // furthest on.
  const std::int64_t n_blocks = (n_animals + block - 1) / block;
  const std::int64_t lead = std::max<std::int64_t>(
      1, static_cast<std::int64_t>(kReadAheadBytes / std::max<std::uint64_t>(matrix.column_bytes() * block, 1)));
  std::atomic<std::int64_t> blocks_advised{0};
  const auto read_ahead_to = [&](std::int64_t end_block) {
    for (std::int64_t next = blocks_advised.load(); next < end_block;) {
      if (blocks_advised.compare_exchange_weak(next, next + 1)) matrix.read_ahead(next++ * block, block);
    }
  };
  BlockWorkers threads(workers);
  threads.run([&](int w) {
    const std::int64_t first_row = band_start(w);
    const std::int64_t band = band_start(w + 1) - first_row;
    if (band == 0) return;
    try {
      const std::int64_t panel = panel_rows(band, band * memory_block / block);
      Array2<double> tile(panel, block);
      // Sums that overflowed without a value that is not finite give no sign any more:
      // from then on this band's tiles are searched outright.
      bool search_tiles = false;
      for (std::int64_t first = 0; first < n_animals && !failed.load(std::memory_order_relaxed); first += block) {
        if (first / block > last_block.load(std::memory_order_relaxed)) break;
        const std::int64_t n = std::min(block, n_animals - first);
        read_ahead_to(std::min(n_blocks, first / block + 1 + lead));
        // The panels split the band's rows; the first value in the file's order among
        // those found in the block's panels is the block's.
        std::optional<NonFinite> first_in_block;
        for (std::int64_t row = first_row; row < first_row + band; row += panel) {
          const std::int64_t rows = std::min(panel, first_row + band - row);
          matrix.read(first, n, row, rows, tile.data());
          if (solver.add_tile(tile.data(), first, n, row, rows) && !search_tiles) continue;
          if (std::optional<NonFinite> found = first_non_finite(tile.data(), rows, n)) {
            const NonFinite at{first + found->animal, row + found->row, found->value};
            if (!first_in_block || at.animal < first_in_block->animal) first_in_block = at;
          } else {
            search_tiles = true;
          }
        }
        if (first_in_block) {
          non_finite[static_cast<std::size_t>(w)] = first_in_block;
          for (std::int64_t b = last_block.load(); first / block < b && !last_block.compare_exchange_weak(b, first / block);) {
          }
          break;
        }
        const std::uint64_t done = bytes_done += static_cast<std::uint64_t>(band * n) * sizeof(double);
        if (w == workers - 1) bar.update(done);  // the calling thread's share draws the bar
      }
    } catch (...) {
      failed = true;  // the other workers stop at their next block
      throw;
    }
  });
  std::optional<NonFinite> first_found;
  for (const std::optional<NonFinite>& found : non_finite) {
    if (found && (!first_found || std::pair(found->animal, found->row) < std::pair(first_found->animal, first_found->row))) {
      first_found = found;
    }
  }
  if (first_found) stop_on_non_finite(*first_found, state.matrix_animals.ids);
  return solver.finish(state.loci, state.parameters.vanraden2);
}

}  // namespace mbs
