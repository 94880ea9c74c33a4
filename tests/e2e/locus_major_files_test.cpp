// Genotype files as breeders hold them, through the executable: the genotypes of a text
// run written as a VCF by the tests' own writer, then as BGZF by bgzip and as a plink .bed
// by plink2 (writers apart from the program's readers). Each gives the text run's
// "GEBVs.txt" (every value within one unit of its last digit, the sums running in
// another order), also where the writer counts the other allele at some loci and --map
// names the counted ones; the faults the readers and the counted-allele check stop on.
// Last, plink2 as a scorer: SNP-summary.tsv with the .bim's alleles scores the .bed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "e2e/demo_data.h"
#include "e2e/run_compare.h"

namespace mbs::testing::e2e {
namespace {

namespace fs = std::filesystem;

// Codes per animal from a text genotype file of genotype coding: separated codes, or the
// fixed layout's ID and one digit per locus.
struct TextGenotypes {
  std::vector<std::string> ids;
  std::vector<std::vector<double>> codes;  // per animal, per locus; above 2.9999 missing
};

TextGenotypes read_text_genotypes(const std::string& text, std::size_t n_snps) {
  TextGenotypes g;
  for (std::string_view line : split_lines(text)) {
    const std::vector<std::string_view> words = split_words(line);
    if (words.empty()) continue;
    g.ids.emplace_back(words[0]);
    std::vector<double>& codes = g.codes.emplace_back();
    if (words.size() == 2 && words[1].size() == n_snps && n_snps > 1) {
      for (char digit : words[1]) codes.push_back(digit - '0');
    } else {
      for (std::size_t k = 1; k < words.size(); ++k) codes.push_back(to_double(words[k]));
    }
    EXPECT_EQ(codes.size(), n_snps) << "animal " << g.ids.back();
  }
  return g;
}

// What the VCF writer changes.
struct VcfOptions {
  std::set<std::size_t> other_counted;  // 0-based loci written with REF C, ALT A: the ALT is the other allele
  bool dosages = false;                 // DS beside GT
  std::size_t drop_last = 0;            // loci left out at the end
};

// One record per locus on chromosome 1 at position locus + 1, named snp<locus + 1>; the
// evaluation's counted allele is C, the other A.
std::string write_vcf(const TextGenotypes& g, std::size_t n_snps, const VcfOptions& options = {}) {
  std::string vcf = "##fileformat=VCFv4.2\n##contig=<ID=1>\n";
  vcf += "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n";
  if (options.dosages) vcf += "##FORMAT=<ID=DS,Number=A,Type=Float,Description=\"ALT dosage\">\n";
  vcf += "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
  for (const std::string& id : g.ids) vcf += "\t" + id;
  vcf += '\n';
  for (std::size_t s = 0; s + options.drop_last < n_snps; ++s) {
    const bool other = options.other_counted.count(s) > 0;
    vcf += "1\t" + std::to_string(s + 1) + "\tsnp" + std::to_string(s + 1) + (other ? "\tC\tA" : "\tA\tC") +
           "\t.\t.\t.\t" + (options.dosages ? "GT:DS" : "GT");
    for (const std::vector<double>& codes : g.codes) {
      const double code = codes[s];
      if (code > 2.9999) {
        vcf += options.dosages ? "\t./.:." : "\t./.";
        continue;
      }
      const int alt = static_cast<int>(other ? 2 - code : code);
      static const char* const kGt[] = {"0/0", "0/1", "1/1"};
      vcf += '\t';
      vcf += kGt[alt];
      if (options.dosages) {
        vcf += ':';
        vcf += static_cast<char>('0' + alt);
      }
    }
    vcf += '\n';
  }
  return vcf;
}

// The evaluation's .bim: counted allele C first, at the loci the VCF writer places them.
std::string evaluation_bim(std::size_t n_snps) {
  std::string bim;
  for (std::size_t s = 1; s <= n_snps; ++s) bim += "1 snp" + std::to_string(s) + " 0 " + std::to_string(s) + " C A\n";
  return bim;
}

// Runs a shell command in dir; fails the test when it fails.
void shell(const ScratchDir& dir, const std::string& command) {
  const std::string line = "cd '" + dir.path().string() + "' && " + command + " > .tool.log 2>&1";
  const int status = std::system(line.c_str());
  ASSERT_EQ(status, 0) << command << ":\n" << (dir.exists(".tool.log") ? dir.read(".tool.log") : "");
}

// young.vcf written, then young.vcf.gz (bgzip) and young.bed/.bim/.fam (plink2) from it.
void write_genotype_files(const ScratchDir& dir, const TextGenotypes& g, std::size_t n_snps,
                          const VcfOptions& options = {}) {
  dir.write("young.vcf", write_vcf(g, n_snps, options));
  shell(dir, "bgzip -f -k young.vcf");
  shell(dir, "plink2 --vcf young.vcf --make-bed --out young");
}

void set_genotype_file(const ScratchDir& dir, const std::string& name) {
  replace_line(dir, "marker_backsolve.inp", 2, name);
}

// The missing-count line of a run's console output.
std::string missing_line(const std::string& out) {
  for (std::string_view line : split_lines(out))
    if (line.find("missing genotypes were replaced") != std::string_view::npos) return std::string(line);
  return "(no missing-count line)";
}

// The text run of the directory as it is, then each locus-major file in its place: every
// run gives the text run's GEBVs and missing count.
void expect_text_results(const ScratchDir& dir, const std::string& text_file, const std::vector<std::string>& files,
                         const std::vector<std::string>& args = {}) {
  set_genotype_file(dir, text_file);
  const RunResult text = run_program(dir, MBS_BINARY);
  ASSERT_EQ(text.exit_status, 0) << text.out << text.err;
  const std::string want = dir.read("GEBVs.txt");
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    fs::remove(dir / "GEBVs.txt");
    set_genotype_file(dir, file);
    const RunResult run = run_program(dir, MBS_BINARY, args);
    ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
    EXPECT_EQ(numbers_near(want, dir.read("GEBVs.txt"), 1.0), "");
    EXPECT_EQ(missing_line(run.out), missing_line(text.out));
  }
}

const std::vector<std::string> kLocusMajorFiles = {"young.bed", "young.vcf", "young.vcf.gz"};

TEST(LocusMajorFiles, WorkedExamplesGiveTheTextRunsValues) {
  // 02: stored effects, separated codes; 04: back-solving, fixed layout with missing codes.
  for (const char* example : {"02-stored-effects", "04-fixed-layout-missing"}) {
    SCOPED_TRACE(example);
    const fs::path input = fs::path(MBS_EXAMPLES_DIR) / example / "input";
    ASSERT_TRUE(fs::exists(input)) << input;
    ScratchDir dir;
    dir.copy_from(input);
    const std::size_t n_snps = split_lines(dir.read("genotype_statistics.txt")).size();
    write_genotype_files(dir, read_text_genotypes(dir.read("genotypes.txt"), n_snps), n_snps);
    expect_text_results(dir, "genotypes.txt", kLocusMajorFiles);
  }
}

// A generated evaluation: effects back-solved once, then the young animals' breeding
// values from the stored effects.
struct Generated {
  ScratchDir dir;
  std::size_t n_snps = 0;
  TextGenotypes young;
  explicit Generated(int n_traits = 2) {
    generate(dir, {"--animals", "120", "--young", "50", "--snps", "300", "--traits", std::to_string(n_traits),
                   "--seed", "5", "--missing", "0.01"});
    const RunResult compute = run_program(dir, MBS_BINARY);
    EXPECT_EQ(compute.exit_status, 0) << compute.out << compute.err;
    fs::copy_file(dir / "stored.inp", dir / "marker_backsolve.inp", fs::copy_options::overwrite_existing);
    fs::remove(dir / "GEBVs.txt");  // the matrix animals' values: the runs below write their own
    n_snps = split_lines(dir.read("genotype_statistics.txt")).size();
    young = read_text_genotypes(dir.read("young.txt"), n_snps);
  }
};

TEST(LocusMajorFiles, GeneratedDataWithMissingGenotypesAndDosages) {
  Generated g;
  VcfOptions options;
  options.dosages = true;
  write_genotype_files(g.dir, g.young, g.n_snps, options);
  expect_text_results(g.dir, "young.txt", kLocusMajorFiles);
  expect_text_results(g.dir, "young.txt", {"young.vcf", "young.vcf.gz"}, {"--vcf-dosage"});
  // The same files through the BCF that plink2 writes.
  shell(g.dir, "plink2 --vcf young.vcf --export bcf --out young");
  expect_text_results(g.dir, "young.txt", {"young.bcf"});
}

// At many traits the text file's digit codes go through the .bed's tables in batches of
// animals: the same genotypes give the .bed's values to the last bit, so GEBVs.txt is the
// same file. 17 traits are three blocks of traits, the middle one split between the two
// workers by animals.
TEST(LocusMajorFiles, ManyTraitsFromTextGiveTheBedsFile) {
  Generated g(17);
  write_genotype_files(g.dir, g.young, g.n_snps);
  expect_text_results(g.dir, "young.txt", kLocusMajorFiles);
  set_genotype_file(g.dir, "young.bed");
  ASSERT_EQ(run_program(g.dir, MBS_BINARY).exit_status, 0);
  const std::string bed = g.dir.read("GEBVs.txt");
  set_genotype_file(g.dir, "young.txt");
  ASSERT_EQ(run_program(g.dir, MBS_BINARY).exit_status, 0);
  EXPECT_EQ(g.dir.read("GEBVs.txt"), bed);
}

TEST(LocusMajorFiles, OtherAllelesCountedAreFoundByTheCheckAndCountedRightWithTheMap) {
  Generated g;
  VcfOptions options;  // every third locus written with the other allele as ALT (and so as the .bed's first)
  options.dosages = true;
  for (std::size_t s = 0; s < g.n_snps; s += 3) options.other_counted.insert(s);
  write_genotype_files(g.dir, g.young, g.n_snps, options);
  g.dir.write("evaluation.bim", evaluation_bim(g.n_snps));
  for (const std::string& file : kLocusMajorFiles) {
    SCOPED_TRACE(file);
    set_genotype_file(g.dir, file);
    const RunResult run = run_program(g.dir, MBS_BINARY);
    EXPECT_EQ(run.exit_status, 9) << run.out;
    EXPECT_NE(run.out.find(" The genotype file " + file + " seems to count the other allele at "), std::string::npos)
        << run.out;
    // The loci named are flipped ones (every third from locus 1), five of them.
    const std::size_t at = run.out.find(" first at loci ");
    ASSERT_NE(at, std::string::npos) << run.out;
    const std::string named = run.out.substr(at, run.out.find('\n', at) - at);
    int count = 0;
    for (std::size_t p = named.find("(snp"); p != std::string::npos; p = named.find("(snp", p + 1)) {
      const int locus = std::stoi(named.substr(p + 4));  // "(snp" then the number
      EXPECT_EQ(locus % 3, 1) << named;
      ++count;
    }
    EXPECT_EQ(count, 5) << named;
    EXPECT_NE(run.out.find(" Name each locus's counted allele with --map and the evaluation's .bim file"),
              std::string::npos)
        << run.out;
    EXPECT_FALSE(g.dir.exists("GEBVs.txt"));
  }
  expect_text_results(g.dir, "young.txt", kLocusMajorFiles, {"--map", "evaluation.bim"});
  expect_text_results(g.dir, "young.txt", {"young.vcf.gz"}, {"--map", "evaluation.bim", "--vcf-dosage"});
}

// A file flipping a few loci, as one writer's allele order can: 5 of 300 (1.7 %) stop a
// run without a map, 3 are within chance and the run goes on; either way the log lists
// each suspect. With the evaluation's .bim the same files give the text run's values.
TEST(LocusMajorFiles, AFewLociFlippedStopWithoutAMapAndAreListedInTheLog) {
  Generated g;
  // Loci whose means (statistics and young animals) lie far from 1, where a flip shows.
  std::vector<std::size_t> far;
  const std::string statistics_text = g.dir.read("genotype_statistics.txt");
  const std::vector<std::string_view> statistics = split_lines(statistics_text);
  for (std::size_t s = 0; s < g.n_snps && far.size() < 5; ++s) {
    double sum = 0.0;
    int n = 0;
    for (const std::vector<double>& codes : g.young.codes) {
      if (codes[s] <= 2.9999) sum += codes[s], ++n;
    }
    const double mean = to_double(split_words(statistics[s])[1]);
    if (std::abs(mean - 1.0) > 0.6 && std::abs(sum / n - 1.0) > 0.5) far.push_back(s);
  }
  ASSERT_EQ(far.size(), 5u);
  g.dir.write("evaluation.bim", evaluation_bim(g.n_snps));
  for (const std::size_t flipped : {5u, 3u}) {
    SCOPED_TRACE(std::to_string(flipped) + " loci flipped");
    VcfOptions options;
    options.other_counted.insert(far.begin(), far.begin() + static_cast<std::ptrdiff_t>(flipped));
    write_genotype_files(g.dir, g.young, g.n_snps, options);
    set_genotype_file(g.dir, "young.bed");
    const RunResult run = run_program(g.dir, MBS_BINARY);
    EXPECT_EQ(run.exit_status, flipped == 5 ? 9 : 0) << run.out;
    const std::string log = g.dir.read("WARNING_ERROR_marker_backsolv.log");
    const std::vector<std::string_view> listed = split_lines(log);
    ASSERT_EQ(listed.size(), flipped + 1) << log;
    EXPECT_EQ(listed[0], " Counted-allele check of young.bed: " + std::to_string(flipped) +
                             " of 300 loci nearer the flipped mean genotype (locus, name, mean in the file, mean in "
                             "genotype_statistics.txt):");
    for (std::size_t k = 0; k < flipped; ++k) {
      const std::string locus = std::to_string(far[k] + 1);
      EXPECT_EQ(listed[k + 1].substr(0, 2 * locus.size() + 6), " " + locus + " snp" + locus + " ") << log;
    }
    EXPECT_NE(run.out.find("  Counted-allele check: " + std::to_string(flipped) + " of 300 loci"), std::string::npos)
        << run.out;
    EXPECT_EQ(g.dir.exists("GEBVs.txt"), flipped == 3);
    expect_text_results(g.dir, "young.txt", kLocusMajorFiles, {"--map", "evaluation.bim"});
  }
}

TEST(LocusMajorFiles, TheCheckPrintsItsShareAndLetsAFileOfRightAllelesPass) {
  Generated g;
  write_genotype_files(g.dir, g.young, g.n_snps);
  set_genotype_file(g.dir, "young.bed");
  const RunResult run = run_program(g.dir, MBS_BINARY);
  ASSERT_EQ(run.exit_status, 0) << run.out;
  EXPECT_NE(run.out.find("\n  Plink binary genotype file: 50 animals (.fam), 300 variants (.bim).\n"
                         "  Counted-allele check: 0 of "),
            std::string::npos)
      << run.out;
}

// Faults, each made in a fresh copy of the files: the run stops (exit 9) with the lines
// given, before "GEBVs.txt" is written.
struct FaultCase {
  const char* title;
  std::string file;                                // the genotype file named on line 2
  std::function<void(const ScratchDir&)> make;     // spoils the files
  std::vector<std::string> args;
  std::string want;                                // console text the stop prints
};

TEST(LocusMajorFiles, FaultsStopTheRunNamingWhatIsWrong) {
  Generated g;
  write_genotype_files(g.dir, g.young, g.n_snps);
  const std::string n = std::to_string(g.n_snps);
  const auto edit_bim_line = [](const ScratchDir& dir, std::size_t line, const std::string& text) {
    dir.write("evaluation.bim", evaluation_bim(300));
    replace_line(dir, "evaluation.bim", line, text);
  };
  const std::vector<FaultCase> cases = {
      {"a .bim allele that matches neither", "young.bed",
       [&](const ScratchDir& d) { edit_bim_line(d, 5, "1 snp5 0 5 G T"); }, {"--map", "evaluation.bim"},
       " The map file evaluation.bim counts allele G at locus 5 (snp5),\n"
       " but the variant snp5 (locus 5, chromosome 1, position 5) of young.bed has alleles C and A.\n"},
      {"a VCF allele that matches neither", "young.vcf.gz",
       [&](const ScratchDir& d) { edit_bim_line(d, 5, "1 snp5 0 5 G T"); }, {"--map", "evaluation.bim"},
       " The map file evaluation.bim counts allele G at locus 5 (snp5),\n"
       " but the variant snp5 (locus 5, chromosome 1, position 5) of young.vcf.gz has alleles C and A.\n"},
      {"a variant elsewhere than the map says", "young.bed",
       [&](const ScratchDir& d) { edit_bim_line(d, 7, "2 snp7 0 7 C A"); }, {"--map", "evaluation.bim"},
       " The variant snp7 (locus 7, chromosome 1, position 7) of young.bed is not where\n"
       " the map file evaluation.bim places locus 7 (snp7, chromosome 2, position 7).\n"},
      {"a .bed of one variant too few", "young.bed",
       [&](const ScratchDir& d) {
         VcfOptions fewer;
         fewer.drop_last = 1;
         d.write("short.vcf", write_vcf(g.young, g.n_snps, fewer));
         shell(d, "plink2 --vcf short.vcf --make-bed --out young");
       },
       {}, " The genotype file young.bed holds 299 variants (young.bim), but the run has " + n + " loci.\n"},
      {"a VCF of one variant too few", "short.vcf",
       [&](const ScratchDir& d) {
         VcfOptions fewer;
         fewer.drop_last = 1;
         d.write("short.vcf", write_vcf(g.young, g.n_snps, fewer));
       },
       {}, " The genotype file short.vcf holds 299 variants, but the run has " + n + " loci.\n"},
      {"an ID that is not an integer in the .fam", "young.bed",
       [](const ScratchDir& d) { replace_line(d, "young.fam", 2, "0\tA17\t0\t0\t0\t-9"); }, {},
       " Line 2 of young.fam: the animal ID \"A17\" (column 2) is not an integer within 32 bits.\n"},
      {"an ID beyond 32 bits in the .fam", "young.bed",
       [](const ScratchDir& d) { replace_line(d, "young.fam", 3, "0\t4294967297\t0\t0\t0\t-9"); }, {},
       " Line 3 of young.fam: the animal ID \"4294967297\" (column 2) is not an integer within 32 bits.\n"},
      {"a sample name that is not an ID", "young.vcf",
       [&](const ScratchDir& d) {
         TextGenotypes renamed = g.young;
         renamed.ids[1] = "cow_2";
         d.write("young.vcf", write_vcf(renamed, g.n_snps));
       },
       {}, " Sample 2 of young.vcf, \"cow_2\", is not an animal ID (an integer within 32 bits).\n"},
      {"a truncated .bed", "young.bed",
       [](const ScratchDir& d) {
         const std::string bed = d.read("young.bed");
         d.write("young.bed", bed.substr(0, bed.size() - 7));
       },
       {}, " The genotype file young.bed holds 3896 bytes, but 300 variants of 50 animals take\n"
           " 3 + 300 x 13 = 3903 bytes: it is cut short.\n"},
      {"a multi-allelic VCF site", "young.vcf",
       [](const ScratchDir& d) {
         std::string vcf = d.read("young.vcf");
         const std::size_t at = vcf.find("\tsnp9\tA\tC\t");
         vcf.replace(at, 10, "\tsnp9\tA\tC,G\t");
         d.write("young.vcf", vcf);
       },
       {}, " The variant snp9 (locus 9, chromosome 1, position 9) of young.vcf has 2 ALT alleles (C,G):\n"
           " only sites with one ALT allele can be read; split them or leave them out.\n"},
      {"dosages asked for where the VCF has none", "young.vcf", [](const ScratchDir&) {}, {"--vcf-dosage"},
       " The variant snp1 (locus 1, chromosome 1, position 1) of young.vcf has no DS field (asked for by "
       "--vcf-dosage).\n"},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.title);
    ScratchDir dir;
    dir.copy_from(g.dir.path());
    fs::remove(dir / "GEBVs.txt");
    c.make(dir);
    set_genotype_file(dir, c.file);
    const RunResult run = run_program(dir, MBS_BINARY, c.args);
    EXPECT_EQ(run.exit_status, 9) << run.out << run.err;
    EXPECT_NE(run.out.find(c.want + " Program is stopped!\n"), std::string::npos) << run.out;
    EXPECT_FALSE(dir.exists("GEBVs.txt"));
  }
}

