// Nothing lost: an output file is written in full under a temporary name and only then
// renamed over the earlier file. A run killed while it writes, or one whose write fails
// (a full disk, simulated by a file-size limit), leaves the earlier file as it was and
// never a partial file under the final name; a file-size limit fails the write as a full
// disk does. An interrupted run (SIGINT, SIGTERM, SIGHUP) also removes its temporary
// files; a killed one's go with the next run. A standard output whose reader is gone ends
// the progress lines, not the run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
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

    // The next run writing that output removes it, and leaves none of its own.
    result = run_program(dir);
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_TRUE(temporaries(dir).empty());
    EXPECT_NE(dir.read(c.target), kEarlier);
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
  struct Start {
    const char* title;
    void (*sigxfsz)(int);  // the disposition the program is started with
  };
  const Start starts[] = {{"SIGXFSZ ignored", SIG_IGN}, {"SIGXFSZ as a shell leaves it", SIG_DFL}};
  for (const FullDiskCase& c : cases) {
    for (const Start& start : starts) {
      SCOPED_TRACE(std::string(c.target) + ", " + start.title);
      ScratchDir dir;
      c.inputs(dir);
      dir.write(c.target, kEarlier);

      // Files may grow to 1 MiB only (ulimit -f 1024); a write beyond fails with EFBIG, not
      // a SIGXFSZ that would kill the run beside its temporary, whether or not the program
      // was started with the signal ignored.
      RunResult result = run_program(dir, MBS_BINARY, {}, [&start] {
        signal(SIGXFSZ, start.sigxfsz);
        rlimit limit{rlim_t{1} << 20, rlim_t{1} << 20};
        setrlimit(RLIMIT_FSIZE, &limit);
      });

      EXPECT_EQ(result.exit_status, 1) << result.out;
      EXPECT_EQ(result.err, "marker_backsolve: error 38: error during write, unit " + std::to_string(c.unit) +
                                ", file " + (fs::canonical(dir.path()) / c.target).string() +
                                "\nmarker_backsolve: the system reports: File too large\n");
      EXPECT_EQ(dir.read(c.target), kEarlier);
      EXPECT_TRUE(temporaries(dir).empty());

      // With room again, the next run replaces the earlier file with a complete one.
      result = run_program(dir);
      ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
      EXPECT_EQ(dir.read(c.target).size(), c.lines * (c.line_length + 1));
      EXPECT_TRUE(temporaries(dir).empty());
    }
  }
}

// The size "SNP-effects.txt" has when the computing run of `n_snps` loci completes it.
std::uintmax_t complete_effects_size(int n_snps) { return static_cast<std::uintmax_t>(n_snps + 1) * (10 + 3 * 16 + 1); }

