// Text files are read in chunks of whole animals, parsed and scored by the parse threads
// side by side while the file order is kept. The locus-major files share one frame: the
// animals known from the start (.fam, VCF header), blocks of loci sized from the working
// memory, each block's sums added by the parse threads side by side over disjoint
// animals, and the counted-allele check at the end.
#include "passes/genotype_pass.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "compute/allele_check.h"
#include "compute/gebv_recompute.h"
#include "compute/locus_major_values.h"
#include "core/arrays.h"
#include "core/block_workers.h"
#include "core/file_names.h"
#include "core/locus_observations.h"
#include "core/memory_plan.h"
#include "core/progress_bar.h"
#include "core/read_ahead.h"
#include "inputs/genotype_file.h"
#include "inputs/plink_bed.h"
#include "inputs/vcf_genotypes.h"
#include "outputs/run_warning.h"
#include "textio/list_write.h"
#include "textio/output_unit.h"

namespace mbs {
namespace {

// Loci per block of a locus-major file: two blocks of at most kLocusBlockBytes, within
// the working memory.
std::int64_t loci_per_block(const RunState& state, std::uint64_t bytes_per_locus) {
  return animals_per_buffer(std::min<std::uint64_t>(state.options.working_memory, 2 * kLocusBlockBytes), 2,
                            bytes_per_locus, state.dimensions.n_snps);
}

std::string percent(std::int64_t part, std::int64_t whole) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f%%", whole > 0 ? 100.0 * static_cast<double>(part) / whole : 0.0);
  return text;
}

// Every suspect locus in the log, one a line, so that a user can look at each.
template <class NameOf>
void log_suspects(const AlleleCheck& check, const NameOf& name_of, std::string_view file_name, const RunState& state,
                  OutputUnit& log) {
  if (check.suspects.empty()) return;
  list_write(log, {"Counted-allele check of " + std::string(file_name) + ": " + std::to_string(check.suspects.size()) +
                   " of " + std::to_string(check.checked) + " loci nearer the flipped mean genotype (locus, name, "
                   "mean in the file, mean in " + std::string(files::kStatistics.name) + "):"});
  for (const SuspectLocus& suspect : check.suspects) {
    char means[64];
    std::snprintf(means, sizeof means, " %.4f %.4f", suspect.file_mean, state.loci.mean[suspect.locus]);
    log.write_line(" " + std::to_string(suspect.locus + 1) + " " + name_of(suspect.locus) + means);
  }
}

// The check's line, and the stop when the file counts other alleles. Where the file's own
// allele order decides (no .bim with --map), the suspects also go to the log.
template <class NameOf>
void report_allele_check(const std::vector<LocusObservations>& observations, const NameOf& name_of,
                         std::string_view file_name, const RunState& state, OutputUnit& log) {
  const bool alleles_given = !state.map.empty() && !state.map.front().allele1.empty();
  const AlleleCheck check =
      check_counted_alleles(observations, state.loci, alleles_given ? kMappedAllelesRule : kFileAllelesRule);
  const auto suspects = static_cast<std::int64_t>(check.suspects.size());
  OutputUnit::console().write_line("  Counted-allele check: " + std::to_string(suspects) + " of " +
                                   std::to_string(check.checked) + " loci (" + percent(suspects, check.checked) +
                                   ") nearer the flipped mean genotype.");
  if (!alleles_given) log_suspects(check, name_of, file_name, state, log);
  if (!check.flipped) return;
  constexpr std::size_t kNamed = 5;
  std::string first = "first at loci";
  for (std::size_t k = 0; k < std::min(kNamed, check.suspects.size()); ++k) {
    const std::int64_t locus = check.suspects[k].locus;
    first += (k ? ", " : " ") + std::to_string(locus + 1) + " (" + name_of(locus) + ")";
  }
  stop_on_genotype_file(
      {"The genotype file " + std::string(file_name) + " seems to count the other allele at " +
           std::to_string(suspects) + " of " + std::to_string(check.checked) + " loci (" +
           percent(suspects, check.checked) + "):",
       "their mean genotype is nearer 2 - mean than the mean of " + std::string(files::kStatistics.name) + ",",
       alleles_given ? first + "." : first + " (all of them in " + std::string(files::kLog.name) + ").",
       alleles_given ? "The map file " + state.options.map_file +
                           " names the counted alleles: check that it and the statistics belong to the evaluation."
                     : "Name each locus's counted allele with --map and the evaluation's .bim file (its first "
                       "allele is counted)."});
}

// The frame both readers share: the file's line, the sums and the loci's observations
// while the blocks pass; then the variants' order, the check, and the animals with their
// values.
struct LocusMajorPass {
  LocusMajorPass(const RunState& state, std::int64_t n_animals, const std::string& file_line,
                 const std::function<void(std::int64_t)>& on_animal_count)
      : observations(static_cast<std::size_t>(state.dimensions.n_snps)),
        sums(n_animals, state.effects.effects.cols()) {
    OutputUnit::console().write_line(file_line);
    if (on_animal_count) on_animal_count(n_animals);
  }