// Half a unit of the last digit of a number as printed ("-26.7008", "1.2e-05").
double half_last_digit(std::string_view number) {
  const std::size_t e = number.find_first_of("eE");
  const std::string_view digits = number.substr(0, e);
  const std::size_t point = digits.find('.');
  const int decimals = point == std::string_view::npos ? 0 : static_cast<int>(digits.size() - point - 1);
  const int exponent = e == std::string_view::npos ? 0 : std::stoi(std::string(number.substr(e + 1)));
  return 0.5 * std::pow(10.0, exponent - decimals);
}

// The animals (by ID) and traits whose score sum in plink2's .sscore differs from their
// GEBV minus the trait's intercept by more than both printings allow: half a unit of
// plink2's last digit, and half of the last of GEBVs.txt and of the intercept's line.
std::set<std::pair<std::int64_t, int>> scores_off(const ScratchDir& dir, const std::string& sscore, int n_traits) {
  const FixedRows gebvs = read_fixed_rows(dir, "GEBVs.txt", n_traits);
  const FixedRows effects = read_fixed_rows(dir, "SNP-effects.txt", n_traits);
  std::map<std::int64_t, std::vector<double>> want;
  for (std::size_t a = 0; a < gebvs.keys.size(); ++a) {
    for (int t = 0; t < n_traits; ++t)
      want[gebvs.keys[a]].push_back(gebvs.values[a][static_cast<std::size_t>(t)] -
                                    effects.values.at(0)[static_cast<std::size_t>(t)]);
  }
  const std::string text = dir.read(sscore);
  const std::vector<std::string_view> lines = split_lines(text);
  std::string header = "#IID";
  for (int t = 1; t <= n_traits; ++t) header += "\tbeta_trait" + std::to_string(t) + "_SUM";
  EXPECT_EQ(lines.at(0), header);
  EXPECT_EQ(lines.size(), want.size() + 1) << "an animal scored for each of GEBVs.txt";
  std::set<std::pair<std::int64_t, int>> off;
  for (std::size_t k = 1; k < lines.size(); ++k) {
    const std::vector<std::string_view> fields = split_tabs(lines[k]);
    EXPECT_EQ(fields.size(), static_cast<std::size_t>(n_traits) + 1) << lines[k];
    const auto id = static_cast<std::int64_t>(to_double(fields[0]));
    EXPECT_TRUE(want.count(id)) << lines[k];
    for (int t = 0; t < n_traits && t + 1 < static_cast<int>(fields.size()) && want.count(id); ++t) {
      const std::string_view sum = fields[static_cast<std::size_t>(t) + 1];
      if (std::fabs(to_double(sum) - want[id][static_cast<std::size_t>(t)]) > half_last_digit(sum) + 1e-8)
        off.insert({id, t});
    }
  }
  return off;
}

