#pragma once
// Whole runs compared with one another: the files a run leaves, edits of its inputs, two
// runs' outputs side by side, and a run's peak memory.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/demo_data.h"
#include "support/run_program.h"

namespace mbs::testing::e2e {

namespace fs = std::filesystem;

// Every file and directory under dir, as relative paths.
inline std::set<std::string> listing(const ScratchDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    names.insert(fs::relative(entry.path(), dir.path()).string());
  }
  return names;
}

inline std::string join_lines(const std::vector<std::string_view>& lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += '\n';
  }
  return text;
}

// Line `number` (from 1) of a file replaced, or a line inserted before it.
inline void replace_line(const ScratchDir& dir, const std::string& file, std::size_t number, std::string_view line) {
  const std::string text = dir.read(file);
  std::vector<std::string_view> lines = split_lines(text);
  lines.at(number - 1) = line;
  dir.write(file, join_lines(lines));
}
inline void insert_line(const ScratchDir& dir, const std::string& file, std::size_t number, std::string_view line) {
  const std::string text = dir.read(file);
  std::vector<std::string_view> lines = split_lines(text);
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(number - 1), line);
  dir.write(file, join_lines(lines));
}
inline std::string file_line(const ScratchDir& dir, const std::string& file, std::size_t number) {
  const std::string text = dir.read(file);
  return std::string(split_lines(text).at(number - 1));
}

// The first difference between two texts whose numbers may differ in their last printed
// digits, as summing in another order gives: every line the same length, every blank at
// the same place, every word the same but numbers with a decimal point, which may differ
// by up to `units` units of their last digit (and so in sign only near zero). Integers
// (IDs, locus numbers) and every other word must be equal. Empty when none.
inline std::string numbers_near(std::string_view a, std::string_view b, double units) {
  const std::vector<std::string_view> la = split_lines(a), lb = split_lines(b);
  if (la.size() != lb.size()) return std::to_string(la.size()) + " lines against " + std::to_string(lb.size());
  auto decimals = [](std::string_view word) -> int {
    const std::size_t point = word.find('.');
    if (point == std::string_view::npos || word.find_first_of("eEdD") != std::string_view::npos) return -1;
    return static_cast<int>(word.size() - point - 1);
  };
  auto number = [](std::string_view word, double& value) {
    const char* first = word.data() + (word.starts_with('+') ? 1 : 0);
    const auto [end, error] = std::from_chars(first, word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size();
  };
  for (std::size_t n = 0; n < la.size(); ++n) {
    const std::string where = "line " + std::to_string(n + 1) + ": '" + std::string(la[n]) + "' against '" +
                              std::string(lb[n]) + "'";
    if (la[n] == lb[n]) continue;
    if (la[n].size() != lb[n].size()) return where;
    const std::vector<std::string_view> wa = split_words(la[n]), wb = split_words(lb[n]);
    if (wa.size() != wb.size()) return where;
    for (std::size_t w = 0; w < wa.size(); ++w) {
      // Right-justified fields: the words end at the same column; a sign may take a blank.
      const std::size_t end_a = static_cast<std::size_t>(wa[w].data() - la[n].data()) + wa[w].size();
      const std::size_t end_b = static_cast<std::size_t>(wb[w].data() - lb[n].data()) + wb[w].size();
      if (end_a != end_b) return where;
      if (wa[w] == wb[w]) continue;
      double va = 0.0, vb = 0.0;
      const int d = decimals(wa[w]);
      if (d < 0 || d != decimals(wb[w]) || !number(wa[w], va) || !number(wb[w], vb)) return where;
      // Counted in units of the last digit: the decimal point dropped, the words are whole
      // numbers, which a double holds exactly up to 15 digits (a difference of doubles
      // parsed from the words would be off by their rounding).
      const auto in_units = [](std::string_view word, double& value) {
        std::string digits(word);
        digits.erase(digits.find('.'), 1);
        long long whole = 0;
        const char* first = digits.data() + (digits.starts_with('+') ? 1 : 0);
        const auto [end, error] = std::from_chars(first, digits.data() + digits.size(), whole);
        value = static_cast<double>(whole);
        return error == std::errc() && end == digits.data() + digits.size() && digits.size() <= 16;
      };
      double ua = 0.0, ub = 0.0;
      if (in_units(wa[w], ua) && in_units(wb[w], ub)) {
        if (std::abs(ua - ub) > units) return where;
      } else if (std::abs(va - vb) > units * std::pow(10.0, -d) * (1 + 1e-6)) {
        return where;
      }
    }
  }
  return "";
}

// Two runs that must give the same results: the same exit status, the same console
// output once timings are masked (but for one unit of a report figure's last digit), the
// same files, byte for byte but for the numbers of "SNP-effects.txt" and "GEBVs.txt",
// which may differ by a few units of their last digit.
inline void expect_same_outputs(const ScratchDir& dir_a, const RunResult& a, const ScratchDir& dir_b,
                                const RunResult& b) {
  EXPECT_EQ(a.exit_status, b.exit_status) << a.out << a.err << "\n----\n" << b.out << b.err;
  // The validation report's figures come from the same sums: one unit of their last digit,
  // which near zero is a sign ("-0.000000" against "0.000000").
  EXPECT_EQ(numbers_near(mask_timings(a.out), mask_timings(b.out), 1.0), "");
  EXPECT_EQ(a.err, b.err);
  const std::set<std::string> files = listing(dir_a);
  EXPECT_EQ(files, listing(dir_b));
  for (const std::string& name : files) {
    if (fs::is_directory(dir_a / name) || !fs::exists(dir_b / name)) continue;
    if (name == "SNP-effects.txt" || name == "GEBVs.txt") {
      EXPECT_EQ(numbers_near(dir_a.read(name), dir_b.read(name), 3.0), "") << name;
    } else {
      EXPECT_TRUE(dir_a.read(name) == dir_b.read(name)) << name << " differs";
    }
  }
}

// A run and the peak resident memory of the program's process, in bytes.
struct MeasuredRun {
  RunResult result;
  std::int64_t peak_bytes = 0;
};
inline MeasuredRun run_measured(const ScratchDir& dir, const std::vector<std::string>& args) {
  const pid_t pid = start_program(dir, MBS_BINARY, args, [] { alarm(300); });
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) throw std::runtime_error("wait4 failed");
  }
  MeasuredRun run;
  run.result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.result.out = dir.read(".stdout");
  run.result.err = dir.read(".stderr");
  fs::remove(dir / ".stdout");
  fs::remove(dir / ".stderr");
  run.peak_bytes = static_cast<std::int64_t>(usage.ru_maxrss) * 1024;  // Linux counts KiB
  return run;
}

}  // namespace mbs::testing::e2e
