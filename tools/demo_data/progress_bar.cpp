/*
 * Turns step counts into whole percents and repaints the line only when the percent changes, until
 * finish() ends it with the seconds since construction.
 */
#include "progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace demo {

// A total of zero or less becomes 1, so advance_to() never divides by zero.
ProgressBar::ProgressBar(bool enabled, std::string label, std::int64_t total)
    : enabled_(enabled), terminal_(enabled && isatty(STDERR_FILENO) == 1), label_(std::move(label)),
      total_(total > 0 ? total : 1) {
  advance_to(0);
}

void ProgressBar::advance_to(std::int64_t done) {
  if (!terminal_) return;
  const int percent = static_cast<int>(100 * std::min(done, total_) / total_);
  if (percent == shown_percent_) return;
  shown_percent_ = percent;
  draw(percent);
}

void ProgressBar::draw(int percent) const {
  constexpr int kWidth = 40;
  // Rounds down: 99% fills 39 of 40 cells.
  const int filled = percent * kWidth / 100;
  std::fprintf(stderr, "\r  %-28s [%s%s] %3d%%", label_.c_str(), std::string(filled, '#').c_str(),
               std::string(kWidth - filled, ' ').c_str(), percent);
  std::fflush(stderr);
}

void ProgressBar::finish() {
  // The destructor calls this too, and prints nothing after an explicit finish().
  if (!enabled_ || finished_) return;
  finished_ = true;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  if (terminal_) {
    draw(100);
    std::fprintf(stderr, " %8.1f s\n", seconds);
  } else {
    std::fprintf(stderr, "  %-28s done in %.1f s\n", label_.c_str(), seconds);
  }
}

}  // namespace demo
