// The driver in process on a data set of two loci, two matrix animals and one trait: the
// console framing of every step (start and end lines, thread counts, the genotype count
// lines), the branches the parameters choose, and the log. Expected texts are written out
// by hand.
#include "app/run_driver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/thread_plan.h"
#include "support/compress.h"
#include "support/phase_run.h"
#include "textio/output_unit.h"

namespace mbs {
namespace {

using testing::done_line;
using testing::matrix_record;
using testing::PhaseEnd;
using testing::PhaseRun;
using testing::run_phase;
using testing::WorkingScratchDir;

constexpr const char* kLog = "WARNING_ERROR_marker_backsolv.log";
const std::string kFirstMethod =
    "  Corresponding G matrix is assumed to be computed using the method described by VanRaden (2008)\n";

// The matrix is the identity, so the effects are the centred DGVs -1 and 1 of animals 11
// and 12 (DGVs 1 and 3, mean 2); the intercept is 2 - (-1 * 1 + 1 * 1) = 2. Animals 11 and
// 12 carry codes (2, 0) and (0, 2): breeding values 0 and 4, which the report relates to
// the DGVs 1 and 3 (correlation 1, slope 0.5).
struct SmallRun {
  std::string genotype_line = "genotypes.txt RP";
  std::string threads = "1";
  std::string line7 = "compute_SNP_effects";
  std::string after_line7;
  std::string genotypes = "11 2 0\n12 0 2\n";
  std::string statistics = "1 1.0 1.0\n2 1.0 1.0\n";
  std::string stored_effects = "0 2.0\n1 -1.0\n2 1.0\n";
  std::string map;  // given with --map as map.txt when not empty

