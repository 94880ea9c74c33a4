#pragma once
// Reading a generated demo data set back, independently of the program: plain parsing of
// the text files, the matrix record joined from its subrecords, the centred genotype
// matrix Z and the eigenvalues of ZZ' through LAPACK.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/run_program.h"

extern "C" void dsyev_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda, double* w,
                       double* work, const int* lwork, int* info, std::size_t jobz_length, std::size_t uplo_length);

namespace mbs::testing::e2e {

// Runs the generator into `dir` with the given options; one BLAS thread, so that the
// matrix is the same bytes in every run of the same seed.
inline void generate(const ScratchDir& dir, std::vector<std::string> options) {
  options.insert(options.begin(), {"--dir", dir.path().string(), "--threads", "1"});
  RunResult result = run_program(dir, MBS_DEMO_DATA, options);
  ASSERT_EQ(result.exit_status, 0) << result.err;
}

inline std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// The fields of a tab-separated line (an empty line is one empty field).
inline std::vector<std::string_view> split_tabs(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t at = 0;;) {
    const std::size_t end = line.find('\t', at);
    fields.push_back(line.substr(at, end - at));
    if (end == std::string_view::npos) return fields;
    at = end + 1;
  }
}

inline std::vector<std::string_view> split_words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while ((at = line.find_first_not_of(' ', at)) != std::string_view::npos) {
    std::size_t end = line.find(' ', at);
    words.push_back(line.substr(at, end - at));
    at = end == std::string_view::npos ? line.size() : end;
  }
  return words;
}

inline double to_double(std::string_view word) {
  double value = 0.0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || end != word.data() + word.size()) {
    ADD_FAILURE() << "not a number: '" << word << "'";
  }
  return value;
}

// Every line of a blank-separated text file as numbers.
inline std::vector<std::vector<double>> read_numbers(const ScratchDir& dir, const std::string& name) {
  std::string text = dir.read(name);
  std::vector<std::vector<double>> rows;
  for (std::string_view line : split_lines(text)) {
    std::vector<double>& row = rows.emplace_back();
    for (std::string_view word : split_words(line)) row.push_back(to_double(word));
  }
  return rows;
}

// A file of lines "I10 then F16.8 fields" ("SNP-effects.txt", "GEBVs.txt"), read by
// columns: the integer, then the values. Each line must have exactly 10 + 16 x n_values
// characters.
struct FixedRows {
  std::vector<std::int64_t> keys;
  std::vector<std::vector<double>> values;
};
inline FixedRows read_fixed_rows(const ScratchDir& dir, const std::string& name, int n_values) {
  FixedRows rows;
  std::string text = dir.read(name);
  for (std::string_view line : split_lines(text)) {
    EXPECT_EQ(line.size(), 10u + 16u * n_values) << name << ": " << line;
    if (line.size() != 10u + 16u * n_values) break;
    rows.keys.push_back(static_cast<std::int64_t>(to_double(split_words(line.substr(0, 10)).at(0))));
    std::vector<double>& values = rows.values.emplace_back();
    for (int t = 0; t < n_values; ++t) values.push_back(to_double(split_words(line.substr(10 + 16 * t, 16)).at(0)));
  }
  return rows;
}

// A length-marked record: the data of its subrecords joined, and every marker as found.
struct Record {
  std::vector<double> data;
  std::vector<std::int32_t> leading, trailing;
};
inline Record read_record(const ScratchDir& dir, const std::string& name) {
  std::string bytes = dir.read(name);
  Record record;
  std::string data;
  std::size_t at = 0;
  auto marker = [&]() {
    std::int32_t value = 0;
    if (at + 4 > bytes.size()) throw std::runtime_error(name + ": file ends inside a length marker");
    std::memcpy(&value, bytes.data() + at, 4);
    at += 4;
    return value;
  };
  for (;;) {
    std::int32_t length = marker();
    record.leading.push_back(length);
    std::size_t size = static_cast<std::size_t>(std::abs(static_cast<std::int64_t>(length)));
    if (at + size > bytes.size()) throw std::runtime_error(name + ": file ends inside a subrecord");
    data.append(bytes, at, size);
    at += size;
    record.trailing.push_back(marker());
    if (length >= 0) break;
  }
  EXPECT_EQ(at, bytes.size()) << name << " holds more than one record";
  EXPECT_EQ(data.size() % sizeof(double), 0u);
  record.data.resize(data.size() / sizeof(double));
  std::memcpy(record.data.data(), data.data(), record.data.size() * sizeof(double));
  return record;
}

