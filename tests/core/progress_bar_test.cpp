// The progress bar's text: the bar, what is done of the total, the rate and the time left.
#include "core/progress_bar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace mbs {
namespace {

using Unit = ProgressBar::Unit;

struct BarCase {
  const char* title;
  std::uint64_t done, total;
  Unit unit;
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
      {"nothing done yet", 0, 1000000000, Unit::bytes, 0.0, line("ZPZZP-1.bin", 0, "0.0 MB of 1.00 GB, starting")},
      {"time passed, nothing done", 0, 1000000000, Unit::bytes, 3.0, line("ZPZZP-1.bin", 0, "0.0 MB of 1.00 GB, starting")},
      {"half of a gigabyte", 500000000, 1000000000, Unit::bytes, 10.0,
       line("ZPZZP-1.bin", 15, "500.0 MB of 1.00 GB, 50.0 MB/s, 10 s left")},
      {"gigabytes per second", 2500000000, 5000000000, Unit::bytes, 1.0,
       line("ZPZZP-1.bin", 15, "2.50 GB of 5.00 GB, 2.50 GB/s, 1 s left")},
      {"a quarter of the animals", 250, 1000, Unit::animals, 5.0, line("genotypes", 7, "250 of 1000, 50/s, 15 s left")},
      {"one short of the end is not full", 999, 1000, Unit::animals, 1.0, line("genotypes", 29, "999 of 1000, 999/s, 0 s left")},
      {"all done", 1000, 1000, Unit::animals, 4.0, line("genotypes", 30, "1000 of 1000, 250/s, 0 s left")},
      {"more than the total counts as the total", 2000, 1000, Unit::animals, 4.0,
       line("genotypes", 30, "1000 of 1000, 250/s, 0 s left")},
      {"an empty total is done", 0, 0, Unit::animals, 1.0, line("genotypes", 30, "0 of 0, starting")},
  };
  for (const BarCase& c : cases) {
    const std::string label = c.unit == Unit::bytes ? "ZPZZP-1.bin" : "genotypes";
    EXPECT_EQ(ProgressBar::text(label, c.done, c.total, c.unit, c.seconds), c.text) << c.title;
  }
}

}  // namespace
}  // namespace mbs
