// make_demo_data: a consistent genomic evaluation in marker_backsolve's input formats,
// simulated from a seed (see --help and demo_options.cpp).
//
// The model: locus l has allele frequency p_l; an animal's code at l is the number of
// copies of one allele, drawn as two independent draws with probability p_l. The locus
// mean m_l and SD s_l are taken over the matrix animals. Z holds the matrix animals'
// codes centred by m_l (VanRaden's first method) or also divided by s_l (second method;
// a column of zeros where s_l = 0). The true effects u of each trait are normal with a
// variance that gives the DGVs a set genetic SD, DGV = mu + Z u, and the back-solving
// matrix is Z'(ZZ' + lambda I)^-1. So marker_backsolve's effects reproduce each matrix
// animal's DGV up to O(lambda), and give young animals mu + Z_young u_hat.
#include <cblas.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "backsolve_matrix.h"
#include "core/arrays.h"
#include "demo_options.h"
#include "output_files.h"
#include "progress_bar.h"
#include "random_source.h"

namespace demo {
namespace {

// Steps of large data sets show a progress bar (animals x loci at least this).
constexpr double kProgressCells = 5e7;
constexpr char kMissingCode = '9';

// Independent random streams, one per purpose.
enum Stream : std::uint64_t {
  frequencies = 1, allele_codes, animal_ids, matrix_genotypes, young_genotypes,
  missing_codes, matrix_allele_order, young_allele_order, effects, dgv_lines
};

struct Locus {
  double frequency;   // of the allele whose copies the code counts
  double mean;        // over the matrix animals
  double sd;          // over the matrix animals (divisor N - 1); 0 for a monomorphic locus
  int allele_low;     // allele codes for allele coding; the code counts copies of allele_high
  int allele_high;
};

struct Population {
  const DemoOptions& options;
  std::vector<Locus> loci;
  std::vector<std::int32_t> matrix_ids, young_ids;
  std::vector<std::uint8_t> codes;  // matrix animals' codes, one row of n_snps per animal
};

std::vector<Locus> draw_loci(const DemoOptions& options) {
  RandomSource rng(stream_seed(options.seed, frequencies)), codes(stream_seed(options.seed, allele_codes));
  std::vector<Locus> loci(static_cast<std::size_t>(options.snps));
  for (Locus& locus : loci) {
    if (rng.chance(options.monomorphic)) {
      locus.frequency = rng.chance(0.5) ? 0.0 : 1.0;
    } else {
      locus.frequency = rng.uniform(0.05, 0.95);
    }
    // Two distinct allele codes out of 1..4 (as for the bases A, C, G, T).
    const int first = 1 + static_cast<int>(codes.below(4));
    int second = 1 + static_cast<int>(codes.below(3));
    if (second >= first) ++second;
    locus.allele_low = std::min(first, second);
    locus.allele_high = std::max(first, second);
  }
  return loci;
}

// Distinct positive 32-bit IDs: first the matrix animals', then the young animals'.
void draw_ids(Population& population) {
  const DemoOptions& options = population.options;
  RandomSource rng(stream_seed(options.seed, animal_ids));
  std::unordered_set<std::int32_t> taken;
  auto draw = [&](std::vector<std::int32_t>& ids, std::int64_t count) {
    ids.reserve(static_cast<std::size_t>(count));
    while (static_cast<std::int64_t>(ids.size()) < count) {
      const auto id = static_cast<std::int32_t>(1 + rng.below(INT32_MAX));
      if (taken.insert(id).second) ids.push_back(id);
    }
  };
  draw(population.matrix_ids, options.animals);
  draw(population.young_ids, options.young);
}

void draw_codes(const std::vector<Locus>& loci, RandomSource& rng, std::uint8_t* row) {
  for (std::size_t l = 0; l < loci.size(); ++l) {
    const double p = loci[l].frequency;
    row[l] = static_cast<std::uint8_t>((rng.uniform() < p) + (rng.uniform() < p));
  }
}

// The matrix animals' codes, and each locus's mean and SD from exact integer sums.
void draw_matrix_genotypes(Population& population, bool show_progress) {
  const DemoOptions& options = population.options;
  const auto n_snps = static_cast<std::size_t>(options.snps);
  RandomSource rng(stream_seed(options.seed, matrix_genotypes));
  population.codes.resize(static_cast<std::size_t>(options.animals) * n_snps);
  std::vector<std::int64_t> sum(n_snps, 0), sum_of_squares(n_snps, 0);
  ProgressBar bar(show_progress, "matrix animals' genotypes", options.animals);
  for (std::int64_t a = 0; a < options.animals; ++a) {
    std::uint8_t* row = population.codes.data() + static_cast<std::size_t>(a) * n_snps;
    draw_codes(population.loci, rng, row);
    for (std::size_t l = 0; l < n_snps; ++l) {
      sum[l] += row[l];
      sum_of_squares[l] += row[l] * row[l];
    }
    bar.advance_to(a + 1);
  }
  const auto n = static_cast<__int128>(options.animals);
  for (std::size_t l = 0; l < n_snps; ++l) {
    Locus& locus = population.loci[l];
    locus.mean = static_cast<double>(sum[l]) / static_cast<double>(options.animals);
    // (N sum c^2 - (sum c)^2) / (N (N - 1)), with the numerator exact.
    const __int128 spread = n * sum_of_squares[l] - static_cast<__int128>(sum[l]) * sum[l];
    locus.sd = std::sqrt(static_cast<double>(spread) / (static_cast<double>(n) * static_cast<double>(n - 1)));
  }
}

// Z, one row per matrix animal and one column per locus, filled in tiles so that both
// the byte rows of the codes and the columns of Z are walked in runs.
mbs::Array2<double> centred_codes(const Population& population) {
  const DemoOptions& options = population.options;
  const std::int64_t n_animals = options.animals, n_snps = options.snps;
  mbs::Array2<double> z(n_animals, n_snps);
  constexpr std::int64_t kTile = 64;
  for (std::int64_t a0 = 0; a0 < n_animals; a0 += kTile) {
    const std::int64_t a1 = std::min(a0 + kTile, n_animals);
    for (std::int64_t l = 0; l < n_snps; ++l) {
      const Locus& locus = population.loci[static_cast<std::size_t>(l)];
      double* column = z.column(l);
      for (std::int64_t a = a0; a < a1; ++a) {
        const double centred = population.codes[static_cast<std::size_t>(a * n_snps + l)] - locus.mean;
        if (options.method == 1) column[a] = centred;
        else column[a] = locus.sd > 0.0 ? centred / locus.sd : 0.0;
      }
    }
  }
  return z;
}

// The trait's mean and genetic SD of its DGVs: 100, 75, 50, ... and 10, 5, 3.33, ...
double trait_mean(int t) { return 100.0 - 25.0 * t; }
double trait_sd(int t) { return 10.0 / (t + 1); }

// DGV = mu + Z u for every matrix animal (rows) and trait (columns), summed in a fixed
// order so that the text files do not depend on the BLAS or its threads.
mbs::Array2<double> simulate_dgvs(const Population& population, const mbs::Array2<double>& z) {
  const DemoOptions& options = population.options;
  const std::int64_t n_animals = z.rows(), n_snps = z.cols();
  double column_variance_sum = 0.0;  // expected variance of Z u per unit variance of u
  for (const Locus& locus : population.loci) {
    if (locus.sd > 0.0) column_variance_sum += options.method == 1 ? locus.sd * locus.sd : 1.0;
  }
  RandomSource rng(stream_seed(options.seed, effects));
  mbs::Array2<double> dgv(n_animals, options.traits);
  for (int t = 0; t < options.traits; ++t) {
    const double effect_sd = column_variance_sum > 0.0 ? trait_sd(t) / std::sqrt(column_variance_sum) : 0.0;
    double* values = dgv.column(t);
    for (std::int64_t l = 0; l < n_snps; ++l) {
      const double effect = effect_sd * rng.normal();
      const double* column = z.column(l);
      for (std::int64_t a = 0; a < n_animals; ++a) values[a] += column[a] * effect;
    }
    for (std::int64_t a = 0; a < n_animals; ++a) values[a] += trait_mean(t);
  }
  return dgv;
}

void write_statistics(const Population& population, const std::filesystem::path& dir) {
  TextFile file(dir / "genotype_statistics.txt");
  std::int64_t number = 0;
  for (const Locus& locus : population.loci) {
    file.put_integer(++number);
    file.put(' ');
    file.put_exact(locus.mean);  // read back as the very doubles that built Z
    file.put(' ');
    file.put_exact(locus.sd);
    if (population.options.allele_coding) {
      file.put(' ');
      file.put_integer(locus.allele_low);
      file.put(' ');
      file.put_integer(locus.allele_high);
    }
    file.end_line();
  }
  file.close();
}

// One animal's genotype files: the same codes in the separated and in the fixed layout.
class GenotypeWriter {
 public:
  GenotypeWriter(const Population& population, const std::filesystem::path& separated,
                 const std::filesystem::path& fixed, Stream allele_order)
      : population_(population), separated_(separated), fixed_(fixed),
        order_(stream_seed(population.options.seed, allele_order)) {}

