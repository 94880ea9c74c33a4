/*
 * Takes outputs from a written temporary to their final name, or to removal. The tests write
 * temporaries in a scratch folder, hand them to await_publication, end the wait by
 * publish_outputs, discard_outputs or SIGTERM, and compare the names left on disk. Waiting outputs
 * and noted folders are state of the whole process, so a test has to end with nothing waiting; the
 * signal test keeps its own in a forked child.
 */
#include "core/pending_outputs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/io_error.h"
#include "core/temporary_files.h"
#include "support/run_program.h"

namespace mbs {
namespace {

namespace fs = std::filesystem;

// A written temporary of `target` in dir, listed and locked as an output unit leaves it.
PendingOutput written(const testing::ScratchDir& dir, const std::string& target, const std::string& content,
                      int unit = 8) {
  PendingOutput output;
  output.target = (dir / target).string();
  output.temporary = temporary_path(output.target, 0);
  // The path is listed before the file is created, so the temporary is at no moment on disk
  // without being listed.
  output.slot = remember_temporary(output.temporary);
  dir.write(fs::relative(output.temporary, dir.path()).string(), content);
  // Opening comes after the write because O_RDONLY without O_CREAT needs an existing file. The
  // descriptor stays open in lock_fd and travels with the output.
  output.lock_fd = ::open(output.temporary.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_TRUE(hold_temporary(output.lock_fd));
  output.unit = unit;
  output.path = output.target;
  return output;
}

// Folders are entries too, so a kept folder shows up beside its files, as in "1" and
// "1/ase10000.sol". Sorting is needed because directory iteration has no fixed order.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) names.push_back(fs::relative(entry.path(), dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

// The iterator's own descriptor is counted as well, in every call alike, so differences between
// two counts are exact.
int open_descriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST(PendingOutputs, PublishingRenamesEveryWaitingFileAndKeepsTheNewFolders) {
  testing::ScratchDir dir;
  dir.write("SNP-effects.txt", "earlier effects\n");
  ASSERT_EQ(::mkdir((dir / "1").c_str(), 0755), 0);
  note_new_folder((dir / "1").string());
  await_publication(written(dir, "SNP-effects.txt", "new effects\n"));
  await_publication(written(dir, "1/ase10000.sol", "new ase\n"));
  EXPECT_EQ(outputs_awaiting_publication(), 2u);
  EXPECT_EQ(dir.read("SNP-effects.txt"), "earlier effects\n");
  publish_outputs();
  EXPECT_EQ(outputs_awaiting_publication(), 0u);
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"1", "1/ase10000.sol", "SNP-effects.txt"}));
  EXPECT_EQ(dir.read("SNP-effects.txt"), "new effects\n");
  EXPECT_EQ(dir.read("1/ase10000.sol"), "new ase\n");
  discard_outputs();  // nothing waits any more: the folder stays
  EXPECT_TRUE(fs::is_directory(dir / "1"));
}

TEST(PendingOutputs, DiscardingRemovesTheTemporariesAndTheNewFoldersLeftEmpty) {
  testing::ScratchDir dir;
  dir.write("GEBVs.txt", "earlier breeding values\n");
  for (const char* folder : {"1", "plots"}) {
    ASSERT_EQ(::mkdir((dir / folder).c_str(), 0755), 0);
    note_new_folder((dir / folder).string());
  }
  dir.write("plots/a user's file", "kept");  // a folder that is not empty stays
  await_publication(written(dir, "1/ase10000.sol", "new ase\n"));
  await_publication(written(dir, "GEBVs.txt", "new breeding values\n"));
  discard_outputs();
  EXPECT_EQ(outputs_awaiting_publication(), 0u);
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"GEBVs.txt", "plots", "plots/a user's file"}));
  EXPECT_EQ(dir.read("GEBVs.txt"), "earlier breeding values\n");
}

// The rename that fails names its file; what was renamed before it stays in place, what
// waits after it is removed.
TEST(PendingOutputs, AFailedRenameIsError38OnItsUnitAndRemovesTheRest) {
  testing::ScratchDir dir;
  await_publication(written(dir, "SNP-effects.txt", "new effects\n", 5));
  PendingOutput lost = written(dir, "gone/GEBVs.txt", "new breeding values\n", 8);
  await_publication(lost);
  await_publication(written(dir, "SNP-weights.txt", "new weights\n", 59));
  // With the folder gone the second rename fails, after the first has succeeded and before the
  // third is tried. That is why SNP-effects.txt alone is left at the end.
  fs::remove_all(dir / "gone");
  try {
    publish_outputs();
    ADD_FAILURE() << "published into a folder that is gone";
  } catch (const IoError& error) {
    EXPECT_EQ(std::string(error.what()), "error 38: error during write, unit 8, file " + lost.path);
    EXPECT_EQ(error.os_reason(), "No such file or directory");
  }
  EXPECT_EQ(outputs_awaiting_publication(), 0u);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"SNP-effects.txt"});
}

// An interrupted run: the handler removes the waiting files, then the folder they left
// empty, and the process ends by the signal.
TEST(PendingOutputs, ASignalRemovesTheWaitingFilesAndTheNewFolders) {
  testing::ScratchDir dir;
  dir.write("GEBVs.txt", "earlier breeding values\n");
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Installed in the child only, so the test process keeps its own signal handling, and before
    // anything is written, so the handler is in place for the first temporary.
    install_signal_handling();
    if (::mkdir((dir / "1").c_str(), 0755) != 0) _exit(2);
    note_new_folder((dir / "1").string());
    await_publication(written(dir, "1/ase10000.sol", "new ase\n"));
    await_publication(written(dir, "GEBVs.txt", "new breeding values\n"));
    raise(SIGTERM);
    // Reached only if the process outlives the signal. A normal exit, with 2 or 3, makes
    // WIFSIGNALED false and fails the test in the parent.
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"GEBVs.txt"});
  EXPECT_EQ(dir.read("GEBVs.txt"), "earlier breeding values\n");
}

// Thousands of waiting files (many traits) keep a bounded number of descriptors open.
TEST(PendingOutputs, ManyWaitingFilesHoldABoundedNumberOfDescriptors) {
  testing::ScratchDir dir;
  const int before = open_descriptors();
  for (int i = 0; i < 2000; ++i) await_publication(written(dir, "out" + std::to_string(i) + ".txt", "x\n"));
  // One open lock per waiting file would add 2000 descriptors, far over this limit.
  EXPECT_LE(open_descriptors() - before, 300);
  publish_outputs();
  // Equality shows that publishing also closed the locks that were still open.
  EXPECT_EQ(open_descriptors(), before);
  EXPECT_EQ(names_in(dir.path()).size(), 2000u);
  EXPECT_EQ(dir.read("out1999.txt"), "x\n");
}

}  // namespace
}  // namespace mbs
