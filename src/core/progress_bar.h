#pragma once
// A progress bar on standard error for the long passes over the matrix and the genotypes:
// the bytes done of the total, the rate and the time left, redrawn in place at most a few
// times a second and cleared when the pass ends. Only on a terminal: standard output and
// a redirected standard error never see it, so logs and scripts stay as they were.
#include <chrono>
#include <cstdint>
#include <string>

namespace mbs {

class ProgressBar {
 public:
  // total: bytes of the pass (0 when unknown).
  ProgressBar(std::string label, std::uint64_t total);
  ~ProgressBar();  // clears the bar
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void update(std::uint64_t done);  // bytes done so far

  // The bar's text for `done` of `total` bytes after `seconds` (no carriage return).
  static std::string text(const std::string& label, std::uint64_t done, std::uint64_t total, double seconds);

 private:
  std::string label_;
  std::uint64_t total_;
  bool terminal_;
  std::size_t drawn_width_ = 0;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point next_draw_ = start_;
};

}  // namespace mbs
