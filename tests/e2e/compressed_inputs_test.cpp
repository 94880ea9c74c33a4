// Compressed text inputs through the executable: every text input but the parameter file
// gzip-, BGZF- or zstd-compressed under its usual name gives the plain run's console
// lines and files byte for byte; corrupt or truncated data end the run with error 40
// before any output is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "e2e/demo_data.h"
#include "support/compress.h"

namespace mbs::testing::e2e {
namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

struct Format {
  const char* name;
  std::function<std::string(std::string_view)> compress;
};

const Format kFormats[] = {
    {"gzip, one member", [](std::string_view t) { return gzip(t); }},
    {"gzip, several members", [](std::string_view t) { return gzip(t, 5000); }},
    {"BGZF", [](std::string_view t) { return bgzf(t, 20000); }},
    {"zstd, one frame", [](std::string_view t) { return zstd(t); }},
    {"zstd, several frames", [](std::string_view t) { return zstd(t, 5000, true); }},
};

// Every file of the directory but the hidden ones.
Files snapshot(const ScratchDir& dir) {
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    const std::string name = fs::relative(entry.path(), dir.path()).string();
    if (entry.is_regular_file() && name.front() != '.') files[name] = dir.read(name);
  }
  return files;
}

// The console lines with the CPU and wall times of the timing lines blanked.
std::string without_times(const std::string& out) {
  return std::regex_replace(out, std::regex("[0-9]+\\.[0-9]{5}"), "T");
}

// Writes the text inputs (every file but the parameter file and the matrix) through
// `compress`, or as they are.
void write_inputs(const ScratchDir& dir, const Files& inputs, const Format* format) {
  for (const auto& [name, content] : inputs) {
    const bool text = name != "marker_backsolve.inp" && name != "stored.inp" && name != "ZPZZP-1.bin";
    dir.write(name, format && text ? format->compress(content) : content);
  }
}

struct Outcome {
  std::string out, err;
  int exit_status;
  Files outputs;  // files that are not inputs
};

Outcome run(const ScratchDir& dir, const Files& inputs, const std::string& parameters) {
  dir.write("marker_backsolve.inp", parameters);
  RunResult result = run_program(dir);
  Outcome outcome{without_times(result.out), result.err, result.exit_status, snapshot(dir)};
  for (const auto& entry : inputs) outcome.outputs.erase(entry.first);
  return outcome;
}

// The genotype file with the allele pairs of one line per animal split into two lines
// per animal: the first alleles, then the second ones.
std::string alleles_in_two_lines(const std::string& one_line_pairs) {
  std::string text;
  for (std::string_view line : split_lines(one_line_pairs)) {
    std::vector<std::string_view> words = split_words(line);
    for (std::size_t first : {1, 2}) {
      text += words.at(0);
      for (std::size_t i = first; i < words.size(); i += 2) (text += ' ') += words[i];
      text += '\n';
    }
  }
  return text;
}

struct Layout {
  const char* name;
  bool alleles;
  const char* genotype_file;
};

