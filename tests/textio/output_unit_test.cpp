#include "textio/output_unit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <limits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/pending_outputs.h"
#include "support/phase_run.h"
#include "support/run_program.h"
#include "textio/list_write.h"
#include "textio/format.h"

namespace mbs {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string expected_error(IoErrorCode code, int unit, const fs::path& path) {
  return io_error_text(code, unit, path.string());
}

// Runs `body` in a child process whose files may grow to `limit` bytes at most; a write
// past it fails with EFBIG (SIGXFSZ ignored), as a full disk fails it with ENOSPC.
// Returns the child's exit status: 0 when body returned, 38 when it threw the expected
// IoError, 1 for any other outcome.
int with_file_size_limit(rlim_t limit, const std::string& expected_what, const std::function<void()>& body) {
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl = {limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(2);
    try {
      body();
    } catch (const IoError& error) {
      _exit(error.code() == IoErrorCode::write_error && expected_what == error.what() ? 38 : 1);
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// The target changes only when the run publishes its outputs; until then the closed
// temporary waits beside it.
TEST(OutputUnit, ReplacesTheTargetWhenTheRunPublishes) {
  testing::ScratchDir dir;
  dir.write("out.txt", "old content\n");
  OutputUnit unit(5, (dir / "out.txt").string());
  EXPECT_EQ(unit.path(), (dir / "out.txt").string());
  unit.write_line("first");
  unit.write_line("second");
  unit.flush();
  EXPECT_EQ(dir.read("out.txt"), "old content\n");
  EXPECT_EQ(names_in(dir.path()).size(), 2u);  // beside it, the temporary file
  unit.close();
  EXPECT_EQ(dir.read("out.txt"), "old content\n");
  EXPECT_EQ(names_in(dir.path()).size(), 2u);
  EXPECT_EQ(outputs_awaiting_publication(), 1u);
  publish_outputs();
  EXPECT_EQ(outputs_awaiting_publication(), 0u);
  EXPECT_EQ(dir.read("out.txt"), "first\nsecond\n");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.txt"});
}

TEST(OutputUnit, UnclosedUnitLeavesTheEarlierFileIntact) {
  testing::ScratchDir dir;
  dir.write("GEBVs.txt", "complete earlier file\n");
  {
    OutputUnit unit(8, (dir / "GEBVs.txt").string());
    for (int i = 0; i < 100000; ++i) unit.write_line("a line of the interrupted run");  // several flushes
  }
  EXPECT_EQ(dir.read("GEBVs.txt"), "complete earlier file\n");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"GEBVs.txt"});
}

TEST(OutputUnit, ClosedUnitOfAFailedRunLeavesTheEarlierFileIntact) {
  testing::ScratchDir dir;
  dir.write("GEBVs.txt", "complete earlier file\n");
  OutputUnit unit(8, (dir / "GEBVs.txt").string());
  unit.write_line("a line of the failed run");
  unit.close();
  discard_outputs();
  EXPECT_EQ(dir.read("GEBVs.txt"), "complete earlier file\n");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"GEBVs.txt"});
}

TEST(OutputUnit, UnclosedUnitLeavesNoFileWhenThereWasNone) {
  testing::ScratchDir dir;
  {
    OutputUnit unit(8, (dir / "GEBVs.txt").string());
    unit.write_line("x");
  }
  EXPECT_TRUE(names_in(dir.path()).empty());
}

TEST(OutputUnit, UnitWithoutLinesEndsUpEmpty) {
  testing::ScratchDir dir;
  dir.write("GEBVs.txt", "stale content\n");
  OutputUnit(8, (dir / "GEBVs.txt").string()).close();
  publish_outputs();
  EXPECT_EQ(dir.read("GEBVs.txt"), "");
  OutputUnit(8, (dir / "new.txt").string()).close();
  publish_outputs();
  EXPECT_EQ(dir.read("new.txt"), "");
}