  PhaseRun run(WorkingScratchDir& dir) const {
    dir.write("marker_backsolve.inp", "dgv.txt\n" + genotype_line + "\n2\n2\n" + threads + "\nVanRaden\n" + line7 +
                                          "\n" + after_line7);
    dir.write("ZPZZP-1_first_10_lines.txt", "2 2 2\n");
    dir.write("Animal_ID_in_ZPZZP-1.txt", "ID\n11\n12\n");
    dir.write("dgv.txt", "11 1.0\n12 3.0\n");
    dir.write("genotype_statistics.txt", statistics);
    dir.write("ZPZZP-1.bin", matrix_record({1, 0, 0, 1}));
    dir.write("genotypes.txt", genotypes);
    dir.write("stored.txt", stored_effects);
    RunState state;
    if (!map.empty()) {
      dir.write("map.txt", map);
      state.options.map_file = "map.txt";
    }
    std::unique_ptr<OutputUnit> log;
    PhaseRun run = run_phase([&] { run_marker_backsolve(state, log); });
    if (run.end == PhaseEnd::completed) {
      EXPECT_EQ(log, nullptr) << "the log is closed at the end of the run";
    } else if (log) {
      log->close();  // as main does on an early end
    }
    return run;
  }
};

const std::string kReadingFiles =
    " Start reading in files\n"
    "           2 animals were detected in file dgv.txt" + std::string(53, ' ') + "\n"
    " Start reading in ZPZZP-1.bin\n" +
    done_line("Done reading in ZPZZP-1.bin") + done_line("Done reading in files");
std::string computing(const std::string& threads) {
  return " Start computing SNP-effects\n"
         " Maximum number of threads to compute SNP-effects is: " + threads + "\n"
         "  *** \n" +
         done_line("Done computing SNP-effects") + " Start writing SNP-effects to file\n" +
         done_line("Done writing SNP-effects to file");
}
std::string genotypes_read(int n_animals, const std::string& banner = "", int missing = 0) {
  return " Start reading in genotypes\n" + banner + "         " + std::to_string(n_animals) +
         " genotypes were read from file " + std::string(47, ' ') + "genotypes.txt\n" + "           " +
         std::to_string(missing) + "missing genotypes were replaced by the mean genotype on the locus\n" +
         done_line("Done reading in genotypes");
}
std::string recomputing(const std::string& threads) {
  return " Start computing genomic breeding values\n"
         " Maximum number of threads to re-compute DGVs is: " + threads + "\n" +
         done_line("Done computing genomic breeding values");
}
const std::string kWritingGebv =
    " Start writing computed genomic breeding values to file\n" +
    done_line("Done writing computed genomic breeding values to file");
const std::string kReport =
    " +++++++++++++++++++++++++++++++++++++++++++++++++++++ \n"
    "  For all traits, the correlation between initial DGV \n"
    "   and DGV computed from back-solved SNP-effects \n"
    "   should be very close to 1.0. \n"
    "  Strong deviations from 1.0 may indicate an error.\n"
    "  \n"
    "   Correlation for trait   1, is:  1.000000\n"
    "  \n"
    "  Coefficients of the regression of initial DGV \n"
    "  on DGV computed from back-solved SNP-effects, are:\n"
    "     The slope for trait   1, is:  0.500000\n"
    "  \n"
    " The intercept for trait   1, is:  0.000000\n"  // mean DGV 2 less mean breeding value 2
    " +++++++++++++++++++++++++++++++++++++++++++++++++++++ \n";
const std::string kOneThread = "           1";

TEST(RunDriver, ComputingBranchFramesEveryStep) {
  WorkingScratchDir dir;
  const PhaseRun run = SmallRun{}.run(dir);
  ASSERT_EQ(run.end, PhaseEnd::completed) << run;
  EXPECT_EQ(run.out, kFirstMethod + kReadingFiles + computing(kOneThread) + genotypes_read(2) +
                         recomputing(kOneThread) + kReport + kWritingGebv);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(dir.read("SNP-effects.txt"),
            "         0      2.00000000\n"
            "         1     -1.00000000\n"
            "         2      1.00000000\n");
  EXPECT_EQ(dir.read("GEBVs.txt"),
            "        11      0.00000000\n"
            "        12      4.00000000\n");
  EXPECT_EQ(dir.read(kLog), "");
  EXPECT_FALSE(dir.exists("1"));
}

// The branches and options the parameter file chooses, each with its whole console text.
TEST(RunDriver, BranchesAndTheirConsoleText) {
  struct Case {
    const char* title;
    SmallRun setup;
    std::string out;
  };
  SmallRun no_genotypes;
  no_genotypes.genotype_line = "no";
  SmallRun no_report;
  no_report.genotype_line = "genotypes.txt";
  SmallRun three_animals;
  three_animals.genotypes = "11 2 0\n12 0 2\n13 1 1\n";
  SmallRun three_animals_no_report = three_animals;
  three_animals_no_report.genotype_line = "genotypes.txt";
  SmallRun missing_codes;
  missing_codes.genotype_line = "genotypes.txt";
  missing_codes.genotypes = "11 2 9\n12 3 2\n";
  SmallRun stored;
  stored.line7 = "read_SNP_effects stored.txt";
  SmallRun vantor;
  vantor.genotype_line = "no";
  vantor.after_line7 = "vantor\n";
  SmallRun no_threads;
  no_threads.threads = "0";

  std::string plus = " ";  // one blank, 74 plus signs
  plus.append(74, '+').append("\n");
  const std::string banner = plus + " + The number of animals in the genotype file \n" +
                             " +  is different from the number of animals used to compute the GRM \n" +
                             " + Therefore, DGV computed from SNP-effects will not be compared\n" +
                             " +  to DGV computed by Quellix!\n" + plus;
  const std::string stored_read =
      "Previously computed SNP-effects are read from stored.txt" + std::string(50, ' ') + "\n";

  const Case cases[] = {
      {"no genotype file: effects only", no_genotypes, kFirstMethod + kReadingFiles + computing(kOneThread)},
      {"no RP: no report", no_report,
       kFirstMethod + kReadingFiles + computing(kOneThread) + genotypes_read(2) + recomputing(kOneThread) +
           kWritingGebv},
      {"RP, but other animals than the matrix's: the banner and no report", three_animals,
       kFirstMethod + kReadingFiles + computing(kOneThread) + genotypes_read(3, banner) + recomputing(kOneThread) +
           kWritingGebv},
      {"no RP and other animals: neither banner nor report", three_animals_no_report,
       kFirstMethod + kReadingFiles + computing(kOneThread) + genotypes_read(3) + recomputing(kOneThread) +
           kWritingGebv},
      {"missing codes are counted", missing_codes,
       kFirstMethod + kReadingFiles + computing(kOneThread) + genotypes_read(2, "", 2) + recomputing(kOneThread) +
           kWritingGebv},
      {"stored effects: no matrix, and a line instead of the report", stored,
       kFirstMethod + stored_read + genotypes_read(2) + recomputing(kOneThread) +
           " No validation report: stored SNP-effects were read, so no initial DGVs are available to compare "
           "with.\n" +
           kWritingGebv},
      {"an eighth line: the files for vantor, framed", vantor,
       kFirstMethod + kReadingFiles + computing(kOneThread) + " Start writing files for vantor\n" +
           done_line("Done writing files for vantor")},
      // Zero threads leaves the BLAS setting as it is, and says 0.
      {"zero threads", no_threads,
       kFirstMethod + kReadingFiles + computing("           0") + genotypes_read(2) + recomputing("           0") +
           kReport + kWritingGebv},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    WorkingScratchDir dir;
    const PhaseRun run = c.setup.run(dir);
    ASSERT_EQ(run.end, PhaseEnd::completed) << run;
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(dir.exists("GEBVs.txt"), c.setup.genotype_line != "no");
    EXPECT_EQ(dir.exists("SNP-effects.txt"), c.setup.line7 == "compute_SNP_effects");
    EXPECT_EQ(dir.exists("1/ase10000.sol"), !c.setup.after_line7.empty());
  }
}

// A stop's lines come after everything the run printed before it, as main prints them;
// the log the run opened is closed by main, not left to the driver.
TEST(RunDriver, AStopEndsTheRunAfterTheLinesBeforeIt) {
  WorkingScratchDir dir;
  SmallRun short_line;
  short_line.genotypes = "11 2 0\n12 0\n";
  const PhaseRun run = short_line.run(dir);
  EXPECT_EQ(run.end, PhaseEnd::stopped) << run;
  EXPECT_EQ(run.out, kFirstMethod + kReadingFiles + computing(kOneThread) + " Start reading in genotypes\n" +
                         " Genotype file genotypes.txt, line 2 (animal 2):\n"
                         "  the line holds 1 codes after the ID, but 2 are expected.\n"
                         " Program is stopped!\n");
  EXPECT_FALSE(dir.exists("GEBVs.txt"));
}

// The stored effects are read beside the statistics, but speak after them: their lines
// and their stop come where a run reading one file after the other puts them, and
// nothing of them when the statistics stop first.
TEST(RunDriver, StoredEffectsSpeakAfterTheStatistics) {
  SmallRun stored;
  stored.line7 = "read_SNP_effects stored.txt";
  SmallRun repeat = stored;
  repeat.stored_effects = "0 2.0\n1 -1.0\n1 1.0\n";
  SmallRun effects_fault = stored;
  effects_fault.stored_effects = "0 2.0\n1 -1.0\n7 1.0\n";
  SmallRun statistics_fault = stored;
  statistics_fault.statistics = "1 1.0 -1.0\n2 1.0 1.0\n";
  SmallRun both_faults = statistics_fault;
  both_faults.stored_effects = effects_fault.stored_effects;
  const std::string stored_read =
      kFirstMethod + "Previously computed SNP-effects are read from stored.txt" + std::string(50, ' ') + "\n";

  WorkingScratchDir dir;
  const PhaseRun repeat_run = repeat.run(dir);
  EXPECT_EQ(repeat_run.end, PhaseEnd::stopped) << repeat_run;  // locus 2 has no line
  EXPECT_EQ(repeat_run.out,
            stored_read + " Locus 1 is named again on line 3 of stored.txt (first on line 2); line 3 is used.\n"
                          " SNP-effects file stored.txt, lines 2 to 3: no line names the locus 2, but each of the 2 "
                          "loci that ZPZZP-1_first_10_lines.txt gives needs its line.\n"
                          " Program is stopped!\n");
  const PhaseRun effects_run = effects_fault.run(dir);
  EXPECT_EQ(effects_run.end, PhaseEnd::stopped) << effects_run;
  EXPECT_EQ(effects_run.out, stored_read +
                                 " SNP-effects file stored.txt, line 3: the locus number 7 is outside 1 to 2.\n"
                                 " Program is stopped!\n");

  const PhaseRun statistics_run = statistics_fault.run(dir);
  EXPECT_EQ(statistics_run.end, PhaseEnd::stopped) << statistics_run;
  EXPECT_EQ(statistics_run.out.find("SNP-effects"), std::string::npos) << statistics_run.out;
  const PhaseRun both_run = both_faults.run(dir);
  EXPECT_EQ(both_run.end, PhaseEnd::stopped) << both_run;
  EXPECT_EQ(both_run.out, statistics_run.out);

  // The map, read beside them too, speaks between the two: after the statistics' stop
  // nothing of it, and its stop before anything of the effects.
  SmallRun map_fault = stored;
  map_fault.map = "1 a 0 100\n1 b 0 200\n1 c 0 300\n";  // three loci for two
  const PhaseRun map_run = map_fault.run(dir);
  EXPECT_EQ(map_run.end, PhaseEnd::stopped) << map_run;
  EXPECT_NE(map_run.out.find("map.txt"), std::string::npos) << map_run.out;
  EXPECT_EQ(map_run.out.find("SNP-effects"), std::string::npos) << map_run.out;
  SmallRun map_and_effects = map_fault;
  map_and_effects.stored_effects = effects_fault.stored_effects;
  EXPECT_EQ(map_and_effects.run(dir).out, map_run.out);
  SmallRun all_three = both_faults;
  all_three.map = map_fault.map;
  EXPECT_EQ(all_three.run(dir).out, statistics_run.out);
  SmallRun map_good = repeat;
  map_good.map = "1 a 0 100\n1 b 0 200\n";
  EXPECT_EQ(map_good.run(dir).out.substr(0, repeat_run.out.find(" Start reading in genotypes")),
            repeat_run.out.substr(0, repeat_run.out.find(" Start reading in genotypes")));
}

// Every thread a run starts is one its plan counts: across the branches, the kinds of
// genotype file and compressed inputs, with one to four threads asked for, no role runs
// more threads at once than the plan gives it, and each case's own roles are seen at work.
TEST(RunDriver, NoRoleRunsMoreThreadsThanItsPlanGivesIt) {
  const std::string two_loci_vcf =
      "##fileformat=VCFv4.2\n#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\t11\t12\n"
      "1\t1\tsnp1\tA\tC\t.\t.\t.\tGT\t1/1\t0/0\n1\t2\tsnp2\tA\tC\t.\t.\t.\tGT\t0/0\t1/1\n";
  struct Case {
    const char* title;
    SmallRun run;
    std::vector<ThreadRole> at_work;  // roles that must have run a thread
  };
  SmallRun bgzf_text;
  bgzf_text.genotypes = testing::bgzf(bgzf_text.genotypes);
  SmallRun stored_compressed;
  stored_compressed.line7 = "read_SNP_effects stored.txt";
  stored_compressed.stored_effects = testing::gzip(stored_compressed.stored_effects);
  stored_compressed.statistics = testing::gzip(stored_compressed.statistics);
  stored_compressed.map = testing::gzip("1 snp1 0 1\n1 snp2 0 2\n");
  SmallRun bed;
  bed.genotypes = std::string("\x6c\x1b\x01\x03\x0c", 5);
  SmallRun vcf;
  vcf.genotypes = two_loci_vcf;
  SmallRun bgzf_vcf;
  bgzf_vcf.genotypes = testing::bgzf(two_loci_vcf);
  const Case cases[] = {
      {"text genotypes", SmallRun{}, {}},
      {"BGZF text genotypes", bgzf_text, {ThreadRole::inflater}},
      {"stored effects, statistics and map, all compressed", stored_compressed,
       {ThreadRole::loader, ThreadRole::reader}},
      {".bed", bed, {ThreadRole::reader}},
      {"VCF", vcf, {}},
      {"BGZF VCF", bgzf_vcf, {}},
  };
  const int cores = usable_cores();
  for (const Case& c : cases) {
    for (const char* threads : {"1", "2", "4"}) {
      SCOPED_TRACE(std::string(c.title) + ", " + threads + " threads");
      WorkingScratchDir dir;
      dir.write("genotypes.bim", "1 snp1 0 1 A C\n1 snp2 0 2 A C\n");
      dir.write("genotypes.fam", "11 11 0 0 0 -9\n12 12 0 0 0 -9\n");
      SmallRun run = c.run;
      run.threads = threads;
      run.genotype_line = "genotypes.txt";
      reset_peak_threads();
      const PhaseRun result = run.run(dir);
      ASSERT_EQ(result.end, PhaseEnd::completed) << result;
      const ThreadPlan plan = plan_threads(std::stoi(threads), environment_thread_limit(cores), cores);
      for (const ThreadRole role :
           {ThreadRole::worker, ThreadRole::reader, ThreadRole::inflater, ThreadRole::loader}) {
        EXPECT_LE(peak_threads(role), plan.most(role)) << "role " << static_cast<int>(role);
        EXPECT_EQ(running_threads(role), 0) << "role " << static_cast<int>(role) << " outlived the run";
      }
      for (const ThreadRole role : c.at_work) EXPECT_GE(peak_threads(role), 1) << "role " << static_cast<int>(role);
    }
  }
}

TEST(RunDriver, TheLogStartsEmptyEvenWhenAnEarlierRunLeftOne) {
  WorkingScratchDir dir;
  dir.write(kLog, "Animal 17 of an earlier run\n");
  const PhaseRun run = SmallRun{}.run(dir);
  ASSERT_EQ(run.end, PhaseEnd::completed) << run;
  EXPECT_EQ(dir.read(kLog), "");
}

TEST(RunDriver, AParameterFileThatStopsLeavesNoLog) {
  WorkingScratchDir dir;
  dir.write("marker_backsolve.inp", "dgv.txt\nno\n2\n2\n1\nVANRADEN\ncompute_SNP_effects\n");
  RunState state;
  std::unique_ptr<OutputUnit> log;
  const PhaseRun run = run_phase([&] { run_marker_backsolve(state, log); });
  EXPECT_EQ(run.end, PhaseEnd::stopped) << run;
  EXPECT_EQ(log, nullptr);
  EXPECT_FALSE(dir.exists(kLog));
}

}  // namespace
}  // namespace mbs
