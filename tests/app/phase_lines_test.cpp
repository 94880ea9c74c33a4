/*
 * Pins the console lines that frame a step of a run, and the clock arithmetic behind their
 * figures. Layout, tick counting, wrap correction and conversion to seconds are checked with fixed
 * numbers. The start and end lines are then printed for real inside run_phase, which hands back
 * how the call ended and what it printed. End lines need a start line before them, since their
 * times count from the latest one.
 */
#include "app/phase_lines.h"

#include "core/stopwatch.h"

#include <gtest/gtest.h>
#include <time.h>

#include "support/phase_run.h"

#include <cstdint>
#include <chrono>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace mbs {
namespace {

TEST(PhaseLines, EndLineLayout) {
  struct Case {
    float cpu;
    double wall;
    const char* message;
    const char* line;
  };
  // Each time fills 20 columns with five decimals. The message loses its trailing blanks but keeps
  // leading ones, as "  x" shows. The times are exact in binary, so no rounding blurs the expected
  // digits.
  const Case cases[] = {
      {1.5F, 12.25, "Done reading in files   ", "             1.50000 (            12.25000)s  : Done reading in files"},
      {0.0F, 0.0, "Done", "             0.00000 (             0.00000)s  : Done"},
      {123456.25F, 0.03125, "  x", "        123456.25000 (             0.03125)s  :   x"},
  };
  for (const Case& c : cases) EXPECT_EQ(end_line(c.cpu, c.wall, c.message), c.line) << c.message;
}

TEST(PhaseLines, ElapsedTicksAreCorrectedOnceForAWrap) {
  struct Case {
    std::int32_t start, end, expected;
  };
  // Only an end below its start counts as a wrap; equal ticks give 0. From kTickMax - 10 to 5 the
  // correction gives 15, and from kTickMax to 0 it gives 0.
  const Case cases[] = {
      {100, 350, 250},
      {5, 5, 0},
      {kTickMax - 10, 5, 5 - (kTickMax - 10) + kTickMax},  // wrapped: end - start + count_max
      {kTickMax, 0, 0},
      {0, kTickMax, kTickMax},
  };
  for (const Case& c : cases) EXPECT_EQ(elapsed_ticks(c.start, c.end, kTickMax), c.expected) << c.start << " " << c.end;
}

TEST(PhaseLines, TickCounterCountsTenThousandPerSecondUpToItsMaximum) {
  constexpr std::int64_t kTick = 100'000;  // nanoseconds
  // The counter takes the values 0 to kTickMax, hence one more than the maximum. Widening comes
  // before the + 1, so the sum cannot overflow 32 bits.
  constexpr std::int64_t kPeriod = std::int64_t{kTickMax} + 1;
  EXPECT_EQ(tick_counter_at(0), 0);
  EXPECT_EQ(tick_counter_at(kTick - 1), 0);
  EXPECT_EQ(tick_counter_at(3 * 1'000'000'000LL), 30000);
  EXPECT_EQ(tick_counter_at(kTickMax * kTick), kTickMax);
  EXPECT_EQ(tick_counter_at(kPeriod * kTick), 0);
  EXPECT_EQ(tick_counter_at((kPeriod + 7) * kTick), 7);
}

TEST(PhaseLines, WallSecondsAreASinglePrecisionQuotient) {
  // 0.0001 has no exact binary form, so its float value differs from the double one; a division
  // done in double would fail both this check and the next.
  EXPECT_EQ(wall_seconds(1, 10000), static_cast<double>(0.0001F));
  EXPECT_NE(wall_seconds(1, 10000), 0.0001);
  EXPECT_EQ(wall_seconds(25000, 10000), 2.5);
}

TEST(PhaseLines, StartLineIsTheTrimmedMessageAfterOneBlank) {
  const auto run = testing::run_phase([] { phase_start("Start reading in files    "); });
  ASSERT_EQ(run.end, testing::PhaseEnd::completed) << run;
  EXPECT_EQ(run.out, " Start reading in files\n");
}

// CPU seconds used so far by all threads of the process together.
double process_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

// End lines do not restart the stopwatch: after work between a start line and two end
// lines, both end lines show at least that work, in the documented columns.
TEST(PhaseLines, EndLinesMeasureFromTheLatestStartLine) {
  const auto run = testing::run_phase([] {
    phase_start("Start reading in ZPZZP-1.bin");
    // Busy until both clocks have moved on: the process's CPU time also counts other
    // threads (the BLAS's, a sanitizer's), so it can run ahead of the wall clock.
    const double busy_until = process_cpu_seconds() + 0.05;
    const auto wall_until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    // volatile keeps the compiler from dropping the additions, so the loop really uses CPU time.
    volatile double sink = 0.0;
    while (process_cpu_seconds() < busy_until || std::chrono::steady_clock::now() < wall_until) sink = sink + 1.0;
    phase_end("Done reading in ZPZZP-1.bin");
    phase_end("Done reading in files  ");
  });
  ASSERT_EQ(run.end, testing::PhaseEnd::completed) << run;
  std::istringstream out(run.raw_out);

  std::vector<std::string> lines;
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], " Start reading in ZPZZP-1.bin");
  const std::regex time_field(R"( *[0-9]+\.[0-9]{5})");
  const char* messages[] = {"Done reading in ZPZZP-1.bin", "Done reading in files"};
  for (int i = 0; i < 2; ++i) {
    const std::string& line = lines[i + 1];
    // 48 is 20 + 2 + 20 + 6, the columns before the message. A shorter line must end the test
    // here, or substr could throw.
    ASSERT_GE(line.size(), 48u) << line;
    EXPECT_TRUE(std::regex_match(line.substr(0, 20), time_field)) << line;
    EXPECT_EQ(line.substr(20, 2), " (") << line;
    EXPECT_TRUE(std::regex_match(line.substr(22, 20), time_field)) << line;
    EXPECT_EQ(line.substr(42, 6), ")s  : ") << line;
    EXPECT_EQ(line.substr(48), messages[i]);
    // The bound lies 10 ms below the 50 ms worked. An end line that restarted the clock would
    // leave the second one near zero.
    EXPECT_GE(std::stod(line.substr(0, 20)), 0.04) << line;   // CPU seconds
    EXPECT_GE(std::stod(line.substr(22, 20)), 0.04) << line;  // wall-clock seconds
  }
}

}  // namespace
}  // namespace mbs