// Each locus's frequency of the effect allele as plink2 reads it (--read-freq): the mean
// genotype of genotype_statistics.txt over 2, every digit kept, with the summary's alleles.
std::string effect_allele_frequencies(const ScratchDir& dir, const std::vector<std::vector<std::string>>& summary) {
  const std::vector<std::vector<double>> statistics = read_numbers(dir, "genotype_statistics.txt");
  std::string afreq = "#ID\tREF\tALT\tALT_FREQS\n";
  for (const std::vector<double>& row : statistics) {
    const std::vector<std::string>& locus = summary.at(static_cast<std::size_t>(row.at(0)));
    char frequency[32];
    std::snprintf(frequency, sizeof frequency, "%.17g", row.at(1) / 2);
    afreq += locus[2] + "\t" + locus[4] + "\t" + locus[3] + "\t" + frequency + "\n";
  }
  return afreq;
}

// plink2 --score on SNP-summary.tsv (variant column 3, effect allele 4, the traits' beta
// columns 6 and 8) gives each young animal's GEBV from the .bed minus the intercept, where
// its missing genotypes take 2 x the frequency given, as the run gives them the mean. The
// .bed has the counted allele second at every third locus: only the allele column makes
// plink2 count the run's allele there. Two controls show that the comparison sees what
// it must: one locus's alleles swapped in the summary moves exactly the animals with 0 or
// 2 copies there (in both traits: a row's alleles serve all its betas), and plink2's own
// frequencies of these 50 animals move only animals with a missing genotype.
TEST(LocusMajorFiles, Plink2ScoresTheSummaryToTheGebvsLessTheIntercept) {
  Generated g;
  VcfOptions options;
  for (std::size_t s = 0; s < g.n_snps; s += 3) options.other_counted.insert(s);
  write_genotype_files(g.dir, g.young, g.n_snps, options);
  g.dir.write("evaluation.bim", evaluation_bim(g.n_snps));
  set_genotype_file(g.dir, "young.bed");
  const RunResult run = run_program(g.dir, MBS_BINARY, {"--map", "evaluation.bim", "--summary"});
  ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
  ASSERT_NE(run.out.find("missing genotypes were replaced"), std::string::npos) << "some genotypes are missing";

  const std::string summary_text = g.dir.read("SNP-summary.tsv");
  std::vector<std::vector<std::string>> summary;  // per line, its fields
  for (std::string_view line : split_lines(summary_text)) {
    std::vector<std::string>& fields = summary.emplace_back();
    for (std::string_view field : split_tabs(line)) fields.emplace_back(field);
  }
  ASSERT_EQ(summary.size(), g.n_snps + 1);
  ASSERT_EQ(summary[0], (std::vector<std::string>{"chromosome", "base_pair_location", "variant_id", "effect_allele",
                                                  "other_allele", "beta_trait1", "variance_percent_trait1",
                                                  "beta_trait2", "variance_percent_trait2"}));
  for (std::size_t s = 1; s <= g.n_snps; ++s) {
    ASSERT_EQ(summary[s].size(), 9u);
    EXPECT_EQ(summary[s][2] + " " + summary[s][3] + " " + summary[s][4], "snp" + std::to_string(s) + " C A");
  }
  g.dir.write("evaluation.afreq", effect_allele_frequencies(g.dir, summary));
  const std::string score = " --score SNP-summary.tsv 3 4 header-read cols=scoresums --score-col-nums 6,8";
  shell(g.dir, "plink2 --bfile young --read-freq evaluation.afreq" + score + " --out young");
  EXPECT_EQ(scores_off(g.dir, "young.sscore", 2), (std::set<std::pair<std::int64_t, int>>{}));

  // The locus of the largest trait-1 effect among those no young animal misses.
  std::size_t swapped = 0;
  double largest = -1.0;
  for (std::size_t s = 0; s < g.n_snps; ++s) {
    bool missed = false;
    for (const std::vector<double>& codes : g.young.codes) missed = missed || codes[s] > 2.9999;
    const double effect = std::fabs(to_double(summary[s + 1][5]));
    if (!missed && effect > largest) largest = effect, swapped = s;
  }
  std::set<std::pair<std::int64_t, int>> homozygous;  // both traits of the animals with 0 or 2 copies there
  for (std::size_t a = 0; a < g.young.ids.size(); ++a)
    if (g.young.codes[a][swapped] != 1.0) {
      const std::int64_t id = std::stoll(g.young.ids[a]);
      homozygous.insert({{id, 0}, {id, 1}});
    }
  ASSERT_FALSE(homozygous.empty());
  std::string swapped_text = summary_text;
  const std::string row = "\tsnp" + std::to_string(swapped + 1) + "\tC\tA\t";
  ASSERT_NE(swapped_text.find(row), std::string::npos);
  swapped_text.replace(swapped_text.find(row), row.size(), "\tsnp" + std::to_string(swapped + 1) + "\tA\tC\t");
  g.dir.write("swapped.tsv", swapped_text);
  shell(g.dir, "plink2 --bfile young --read-freq evaluation.afreq --score swapped.tsv 3 4 header-read "
               "cols=scoresums --score-col-nums 6,8 --out swapped");
  EXPECT_EQ(scores_off(g.dir, "swapped.sscore", 2), homozygous) << "locus " << swapped + 1;

  std::set<std::int64_t> missing_some;
  for (std::size_t a = 0; a < g.young.ids.size(); ++a)
    for (double code : g.young.codes[a])
      if (code > 2.9999) missing_some.insert(std::stoll(g.young.ids[a]));
  shell(g.dir, "plink2 --bfile young" + score + " --out own_frequencies");
  const std::set<std::pair<std::int64_t, int>> off = scores_off(g.dir, "own_frequencies.sscore", 2);
  EXPECT_FALSE(off.empty());
  for (const auto& [id, trait] : off) EXPECT_TRUE(missing_some.count(id)) << id << " misses no genotype";
}