TEST(CompressedInputs, EveryFormatGivesThePlainRunsOutputs) {
  const Layout layouts[] = {{"fixed", false, "young_fixed.txt"},
                            {"separated", false, "young.txt"},
                            {"alleles in two lines", true, "young_two_lines.txt"}};
  for (const Layout& layout : layouts) {
    ScratchDir dir;
    std::vector<std::string> options = {"--animals", "60", "--young", "40", "--snps", "400", "--traits", "2"};
    if (layout.alleles) options.push_back("--allele-coding");
    generate(dir, options);
    if (layout.alleles) dir.write("young_two_lines.txt", alleles_in_two_lines(dir.read("young.txt")));
    const std::string computing = dir.read("marker_backsolve.inp");
    std::string stored = dir.read("stored.inp");
    stored.replace(stored.find("young_fixed.txt"), 15, layout.genotype_file);

    // The plain runs: the computing run writes "SNP-effects.txt", which the stored run reads.
    Files inputs = snapshot(dir);
    const Outcome plain_computing = run(dir, inputs, computing);
    ASSERT_EQ(plain_computing.exit_status, 0) << plain_computing.out << plain_computing.err;
    inputs["SNP-effects.txt"] = dir.read("SNP-effects.txt");
    const Outcome plain_stored = run(dir, inputs, stored);
    ASSERT_EQ(plain_stored.exit_status, 0) << plain_stored.out << plain_stored.err;
    ASSERT_TRUE(plain_stored.outputs.count("GEBVs.txt"));

    for (const Format& format : kFormats) {
      SCOPED_TRACE(std::string(layout.name) + " layout, " + format.name);
      for (const auto& [name, content] : plain_stored.outputs) fs::remove(dir / name);
      write_inputs(dir, inputs, &format);
      const Outcome got_stored = run(dir, inputs, stored);
      EXPECT_EQ(got_stored.exit_status, 0) << got_stored.err;
      EXPECT_EQ(got_stored.err, plain_stored.err);
      EXPECT_EQ(got_stored.out, plain_stored.out);
      EXPECT_TRUE(got_stored.outputs == plain_stored.outputs) << "stored-effects run: output files differ";

      const Outcome got_computing = run(dir, inputs, computing);
      EXPECT_EQ(got_computing.exit_status, 0) << got_computing.err;
      EXPECT_EQ(got_computing.out, plain_computing.out);
      Files computed = got_computing.outputs;
      computed.erase("GEBVs.txt");  // the stored run's, left over, is not the computing run's
      Files plain_computed = plain_computing.outputs;
      plain_computed.erase("GEBVs.txt");
      computed["SNP-effects.txt"] = dir.read("SNP-effects.txt");
      plain_computed["SNP-effects.txt"] = inputs["SNP-effects.txt"];
      EXPECT_TRUE(computed == plain_computed) << "computing run: output files differ";
    }
  }
}

TEST(CompressedInputs, CorruptOrTruncatedGenotypeFileIsError40AndWritesNothing) {
  ScratchDir dir;
  generate(dir, {"--animals", "60", "--young", "300", "--snps", "400", "--traits", "2"});
  ASSERT_EQ(run_program(dir).exit_status, 0);  // the computing run: "SNP-effects.txt" for the stored runs
  dir.write("marker_backsolve.inp", dir.read("stored.inp"));
  const std::string genotypes = dir.read("young_fixed.txt");
  auto cut = [](std::string s) { return s.substr(0, s.size() * 2 / 3); };
  auto flip = [](std::string s) {
    s[s.size() / 2] = static_cast<char>(s[s.size() / 2] ^ 0x40);
    return s;
  };
  struct Case {
    const char* title;
    std::string content;
  };
  const Case cases[] = {
      {"gzip truncated", cut(gzip(genotypes))},      {"gzip corrupt", flip(gzip(genotypes))},
      {"BGZF truncated", cut(bgzf(genotypes, 20000))}, {"BGZF corrupt", flip(bgzf(genotypes, 20000))},
      {"zstd truncated", cut(zstd(genotypes))},      {"zstd corrupt", flip(zstd(genotypes))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    dir.write("young_fixed.txt", c.content);
    dir.write("GEBVs.txt", "the complete file of an earlier run\n");
    const Files before = snapshot(dir);
    RunResult result = run_program(dir);
    EXPECT_EQ(result.exit_status, 1) << result.out;
    EXPECT_TRUE(std::regex_match(result.err,
                                 std::regex("marker_backsolve: error 40: corrupt or truncated compressed data, unit "
                                            "[0-9]+, file " +
                                            (dir / "young_fixed.txt").string() + "\n")))
        << result.err;
    Files after = snapshot(dir);
    after.erase("WARNING_ERROR_marker_backsolv.log");  // begun by every run
    Files expected = before;
    expected.erase("WARNING_ERROR_marker_backsolv.log");
    EXPECT_TRUE(after == expected) << "a file was written, changed or left behind";
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == ".stdout" || name == ".stderr" || name.find(".tmp") == std::string::npos) << name;
    }
  }
}

}  // namespace
}  // namespace mbs::testing::e2e