// The data set's counts, locus statistics, animals and DGVs, as the text files give them.
struct DemoSet {
  int n_animals = 0, n_snps = 0, n_traits = 0;
  std::vector<double> mean, sd;                   // per locus
  std::vector<std::int64_t> matrix_ids;           // matrix column order
  std::vector<std::vector<double>> dgv;           // [animal in matrix order][trait], from dgv.txt
  std::vector<double> dgv_mean;                   // per trait
  std::vector<std::vector<double>> codes;         // [animal][locus] of genotypes.txt

  double sum_of_means() const {
    double sum = 0.0;
    for (double m : mean) sum += std::abs(m);
    return sum;
  }
};

inline DemoSet read_demo_set(const ScratchDir& dir, int n_traits) {
  DemoSet set;
  set.n_traits = n_traits;
  auto dims = read_numbers(dir, "ZPZZP-1_first_10_lines.txt").at(0);
  set.n_snps = static_cast<int>(dims.at(0));
  set.n_animals = static_cast<int>(dims.at(1));
  for (const auto& row : read_numbers(dir, "genotype_statistics.txt")) {
    set.mean.push_back(row.at(1));
    set.sd.push_back(row.at(2));
  }
  std::string id_text = dir.read("Animal_ID_in_ZPZZP-1.txt");
  auto id_lines = split_lines(id_text);  // a heading, then one ID per line
  for (std::size_t i = 1; i < id_lines.size(); ++i) {
    set.matrix_ids.push_back(static_cast<std::int64_t>(to_double(id_lines[i])));
  }
  std::map<std::int64_t, std::vector<double>> by_id;
  for (const auto& row : read_numbers(dir, "dgv.txt")) {
    by_id[static_cast<std::int64_t>(row.at(0))].assign(row.begin() + 3, row.begin() + 3 + n_traits);
  }
  set.dgv_mean.assign(n_traits, 0.0);
  for (std::int64_t id : set.matrix_ids) {
    set.dgv.push_back(by_id.at(id));
    for (int t = 0; t < n_traits; ++t) set.dgv_mean[t] += set.dgv.back()[t] / set.n_animals;
  }
  for (auto& row : read_numbers(dir, "genotypes.txt")) set.codes.emplace_back(row.begin() + 1, row.end());
  return set;
}

// Z: the codes of `codes` centred by the locus means and, under VanRaden's second method,
// divided by the locus SDs (0 where the SD is 0). Row-major: animal a's row at a * n_snps.
inline std::vector<double> centred_codes(const DemoSet& set, const std::vector<std::vector<double>>& codes,
                                         bool scaled) {
  std::vector<double> z;
  z.reserve(codes.size() * set.n_snps);
  for (const auto& row : codes) {
    for (int l = 0; l < set.n_snps; ++l) {
      double centred = row.at(l) - set.mean[l];
      z.push_back(!scaled ? centred : set.sd[l] > 0.0 ? centred / set.sd[l] : 0.0);
    }
  }
  return z;
}

// Eigenvalues of ZZ' (ascending), Z with n rows of m values, row-major.
inline std::vector<double> gram_eigenvalues(const std::vector<double>& z, int n, int m) {
  std::vector<double> k(static_cast<std::size_t>(n) * n, 0.0);
  for (int a = 0; a < n; ++a) {
    for (int b = 0; b <= a; ++b) {
      double sum = 0.0;
      for (int l = 0; l < m; ++l) sum += z[a * m + l] * z[b * m + l];
      k[a * n + b] = k[b * n + a] = sum;
    }
  }
  std::vector<double> w(n);
  int lwork = -1, info = 0;
  double size = 0.0;
  dsyev_("N", "L", &n, k.data(), &n, w.data(), &size, &lwork, &info, 1, 1);
  lwork = static_cast<int>(size);
  std::vector<double> work(lwork);
  dsyev_("N", "L", &n, k.data(), &n, w.data(), work.data(), &lwork, &info, 1, 1);
  EXPECT_EQ(info, 0) << "dsyev failed";
  return w;
}

// The smallest positive eigenvalue of ZZ': the eigenvalues below a relative threshold
// belong to its null space (centring puts the vector of ones there).
inline double smallest_positive_eigenvalue(const std::vector<double>& eigenvalues) {
  const double threshold = 1e-9 * eigenvalues.back();
  for (double value : eigenvalues) {
    if (value > threshold) return value;
  }
  return 0.0;
}

}  // namespace mbs::testing::e2e