  // `row`: the codes 0..2 of every locus, or kMissing for a missing genotype.
  void write(std::int32_t id, const std::uint8_t* row) {
    text_.clear();
    const bool alleles = population_.options.allele_coding;
    for (std::size_t l = 0; l < population_.loci.size(); ++l) {
      if (!alleles) {
        text_.push_back(row[l] == kMissing ? kMissingCode : static_cast<char>('0' + row[l]));
        continue;
      }
      const Locus& locus = population_.loci[l];
      const char low = static_cast<char>('0' + locus.allele_low), high = static_cast<char>('0' + locus.allele_high);
      if (row[l] == 0) text_ += {low, low};
      else if (row[l] == 2) text_ += {high, high};
      else if (order_.chance(0.5)) text_ += {low, high};
      else text_ += {high, low};
    }
    separated_.put_integer(id);
    for (char code : text_) {
      separated_.put(' ');
      separated_.put(code);
    }
    separated_.end_line();
    fixed_.put_integer(id, 10);
    fixed_.put(' ');
    fixed_.put(text_);
    fixed_.end_line();
  }
  void close() {
    separated_.close();
    fixed_.close();
  }

  static constexpr std::uint8_t kMissing = 255;

 private:
  const Population& population_;
  TextFile separated_, fixed_;
  RandomSource order_;  // which allele of a heterozygote comes first
  std::string text_;
};

void write_matrix_animals(const Population& population, const std::filesystem::path& dir, bool show_progress) {
  GenotypeWriter writer(population, dir / "genotypes.txt", dir / "genotypes_fixed.txt", matrix_allele_order);
  const auto n_snps = static_cast<std::size_t>(population.options.snps);
  ProgressBar bar(show_progress, "writing genotype files", population.options.animals);
  for (std::size_t a = 0; a < population.matrix_ids.size(); ++a) {
    writer.write(population.matrix_ids[a], population.codes.data() + a * n_snps);
    bar.advance_to(static_cast<std::int64_t>(a + 1));
  }
  writer.close();

  TextFile ids(dir / "Animal_ID_in_ZPZZP-1.txt");
  ids.put("Animal_ID");
  ids.end_line();
  for (std::int32_t id : population.matrix_ids) {
    ids.put_integer(id);
    ids.end_line();
  }
  ids.close();
}

// Young animals: drawn from the same allele frequencies, written as they are drawn. With
// genotype coding a few codes are missing (9); allele files have no missing code, since
// any allele other than the counted one is read as the other allele.
std::int64_t write_young_animals(const Population& population, const std::filesystem::path& dir, bool show_progress) {
  const DemoOptions& options = population.options;
  GenotypeWriter writer(population, dir / "young.txt", dir / "young_fixed.txt", young_allele_order);
  RandomSource rng(stream_seed(options.seed, young_genotypes)), missing(stream_seed(options.seed, missing_codes));
  std::vector<std::uint8_t> row(population.loci.size());
  std::int64_t n_missing = 0;
  ProgressBar bar(show_progress, "young animals' genotypes", options.young);
  for (std::size_t a = 0; a < population.young_ids.size(); ++a) {
    draw_codes(population.loci, rng, row.data());
    if (!options.allele_coding && options.missing > 0.0) {
      for (std::uint8_t& code : row) {
        if (missing.chance(options.missing)) code = GenotypeWriter::kMissing, ++n_missing;
      }
    }
    writer.write(population.young_ids[a], row.data());
    bar.advance_to(static_cast<std::int64_t>(a + 1));
  }
  writer.close();
  return n_missing;
}

// DGV file: ID, reliability, birth year, then one DGV per trait, lines shuffled, so that
// the first trait is in column 4.
void write_dgv_file(const Population& population, const mbs::Array2<double>& dgv, const std::filesystem::path& dir) {
  RandomSource rng(stream_seed(population.options.seed, dgv_lines));
  std::vector<std::size_t> order(population.matrix_ids.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[rng.below(i)]);
  TextFile file(dir / "dgv.txt");
  for (std::size_t a : order) {
    file.put_integer(population.matrix_ids[a]);
    file.put(' ');
    file.put_fixed(rng.uniform(0.40, 0.99), 2);
    file.put(' ');
    file.put_integer(2010 + static_cast<std::int64_t>(rng.below(15)));
    for (int t = 0; t < population.options.traits; ++t) {
      file.put(' ');
      file.put_fixed(dgv.at(static_cast<std::int64_t>(a), t), 8);
    }
    file.end_line();
  }
  file.close();
}

void write_parameter_files(const DemoOptions& options, const std::filesystem::path& dir) {
  auto write = [&](const char* name, const char* genotype_line, const char* mode_line) {
    TextFile file(dir / name);
    file.put("dgv.txt\n");
    file.put(genotype_line);
    file.put("\n4\n");
    file.put_integer(3 + options.traits);
    file.put("\n2\n");
    file.put(options.method == 2 ? "VanRaden2\n" : "VanRaden\n");
    file.put(mode_line);
    file.end_line();
    file.close();
  };
  write("marker_backsolve.inp", "genotypes.txt RP", "compute_SNP_effects");
  write("stored.inp", "young_fixed.txt", "read_SNP_effects SNP-effects.txt");
}

void write_dimensions(const DemoOptions& options, const std::filesystem::path& dir) {
  TextFile file(dir / "ZPZZP-1_first_10_lines.txt");
  file.put_integer(options.snps, 10);
  file.put_integer(options.animals, 10);
  file.put_integer(options.snps, 10);
  file.end_line();
  file.close();
}

void generate(const DemoOptions& options) {
  const std::filesystem::path& dir = options.dir;
  std::filesystem::create_directories(dir);
  if (options.threads > 0) openblas_set_num_threads(options.threads);
  const bool show_progress = static_cast<double>(options.animals) * static_cast<double>(options.snps) >= kProgressCells;

  Population population{options, draw_loci(options), {}, {}, {}};
  draw_ids(population);
  draw_matrix_genotypes(population, show_progress);
  write_statistics(population, dir);
  write_matrix_animals(population, dir, show_progress);
  const std::int64_t n_missing = write_young_animals(population, dir, show_progress);

  mbs::Array2<double> z = centred_codes(population);
  std::vector<std::uint8_t>().swap(population.codes);  // Z holds what is still needed
  write_dgv_file(population, simulate_dgvs(population, z), dir);
  write_dimensions(options, dir);
  write_parameter_files(options, dir);
  write_backsolve_matrix(z, options.lambda, dir / "ZPZZP-1.bin", static_cast<std::int32_t>(options.split_bytes),
                         show_progress);

  std::int64_t monomorphic = 0;
  for (const Locus& locus : population.loci) monomorphic += locus.sd == 0.0;
  const double record_bytes = static_cast<double>(options.animals) * static_cast<double>(options.snps) * 8.0;
  std::printf("make_demo_data: %lld matrix animals, %lld young animals, %lld SNPs (%lld monomorphic), %d trait%s\n",
              static_cast<long long>(options.animals), static_cast<long long>(options.young),
              static_cast<long long>(options.snps), static_cast<long long>(monomorphic), options.traits,
              options.traits == 1 ? "" : "s");
  std::printf("  %s, lambda %g, seed %llu, %s coding, %lld missing young codes, ZPZZP-1.bin in %.0f subrecord%s\n",
              options.method == 2 ? "VanRaden2" : "VanRaden", options.lambda,
              static_cast<unsigned long long>(options.seed), options.allele_coding ? "allele" : "genotype",
              static_cast<long long>(n_missing), std::max(1.0, std::ceil(record_bytes / options.split_bytes)),
              record_bytes > options.split_bytes ? "s" : "");
  std::printf("  written to %s\n", std::filesystem::absolute(dir).lexically_normal().c_str());
}

}  // namespace
}  // namespace demo

int main(int argc, char** argv) {
  try {
    const demo::DemoOptions options = demo::parse_demo_options(argc, argv);
    if (options.help) {
      std::fputs(demo::kDemoUsage, stdout);
      return 0;
    }
    demo::generate(options);
  } catch (const demo::UsageError& error) {
    std::fprintf(stderr, "make_demo_data: %s (see --help)\n", error.what());
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_demo_data: %s\n", error.what());
    return 1;
  }
  return 0;
}
