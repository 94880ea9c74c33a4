// The command line: sizes for --memory, the options a run takes, and the one-line
// refusal of everything else, in process and through the executable.
#include "app/options.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/run_program.h"

namespace mbs {
namespace {

// Tests the command line parser with tables: each row holds an input, the result it must give and
// a title that names the row in a failure. The readers of sizes and base-pair spans are called
// directly, while argument lists pass through words() into parse_command_line(). Rows that must
// run are compared by the options they set. Rows that must be refused are compared by message,
// then run again through the executable in a fresh directory, so that the parser and the program
// are held to the same text. Memory units are powers of 1024, unlike the decimal units of
// base-pair spans.
constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = kKiB * 1024;
constexpr std::uint64_t kGiB = kMiB * 1024;

// Rows fill this struct by position, so a new field belongs at the end; one put in the middle
// would shift the values of the rows below.
struct SizeCase {
  const char* title;
  std::string_view text;
  // An empty optional equals no number, not even 0, so a refused size cannot pass for a size of
  // zero bytes.
  std::optional<std::uint64_t> bytes;  // nothing: refused
};

// The rows sit on both sides of the limit. 1048576G is 2^20 times 2^30, exactly 2^50 bytes, and is
// taken; 1048577G is one GiB more and is refused. The bare 1073741825 counts MiB, so it is 2^30 +
// 1 of them, one MiB too many. 18446744073709551616 is 2^64 and does not fit the number itself,
// while 18446744073709551615K fits until the unit multiplies it by 1024, so both kinds of overflow
// are covered.
TEST(ParseMemorySize, Table) {
  const SizeCase cases[] = {
      {"kibibytes", "512K", 512 * kKiB},
      {"lower-case k", "512k", 512 * kKiB},
      {"mebibytes", "256M", 256 * kMiB},
      {"gibibytes", "4G", 4 * kGiB},
      {"lower-case g", "4g", 4 * kGiB},
      {"a bare number is MiB", "16", 16 * kMiB},
      {"one kibibyte", "1K", kKiB},
      {"the largest size, 2^50 bytes", "1048576G", std::uint64_t{1} << 50},
      {"zero", "0", std::nullopt},
      {"zero with a unit", "0K", std::nullopt},
      {"negative", "-1", std::nullopt},
      {"a plus sign", "+16", std::nullopt},
      {"terabytes are not a unit", "1T", std::nullopt},
      {"empty", "", std::nullopt},
      {"unknown unit", "12Q", std::nullopt},
      {"unit alone", "M", std::nullopt},
      {"two units", "16MB", std::nullopt},
      {"blank before the unit", "16 M", std::nullopt},
      {"leading blank", " 16", std::nullopt},
      {"a fraction", "1.5G", std::nullopt},
      {"beyond 2^50 bytes", "1048577G", std::nullopt},
      {"bare MiB beyond 2^50 bytes", "1073741825", std::nullopt},
      {"beyond 64 bits", "18446744073709551616", std::nullopt},
      {"shifted beyond 64 bits", "18446744073709551615K", std::nullopt},
  };
  for (const SizeCase& c : cases) {
    // An EXPECT lets the loop go on after a failure, so one run shows which rows differ. The
    // quotes around the text make blanks and the empty input visible.
    EXPECT_EQ(parse_memory_size(c.text), c.bytes) << c.title << ": '" << c.text << "'";
  }
}

// Makes views without copying the characters, so the strings must outlive the result. The callers
// pass string literals, which last for the whole program; the vector of pointers may therefore be
// a temporary. A null pointer must not be among them, since a view is measured up to its
// terminating zero.
std::vector<std::string_view> words(const std::vector<const char*>& args) {
  return std::vector<std::string_view>(args.begin(), args.end());
}

struct RunCase {
  const char* title;
  // The arguments without the program's name, so an empty list stands for a run started with no
  // options.
  std::vector<const char*> args;
  // A whole RunOptions, though the test compares just the five fields that options() sets. A row
  // cannot check another option through it unless both the helper and the comparisons grow.
  RunOptions want;
};

// Starts from a default RunOptions and overwrites five fields, leaving the rest at their defaults.
// The dosage flag comes last with a default of false, so that the rows which do not ask for
// dosages can leave it out.
RunOptions options(std::uint64_t memory, bool plots, std::string map, std::int32_t window, bool dosages = false) {
  RunOptions o;
  o.vcf_dosages = dosages;
  o.working_memory = memory;
  o.plots = plots;
  o.map_file = std::move(map);
  o.window = window;
  return o;
}

TEST(ParseCommandLine, RunsAndTheirOptions) {
  // The default memory is taken from the code, so changing it does not touch these rows. The
  // default window is written out as 20, so changing that one makes the rows fail.
  constexpr std::uint64_t kDefault = RunOptions::kDefaultWorkingMemory;
  // Several rows fix how a value is taken. The word after an option that needs a value is that
  // value even when it looks like an option, so --map --memory names a file called --memory. With
  // '=', the text is cut at the first '=' alone: --map=a=b.map gives a=b.map. Trailing blanks of a
  // map's name are dropped, so "chip.bim  " becomes "chip.bim". The order of the options makes no
  // difference.
  const RunCase cases[] = {
      {"no arguments", {}, options(kDefault, false, "", 20)},
      {"memory", {"--memory", "256M"}, options(256 * kMiB, false, "", 20)},
      {"plots", {"--plots"}, options(kDefault, true, "", 20)},
      {"plots, map and window", {"--plots", "--map", "chip.bim", "--window", "50"}, options(kDefault, true, "chip.bim", 50)},
      {"map and window before plots", {"--window", "1", "--map", "m.map", "--plots"}, options(kDefault, true, "m.map", 1)},
      {"a map named like an option", {"--plots", "--map", "--memory"}, options(kDefault, true, "--memory", 20)},
      {"a map name's trailing blanks", {"--plots", "--map", "chip.bim  "}, options(kDefault, true, "chip.bim", 20)},
      {"all of them", {"--memory", "4G", "--plots", "--window", "7"}, options(4 * kGiB, true, "", 7)},
      {"a .bim alone, for the counted alleles", {"--map", "eval.bim"}, options(kDefault, false, "eval.bim", 20)},
      {"dosages of a VCF", {"--vcf-dosage"}, options(kDefault, false, "", 20, true)},
      {"dosages and a .bim", {"--map", "eval.bim", "--vcf-dosage"}, options(kDefault, false, "eval.bim", 20, true)},
      {"values after '='", {"--memory=64M", "--plots", "--map=chip.bim", "--window=50"},
       options(64 * kMiB, true, "chip.bim", 50)},
      {"'=' and a blank mixed", {"--memory", "1G", "--plots", "--window=3"}, options(kGiB, true, "", 3)},
      {"a value holding '='", {"--plots", "--map=a=b.map"}, options(kDefault, true, "a=b.map", 20)},
      {"a map named like an option after '='", {"--plots", "--map=--memory"}, options(kDefault, true, "--memory", 20)},
  };
  for (const RunCase& c : cases) {
    // Adds the row's title to any failure below it in the loop body, since the compared values
    // alone would not tell which row they came from.
    SCOPED_TRACE(c.title);
    const CommandLine line = parse_command_line(words(c.args));
    // A refused line has no options worth comparing, so the test stops here and prints the refusal
    // as the reason.
    ASSERT_EQ(line.action, CommandLine::Action::run) << line.refusal;
    EXPECT_EQ(line.options.working_memory, c.want.working_memory);
    EXPECT_EQ(line.options.plots, c.want.plots);
    EXPECT_EQ(line.options.map_file, c.want.map_file);
    EXPECT_EQ(line.options.window, c.want.window);
    EXPECT_EQ(line.options.vcf_dosages, c.want.vcf_dosages);
    EXPECT_EQ(line.refusal, "");
  }
}

// The options of the locus reports: what each sets, and what it leaves at its default.
struct ReportCase {
  const char* title;
  std::vector<const char*> args;
  // From here on the defaults are what a run has when the option is absent, so a row lists values
  // just as far as its last changed one. They are filled by position: a row that sets regions must
  // first repeat the window, the step and the weights.
  std::int32_t window = 20;
  // Stays 0 while windows are counted in loci. A span such as 1Mb puts 1000000 here and leaves
  // window at 20, so the two fields together tell which kind of window was asked for.
  std::int64_t window_bp = 0;
  bool window_step = false;
  WeightMethod weights = WeightMethod::none;
  // The C that nonlinearA gets when none follows it; nonlinearA:1.25 replaces it. It keeps this
  // value under the other methods too.
  double weights_c = 1.125;
  bool regions = false;
  double region_threshold = 1.0;
  // -1 means that no gap was given. It cannot be 0, because --region-gap 0 is a valid request. The
  // field has no unit of its own: it holds loci when the windows are of loci and base pairs when
  // they are spans, so 2Mb beside 1Mb windows is stored as 2000000.
  std::int64_t region_gap = -1;
  bool summary = false;
  bool report = false;
};

// Besides the values, the rows show which options stand without a map: weights, regions with
// windows of loci, and the report. The rows with a base-pair window or a summary name a map,
// because without one they are refused.
TEST(ParseCommandLine, LocusReportOptions) {
  const ReportCase cases[] = {
      {"none of them", {}},
      {"weights u2pq alone: no map needed", {"--weights", "u2pq"}, 20, 0, false, WeightMethod::u2pq},
      {"weights u2", {"--weights", "u2"}, 20, 0, false, WeightMethod::u2},
      {"nonlinearA at its default C", {"--weights", "nonlinearA"}, 20, 0, false, WeightMethod::nonlinear_a},
      {"nonlinearA with its C", {"--weights", "nonlinearA:1.25"}, 20, 0, false, WeightMethod::nonlinear_a, 1.25},
      {"1 Mb windows", {"--plots", "--map", "c.map", "--window", "1Mb"}, 20, 1000000},
      {"half a megabase, lower case", {"--regions", "--map", "c.map", "--window", "0.5mb"}, 20, 500000, false,
       WeightMethod::none, 1.125, true},
      {"kilobases", {"--plots", "--map", "c.map", "--window", "250kb"}, 20, 250000},
      {"base pairs", {"--plots", "--map", "c.map", "--window", "20000bp"}, 20, 20000},
      {"window step", {"--plots", "--window-step"}, 20, 0, true},
      {"regions without plots and without a map", {"--regions"}, 20, 0, false, WeightMethod::none, 1.125, true},
      {"regions with threshold and gap in loci", {"--regions", "--region-threshold", "0.5", "--region-gap", "0"}, 20, 0,
       false, WeightMethod::none, 1.125, true, 0.5, 0},
      {"regions with a gap in base pairs", {"--regions", "--map", "c.map", "--window", "1Mb", "--region-gap", "2Mb"},
       20, 1000000, false, WeightMethod::none, 1.125, true, 1.0, 2000000},
      {"summary with a map, without plots", {"--summary", "--map", "c.map"}, 20, 0, false, WeightMethod::none, 1.125,
       false, 1.0, -1, true},
      {"report alone: no map needed", {"--report"}, 20, 0, false, WeightMethod::none, 1.125, false, 1.0, -1, false,
       true},
      {"all of them", {"--map", "c.bim", "--window", "1Mb", "--window-step", "--weights", "u2pq", "--regions",
                       "--region-threshold", "2", "--summary", "--plots", "--report"},
       20, 1000000, true, WeightMethod::u2pq, 1.125, true, 2.0, -1, true, true},
      {"all of them with '='", {"--map=c.bim", "--window=1Mb", "--window-step", "--weights=nonlinearA:1.5", "--regions",
                                "--region-threshold=2", "--region-gap=3Mb", "--summary", "--plots"},
       20, 1000000, true, WeightMethod::nonlinear_a, 1.5, true, 2.0, 3000000, true},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.title);
    const CommandLine line = parse_command_line(words(c.args));
    ASSERT_EQ(line.action, CommandLine::Action::run) << line.refusal;
    // Checked for base-pair windows as well: reading 1Mb must leave the count of loci at 20 and
    // not store a 1 there.
    EXPECT_EQ(line.options.window, c.window);
    EXPECT_EQ(line.options.window_bp, c.window_bp);
    EXPECT_EQ(line.options.window_step, c.window_step);
    EXPECT_EQ(line.options.weights, c.weights);
    // EXPECT_EQ compares reals bit for bit in effect, with no tolerance. That suits 1.125, 1.25
    // and 1.5, which binary holds exactly, as it does the thresholds 0.5, 1 and 2 below.
    EXPECT_EQ(line.options.weights_c, c.weights_c);
    EXPECT_EQ(line.options.regions, c.regions);
    EXPECT_EQ(line.options.region_threshold, c.region_threshold);
    EXPECT_EQ(line.options.region_gap, c.region_gap);
    EXPECT_EQ(line.options.summary, c.summary);
    EXPECT_EQ(line.options.report, c.report);
  }
  // The earlier effects file has no field in ReportCase, so it is checked apart from the table. It
  // needs no other option, and its name loses trailing blanks just as a map's does.
  const CommandLine previous = parse_command_line(words({"--previous", "last/SNP-effects.txt  "}));
  ASSERT_EQ(previous.action, CommandLine::Action::run) << previous.refusal;
  EXPECT_EQ(previous.options.previous_file, "last/SNP-effects.txt");
  EXPECT_EQ(parse_command_line(words({"--previous=old.txt"})).options.previous_file, "old.txt");
  // The earlier map is accepted here because both --previous and --map are present; the refusal
  // table holds the lines that lack one of them.
  const CommandLine by_id =
      parse_command_line(words({"--map", "c.map", "--previous", "old.txt", "--previous-map", "old.map"}));
  ASSERT_EQ(by_id.action, CommandLine::Action::run) << by_id.refusal;
  EXPECT_EQ(by_id.options.previous_map_file, "old.map");
}

struct SpanCase {
  const char* title;
  std::string_view text;
  // Optional because 0 is a real result here: 0bp reads as 0 base pairs. Refusing a window of 0 bp
  // is left to the --window option, as a row of the refusal table shows.
  std::optional<std::int64_t> bp;  // nothing: refused
};

// Units are decimal and may be in any case, so 1MB is 1000000 base pairs here, while 16MB is no
// memory size at all. A fraction is taken when it comes to whole base pairs: 1.5kb is 1500, but
// 1.5bp is refused. The limit is 10^15: 1000000000Mb is 10^9 times 10^6 and just fits. A number
// without a unit is refused, which leaves a bare number free to mean loci in --window and
// --region-gap.
TEST(ParseBasePairs, Table) {
  const SpanCase cases[] = {
      {"megabases", "1Mb", 1000000},
      {"any case", "1MB", 1000000},
      {"a fraction of a megabase", "0.25Mb", 250000},
      {"kilobases", "500kb", 500000},
      {"a fraction of a kilobase", "1.5kb", 1500},
      {"base pairs", "20000bp", 20000},
      {"zero base pairs", "0bp", 0},
      {"the largest span, 10^15 bp", "1000000000Mb", 1000000000000000},
      {"beyond 10^15 bp", "1000000001Mb", std::nullopt},
      {"no whole base pair", "1.5bp", std::nullopt},
      {"no unit", "1000", std::nullopt},
      {"unit alone", "Mb", std::nullopt},
      {"an unknown unit", "1Gb", std::nullopt},
      {"centimorgans are not base pairs", "1cM", std::nullopt},
      {"negative", "-1Mb", std::nullopt},
      {"a plus sign", "+1Mb", std::nullopt},
      {"an exponent", "1e6bp", std::nullopt},
      {"a blank before the unit", "1 Mb", std::nullopt},
  };
  for (const SpanCase& c : cases) EXPECT_EQ(parse_base_pairs(c.text), c.bp) << c.title << ": '" << c.text << "'";
}

// Both are taken when they are the sole argument. Next to a run option, or next to one another,
// they make the line a refusal, whichever comes first.
TEST(ParseCommandLine, HelpAndVersionStandAlone) {
  EXPECT_EQ(parse_command_line(words({"--help"})).action, CommandLine::Action::help);
  EXPECT_EQ(parse_command_line(words({"--version"})).action, CommandLine::Action::version);
  EXPECT_EQ(parse_command_line(words({"--help", "--version"})).action, CommandLine::Action::refuse);
  EXPECT_EQ(parse_command_line(words({"--plots", "--help"})).action, CommandLine::Action::refuse);
}

struct RefusalCase {
  const char* title;
  std::vector<const char*> args;
  // The message alone, without the program's name before it or the line end after it;
  // expect_program_refuses() adds both before comparing with standard error.
  const char* refusal;
};

// Every file and folder under `dir`, as relative paths.
std::set<std::string> listing(const testing::ScratchDir& dir) {
  // A sorted set, because a directory is walked in no set order and the listings from before and
  // after the run must compare equal when the names are the same.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    // Paths are cut down to the part below the directory, so a file inside a new folder shows up
    // as well as the folder itself.
    names.insert(std::filesystem::relative(entry.path(), dir.path()).string());
  }
  return names;
}

