// The streamed passes through the executable: a run whose matrix comes in blocks of one
// animal and whose genotype file comes in chunks of one animal gives what a run of one
// block and one chunk gives; a big matrix and a big genotype file run in bounded memory;
// a matrix that shrinks after its check, and faults in later chunks, stop the run as they
// would anywhere else, the first fault in file order first.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/demo_data.h"
#include "e2e/run_compare.h"
#include "support/run_program.h"

namespace mbs::testing::e2e {
namespace {

constexpr std::int64_t kMB = 1000 * 1000;

// One animal per matrix block and per genotype chunk, whatever the data.
const std::vector<std::string> kOneAnimalBlocks = {"--memory", "1K"};

// Runs the inputs of `inputs` once with the default memory, which must end with
// `exit_status`, and once with each of `memories`, each in a copy, and expects the same
// outputs.
void expect_blocks_change_nothing(const ScratchDir& inputs, const std::vector<std::string>& memories,
                                  int exit_status = 0) {
  ScratchDir whole;
  whole.copy_from(inputs.path());
  const RunResult reference = run_program(whole);
  ASSERT_EQ(reference.exit_status, exit_status) << reference.out << reference.err;
  for (const std::string& memory : memories) {
    SCOPED_TRACE("--memory " + memory);
    ScratchDir blocks;
    blocks.copy_from(inputs.path());
    const RunResult result = run_program(blocks, MBS_BINARY, {"--memory", memory});
    expect_same_outputs(whole, reference, blocks, result);
  }
}

TEST(Streaming, WorkedExamplesGiveTheSameFilesInBlocksOfOneAnimal) {
  std::vector<fs::path> examples;
  for (const auto& entry : fs::directory_iterator(MBS_EXAMPLES_DIR)) {
    if (fs::is_directory(entry.path() / "input")) examples.push_back(entry.path());
  }
  std::sort(examples.begin(), examples.end());
  ASSERT_GE(examples.size(), 8u) << MBS_EXAMPLES_DIR;
  for (const fs::path& example : examples) {
    for (const char* threads : {"1", "2"}) {  // two threads parse genotype chunks side by side
      SCOPED_TRACE(example.filename().string() + ", " + threads + " thread(s)");
      ScratchDir inputs;
      inputs.copy_from(example / "input");
      replace_line(inputs, "marker_backsolve.inp", 5, threads);
      std::ifstream status(example / "expected" / "exit_status");
      int exit_status = -1;
      status >> exit_status;
      expect_blocks_change_nothing(inputs, {"1K"}, exit_status);
    }
  }
}

// A generated computing run of 300 matrix animals and 2,000 loci (16,000 bytes a matrix
// column): 1K gives blocks and chunks of one animal, 224K blocks of seven (the last of
// six) and chunks of a few animals.
struct GeneratedCase {
  const char* title;
  std::vector<std::string> generator;  // options beyond the common ones
  const char* genotype_file;           // line 2
  const char* threads;                 // line 5
  bool stored_effects = false;         // line 7: read the effects a computing run wrote
};

const GeneratedCase kGeneratedCases[] = {
    {"separated genotype codes, 1 thread", {}, "genotypes.txt RP", "1"},
    {"separated genotype codes, 2 threads", {}, "genotypes.txt RP", "2"},
    {"fixed genotype codes, 1 thread", {}, "genotypes_fixed.txt RP", "1"},
    {"fixed genotype codes, 2 threads", {}, "genotypes_fixed.txt RP", "2"},
    {"separated allele codes, 1 thread", {"--allele-coding"}, "genotypes.txt RP", "1"},
    {"separated allele codes, 2 threads", {"--allele-coding"}, "genotypes.txt RP", "2"},
    {"fixed allele codes, 2 threads", {"--allele-coding"}, "genotypes_fixed.txt RP", "2"},
    {"first method, young animals with missing codes", {"--method", "1", "--missing", "0.05"}, "young.txt", "2"},
    {"matrix in subrecords of 1003 bytes", {"--split-bytes", "1003"}, "genotypes.txt RP", "2"},
    {"stored effects, young animals separated", {}, "young.txt", "2", true},
    {"stored effects, young animals fixed", {"--allele-coding"}, "young_fixed.txt", "1", true},
};

TEST(Streaming, GeneratedRunsGiveTheSameFilesInBlocksAndChunks) {
  for (const GeneratedCase& c : kGeneratedCases) {
    SCOPED_TRACE(c.title);
    ScratchDir inputs;
    std::vector<std::string> options = {"--animals", "300", "--young", "60", "--snps", "2000", "--seed", "11"};
    options.insert(options.end(), c.generator.begin(), c.generator.end());
    generate(inputs, options);
    replace_line(inputs, "marker_backsolve.inp", 2, c.genotype_file);
    replace_line(inputs, "marker_backsolve.inp", 5, c.threads);
    if (c.stored_effects) {
      const RunResult computing = run_program(inputs);
      ASSERT_EQ(computing.exit_status, 0) << computing.out << computing.err;
      replace_line(inputs, "marker_backsolve.inp", 7, "read_SNP_effects SNP-effects.txt");
      fs::remove(inputs / "GEBVs.txt");
    }
    expect_blocks_change_nothing(inputs, {"1K", "224K"});
  }
}

// Runs the inputs in `dir` twice, with --memory `small` and then `large`, and expects the
// same console output and the same `result` file. The two runs share the directory, so
// that the big inputs are never copied.
struct MemoryPair {
  MeasuredRun small, large;
};
MemoryPair run_twice(const ScratchDir& dir, const std::string& small, const std::string& large,
                     const std::string& result) {
  MemoryPair runs;
  runs.small = run_measured(dir, {"--memory", small});
  EXPECT_EQ(runs.small.result.exit_status, 0) << runs.small.result.out << runs.small.result.err;
  if (!dir.exists(result)) return runs;
  const std::string first = dir.read(result);
  fs::remove(dir / result);
  runs.large = run_measured(dir, {"--memory", large});
  EXPECT_EQ(runs.large.result.exit_status, 0) << runs.large.result.out << runs.large.result.err;
  EXPECT_EQ(mask_timings(runs.small.result.out), mask_timings(runs.large.result.out));
  EXPECT_EQ(numbers_near(first, dir.read(result), 3.0), "") << result;
  return runs;
}

// A matrix of 200 MB runs in 16 MB of working memory. The control run, allowed 1 GB,
// holds the whole matrix, which shows that the measure sees the matrix. One thread: on
// two, each holds only its band of rows, and a thread that ends its band before the other
// starts has already let its memory go, so the peak would depend on the timing.
TEST(Streaming, MatrixOf200MBRunsInBoundedMemory) {
  ScratchDir dir;
  generate(dir, {"--animals", "500", "--young", "0", "--snps", "50000", "--traits", "2"});
  ASSERT_GE(static_cast<std::int64_t>(fs::file_size(dir / "ZPZZP-1.bin")), 200 * kMB);
  replace_line(dir, "marker_backsolve.inp", 2, "no");
  replace_line(dir, "marker_backsolve.inp", 5, "1");
  const MemoryPair runs = run_twice(dir, "16M", "1G", "SNP-effects.txt");
  EXPECT_LT(runs.small.peak_bytes, 100 * kMB);
  EXPECT_GT(runs.large.peak_bytes, 200 * kMB);
}

// A genotype file of 400 MB (4,000 young animals x 50,000 loci, separated) runs in 16 MB
// of working memory with two parsing threads, and so does a run of one-animal chunks, with
// the same breeding values. (Chunks are held to the cache's size whatever the memory
// allowed, so no control run can use more here; the matrix test shows that the measure
// sees what a run holds.)
TEST(Streaming, GenotypeFileOf400MBRunsInBoundedMemory) {
  ScratchDir dir;
  generate(dir, {"--animals", "2", "--young", "4000", "--snps", "50000", "--traits", "2"});
  ASSERT_GE(static_cast<std::int64_t>(fs::file_size(dir / "young.txt")), 200 * kMB);
  replace_line(dir, "marker_backsolve.inp", 2, "no");
  const RunResult computing = run_program(dir);
  ASSERT_EQ(computing.exit_status, 0) << computing.out << computing.err;
  dir.write("marker_backsolve.inp", "dgv.txt\nyoung.txt\n4\n5\n2\nVanRaden2\nread_SNP_effects SNP-effects.txt\n");
  const MemoryPair runs = run_twice(dir, "16M", "1K", "GEBVs.txt");
  EXPECT_NE(runs.small.result.out.find("      4000 genotypes were read from file"), std::string::npos)
      << runs.small.result.out;
  EXPECT_LT(runs.small.peak_bytes, 100 * kMB);
  EXPECT_LT(runs.large.peak_bytes, 100 * kMB);
}

// Runs the program with its standard output into a pipe of one page, filled beforehand
// so that the program's write of the byte at `offset` of its output blocks. The program
// is then held exactly there, whatever the timing; `while_held` runs, then the pipe is
// drained and the program goes on. Returns the run with its own output only.
RunResult run_held_at_output(const ScratchDir& dir, const std::vector<std::string>& args, std::size_t offset,
                             const std::function<void()>& while_held) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const int capacity = fcntl(ends[1], F_SETPIPE_SZ, 4096);
  if (capacity <= 0 || offset >= static_cast<std::size_t>(capacity)) throw std::runtime_error("pipe size");
  const std::string filling(capacity - offset, '#');
  if (write(ends[1], filling.data(), filling.size()) != static_cast<ssize_t>(filling.size())) {
    throw std::runtime_error("cannot fill the pipe");
  }
  const int out = ends[1];
  const pid_t pid = start_program(dir, MBS_BINARY, args, [out] {
    alarm(120);
    if (dup2(out, STDOUT_FILENO) < 0) _exit(127);
  });
  close(ends[1]);

