/*
 * Draws one line over itself with carriage returns. update() decides whether a redraw is due,
 * text() composes the line from its arguments alone, and the destructor blanks what was drawn. The
 * clock starts at construction, so the rate and the time left are averages over the bar's whole
 * life.
 */
#include "core/progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace mbs {
namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(200);

// Decimal units: 2.5e9 bytes give "2.50 GB", 4e5 give "0.4 MB".
std::string amount(double bytes) {
  char text[32];
  if (bytes >= 1e9) {
    std::snprintf(text, sizeof text, "%.2f GB", bytes / 1e9);
  } else {
    std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
  }
  return text;
}

}  // namespace

ProgressBar::ProgressBar(std::string label, std::uint64_t total)
    : label_(std::move(label)), total_(total), terminal_(isatty(STDERR_FILENO) == 1) {}

ProgressBar::~ProgressBar() {
  if (terminal_ && drawn_width_ > 0) {
    std::fprintf(stderr, "\r%s\r", std::string(drawn_width_, ' ').c_str());
    std::fflush(stderr);
  }
}

std::string ProgressBar::text(const std::string& label, std::uint64_t done, std::uint64_t total, double seconds) {
  constexpr int kWidth = 30;
  // Without this cap kWidth - filled could go negative and the unsigned total - done could wrap
  // around. With total 0, done becomes 0 too: a full bar that still says "starting".
  done = std::min(done, total);
  const double fraction = total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
  // Truncated, not rounded: 45 of 100 bytes fill 13 of the 30 cells.
  const int filled = static_cast<int>(fraction * kWidth);
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
  std::string line = label + " [" + std::string(filled, '#') + std::string(kWidth - filled, ' ') + "] " +
                     amount(static_cast<double>(done)) + " of " + amount(static_cast<double>(total));
  char tail[64];
  if (rate > 0) {
    const double left = static_cast<double>(total - done) / rate;
    std::snprintf(tail, sizeof tail, ", %s/s, %.0f s left", amount(rate).c_str(), left);
  } else {
    std::snprintf(tail, sizeof tail, ", starting");
  }
  return line + tail;
}

void ProgressBar::update(std::uint64_t done) {
  if (!terminal_) return;
  const auto now = std::chrono::steady_clock::now();
  // Reaching the total draws even inside the 200 ms, so the bar can end full.
  if (now < next_draw_ && done < total_) return;
  next_draw_ = now + kRedrawEvery;
  const std::string line = text(label_, done, total_, std::chrono::duration<double>(now - start_).count());
  // Pad over a longer earlier text, so that no stale characters remain.
  const std::size_t pad = drawn_width_ > line.size() ? drawn_width_ - line.size() : 0;
  std::fprintf(stderr, "\r%s%s", line.c_str(), std::string(pad, ' ').c_str());
  std::fflush(stderr);
  drawn_width_ = std::max(drawn_width_, line.size());
}

}  // namespace mbs