// Through the executable, in a directory that holds a good computing run and a map of its
// loci: the refusal is the only line, on standard error, the status is 2, and the run
// reads and writes nothing, so the directory keeps exactly its files.
void expect_program_refuses(const std::vector<const char*>& args, const std::string& refusal) {
  // A new directory for each call, so files left by one row cannot hide or cause a difference in
  // another.
  testing::ScratchDir dir;
  // The input is complete on purpose: a program that failed to refuse would find its data and
  // could go on to write results, which the listing would then show. In an empty directory it
  // might stop for lack of input instead.
  dir.copy_from(std::filesystem::path(MBS_EXAMPLES_DIR) / "01-compute-vanraden2" / "input");
  std::string map;
  for (int locus = 1; locus <= 16; ++locus) {
    // Loci 1 to 8 are put on chromosome 1 and loci 9 to 16 on chromosome 2, at 1000 times the
    // locus number. Locus 9 gives the line "2 snp9 0 9000".
    map += std::to_string(locus <= 8 ? 1 : 2) + " snp" + std::to_string(locus) + " 0 " + std::to_string(1000 * locus) +
           "\n";
  }
  dir.write("chip.map", map);
  // Taken after the map is written and before the program starts, so that the map counts among the
  // files that were there already.
  const std::set<std::string> files = listing(dir);
  const testing::RunResult result =
      testing::run_program(dir, MBS_BINARY, std::vector<std::string>(args.begin(), args.end()));
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.out, "");
  // The whole of standard error is compared, not searched, so an extra warning or a second line
  // fails the row.
  EXPECT_EQ(result.err, "marker_backsolve: " + refusal + "\n");
  EXPECT_EQ(listing(dir), files);
}

