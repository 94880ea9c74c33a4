// The progress bar's text: the bar, what is done of the total, the rate and the time left.
#include "core/progress_bar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace mbs {
namespace {

struct BarCase {
  const char* title;
  std::uint64_t done, total;
  double seconds;
  std::string text;
};

// The label, a bar of 30 columns with `filled` of them filled, and the rest of the text.
std::string line(const char* label, int filled, const char* rest) {
  std::string text(label);
  text.append(" [").append(filled, '#').append(30 - filled, ' ').append("] ").append(rest);
  return text;
}

TEST(ProgressBarText, Table) {
  const BarCase cases[] = {
      {"nothing done yet", 0, 1000000000, 0.0, line("ZPZZP-1.bin", 0, "0.0 MB of 1.00 GB, starting")},
      {"time passed, nothing done", 0, 1000000000, 3.0, line("ZPZZP-1.bin", 0, "0.0 MB of 1.00 GB, starting")},
      {"half of a gigabyte", 500000000, 1000000000, 10.0,
       line("ZPZZP-1.bin", 15, "500.0 MB of 1.00 GB, 50.0 MB/s, 10 s left")},
      {"gigabytes per second", 2500000000, 5000000000, 1.0,
       line("ZPZZP-1.bin", 15, "2.50 GB of 5.00 GB, 2.50 GB/s, 1 s left")},
      {"a quarter", 250000000, 1000000000, 5.0, line("ZPZZP-1.bin", 7, "250.0 MB of 1.00 GB, 50.0 MB/s, 15 s left")},
      {"one short of the end is not full", 999999999, 1000000000, 1.0,
       line("ZPZZP-1.bin", 29, "1000.0 MB of 1.00 GB, 1000.0 MB/s, 0 s left")},
      {"all done", 1000000000, 1000000000, 4.0, line("ZPZZP-1.bin", 30, "1.00 GB of 1.00 GB, 250.0 MB/s, 0 s left")},
      {"more than the total counts as the total", 2000000000, 1000000000, 4.0,
       line("ZPZZP-1.bin", 30, "1.00 GB of 1.00 GB, 250.0 MB/s, 0 s left")},
      {"an empty total is done", 0, 0, 1.0, line("ZPZZP-1.bin", 30, "0.0 MB of 0.0 MB, starting")},
  };
  for (const BarCase& c : cases) {
    EXPECT_EQ(ProgressBar::text("ZPZZP-1.bin", c.done, c.total, c.seconds), c.text) << c.title;
  }
}

}  // namespace
}  // namespace mbs