// Starts the computing run and sends `signal_number` at one moment: `delay` after the
// start, or (when `written` > 0) once the temporary of "SNP-effects.txt" holds that many
// bytes. Returns how the run ended.
RunResult interrupt_run(const ScratchDir& dir, int signal_number, std::chrono::microseconds delay, std::uintmax_t written,
                        const std::function<void()>& in_child = {}) {
  const pid_t pid = start_program(dir, MBS_BINARY, {}, in_child);
  if (written == 0) {
    // The moments count from the program's start, once the child has become it.
    const fs::path program = fs::canonical(MBS_BINARY), exe = "/proc/" + std::to_string(pid) + "/exe";
    std::error_code ec;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (fs::read_symlink(exe, ec) != program && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    std::this_thread::sleep_for(delay);
  } else {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::error_code ec;
    for (;;) {
      const fs::path temporary = temporary_with_data(dir, "SNP-effects.txt");
      if (!temporary.empty() && fs::file_size(temporary, ec) >= written && !ec) break;
      int status = 0;
      if (std::chrono::steady_clock::now() > deadline || waitpid(pid, &status, WNOHANG | WNOWAIT) == pid) break;
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  }
  kill(pid, signal_number);
  return wait_program(dir, pid);
}

// SIGTERM and SIGINT at many moments of a run that writes a large file: from its start,
// through the reading and the computing, to every stage of the writing. Each time the
// run ends by the signal, no temporary file is left, and the earlier file is intact (or,
// when the signal came after the rename, complete).
TEST(NothingLost, InterruptedRunRemovesItsTemporariesAndKeepsTheEarlierFile) {
  constexpr int kLoci = 400000;
  const std::uintmax_t complete = complete_effects_size(kLoci);
  struct Moment {
    std::chrono::microseconds delay;
    std::uintmax_t written;  // bytes in the temporary; 0: use the delay
  };
  std::vector<Moment> moments;
  for (const int us : {0, 100, 300, 1000, 3000, 10000}) moments.push_back({std::chrono::microseconds(us), 0});
  for (const int eighth : {1, 2, 3, 4, 5, 6, 7}) moments.push_back({{}, std::max<std::uintmax_t>(1, complete * eighth / 8)});
  moments.push_back({{}, 1});  // the first block

  ScratchDir dir;
  write_computing_run(dir, kLoci, false);
  for (const int signal_number : {SIGTERM, SIGINT}) {
    int ended_by_signal = 0;
    for (const Moment& m : moments) {
      SCOPED_TRACE(std::string(strsignal(signal_number)) + " after " + std::to_string(m.delay.count()) + " us / " +
                   std::to_string(m.written) + " bytes");
      dir.write("SNP-effects.txt", kEarlier);
      const RunResult result = interrupt_run(dir, signal_number, m.delay, m.written);
      EXPECT_TRUE(temporaries(dir).empty());
      const std::string effects = dir.read("SNP-effects.txt");
      if (result.exit_status == 128 + signal_number) {
        ++ended_by_signal;
        EXPECT_TRUE(effects == kEarlier || effects.size() == complete) << effects.size() << " bytes";
      } else {
        // Only a signal that came too late to find the run may let it complete.
        EXPECT_EQ(result.exit_status, 0) << result.out << result.err;
        EXPECT_EQ(effects.size(), complete);
      }
      EXPECT_EQ(result.err, "");
    }
    // The moments lie within the run: all but a late one or two catch it.
    EXPECT_GE(ended_by_signal, static_cast<int>(moments.size()) - 2);
  }
}

TEST(NothingLost, HangupEndsTheRunUnlessItWasStartedImmuneToIt) {
  constexpr int kLoci = 400000;
  ScratchDir dir;
  write_computing_run(dir, kLoci, false);
  dir.write("SNP-effects.txt", kEarlier);
  RunResult result = interrupt_run(dir, SIGHUP, {}, complete_effects_size(kLoci) / 2);
  EXPECT_EQ(result.exit_status, 128 + SIGHUP);
  EXPECT_EQ(dir.read("SNP-effects.txt"), kEarlier);
  EXPECT_TRUE(temporaries(dir).empty());

  // Started as `nohup` starts it: the hangup is ignored and the run completes.
  result = interrupt_run(dir, SIGHUP, {}, complete_effects_size(kLoci) / 2, [] { signal(SIGHUP, SIG_IGN); });
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(dir.read("SNP-effects.txt").size(), complete_effects_size(kLoci));
  EXPECT_TRUE(temporaries(dir).empty());
}

// Standard output is a pipe whose reader has gone before the first line.
void close_the_reader_of_standard_output() {
  int ends[2];
  if (pipe(ends) != 0 || dup2(ends[1], STDOUT_FILENO) < 0) _exit(126);
  close(ends[0]);
  close(ends[1]);
}

struct ClosedOutputCase {
  const char* title;
  std::function<void(const ScratchDir&)> inputs;
  int exit_status;
};

// The run does all it would do with a reader: same status, same files, same diagnostics.
TEST(NothingLost, ClosedStandardOutputEndsTheProgressLinesNotTheRun) {
  const ClosedOutputCase cases[] = {
      {"computing run", [](const ScratchDir& d) { write_computing_run(d, 1000, true); }, 0},
      {"stored effects and genotypes", [](const ScratchDir& d) { write_stored_effects_run(d, 1000); }, 0},
      {"a stop on the input", [](const ScratchDir& d) {
         write_computing_run(d, 1000, false);
         d.write("dgv.txt", "11 1.5 2.5 3.5\n");
       }, 9},
      {"an I/O failure", [](const ScratchDir& d) {
         write_computing_run(d, 1000, false);
         fs::remove(d / "ZPZZP-1.bin");
       }, 1},
  };
  for (const ClosedOutputCase& c : cases) {
    SCOPED_TRACE(c.title);
    ScratchDir with_reader, without_reader;
    c.inputs(with_reader);
    c.inputs(without_reader);
    const RunResult expected = run_program(with_reader);
    ASSERT_EQ(expected.exit_status, c.exit_status) << expected.out << expected.err;
    const RunResult result = run_program(without_reader, MBS_BINARY, {}, close_the_reader_of_standard_output);
    EXPECT_EQ(result.exit_status, c.exit_status) << result.err;
    EXPECT_EQ(result.out, "");
    // The diagnostics name files by their full paths, which differ only in the folder.
    std::string expected_err = expected.err;
    const std::string from = fs::canonical(with_reader.path()).string(), to = fs::canonical(without_reader.path()).string();
    for (std::size_t at = expected_err.find(from); at != std::string::npos; at = expected_err.find(from, at + to.size())) {
      expected_err.replace(at, from.size(), to);
    }
    EXPECT_EQ(result.err, expected_err);
    for (const char* output : {"SNP-effects.txt", "GEBVs.txt", "WARNING_ERROR_marker_backsolv.log", "1/ase10000.sol",
                               "1/ebv10000.sol", "1/metrmul8.inp"}) {
      EXPECT_EQ(with_reader.exists(output), without_reader.exists(output)) << output;
      if (with_reader.exists(output)) EXPECT_EQ(with_reader.read(output), without_reader.read(output)) << output;
    }
    EXPECT_TRUE(temporaries(without_reader).empty());
  }
}

// As a user meets it: the reader takes the first line and leaves.
TEST(NothingLost, PipedIntoHeadTheRunCompletes) {
  ScratchDir dir;
  write_computing_run(dir, 1000, false);
  const RunResult result =
      run_program(dir, "/bin/bash", {"-c", "\"$0\" | head -1; exit \"${PIPESTATUS[0]}\"", MBS_BINARY});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1) << result.out;
  EXPECT_EQ(dir.read("SNP-effects.txt").size(), complete_effects_size(1000));
}

// Outputs named by symbolic links: each link stays, and its target gets what the run
// would have written under the name.
TEST(NothingLost, OutputsThroughSymbolicLinksAreWrittenAtTheirTargets) {
  ScratchDir plain, linked;
  write_computing_run(plain, 1000, true);
  write_computing_run(linked, 1000, true);
  fs::create_directories(linked / "results");
  fs::create_directories(linked / "1");
  linked.write("results/effects.txt", kEarlier);
  fs::create_symlink("results/effects.txt", linked / "SNP-effects.txt");
  fs::create_symlink(fs::canonical(linked.path()) / "results" / "ase.sol", linked / "1" / "ase10000.sol");  // absolute, dangling
  ASSERT_EQ(run_program(plain).exit_status, 0);
  const RunResult result = run_program(linked);
  ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
  EXPECT_TRUE(fs::is_symlink(linked / "SNP-effects.txt"));
  EXPECT_TRUE(fs::is_symlink(linked / "1" / "ase10000.sol"));
  EXPECT_EQ(linked.read("results/effects.txt"), plain.read("SNP-effects.txt"));
  EXPECT_EQ(linked.read("results/ase.sol"), plain.read("1/ase10000.sol"));
  EXPECT_TRUE(temporaries(linked).empty());
}

struct ReasonCase {
  const char* title;
  std::function<void(const ScratchDir&)> prepare;
  const char* diagnostic;  // after the folder's path
  const char* reason;
};

// The diagnostic line stays as it was; the system's reason follows on a line of its own.
TEST(NothingLost, IoFailuresGiveTheSystemsReasonOnASecondLine) {
  const ReasonCase cases[] = {
      {"a full device", [](const ScratchDir& d) { fs::create_symlink("/dev/full", d / "SNP-effects.txt"); },
       "error 38: error during write, unit 5, file <dir>/SNP-effects.txt", "No space left on device"},
      {"a folder in the output's place", [](const ScratchDir& d) { d.write("SNP-effects.txt/inside", "x"); },
       "error 38: error during write, unit 5, file <dir>/SNP-effects.txt", "Is a directory"},
      {"a file in the trait folder's place", [](const ScratchDir& d) { d.write("1", "x"); },
       "error 30: open failure, unit 52, file <dir>/1/ase10000.sol", "Not a directory"},
      {"a folder in an input's place", [](const ScratchDir& d) {
         fs::remove(d / "ZPZZP-1.bin");
         fs::create_directory(d / "ZPZZP-1.bin");
       }, "error 30: open failure, unit 4, file <dir>/ZPZZP-1.bin", "Is a directory"},
  };
  for (const ReasonCase& c : cases) {
    SCOPED_TRACE(c.title);
    ScratchDir dir;
    write_computing_run(dir, 1000, true);
    c.prepare(dir);
    const RunResult result = run_program(dir);
    std::string diagnostic = c.diagnostic;
    diagnostic.replace(diagnostic.find("<dir>"), 5, fs::canonical(dir.path()).string());
    EXPECT_EQ(result.exit_status, 1) << result.out;
    EXPECT_EQ(result.err, "marker_backsolve: " + diagnostic + "\nmarker_backsolve: the system reports: " + c.reason + "\n");
    EXPECT_TRUE(temporaries(dir).empty());
  }
}

}  // namespace
}  // namespace mbs::testing