TEST(OutputUnit, KeepsThePermissionsOfAReplacedFile) {
  testing::ScratchDir dir;
  dir.write("private.txt", "x\n");
  fs::permissions(dir / "private.txt", fs::perms::owner_read | fs::perms::owner_write);
  OutputUnit unit(5, (dir / "private.txt").string());
  unit.write_line("y");
  unit.close();
  publish_outputs();
  EXPECT_EQ(fs::status(dir / "private.txt").permissions(), fs::perms::owner_read | fs::perms::owner_write);

  mode_t old_mask = umask(022);
  OutputUnit fresh(5, (dir / "fresh.txt").string());
  fresh.close();
  publish_outputs();
  umask(old_mask);
  EXPECT_EQ(fs::status(dir / "fresh.txt").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

// A temporary of this pid whose writer still holds it (a run in another pid namespace
// sharing the folder) is neither removed nor in the way; one that nobody holds (a killed
// run's, even of this very pid, as a container's run often has) is removed.
TEST(OutputUnit, TemporaryOfTheSamePidIsKeptWhileHeldAndRemovedOnceAbandoned) {
  testing::ScratchDir dir;
  const std::string held = ".out.txt.tmp." + std::to_string(getpid());
  dir.write(held, "written by a live run\n");
  const int holder = ::open((dir / held).c_str(), O_RDONLY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  OutputUnit unit(5, (dir / "out.txt").string());
  unit.write_line("fresh");
  unit.close();
  publish_outputs();
  EXPECT_EQ(dir.read("out.txt"), "fresh\n");
  EXPECT_EQ(dir.read(held), "written by a live run\n");

  ::close(holder);  // the other run is killed: its lock goes with it
  OutputUnit next(5, (dir / "out.txt").string());
  next.write_line("again");
  next.close();
  publish_outputs();
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.txt"});
  EXPECT_EQ(dir.read("out.txt"), "again\n");
}

TEST(OutputUnit, MissingDirectoryIsAnOpenFailure) {
  testing::ScratchDir dir;
  fs::path target = dir / "1" / "ase10000.sol";
  try {
    OutputUnit unit(52, target.string());
    FAIL() << "opened a file in a missing directory";
  } catch (const IoError& error) {
    EXPECT_EQ(error.code(), IoErrorCode::open_failure);
    EXPECT_EQ(std::string(error.what()), expected_error(IoErrorCode::open_failure, 52, target));
    EXPECT_EQ(std::string(error.what()), "error 30: open failure, unit 52, file " + target.string());
  }
}

TEST(OutputUnit, RelativeNamesAreReportedWithTheirFullPath) {
  testing::ScratchDir dir;
  fs::path here = fs::current_path();
  fs::current_path(dir.path());
  OutputUnit unit(5, "SNP-effects.txt");
  fs::current_path(here);
  EXPECT_EQ(unit.path(), (dir / "SNP-effects.txt").string());
  unit.close();
  publish_outputs();  // the rename uses the full path, not the working directory of the moment
  EXPECT_TRUE(dir.exists("SNP-effects.txt"));
}

// A folder where the file is to go cannot be replaced by it: found at close, on the unit.
TEST(OutputUnit, AFolderInTheTargetsPlaceIsAWriteErrorAtClose) {
  testing::ScratchDir dir;
  fs::create_directory(dir / "taken");
  dir.write("taken/inside", "x");  // a non-empty directory cannot be replaced by a file
  OutputUnit unit(8, (dir / "taken").string());
  unit.write_line("x");
  try {
    unit.close();
    FAIL() << "renamed a file over a directory";
  } catch (const IoError& error) {
    EXPECT_EQ(std::string(error.what()), "error 38: error during write, unit 8, file " + (dir / "taken").string());
  }
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"taken"});
}

// A full device, at three moments: when the buffer flushes in the middle of the run,
// when close() flushes the last lines, and on a write that the console-style per-line
// flushing of the log meets at once.
TEST(OutputUnit, FullDeviceIsAWriteErrorAndKeepsTheEarlierFile) {
  struct Case {
    const char* name;
    std::size_t lines;
    OutputUnit::Mode mode;
  };
  const Case cases[] = {
      {"mid-run flush", 200000, OutputUnit::Mode::replace_atomically},
      {"flush at close", 2000, OutputUnit::Mode::replace_atomically},
      {"log line", 2000, OutputUnit::Mode::truncate_in_place},
  };
  for (const Case& c : cases) {
    testing::ScratchDir dir;
    fs::path target = dir / "GEBVs.txt";
    dir.write("GEBVs.txt", "earlier\n");
    std::string what = expected_error(IoErrorCode::write_error, 8, target);
    int status = with_file_size_limit(16384, what, [&] {
      OutputUnit unit(8, target.string(), c.mode);
      for (std::size_t i = 0; i < c.lines; ++i) unit.write_line("         1      1.00000000      2.00000000");
      unit.close();
    });
    EXPECT_EQ(status, 38) << c.name;
    if (c.mode == OutputUnit::Mode::replace_atomically) {
      EXPECT_EQ(dir.read("GEBVs.txt"), "earlier\n") << c.name;
      EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"GEBVs.txt"}) << c.name;
    }
  }
}