  // Full pipe: the program has written everything before `offset` and cannot go past it.
  int queued = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (ioctl(ends[0], FIONREAD, &queued) == 0 && queued < capacity) {
    if (std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(queued, capacity) << "the program never reached the held write";
  while_held();

  std::string drained;
  char buffer[4096];
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    drained.append(buffer, static_cast<std::size_t>(n));
  }
  close(ends[0]);
  RunResult result = wait_program(dir, pid);
  result.out = drained.substr(std::min(filling.size(), drained.size()));
  return result;
}

// A matrix cut short, found by the check before any effect is computed, or cut between
// the check and the stream (the program held at the line that precedes the stream): the
// diagnostic of a truncated file, no "SNP-effects.txt", an earlier "GEBVs.txt" kept.
struct ShrinkCase {
  const char* title;
  bool after_check;
  bool cut_in_last_column;  // else in the first
  std::vector<std::string> args;
};

TEST(Streaming, MatrixCutShortBeforeOrAfterItsCheckIsATruncatedFile) {
  const ShrinkCase cases[] = {
      {"cut before the run, in the first column", false, false, {}},
      {"cut before the run, in the last column, one-animal blocks", false, true, kOneAnimalBlocks},
      {"cut after the check, in the first column", true, false, {}},
      {"cut after the check, in the last column", true, true, {}},
      {"cut after the check, in the first column, one-animal blocks", true, false, kOneAnimalBlocks},
      {"cut after the check, in the last column, one-animal blocks", true, true, kOneAnimalBlocks},
  };
  ScratchDir inputs;
  generate(inputs, {"--animals", "40", "--young", "0", "--snps", "300", "--seed", "5"});
  const RunResult reference = [&] {
    ScratchDir dir;
    dir.copy_from(inputs.path());
    return run_program(dir);
  }();
  ASSERT_EQ(reference.exit_status, 0) << reference.out << reference.err;
  const std::size_t held_at = reference.out.find(" Maximum number of threads to compute SNP-effects");
  ASSERT_NE(held_at, std::string::npos) << reference.out;
  const std::size_t column = 300 * sizeof(double);
  const std::size_t full = 4 + 40 * column + 4;  // one record of one subrecord
  ASSERT_EQ(fs::file_size(inputs / "ZPZZP-1.bin"), full);

  for (const ShrinkCase& c : cases) {
    SCOPED_TRACE(c.title);
    ScratchDir dir;
    dir.copy_from(inputs.path());
    dir.write("GEBVs.txt", "an earlier run's breeding values\n");
    const std::set<std::string> before = listing(dir);
    const std::size_t keep = c.cut_in_last_column ? full - 4 - column / 2 : 4 + column / 2;
    auto cut = [&] { fs::resize_file(dir / "ZPZZP-1.bin", keep); };

    RunResult result;
    if (c.after_check) {
      result = run_held_at_output(dir, c.args, held_at, cut);
      EXPECT_NE(result.out.find(" Start computing SNP-effects\n"), std::string::npos) << result.out;
    } else {
      cut();
      result = run_program(dir, MBS_BINARY, c.args);
    }
    EXPECT_EQ(result.exit_status, 1) << result.out << result.err;
    EXPECT_EQ(result.err, "marker_backsolve: error 24: end-of-file during read, unit 4, file " +
                              (fs::canonical(dir.path()) / "ZPZZP-1.bin").string() + "\n");
    EXPECT_EQ(result.out.find("Done computing SNP-effects"), std::string::npos) << result.out;
    std::set<std::string> after = before;
    after.insert("WARNING_ERROR_marker_backsolv.log");
    EXPECT_EQ(listing(dir), after);
    EXPECT_EQ(dir.read("GEBVs.txt"), "an earlier run's breeding values\n");
  }
}

// Two faulty animal lines in different chunks: the first in file order is reported,
// whichever chunk a parsing thread finishes first. The later fault sits at the start of
// its line and the earlier at the end of its own, so that the later one is found first
// wherever the two chunks are parsed side by side.
struct TwoFaultsCase {
  const char* title;
  std::size_t first, second;  // lines of the faults; 2,000 codes follow the ID (value 1)
  const char* threads;
  std::vector<std::string> args;
};

TEST(Streaming, FirstFaultInFileOrderStopsTheRunWhateverChunkIsParsedFirst) {
  const TwoFaultsCase cases[] = {
      {"adjacent chunks, 2 threads", 100, 101, "2", kOneAnimalBlocks},
      {"far apart chunks, 2 threads", 100, 250, "2", kOneAnimalBlocks},
      {"adjacent chunks, 1 thread", 100, 101, "1", kOneAnimalBlocks},
      {"one chunk, 2 threads", 100, 101, "2", {}},
      {"chunks of a few animals, 2 threads", 7, 9, "2", {"--memory", "224K"}},
  };
  ScratchDir inputs;
  generate(inputs, {"--animals", "300", "--young", "0", "--snps", "2000", "--seed", "11"});
  for (const TwoFaultsCase& c : cases) {
    SCOPED_TRACE(c.title);
    for (int repeat = 0; repeat < 3; ++repeat) {
      ScratchDir dir;
      dir.copy_from(inputs.path());
      replace_line(dir, "marker_backsolve.inp", 5, c.threads);
      std::string early = file_line(dir, "genotypes.txt", c.first);
      std::string late = file_line(dir, "genotypes.txt", c.second);
      early.back() = 'x';
      late[late.find(' ', late.find_first_not_of(' ')) + 1] = 'y';
      replace_line(dir, "genotypes.txt", c.first, early);
      replace_line(dir, "genotypes.txt", c.second, late);
      dir.write("GEBVs.txt", "an earlier run's breeding values\n");

      const RunResult result = run_program(dir, MBS_BINARY, c.args);
      EXPECT_EQ(result.exit_status, 9) << result.out << result.err;
      const std::string first = "Genotype file genotypes.txt, line " + std::to_string(c.first) + " (animal " +
                                std::to_string(c.first) + "):\n  value 2001 of the line, \"x\", is not a number.\n";
      EXPECT_NE(result.out.find(first), std::string::npos) << result.out;
      EXPECT_EQ(result.out.find("line " + std::to_string(c.second)), std::string::npos) << result.out;
      EXPECT_EQ(dir.read("GEBVs.txt"), "an earlier run's breeding values\n");
    }
  }
}

}  // namespace
}  // namespace mbs::testing::e2e
