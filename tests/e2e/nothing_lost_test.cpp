// Nothing lost: an output file is written in full under a temporary name and only then
// renamed over the earlier file. A run killed while it writes, or one whose write fails
// (a full disk, simulated by a file-size limit), leaves the earlier file as it was and
// never a partial file under the final name.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/run_program.h"

namespace mbs::testing {
namespace {

namespace fs = std::filesystem;

// A computing run whose matrix has 2 rows and 2 animals but whose genotype set has
// `n_snps` loci and 3 traits: "SNP-effects.txt" gets n_snps + 1 lines (the loci beyond
// the matrix rows get the effect 0) while everything before it takes no time.
void write_computing_run(const ScratchDir& dir, int n_snps, bool single_snp_files) {
  dir.write("marker_backsolve.inp", std::string("dgv.txt\nno\n2\n4\n1\nVanRaden\ncompute_SNP_effects\n") +
                                        (single_snp_files ? "vantor\n" : ""));
  dir.write("ZPZZP-1_first_10_lines.txt", "2 2 " + std::to_string(n_snps) + "\n");
  dir.write("Animal_ID_in_ZPZZP-1.txt", "ID\n11\n12\n");
  dir.write("dgv.txt", "11 1.5 2.5 3.5\n12 -1.5 0.5 -3.5\n");
  dir.write("genotype_statistics.txt", "1 0.5 0.5\n2 1.5 0.5\n");
  dir.write("ZPZZP-1.bin", matrix_record({0.25, -0.25, 0.5, 0.125}));
}

// A stored-effects run of 2 loci and 3 traits over `n_animals` genotyped animals:
// "GEBVs.txt" gets one line per animal.
void write_stored_effects_run(const ScratchDir& dir, int n_animals) {
  dir.write("marker_backsolve.inp", "dgv.txt\ngenotypes.txt\n2\n4\n1\nVanRaden\nread_SNP_effects effects.txt\n");
  dir.write("ZPZZP-1_first_10_lines.txt", "2 2 2\n");
  dir.write("genotype_statistics.txt", "1 0.5 0.5\n2 1.5 0.5\n");
  dir.write("effects.txt", "0 1.0 2.0 3.0\n1 0.5 0.25 0.125\n2 -0.5 0.75 1.0\n");
  std::string genotypes;
  genotypes.reserve(static_cast<std::size_t>(n_animals) * 16);
  for (int a = 1; a <= n_animals; ++a) genotypes += std::to_string(1000000 + a) + (a % 2 ? " 1 2\n" : " 0 1\n");
  dir.write("genotypes.txt", genotypes);
}

const std::string kEarlier = "the complete file of an earlier run\n";

// The temporary file of `target` (a hidden name beside it, e.g. ".GEBVs.txt.tmp.<pid>")
// once it holds data, or an empty path.
fs::path temporary_with_data(const ScratchDir& dir, const std::string& target) {
  const fs::path folder = (dir / target).parent_path();
  const std::string prefix = "." + fs::path(target).filename().string() + ".tmp";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.path().filename().string().starts_with(prefix) && entry.file_size(ec) > 0) return entry.path();
  }
  return {};
}

std::vector<fs::path> temporaries(const ScratchDir& dir) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    if (entry.path().filename().string().find(".tmp") != std::string::npos) found.push_back(entry.path());
  }
  return found;
}

struct KillCase {
  const char* target;  // the file being written when the run is killed
  std::function<void(const ScratchDir&)> inputs;
};

TEST(NothingLost, RunKilledWhileWritingLeavesTheEarlierFile) {
  const KillCase cases[] = {
      {"SNP-effects.txt", [](const ScratchDir& d) { write_computing_run(d, 1000000, false); }},
      {"1/ase10000.sol", [](const ScratchDir& d) { write_computing_run(d, 200000, true); }},
      {"GEBVs.txt", [](const ScratchDir& d) { write_stored_effects_run(d, 500000); }},
  };
  for (const KillCase& c : cases) {
    SCOPED_TRACE(c.target);
    ScratchDir dir;
    c.inputs(dir);
    dir.write(c.target, kEarlier);

    const pid_t pid = start_program(dir);
    // Watch for the temporary file to receive its first block, then kill the run there.
    fs::path temporary;
    int status = 0;
    bool ended_early = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (temporary.empty() && std::chrono::steady_clock::now() < deadline) {
      temporary = temporary_with_data(dir, c.target);
      if (temporary.empty() && waitpid(pid, &status, WNOHANG) == pid) {
        ended_early = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (ended_early) {
      ADD_FAILURE() << "the run ended (status " << status << ") before it was seen writing " << c.target << ":\n"
                    << dir.read(".stdout") << dir.read(".stderr");
      continue;
    }
    kill(pid, SIGKILL);
    RunResult result = wait_program(dir, pid);
    ASSERT_FALSE(temporary.empty()) << "no temporary file of " << c.target << " appeared";

    EXPECT_EQ(result.exit_status, 128 + SIGKILL) << "the run ended before the kill:\n" << result.out << result.err;
    EXPECT_EQ(dir.read(c.target), kEarlier);
    // The killed run could not remove its temporary file: it is there, partly written,
    // under a name that no reader takes for the output.
    EXPECT_TRUE(fs::exists(temporary));
  }
}

struct FullDiskCase {
  const char* target;
  int unit;  // the unit the output file is written on
  std::function<void(const ScratchDir&)> inputs;
  std::size_t lines, line_length;  // of the complete file
};

TEST(NothingLost, FailedWriteIsError38AndLeavesTheEarlierFile) {
  const FullDiskCase cases[] = {
      {"SNP-effects.txt", 5, [](const ScratchDir& d) { write_computing_run(d, 100000, false); }, 100001, 10 + 3 * 16},
      {"GEBVs.txt", 8, [](const ScratchDir& d) { write_stored_effects_run(d, 100000); }, 100000, 10 + 3 * 16},
  };
  for (const FullDiskCase& c : cases) {
    SCOPED_TRACE(c.target);
    ScratchDir dir;
    c.inputs(dir);
    dir.write(c.target, kEarlier);

    // Files may grow to 1 MiB only; a write beyond fails with EFBIG instead of a signal.
    RunResult result = run_program(dir, MBS_BINARY, {}, [] {
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{rlim_t{1} << 20, rlim_t{1} << 20};
      setrlimit(RLIMIT_FSIZE, &limit);
    });

    EXPECT_EQ(result.exit_status, 1) << result.out;
    EXPECT_EQ(result.err, "marker_backsolve: error 38: error during write, unit " + std::to_string(c.unit) +
                              ", file " + (fs::canonical(dir.path()) / c.target).string() + "\n");
    EXPECT_EQ(dir.read(c.target), kEarlier);
    EXPECT_TRUE(temporaries(dir).empty());

    // With room again, the next run replaces the earlier file with a complete one.
    result = run_program(dir);
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
    EXPECT_EQ(dir.read(c.target).size(), c.lines * (c.line_length + 1));
    EXPECT_TRUE(temporaries(dir).empty());
  }
}

}  // namespace
}  // namespace mbs::testing
