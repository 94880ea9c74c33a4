#pragma once
// Running one phase in the test process: small run-state arrays written row by row, a
// scratch working directory (the previous one is restored), and standard output and
// error captured, with the timing numbers of progress lines masked.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "core/arrays.h"
#include "support/run_program.h"

namespace mbs::testing {

// A rows x cols array from values listed row by row (as a matrix is written on paper).
template <class T>
Array2<T> rows_of(std::int64_t rows, std::int64_t cols, std::initializer_list<T> values) {
  Array2<T> array(rows, cols);
  if (static_cast<std::int64_t>(values.size()) != rows * cols) throw std::invalid_argument("rows_of: wrong value count");
  auto value = values.begin();
  for (std::int64_t i = 0; i < rows; ++i)
    for (std::int64_t j = 0; j < cols; ++j) array.at(i, j) = *value++;
  return array;
}

template <class T>
Array1<T> vector_of(std::initializer_list<T> values) {
  Array1<T> array(static_cast<std::int64_t>(values.size()));
  std::int64_t i = 0;
  for (T v : values) array[i++] = v;
  return array;
}

// The test's working directory while it lives.
class InScratchDir {
 public:
  InScratchDir() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.path()); }
  ~InScratchDir() { std::filesystem::current_path(previous_); }
  InScratchDir(const InScratchDir&) = delete;
  InScratchDir& operator=(const InScratchDir&) = delete;
  const ScratchDir& dir() const { return dir_; }

 private:
  ScratchDir dir_;
  std::filesystem::path previous_;
};

struct Captured {
  std::string out;  // standard output, timing numbers masked
  std::string err;  // standard error
};

// Runs the phase with standard output and error captured.
template <class Phase>
Captured capture(Phase&& phase) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  try {
    phase();
  } catch (...) {
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    throw;
  }
  Captured captured;
  captured.out = mask_timings(::testing::internal::GetCapturedStdout());
  captured.err = ::testing::internal::GetCapturedStderr();
  return captured;
}

// The masked end line of a progress step.
inline std::string done_line(const std::string& message) {
  return "               <cpu> (              <wall>)s  : " + message + "\n";
}

}  // namespace mbs::testing
