#pragma once
// A progress bar on standard error for the long steps of large data sets. On a terminal
// it is redrawn in place; otherwise only the finished step is reported, with its time.
#include <chrono>
#include <cstdint>
#include <string>

namespace demo {

class ProgressBar {
 public:
  ProgressBar(bool enabled, std::string label, std::int64_t total);
  ~ProgressBar() { finish(); }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void advance_to(std::int64_t done);
  void finish();

 private:
  void draw(int percent) const;
  bool enabled_;
  bool terminal_;
  std::string label_;
  std::int64_t total_;
  int shown_percent_ = -1;
  bool finished_ = false;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace demo
