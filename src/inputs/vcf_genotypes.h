#pragma once
// A VCF (plain, gzip or BGZF) or BCF genotype file, read through htslib with decompression
// on a thread of its own: the samples are the animals, in header order; the records are
// the run's loci in order, each biallelic. A locus's value for an animal is the number of
// copies of the counted allele, from GT (two alleles, one missing makes the genotype
// missing) or, when dosages are asked for, from DS; a missing genotype takes the locus mean.
// What cannot be read without a guess stops the run: a line that is no record, a haploid
// call beside diploid ones, an allele the site does not have, a position below 1.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/locus_observations.h"
#include "inputs/variant_sites.h"

namespace mbs {

class VcfReader {
 public:
  // Opens the file and reads its header; no sample, a sample name that is not an animal
  // ID, or two samples of one animal stop the run. decompression_threads: htslib's threads
  // for BGZF blocks.
  VcfReader(std::string_view file_name, std::int64_t n_snps, const LocusMap& map, bool dosages,
            int decompression_threads);
  ~VcfReader();
  VcfReader(const VcfReader&) = delete;
  VcfReader& operator=(const VcfReader&) = delete;

  const std::vector<std::int32_t>& ids() const { return ids_; }
  std::int64_t n_animals() const { return static_cast<std::int64_t>(ids_.size()); }

  // The next records, at most max_loci, as values: locus l's n_animals() values at
  // values + l x n_animals(), missing ones as mean[locus]. Fills the loci's observations
  // (indexed by locus) and adds the missing genotypes to `missing`. Returns the number of
  // loci, 0 after the last; a record too many or too few stops the run.
  std::int64_t read_loci(double* values, std::int64_t max_loci, const double* mean,
                         std::vector<LocusObservations>& observations, std::int64_t& missing);

  std::uint64_t bytes_read() const;  // of the file as stored, for the progress bar
  const std::string& locus_name(std::int64_t locus) const { return names_[static_cast<std::size_t>(locus)]; }

 private:
  struct Handles;
  [[noreturn]] void stop_on_header();
  [[noreturn]] void stop_on_damaged_data() const;
  std::vector<std::string> with_cut_short_hint(std::vector<std::string> lines) const;
  void check_samples();
  bool next_text_line(std::string_view& line);
  bool next_record_line(std::string_view& line);
  [[noreturn]] void stop_on_more_variants();
  void check_text_record(std::string_view line) const;
  bool decode_text_line(std::string_view line, std::int64_t locus, double mean, double* out, LocusObservations& seen,
                        std::int64_t& missing);
  void decode_genotypes(std::int64_t locus, bool count_ref, double mean, double* out, LocusObservations& seen,
                        std::int64_t& missing);
  void check_calls(std::int64_t locus) const;
  void decode_dosages(std::int64_t locus, bool count_ref, double mean, double* out, LocusObservations& seen,
                      std::int64_t& missing);

  std::string name_;
  std::int64_t n_snps_;
  LocusMap map_;  // refers to the run state's map
  bool dosages_;
  bool text_lines_ = false;  // a VCF (not a BCF), read line by line; calls decoded here where they can be
  std::unique_ptr<Handles> h_;
  std::vector<std::int32_t> ids_;
  std::vector<std::string> names_;  // per locus read, for messages
  std::int64_t loci_read_ = 0;
  std::int64_t line_number_ = 0;  // of a VCF: the last line taken, the header's included
};

}  // namespace mbs
