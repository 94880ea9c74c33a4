// The thread count a run reports: what the parameter file asks for, capped at what the
// BLAS allows at start-up. The BLAS is told its count through the environment of the run
// alone, so the expectation is stated here and no other test's setting can move it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/run_program.h"

namespace mbs {
namespace {

using testing::matrix_record;
using testing::run_program;
using testing::ScratchDir;

std::string count_field(int n) {
  const std::string digits = std::to_string(n);
  return std::string(12 - digits.size(), ' ') + digits;
}

TEST(ThreadCap, TheReportedCountIsTheRequestCappedAtTheBlasCount) {
  struct Case {
    const char* blas_threads;  // OPENBLAS_NUM_THREADS of the run
    int requested;             // line 5 of the parameter file
    int reported;
  } cases[] = {
      {"1", 64, 1},
      {"1", 1, 1},
      {"1", 0, 0},  // zero leaves the BLAS as it is, and says so
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "BLAS " << c.blas_threads << ", asked for " << c.requested);
    ScratchDir dir;
    dir.write("marker_backsolve.inp", "dgv.txt\ngenotypes.txt\n2\n2\n" + std::to_string(c.requested) +
                                          "\nVanRaden\ncompute_SNP_effects\n");
    dir.write("ZPZZP-1_first_10_lines.txt", "2 2 2\n");
    dir.write("Animal_ID_in_ZPZZP-1.txt", "ID\n11\n12\n");
    dir.write("dgv.txt", "11 1.0\n12 3.0\n");
    dir.write("genotype_statistics.txt", "1 1.0 1.0\n2 1.0 1.0\n");
    dir.write("ZPZZP-1.bin", matrix_record({1, 0, 0, 1}));
    dir.write("genotypes.txt", "11 2 0\n12 0 2\n");
    const char* blas_threads = c.blas_threads;
    auto result = run_program(dir, MBS_BINARY, {}, [blas_threads] {
      setenv("OPENBLAS_NUM_THREADS", blas_threads, 1);
      unsetenv("OMP_NUM_THREADS");
    });
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
    const std::string field = count_field(c.reported);
    EXPECT_NE(result.out.find(" Maximum number of threads to compute SNP-effects is: " + field + "\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find(" Maximum number of threads to re-compute DGVs is: " + field + "\n"), std::string::npos)
        << result.out;
  }
}

}  // namespace
}  // namespace mbs