  template <class Reader>
  GenotypeReading finish(const Reader& reader, std::string_view file_name, const RunState& state,
                         const PositionOrder& order, OutputUnit& log) {
    if (order.found()) {
      warn(log, "Warning: the " + order.first_backwards +
                    " on its chromosome: the variants are taken as the loci in file order.");
    }
    report_allele_check(observations, [&](std::int64_t locus) { return reader.locus_name(locus); }, file_name,
                        state, log);
    reading.ids = reader.ids();
    reading.values = sums.breeding_values(state.effects);
    return std::move(reading);
  }

  std::vector<LocusObservations> observations;  // per locus
  LocusMajorSums sums;
  GenotypeReading reading;
};

GenotypeReading score_packed_loci(const RunState& state, PlinkBedReader& reader, std::string_view file_name,
                                  const PositionOrder& order,
                                  const std::function<void(std::int64_t)>& on_animal_count, OutputUnit& log) {
  const std::int64_t n_snps = state.dimensions.n_snps;
  const SnpEffects& effects = state.effects;
  const std::int64_t n_animals = reader.n_animals();
  LocusMajorPass pass(state, n_animals,
                      "  Plink binary genotype file: " + std::to_string(n_animals) + " animals (.fam), " +
                          std::to_string(n_snps) + " variants (.bim).",
                      on_animal_count);

  // An array (huge pages), not a vector: 32 bytes a locus are hundreds of fresh pages.
  Array1<PackedCodeValues> code_values(n_snps);
  for (std::int64_t s = 0; s < n_snps; ++s)
    code_values[s] = packed_code_values(reader.count_second()[s] != 0, state.loci.mean[s]);

  // Blocks in whole groups of 32 loci.
  const std::int64_t bytes_per_locus = std::max<std::int64_t>(reader.bytes_per_locus(), 1);
  const std::int64_t block_loci =
      std::max<std::int64_t>(32, loci_per_block(state, static_cast<std::uint64_t>(bytes_per_locus)) / 32 * 32);
  const int workers =
      static_cast<int>(std::clamp<std::int64_t>(pass.sums.n_quads() / 64, 1, state.threads.parse_workers));
  std::vector<std::int64_t> missing(static_cast<std::size_t>(workers));
  // Each thread's room for the tables of its loci groups.
  Array2<double> tables(LocusMajorSums::table_doubles(effects.effects.cols()), workers);
  {
    // The next block is read on a thread of its own while the workers add this one.
    const std::int64_t n_blocks = (n_snps + block_loci - 1) / block_loci;
    ReadAhead blocks(static_cast<std::size_t>(block_loci * bytes_per_locus), n_blocks,
                     [&](std::int64_t, char* buffer, std::size_t& filled) {
                       const std::int64_t got = reader.read_loci(reinterpret_cast<std::uint8_t*>(buffer), block_loci);
                       filled = static_cast<std::size_t>(got * bytes_per_locus);
                       return got < block_loci;
                     });
    BlockWorkers crew(workers);
    ShareSplit split(pass.sums.n_quads(), workers);
    ProgressBar bar("genotypes", reader.file_size());
    std::int64_t first = 0;
    for (std::span<const char> piece; !(piece = blocks.next()).empty();) {
      const auto* block = reinterpret_cast<const std::uint8_t*>(piece.data());
      const std::int64_t got = static_cast<std::int64_t>(piece.size()) / bytes_per_locus;
      // Each thread counts the codes of an even share of the loci, then adds its share of
      // the animals: shares sized from the blocks before, so that the thread whose
      // processor the reading ahead also takes gets fewer.
      split.plan();
      crew.run([&](int w) {
        const ShareSplit::Timer timer(split, w);
        std::int64_t missed = 0;
        for (std::int64_t l = got * w / workers; l < got * (w + 1) / workers; ++l) {
          const PackedCodeCounts c = count_packed_codes(block + l * bytes_per_locus, n_animals);
          const bool second = reader.count_second()[first + l] != 0;
          pass.observations[static_cast<std::size_t>(first + l)] = {
              static_cast<double>(2 * c.count[second ? 3 : 0] + c.count[2]), n_animals - c.count[1]};
          missed += c.count[1];
        }
        missing[static_cast<std::size_t>(w)] += missed;
        pass.sums.add_packed(block, bytes_per_locus, got, code_values.data() + first, effects, first, split.begin(w),
                             split.end(w), tables.column(w));
      });
      first += got;
      bar.update(3 + static_cast<std::uint64_t>(first * bytes_per_locus));
    }
  }
  for (std::int64_t m : missing) pass.reading.missing_replaced += m;
  return pass.finish(reader, file_name, state, order, log);
}

GenotypeReading score_value_loci(const RunState& state, VcfReader& reader, std::string_view file_name,
                                 const PositionOrder& order,
                                 const std::function<void(std::int64_t)>& on_animal_count, OutputUnit& log) {
  const SnpEffects& effects = state.effects;
  const bool dosages = state.options.vcf_dosages;
  const std::int64_t n_animals = reader.n_animals();
  LocusMajorPass pass(state, n_animals,
                      "  VCF genotype file: " + std::to_string(n_animals) + " samples, " +
                          (dosages ? "dosages (DS)" : "genotypes (GT)") + " read.",
                      on_animal_count);

  // Blocks of loci as values, each added as soon as it is decoded, while htslib's thread
  // inflates the text ahead. Genotype calls are codes 0, 1, 2 or the locus mean: packed as
  // a .bed's, they are added through the same tables by the workers (the same bits as the
  // .bed and the text's digits, in blocks of whole groups of four loci); dosages, and a
  // block holding any other value, are multiplied by this thread, a block of a few loci
  // being too short a piece of work to hand to another.
  const auto per_locus = static_cast<std::uint64_t>(std::max<std::int64_t>(n_animals, 1)) * sizeof(double);
  const bool codes_wanted = !dosages && effects.effects.cols() >= kTableTraits;
  std::int64_t block_loci = loci_per_block(state, per_locus);
  if (codes_wanted && block_loci >= 4) block_loci = block_loci / 4 * 4;
  Array2<double> block(std::max<std::int64_t>(n_animals, 1), block_loci);
  const std::int64_t bytes_per_locus = (n_animals + 3) / 4;
  Array2<std::uint8_t> packed(codes_wanted ? bytes_per_locus : 0, block_loci);
  Array1<PackedCodeValues> code_values(codes_wanted ? state.dimensions.n_snps : 0);
  for (std::int64_t s = 0; s < code_values.size(); ++s) code_values[s] = digit_code_values(state.loci.mean[s]);
  const int workers = codes_wanted ? static_cast<int>(std::clamp<std::int64_t>(pass.sums.n_quads() / 64, 1,
                                                                                  state.threads.parse_workers))
                                   : 1;
  Array2<double> tables(codes_wanted ? LocusMajorSums::table_doubles(effects.effects.cols()) : 0, workers);
  BlockWorkers crew(workers);
  std::error_code unknown;
  const std::uintmax_t size = std::filesystem::file_size(std::string(file_name), unknown);
  {
    ProgressBar bar("genotypes", unknown ? 0 : size);
    std::int64_t first = 0;
    for (std::int64_t got; (got = reader.read_loci(block.data(), block_loci, state.loci.mean.data(),
                                                   pass.observations, pass.reading.missing_replaced)) > 0;
         first += got) {
      if (codes_wanted && pack_genotype_calls(block.data(), n_animals, got, state.loci.mean.data() + first,
                                              packed.data(), bytes_per_locus)) {
        crew.run([&](int w) {
          const std::int64_t quads = pass.sums.n_quads();
          pass.sums.add_packed(packed.data(), bytes_per_locus, got, code_values.data() + first, effects, first,
                               quads * w / workers, quads * (w + 1) / workers, tables.column(w));
        });
      } else {
        pass.sums.add_values(block.data(), got, effects, first, 0, n_animals);
      }
      bar.update(reader.bytes_read());
    }
  }
  return pass.finish(reader, file_name, state, order, log);
}

// The work on a chunk that the parsing thread does: the breeding values of its animals,
// or of its animals of values alone (whose digits then wait for a batch), in file order
// into chunk.results. Runs on the parsing threads, which may outlive the pass's locals
// while a stop unwinds: it holds copies, and the effects and means live in the run state.
GenotypeFileReader::ChunkWork chunk_scorer(const RunState& state, bool values_only) {
  return [n_snps = state.dimensions.n_snps, &effects = state.effects, &mean = state.loci.mean,
          values_only](GenotypeChunk& chunk) {
    std::vector<AnimalGenotypes> animals;
    for (std::int64_t a = 0; a < chunk.n_animals; ++a) {
      if (!chunk.is_digits[a]) {
        animals.push_back(AnimalGenotypes{nullptr, chunk.genotypes.column(a)});
      } else if (!values_only) {
        animals.push_back(AnimalGenotypes{chunk.digits.column(a), nullptr});
      }
    }
    chunk.results.resize(animals.size() * static_cast<std::size_t>(effects.effects.cols()));
    if (!animals.empty()) breeding_values(animals, mean.data(), n_snps, effects, chunk.results.data());
  };
}

// Chunks of whole animals, each scored on the thread that parsed it while its genotypes
// are in the cache; the chunks come back in file order.
GenotypeReading score_animal_chunks(const RunState& state, GenotypeFileReader& reader,
                                    const std::function<void(std::int64_t)>& on_animal_count) {
  reader.start(state.options.working_memory, state.threads.parse_workers, on_animal_count, chunk_scorer(state, false));

  GenotypeReading reading;
  while (const GenotypeChunk* chunk = reader.next()) {
    reading.values.insert(reading.values.end(), chunk->results.begin(), chunk->results.end());
    reading.ids.insert(reading.ids.end(), chunk->ids.begin(), chunk->ids.end());
    reading.missing_replaced += chunk->missing_replaced;
  }
  return reading;
}

// Chunks of whole animals at many traits: the animals of digit codes are packed into a
// batch, whose sums the workers add through the tables when it is full; animals of values
// are scored as they come. The file is parsed on this thread between batches, so that the
// workers alone share the cores while a batch is scored.
GenotypeReading score_animal_batches(const RunState& state, GenotypeFileReader& reader,
                                     const std::function<void(std::int64_t)>& on_animal_count) {
  const std::int64_t n_snps = state.dimensions.n_snps;
  const SnpEffects& effects = state.effects;
  const std::int64_t n_scored = effects.effects.cols();
  const auto bytes_per_animal = std::max<std::int64_t>((n_snps + 3) / 4, 1);
  // Three quarters of the working memory for the batch, whose size decides how often the
  // tables are built, and a quarter for the reader's chunks, which it caps at about a
  // megabyte of genotypes anyway; the batch in whole quads of animals, as the tables'
  // adder takes them.
  const std::uint64_t reader_memory = state.options.working_memory / 4;
  const std::int64_t capacity =
      (animals_per_buffer(state.options.working_memory - reader_memory, 1, static_cast<std::uint64_t>(bytes_per_animal),
                          kMostBatchAnimals) + 3) / 4 * 4;
  Array2<std::uint8_t> codes(bytes_per_animal, capacity);
  Array1<PackedCodeValues> code_values(n_snps);
  for (std::int64_t s = 0; s < n_snps; ++s) code_values[s] = digit_code_values(state.loci.mean[s]);
  LocusMajorSums sums(capacity, n_scored);
  const int workers = state.threads.parse_workers;
  Array2<double> tables(LocusMajorSums::table_doubles(n_scored), workers);
  BlockWorkers crew(workers);
  std::vector<double> batch_values(static_cast<std::size_t>(capacity * n_scored));
  std::vector<std::int64_t> batch_rows;  // each batch animal's place among the file's animals

  GenotypeReading reading;
  const auto score_batch = [&] {
    const auto n = static_cast<std::int64_t>(batch_rows.size());
    if (n == 0) return;
    // The last quad's animals past the batch add sums nobody reads; their codes are set.
    for (std::int64_t a = n; a % 4 != 0; ++a) std::fill_n(codes.column(a), bytes_per_animal, std::uint8_t{0});
    sums.reset(n);
    // The work is the blocks of traits, each cut into `workers` parts of the animals, dealt
    // to the workers in order: whole blocks (each table built once) but for the one a
    // worker's share ends in, which two workers split by animals. So the shares are equal
    // however many blocks there are.
    const std::int64_t blocks = LocusMajorSums::trait_blocks(n_scored);
    crew.run([&](int w) {
      const std::int64_t first = w * blocks, last = (w + 1) * blocks;  // parts [first, last)
      const auto quad = [&](std::int64_t part) { return sums.n_quads() * part / workers; };
      for (std::int64_t part = first; part < last;) {
        const std::int64_t block = part / workers, in_block = part % workers;
        if (in_block == 0 && last - part >= workers) {
          // Whole blocks, as many as follow.
          const std::int64_t whole = (last - part) / workers;
          sums.add_packed_animals(codes.data(), bytes_per_animal, n_snps, code_values.data(), effects, 0,
                                  sums.n_quads(), block, block + whole, tables.column(w));
          part += whole * workers;
        } else {
          const std::int64_t end = std::min(last, (block + 1) * workers);
          sums.add_packed_animals(codes.data(), bytes_per_animal, n_snps, code_values.data(), effects,
                                  quad(in_block), quad(end - block * workers), block, block + 1, tables.column(w));
          part = end;
        }
      }
    });
    sums.breeding_values_into(effects, batch_values.data());
    for (std::int64_t a = 0; a < n; ++a)
      std::copy_n(batch_values.data() + a * n_scored, n_scored, reading.values.data() + batch_rows[a] * n_scored);
    batch_rows.clear();
  };
  reader.start(reader_memory, 1, on_animal_count, chunk_scorer(state, true));
  while (const GenotypeChunk* chunk = reader.next()) {
    std::int64_t value_animal = 0;
    for (std::int64_t a = 0; a < chunk->n_animals; ++a) {
      const auto row = static_cast<std::int64_t>(reading.ids.size());
      reading.ids.push_back(chunk->ids[a]);
      reading.values.resize(reading.values.size() + static_cast<std::size_t>(n_scored));
      if (chunk->is_digits[a]) {
        pack_digit_codes(chunk->digits.column(a), n_snps, codes.column(static_cast<std::int64_t>(batch_rows.size())));
        batch_rows.push_back(row);
        if (static_cast<std::int64_t>(batch_rows.size()) == capacity) score_batch();
      } else {
        std::copy_n(chunk->results.data() + value_animal++ * n_scored, n_scored,
                    reading.values.data() + row * n_scored);
      }
    }
    reading.missing_replaced += chunk->missing_replaced;
  }
  score_batch();
  return reading;
}

// The pass as each shape of block needs it.
class GenotypePass final : public GenotypeBlockShapes {
 public:
  GenotypePass(const RunState& state, const GenotypeSource& source,
               const std::function<void(std::int64_t)>& on_animal_count, OutputUnit& log)
      : state_(state), source_(source), on_animal_count_(on_animal_count), log_(log) {}

