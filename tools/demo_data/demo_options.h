#pragma once
// The generator's command line.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace demo {

struct DemoOptions {
  std::filesystem::path dir = ".";          // where every file is written (created if missing)
  std::int64_t animals = 1000;              // animals of the matrix (columns of ZPZZP-1)
  std::int64_t young = 200;                 // further genotyped animals, not in the matrix
  std::int64_t snps = 5000;                 // loci
  int traits = 2;
  std::uint64_t seed = 1;
  double lambda = 0.001;                    // added to the diagonal of ZZ'
  int method = 2;                           // VanRaden's method: 1 centred, 2 centred and scaled
  std::int64_t split_bytes = 2147483647;    // most data bytes in one subrecord of ZPZZP-1.bin
  bool allele_coding = false;               // genotype files of allele pairs, 5-column statistics
  double missing = 0.001;                   // share of the young animals' codes written as 9
  double monomorphic = 0.01;                // share of loci fixed for one allele
  int threads = 0;                          // BLAS threads; 0 keeps the BLAS's own setting
  bool help = false;
};

class UsageError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws UsageError for an unknown option, a missing or malformed value, or a value out of range.
DemoOptions parse_demo_options(int argc, char** argv);

extern const char* const kDemoUsage;

}  // namespace demo
