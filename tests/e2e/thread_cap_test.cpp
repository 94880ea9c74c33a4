// The thread count a run reports: what the parameter file asks for, capped at the count
// the environment allows (the BLAS libraries' variables) and at the cores. The variables
// are set in the environment of the run alone, so the expectation is stated here and no
// other test's setting can move it.
#include <gtest/gtest.h>
#include <sched.h>

#include <cstdlib>
#include <string>
#include <utility>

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

TEST(ThreadCap, TheReportedCountIsTheRequestCappedAtTheEnvironmentsCount) {
  cpu_set_t usable;
  ASSERT_EQ(sched_getaffinity(0, sizeof usable, &usable), 0);
  const int cores = CPU_COUNT(&usable);
  struct Case {
    const char* openblas_threads;  // OPENBLAS_NUM_THREADS of the run (nullptr: unset)
    const char* omp_threads;       // OMP_NUM_THREADS of the run
    int requested;                 // line 5 of the parameter file
    int reported;                  // -1: the cores
  } cases[] = {
      {"1", nullptr, 64, 1},
      {"1", nullptr, 1, 1},
      {"1", nullptr, 0, 0},  // zero is shown as it is
      {"1", "4", 64, 1},     // OPENBLAS_NUM_THREADS before OMP_NUM_THREADS
      {nullptr, "1", 64, 1},
      {nullptr, nullptr, 64, -1},
      {"1000", nullptr, 1000, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "OPENBLAS_NUM_THREADS " << (c.openblas_threads ? c.openblas_threads : "unset")
                                      << ", OMP_NUM_THREADS " << (c.omp_threads ? c.omp_threads : "unset")
                                      << ", asked for " << c.requested);
    ScratchDir dir;
    dir.write("marker_backsolve.inp", "dgv.txt\ngenotypes.txt\n2\n2\n" + std::to_string(c.requested) +
                                          "\nVanRaden\ncompute_SNP_effects\n");
    dir.write("ZPZZP-1_first_10_lines.txt", "2 2 2\n");
    dir.write("Animal_ID_in_ZPZZP-1.txt", "ID\n11\n12\n");
    dir.write("dgv.txt", "11 1.0\n12 3.0\n");
    dir.write("genotype_statistics.txt", "1 1.0 1.0\n2 1.0 1.0\n");
    dir.write("ZPZZP-1.bin", matrix_record({1, 0, 0, 1}));
    dir.write("genotypes.txt", "11 2 0\n12 0 2\n");
    const Case run = c;
    auto result = run_program(dir, MBS_BINARY, {}, [run] {
      unsetenv("GOTO_NUM_THREADS");
      for (auto [name, value] : {std::pair{"OPENBLAS_NUM_THREADS", run.openblas_threads},
                                 std::pair{"OMP_NUM_THREADS", run.omp_threads}}) {
        if (value != nullptr) {
          setenv(name, value, 1);
        } else {
          unsetenv(name);
        }
      }
    });
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
    const std::string field = count_field(c.reported < 0 ? cores : c.reported);
    EXPECT_NE(result.out.find(" Maximum number of threads to compute SNP-effects is: " + field + "\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find(" Maximum number of threads to re-compute DGVs is: " + field + "\n"), std::string::npos)
        << result.out;
  }
}

}  // namespace
}  // namespace mbs