// The plan that --plan prints on standard error holds what a run holds: across the kinds
// of genotype file and sizes of --memory, the peak resident memory stays within the
// figure of the pass that holds most, plus a fixed allowance for the program itself (its
// code, libraries and stacks: 4.5 MB for --help alone), which the plan does not count.
std::uint64_t planned_peak(const std::string& err, std::int64_t n_animals) {
  static const std::regex pass(
      R"(pass (\d+) streamed \+ (\d+) set \+ (\d+) arrays \+ (\d+) a genotyped animal)");
  std::uint64_t most = 0;
  int passes = 0;
  for (std::sregex_iterator it(err.begin(), err.end(), pass), end; it != end; ++it, ++passes) {
    const auto field = [&](int k) { return std::stoull((*it)[k].str()); };
    most = std::max<std::uint64_t>(most, field(1) + field(2) + field(3) + field(4) * static_cast<std::uint64_t>(n_animals));
  }
  EXPECT_GT(passes, 0) << "no plan on standard error: " << err;
  return most;
}

// Three traits, the kernels that multiply; nine, the tables of loci groups (the text
// file's animals in batches).
TEST(LocusMajorFiles, PeakMemoryStaysWithinThePlanForEveryKindOfFile) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory is not the program's";
#endif
  constexpr std::uint64_t kAllowance = std::uint64_t{8} << 20;
  struct Case {
    const char* parameters;
    const char* genotypes;  // line 2 of the parameter file
    std::int64_t animals;
  };
  const std::vector<Case> three_traits = {
      {"marker_backsolve.inp", "genotypes.txt", 200},  // the matrix pass, then the matrix animals
      {"stored.inp", "young.txt", 2000},
      {"stored.inp", "young_fixed.txt", 2000},
      {"stored.inp", "young.txt.gz", 2000},
      {"stored.inp", "young.bed", 2000},
      {"stored.inp", "young.vcf.gz", 2000},
  };
  const std::vector<Case> nine_traits = {
      {"marker_backsolve.inp", "genotypes.txt", 200},
      {"stored.inp", "young.txt", 2000},
      {"stored.inp", "young_fixed.txt", 2000},
      {"stored.inp", "young.bed", 2000},
      {"stored.inp", "young.vcf.gz", 2000},
  };
  for (const auto& [traits, cases] : {std::pair{"3", three_traits}, std::pair{"9", nine_traits}}) {
    ScratchDir dir;
    generate(dir, {"--animals", "200", "--young", "2000", "--snps", "6000", "--traits", traits, "--seed", "9"});
    const std::size_t n_snps = split_lines(dir.read("genotype_statistics.txt")).size();
    write_genotype_files(dir, read_text_genotypes(dir.read("young.txt"), n_snps), n_snps);
    shell(dir, "gzip -k young.txt");
    fs::remove(dir / "young.vcf");  // the bgzipped one is read
    const std::map<std::string, std::string> parameters{{"marker_backsolve.inp", dir.read("marker_backsolve.inp")},
                                                         {"stored.inp", dir.read("stored.inp")}};
    for (const Case& c : cases) {
      for (const char* memory : {"1M", "16M", "64M"}) {
        SCOPED_TRACE(std::string(traits) + " traits, " + c.genotypes + " --memory " + memory);
        dir.write("marker_backsolve.inp", parameters.at(c.parameters));
        replace_line(dir, "marker_backsolve.inp", 2, c.genotypes);
        const MeasuredRun run = run_measured(dir, {"--plan", "--memory", memory});
        ASSERT_EQ(run.result.exit_status, 0) << run.result.out << run.result.err;
        const std::uint64_t plan = planned_peak(run.result.err, c.animals);
        EXPECT_LE(static_cast<std::uint64_t>(run.peak_bytes), plan + kAllowance)
            << "peak " << run.peak_bytes << " bytes, plan " << plan << "\n" << run.result.err;
      }
    }
  }
}

}  // namespace
}  // namespace mbs::testing::e2e
