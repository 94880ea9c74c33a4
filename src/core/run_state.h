#pragma once
// The one record of data that every phase of a run shares. The driver creates it with
// every array absent; each phase reads and writes its members directly. Texts are kept
// at their fixed lengths (blank-padded); arrays are column-major, element (i, j) of the
// 1-based description at at(i - 1, j - 1).
#include <cstdint>
#include <memory>
#include <string>

#include "core/arrays.h"
#include "textio/output_unit.h"

namespace mbs {

struct RunState {
  bool compute_effects = true;       // true: back-solve the effects; false: read stored ones (line 7 "read_SNP_effects")
  bool compare_dgv = false;          // validation report wanted ("RP") and possible; cleared when the genotype file's animal count differs
  bool allele_coding = false;        // statistics and genotype file hold allele pairs (5-column statistics) instead of genotype codes
  bool write_vantor_files = false;   // also write the per-trait single-SNP files (the parameter file holds an eighth value)
  bool vanraden2 = false;            // G matrix built by VanRaden's second method: effects are divided by the locus SD
  bool genotype_file_given = false;  // a genotype file is named (line 2 is not "no"): recompute breeding values

  std::string snp_effects_file;  // text 60: stored SNP-effects file of the stored-effects branch
  std::string genotype_file;     // text 60: genotype file name, or "no"
  std::string dgv_file;          // text 60: DGV file name

  std::int32_t n_traits = 0;            // last_trait_column - first_trait_column + 1 of the parameter file (<= 0: no traits)
  std::int32_t last_trait_column = 0;   // DGV file column of the last trait (ID = column 1); lowered by one by the DGV reader
  std::int32_t first_trait_column = 0;  // DGV file column of the first trait; lowered by one by the DGV reader
  std::int32_t n_snps = 0;              // loci of the whole genotype set: rows of snp_effects and per-locus vectors
  std::int32_t n_threads = 0;           // BLAS threads asked for; capped at the BLAS maximum by the products
  std::int32_t n_animals = 0;           // matrix animals (columns of zpzzp); then the genotype file's animals
  std::int32_t n_matrix_snps = 0;       // loci in the matrix (its rows); <= n_snps

  Array2<double> genotypes;           // n_snps x n_animals: genotype codes per animal of the genotype file, missing ones replaced
  Array2<double> zpzzp;               // n_matrix_snps x n_animals: the back-solving matrix (computing branch)
  Array2<double> snp_effects;         // n_snps x n_traits: allele-substitution effect per locus and trait
  Array2<double> gebv;                // n_animals x n_traits: recomputed breeding values, genotype-file order
  Array2<double> dgv;                 // n_animals x n_traits: centred DGVs of the matrix animals, matrix order
  Array1<double> dgv_mean;            // n_traits: mean DGV per trait before centring
  Array1<double> trait_intercept;     // n_traits: mean DGV, then the intercept of the SNP model
  Array1<double> genotype_sd;         // n_snps: SD of the genotype code per locus (1.0 when unlisted)
  Array1<double> genotype_mean;       // n_snps: mean genotype code per locus (0.0 when unlisted)
  Array1<std::int32_t> max_allele_code;  // n_snps: largest allele code per locus
  Array1<std::int32_t> min_allele_code;  // n_snps: smallest allele code per locus
  Array1<std::int32_t> stat_loci;     // n_snps: locus number on the k-th statistics line; 0 after the last line
  Array1<std::int32_t> genotype_ids;  // n_animals: animal IDs of the genotype file, file order
  Array1<std::int32_t> animal_ids;    // n_animals: animal IDs of the matrix columns, file order

  std::unique_ptr<OutputUnit> log;    // unit 51, "WARNING_ERROR_marker_backsolv.log", open from the parameter file to the end
};

}  // namespace mbs