TEST(OutputUnit, WithinTheLimitTheSameWritesSucceed) {
  testing::ScratchDir dir;
  fs::path target = dir / "GEBVs.txt";
  int status = with_file_size_limit(1 << 20, "", [&] {
    OutputUnit unit(8, target.string());
    for (int i = 0; i < 2000; ++i) unit.write_line("         1      1.00000000      2.00000000");
    unit.close();
    publish_outputs();
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(fs::file_size(target), 2000u * 43u);
}

TEST(OutputUnit, LogStartsEmptyAndShowsEveryLineAtOnce) {
  testing::ScratchDir dir;
  dir.write("run.log", "warnings of an earlier run\n");
  OutputUnit log(51, (dir / "run.log").string(), OutputUnit::Mode::truncate_in_place);
  EXPECT_EQ(dir.read("run.log"), "");
  log.write_line(" Animal       99991is present in the DGV file");
  EXPECT_EQ(dir.read("run.log"), " Animal       99991is present in the DGV file\n");
  log.close();
  EXPECT_EQ(dir.read("run.log"), " Animal       99991is present in the DGV file\n");
}

TEST(OutputUnit, ReserveGrowsForLinesLongerThanTheBuffer) {
  testing::ScratchDir dir;
  OutputUnit unit(5, (dir / "long.txt").string());
  unit.write_line("short");
  const std::size_t n = 3u << 20;
  char* p = unit.reserve(n);
  std::memset(p, '7', n);
  unit.commit(p + n);
  unit.end_line();
  unit.close();
  publish_outputs();
  EXPECT_EQ(dir.read("long.txt"), "short\n" + std::string(n, '7') + "\n");
}

// A value a file cannot take fails the write, error 63 on the unit, with a console line
// naming the file's line and the value; the file is not published.
TEST(OutputUnit, ValueAFileCannotTakeIsError63NamingTheLineAndValue) {
  struct Case {
    const char* title;
    const char* format;
    std::vector<WriteItem> items;  // written as line 3, after two good lines
    std::string console_line;
  };
  const Case cases[] = {
      {"real too wide for F16.8", "(i10,002f16.8)", {3, 1e7, -0.25},
       " Line           3 of out.txt would hold 1e+07, which does not fit its field F16.8.\n"},
      {"the second value of the line", "(i10,002f16.8)", {3, -0.25, -1e300},
       " Line           3 of out.txt would hold -1e+300, which does not fit its field F16.8.\n"},
      {"ID too wide for I10", "(i10,002f16.8)", {-1000000000, 0.5, 0.5},
       " Line           3 of out.txt would hold -1000000000, which does not fit its field I10.\n"},
      {"NaN", "(i10,002f16.8)", {3, 0.5, std::nan("")},
       " Line           3 of out.txt would hold NaN, which is not a finite number.\n"},
      {"infinity under G", "(I10,1X,G15.8E3)", {3, -HUGE_VAL},
       " Line           3 of out.txt would hold -Infinity, which is not a finite number.\n"},
      {"a 4-byte real too wide for F9.3 on the record's second line", "(I3,F9.3)", {3, 0.5f, 4, 1e20f},
       " Line           4 of out.txt would hold 1e+20, which does not fit its field F9.3.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    testing::WorkingScratchDir dir;
    dir.write("out.txt", "earlier\n");
    const std::string target = dir.full_path("out.txt");
    const auto run = testing::run_phase([&] {
      OutputUnit unit(5, "out.txt");
      unit.write_line("line 1");
      formatted_write(unit, Format::parse("(A)"), {"line 2"});
      formatted_write(unit, Format::parse(c.format), c.items);
      unit.close();
    });
    EXPECT_EQ(run.end, testing::PhaseEnd::io_error) << run;
    EXPECT_EQ(run.message, "error 63: output conversion error, unit 5, file " + target);
    EXPECT_EQ(run.out, c.console_line);
    EXPECT_EQ(dir.read("out.txt"), "earlier\n");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.txt"});
  }
}

// A list-directed line on a file takes no NaN or infinity either (the intercept of the
// single-SNP tool's file); text and integers pass as ever.
TEST(OutputUnit, ListDirectedNonFiniteRealOnAFileIsError63) {
  testing::ScratchDir dir;
  const std::string target = (dir / "ebv10000.sol").string();
  const auto run = testing::run_phase([&] {
    OutputUnit unit(53, target);
    list_write(unit, {" "});
    list_write(unit, {"1 1 1 ", std::numeric_limits<double>::quiet_NaN()});
    unit.close();
  });
  EXPECT_EQ(run.end, testing::PhaseEnd::io_error) << run;
  EXPECT_EQ(run.message, "error 63: output conversion error, unit 53, file " + target);
  EXPECT_EQ(run.out, " Line           2 of " + target + " would hold NaN, which is not a finite number.\n");
  EXPECT_TRUE(names_in(dir.path()).empty());
}

// On the console the asterisks stay, with error 63 on standard error, and the run goes on.
TEST(OutputUnit, AsterisksOnTheConsoleWarnAndTheRunGoesOn) {
  const auto run = testing::run_phase([] {
    formatted_write(OutputUnit::console(), Format::parse("(I3,F5.1)"), {1, 1e6});
    OutputUnit::console().flush();
  });
  EXPECT_EQ(run.end, testing::PhaseEnd::completed) << run;
  EXPECT_EQ(run.out, "  1*****\n");
  EXPECT_EQ(run.err, "marker_backsolve: error 63: output conversion error, unit 6, file stdout\n");
}

TEST(OutputUnit, FormattedWriteMismatchIsError61OnTheUnit) {
  testing::ScratchDir dir;
  OutputUnit unit(8, (dir / "GEBVs.txt").string());
  try {
    formatted_write(unit, Format::parse("(i10,001f16.8)"), {1.5, 2.5});
    FAIL() << "wrote a real under I";
  } catch (const IoError& error) {
    EXPECT_EQ(std::string(error.what()),
              "error 61: format/variable-type mismatch, unit 8, file " + (dir / "GEBVs.txt").string());
  }
}

TEST(OutputUnit, FormattedWriteRevertsOntoNewLines) {
  testing::ScratchDir dir;
  OutputUnit unit(5, (dir / "out.txt").string());
  formatted_write(unit, Format::parse("(I3,I3)"), {1, 2, 3});
  unit.close();
  publish_outputs();
  EXPECT_EQ(dir.read("out.txt"), "  1  2\n  3\n");
}

// An output name that is a symbolic link: the link stays, its final target gets the lines,
// and no temporary is left beside either.
TEST(OutputUnit, SymbolicLinkIsWrittenAtItsTarget) {
  struct Case {
    const char* title;
    std::vector<std::pair<const char*, const char*>> links;  // name, what it points to (relative)
    const char* target;                                      // the file that gets the lines
    bool target_exists;
  };
  const Case cases[] = {
      {"link in the same folder", {{"out.txt", "real.txt"}}, "real.txt", true},
      {"link into another folder", {{"out.txt", "kept/real.txt"}}, "kept/real.txt", true},
      {"link up and across", {{"sub/out.txt", "../kept/real.txt"}}, "kept/real.txt", true},
      {"chain of two links", {{"out.txt", "middle.txt"}, {"middle.txt", "kept/real.txt"}}, "kept/real.txt", true},
      {"dangling link", {{"out.txt", "kept/new.txt"}}, "kept/new.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    testing::ScratchDir dir;
    fs::create_directories(dir / "kept");
    fs::create_directories(dir / "sub");
    if (c.target_exists) dir.write(c.target, "earlier\n");
    for (const auto& [name, points_to] : c.links) fs::create_symlink(points_to, dir / name);
    const std::string name = c.links.front().first;

    OutputUnit unit(8, (dir / name).string());
    unit.write_line("new");
    unit.close();
    publish_outputs();
    for (const auto& [link, points_to] : c.links) {
      EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
      EXPECT_EQ(fs::read_symlink(dir / link), points_to) << link;
    }
    EXPECT_EQ(dir.read(c.target), "new\n");
    for (const char* folder : {"", "kept", "sub"}) {
      for (const std::string& entry : names_in(dir / folder)) EXPECT_EQ(entry.find(".tmp"), std::string::npos) << entry;
    }
  }
}

// A link to a device is written in place: a rename would put a file where the device is.
TEST(OutputUnit, SymbolicLinkToADeviceIsWrittenInPlace) {
  testing::ScratchDir dir;
  fs::create_symlink("/dev/null", dir / "GEBVs.txt");
  OutputUnit unit(8, (dir / "GEBVs.txt").string());
  unit.write_line("discarded");
  unit.close();
  EXPECT_TRUE(fs::is_symlink(dir / "GEBVs.txt"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"GEBVs.txt"});
}

// The diagnostic line stays as it was; the system's reason travels beside it.
TEST(OutputUnit, FailuresCarryTheSystemsReason) {
  testing::ScratchDir dir;
  fs::create_symlink("/dev/full", dir / "full.txt");
  fs::create_directory(dir / "folder");
  dir.write("folder/inside", "x");
  fs::create_symlink("loop-b", dir / "loop-a");
  fs::create_symlink("loop-a", dir / "loop-b");
  struct Case {
    const char* title;
    std::string name;
    IoErrorCode code;
    int unit;
    int os_error;
    const char* reason;
  };
  const Case cases[] = {
      {"full device", "full.txt", IoErrorCode::write_error, 8, ENOSPC, "No space left on device"},
      {"a folder in the way", "folder", IoErrorCode::write_error, 8, EISDIR, "Is a directory"},
      {"missing folder", "none/ase10000.sol", IoErrorCode::open_failure, 52, ENOENT, "No such file or directory"},
      {"links in a loop", "loop-a", IoErrorCode::open_failure, 8, ELOOP, "Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    try {
      OutputUnit unit(c.unit, (dir / c.name).string());
      unit.write_line("x");
      unit.close();
      ADD_FAILURE() << "no failure";
    } catch (const IoError& error) {
      EXPECT_EQ(std::string(error.what()), expected_error(c.code, c.unit, dir / c.name));
      EXPECT_EQ(error.os_error(), c.os_error);
      EXPECT_EQ(error.os_reason(), c.reason);
    }
  }
  EXPECT_TRUE(fs::is_symlink(dir / "loop-a"));
  EXPECT_EQ(names_in(dir / "folder"), std::vector<std::string>{"inside"});
}

TEST(OutputUnit, ConsoleLinesAppearAsTheyAreWritten) {
  testing::ScratchDir dir;
  fs::path captured = dir / "stdout.txt";
  std::fflush(stdout);
  int saved = dup(STDOUT_FILENO);
  int capture = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(capture, 0);
  dup2(capture, STDOUT_FILENO);
  OutputUnit& console = OutputUnit::console();
  console.write_line(" Start reading in files");
  std::string seen = dir.read("stdout.txt");  // no flush asked for
  char* p = console.reserve(3);
  std::memcpy(p, " ok", 3);
  console.commit(p + 3);
  console.end_line();
  std::string seen_after = dir.read("stdout.txt");
  dup2(saved, STDOUT_FILENO);
  ::close(capture);
  ::close(saved);
  EXPECT_EQ(console.number(), 6);
  EXPECT_EQ(seen, " Start reading in files\n");
  EXPECT_EQ(seen_after, " Start reading in files\n ok\n");
}

}  // namespace
}  // namespace mbs