// The rows also fix which complaint wins when several apply. A repeated option is reported before
// its value is looked at: --window 5 --window is "given twice", not short of a number, and
// repeating the same value is refused too. With both a map and a window but nothing to use them,
// the map is named, unless it is a .bim, which may stand alone; then the window is named.
TEST(ParseCommandLine, RefusalsAreOneLineEach) {
  // A missing word and an empty one differ for --memory: alone it "needs a size", while --memory=
  // is told that '' is no size. For --previous both get the "needs" message. The window 4294967297
  // is 2^32 + 1, which would turn into a valid 1 if it were cut to 32 bits. 0.0005kb is half a
  // base pair, so it is refused as no whole number of them. A gap must be in the same kind of unit
  // as the windows, in either direction.
  const RefusalCase cases[] = {
      {"memory without a size", {"--memory"}, "--memory needs a size, e.g. --memory 256M"},
      {"memory of zero", {"--memory", "0"},
       "--memory takes a size such as 512K, 256M or 4G (a bare number is MiB), not '0'"},
      {"memory in an unknown unit", {"--memory", "12Q"},
       "--memory takes a size such as 512K, 256M or 4G (a bare number is MiB), not '12Q'"},
      {"memory in terabytes", {"--memory", "1T"},
       "--memory takes a size such as 512K, 256M or 4G (a bare number is MiB), not '1T'"},
      {"memory of an empty word", {"--memory", ""},
       "--memory takes a size such as 512K, 256M or 4G (a bare number is MiB), not ''"},
      {"memory followed by an option", {"--memory", "--plots"},
       "--memory takes a size such as 512K, 256M or 4G (a bare number is MiB), not '--plots'"},
      {"map without a file", {"--plots", "--map"}, "--map needs a file name, e.g. --map chip.bim"},
      {"window without a number", {"--plots", "--window"}, "--window needs a number of loci, e.g. --window 20"},
      {"window 0", {"--plots", "--window", "0"}, "--window takes a number of loci of at least 1, not '0'"},
      {"negative window", {"--plots", "--window", "-3"}, "--window takes a number of loci of at least 1, not '-3'"},
      {"window of a fraction", {"--plots", "--window", "2.5"},
       "--window takes a number of loci of at least 1, not '2.5'"},
      {"window beyond 32 bits", {"--plots", "--window", "4294967297"},
       "--window takes a number of loci of at least 1, not '4294967297'"},
      {"map without plots", {"--map", "chip.map"}, "--map only works with --plots, --regions or --summary (or alone as a .bim)"},
      {"window without plots", {"--window", "5"}, "--window only works with --plots or --regions"},
      {"map and window without plots", {"--window", "5", "--map", "chip.map"},
       "--map only works with --plots, --regions or --summary (or alone as a .bim)"},
      {"map and weights alone", {"--map", "chip.map", "--weights", "u2"},
       "--map only works with --plots, --regions or --summary (or alone as a .bim)"},
      {"window without plots beside a .bim", {"--window", "5", "--map", "chip.bim"},
       "--window only works with --plots or --regions"},
      {"base-pair window without plots or regions", {"--map", "c.map", "--summary", "--window", "1Mb"},
       "--window only works with --plots or --regions"},
      {"base-pair window without a map", {"--plots", "--window", "1Mb"},
       "--window 1Mb needs --map FILE: base-pair windows need the loci's positions"},
      {"base-pair window for regions without a map", {"--regions", "--window", "250kb"},
       "--window 250kb needs --map FILE: base-pair windows need the loci's positions"},
      {"window in an unknown unit", {"--plots", "--window", "1cM"},
       "--window takes a number of loci, or a span of at least 1 bp such as 1Mb, 500kb or 20000bp, not '1cM'"},
      {"window of 0 bp", {"--plots", "--map", "c.map", "--window", "0bp"},
       "--window takes a number of loci, or a span of at least 1 bp such as 1Mb, 500kb or 20000bp, not '0bp'"},
      {"window of no whole base pair", {"--plots", "--map", "c.map", "--window", "0.0005kb"},
       "--window takes a number of loci, or a span of at least 1 bp such as 1Mb, 500kb or 20000bp, not '0.0005kb'"},
      {"window step without plots or regions", {"--window-step"}, "--window-step only works with --plots or --regions"},
      {"weights without a method", {"--weights"}, "--weights needs a method: u2pq, u2, nonlinearA or nonlinearA:C"},
      {"weights by an unknown method", {"--weights", "u2p"},
       "--weights takes u2pq, u2, nonlinearA or nonlinearA:C (C a number above 0), not 'u2p'"},
      {"weights by a method that does not exist", {"--weights", "u3"},
       "--weights takes u2pq, u2, nonlinearA or nonlinearA:C (C a number above 0), not 'u3'"},
      {"weights in another case", {"--weights", "U2PQ"},
       "--weights takes u2pq, u2, nonlinearA or nonlinearA:C (C a number above 0), not 'U2PQ'"},
      {"nonlinearA with C 0", {"--weights", "nonlinearA:0"},
       "--weights takes u2pq, u2, nonlinearA or nonlinearA:C (C a number above 0), not 'nonlinearA:0'"},
      {"nonlinearA with an empty C", {"--weights", "nonlinearA:"},
       "--weights takes u2pq, u2, nonlinearA or nonlinearA:C (C a number above 0), not 'nonlinearA:'"},
      {"nonlinearA with C not a number", {"--weights", "nonlinearA:inf"},
       "--weights takes u2pq, u2, nonlinearA or nonlinearA:C (C a number above 0), not 'nonlinearA:inf'"},
      {"summary without a map", {"--summary"},
       "--summary needs --map FILE: its rows start with each locus's chromosome and position"},
      {"summary with plots but no map", {"--plots", "--summary", "--weights", "u2pq"},
       "--summary needs --map FILE: its rows start with each locus's chromosome and position"},
      {"threshold without regions", {"--plots", "--region-threshold", "2"}, "--region-threshold only works with --regions"},
      {"threshold alone", {"--region-threshold", "2"}, "--region-threshold only works with --regions"},
      {"gap without regions", {"--plots", "--region-gap", "3"}, "--region-gap only works with --regions"},
      {"threshold without a number", {"--regions", "--region-threshold"},
       "--region-threshold needs a percent, e.g. --region-threshold 1"},
      {"threshold of 0", {"--regions", "--region-threshold", "0"},
       "--region-threshold takes a percent above 0 and up to 100, e.g. 1 or 0.5, not '0'"},
      {"threshold above 100", {"--regions", "--region-threshold", "100.5"},
       "--region-threshold takes a percent above 0 and up to 100, e.g. 1 or 0.5, not '100.5'"},
      {"threshold with a percent sign", {"--regions", "--region-threshold", "1%"},
       "--region-threshold takes a percent above 0 and up to 100, e.g. 1 or 0.5, not '1%'"},
      {"gap without a value", {"--regions", "--region-gap"},
       "--region-gap needs a number of loci or a span, e.g. --region-gap 500kb"},
      {"negative gap", {"--regions", "--region-gap", "-1"},
       "--region-gap takes a number of loci of 0 or more, or a span such as 500kb, not '-1'"},
      {"gap in an unknown unit", {"--regions", "--region-gap", "5cM"},
       "--region-gap takes a number of loci of 0 or more, or a span such as 500kb, not '5cM'"},
      {"gap in base pairs with windows of loci", {"--regions", "--window", "20", "--region-gap", "500kb"},
       "--region-gap 500kb is in base pairs, but the windows are of loci (give --window in bp, kb or Mb)"},
      {"gap in loci with base-pair windows", {"--regions", "--map", "c.map", "--window", "1Mb", "--region-gap", "2"},
       "--region-gap 2 is in loci, but the windows are in base pairs (give the gap in bp, kb or Mb)"},
      {"unknown option", {"--frobnicate"}, "unexpected argument '--frobnicate' (see --help)"},
      {"a file name", {"marker_backsolve.inp"}, "unexpected argument 'marker_backsolve.inp' (see --help)"},
      {"help among run options", {"--plots", "--help"}, "unexpected argument '--help' (see --help)"},
      {"help with a word after it", {"--help", "x"}, "unexpected argument 'x' (see --help)"},
      {"memory twice, same size", {"--memory", "64M", "--memory", "64M"}, "--memory is given twice; give it once (see --help)"},
      {"memory twice, the larger last", {"--memory", "64M", "--memory", "1G"},
       "--memory is given twice; give it once (see --help)"},
      {"memory twice, the smaller last", {"--memory", "2K", "--memory", "1K"},
       "--memory is given twice; give it once (see --help)"},
      {"memory twice, other size", {"--memory", "64M", "--plots", "--memory", "1G"},
       "--memory is given twice; give it once (see --help)"},
      {"plots twice", {"--plots", "--plots"}, "--plots is given twice; give it once (see --help)"},
      {"map twice", {"--plots", "--map", "a.map", "--map", "b.bim"}, "--map is given twice; give it once (see --help)"},
      {"window twice", {"--plots", "--window", "5", "--window", "50"},
       "--window is given twice; give it once (see --help)"},
      {"twice before a missing value", {"--window", "5", "--window"}, "--window is given twice; give it once (see --help)"},
      {"window twice, loci and base pairs", {"--plots", "--map", "c.map", "--window", "1Mb", "--window", "30"},
       "--window is given twice; give it once (see --help)"},
      {"weights twice", {"--weights", "u2", "--weights", "u2pq"}, "--weights is given twice; give it once (see --help)"},
      {"regions twice", {"--regions", "--regions"}, "--regions is given twice; give it once (see --help)"},
      {"dosages twice", {"--vcf-dosage", "--vcf-dosage"}, "--vcf-dosage is given twice; give it once (see --help)"},
      {"memory twice, with '=' and a blank", {"--memory=64M", "--memory", "1G"},
       "--memory is given twice; give it once (see --help)"},
      {"memory twice, both with '='", {"--memory=64M", "--memory=64M"},
       "--memory is given twice; give it once (see --help)"},
      {"memory with '=' and no size", {"--memory="},
       "--memory takes a size such as 512K, 256M or 4G (a bare number is MiB), not ''"},
      {"memory with '=' and a bad size", {"--memory=12Q"},
       "--memory takes a size such as 512K, 256M or 4G (a bare number is MiB), not '12Q'"},
      {"window with '=' and 0", {"--plots", "--window=0"}, "--window takes a number of loci of at least 1, not '0'"},
      {"a switch with a value", {"--plots=yes"}, "--plots takes no value, not '--plots=yes'"},
      {"another switch with an empty value", {"--regions", "--summary="}, "--summary takes no value, not '--summary='"},
      {"report with a value", {"--report=yes"}, "--report takes no value, not '--report=yes'"},
      {"previous without a file", {"--previous"}, "--previous needs a file name, e.g. --previous last/SNP-effects.txt"},
      {"previous with an empty name", {"--previous="}, "--previous needs a file name, e.g. --previous last/SNP-effects.txt"},
      {"previous map without previous", {"--map", "c.map", "--regions", "--previous-map", "old.map"},
       "--previous-map only works with --previous and --map: loci are matched by their variant IDs"},
      {"previous map without a map", {"--previous", "old.txt", "--previous-map", "old.map"},
       "--previous-map only works with --previous and --map: loci are matched by their variant IDs"},
      {"previous map without a file", {"--previous", "old.txt", "--previous-map"},
       "--previous-map needs a file name, e.g. --previous-map last/chip.bim"},
      {"report twice", {"--report", "--report"}, "--report is given twice; give it once (see --help)"},
      {"an unknown option with '='", {"--frobnicate=1"}, "unexpected argument '--frobnicate=1' (see --help)"},
      {"help with '='", {"--help=all"}, "unexpected argument '--help=all' (see --help)"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.title);
    const CommandLine line = parse_command_line(words(c.args));
    // Not an ASSERT, so a row that the parser judges wrongly is still run through the executable
    // and the later rows are still tested.
    EXPECT_EQ(line.action, CommandLine::Action::refuse);
    EXPECT_EQ(line.refusal, c.refusal);
    // Once the message equals the row's text, this guards the table itself: an expected text with
    // a line break in it would otherwise match a message of two lines.
    EXPECT_EQ(line.refusal.find('\n'), std::string::npos);
    // The same arguments and the same text go to the executable, which shows that it prints the
    // parser's message unchanged. This starts one process per row.
    expect_program_refuses(c.args, c.refusal);
  }
}

}  // namespace
}  // namespace mbs