  void animals(GenotypeFileReader& reader) override {
    if (!reader.layout_line().empty()) OutputUnit::console().write_line(reader.layout_line());
    // Allele pairs come as values, which the parsing threads multiply best.
    reading = state_.effects.effects.cols() >= kTableTraits && reader.digit_codes()
                  ? score_animal_batches(state_, reader, on_animal_count_)
                  : score_animal_chunks(state_, reader, on_animal_count_);
  }
  void packed_loci(PlinkBedReader& reader) override {
    reading = score_packed_loci(state_, reader, source_.file_name(), source_.order(), on_animal_count_, log_);
  }
  void value_loci(VcfReader& reader) override {
    reading = score_value_loci(state_, reader, source_.file_name(), source_.order(), on_animal_count_, log_);
  }

  GenotypeReading reading;

 private:
  const RunState& state_;
  const GenotypeSource& source_;
  const std::function<void(std::int64_t)>& on_animal_count_;
  OutputUnit& log_;
};

}  // namespace

GenotypeReading genotype_pass(const RunState& state, GenotypeSource& source,
                              const std::function<void(std::int64_t)>& on_animal_count, OutputUnit& log) {
  GenotypePass pass(state, source, on_animal_count, log);
  source.read(pass);
  return std::move(pass.reading);
}

}  // namespace mbs
