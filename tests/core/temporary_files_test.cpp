/*
 * Checks how temporary files are named, which leftovers a cleanup removes and how slots are handed
 * out for remembered paths. The cleanup is given the target's path, not a temporary's, and finds
 * by name the files beside it that belong to that target; a descriptor passed to hold_temporary
 * keeps its file from being taken. The slot list is shared by the whole process, so the test that
 * fills it empties it again at its end. The tests that touch files work in scratch directories of
 * their own.
 */
#include "core/temporary_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace mbs {
namespace {

namespace fs = std::filesystem;

// Sorted because directory_iterator returns entries in no set order, while the caller compares
// with a fixed list.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(TemporaryFiles, NameIsHiddenBesideTheTargetWithThePid) {
  const std::string pid = std::to_string(getpid());
  EXPECT_EQ(temporary_path("/data/run/GEBVs.txt", 0), "/data/run/.GEBVs.txt.tmp." + pid);
  EXPECT_EQ(temporary_path("/data/run/GEBVs.txt", 3), "/data/run/.GEBVs.txt.tmp." + pid + ".3");
  EXPECT_EQ(temporary_path("/1/ase10000.sol", 0), "/1/.ase10000.sol.tmp." + pid);
}

// Only the target's own temporaries that nobody holds go; every other file stays.
TEST(TemporaryFiles, AbandonedTemporariesOfTheTargetAreRemoved) {
  struct Case {
    const char* name;
    bool removed;
  };
  const Case cases[] = {
      {".GEBVs.txt.tmp.4242", true},
      {".GEBVs.txt.tmp.1", true},
      {".GEBVs.txt.tmp.4242.7", true},
      {"GEBVs.txt", false},
      {".GEBVs.txt.tmp.", false},
      {".GEBVs.txt.tmp.4242.", false},
      {".GEBVs.txt.tmp.42x", false},
      {".GEBVs.txt.tmp.1.2.3", false},
      {".GEBVs.txt.tmp.4242.7~", false},
      {".SNP-effects.txt.tmp.4242", false},
      {"GEBVs.txt.tmp.4242", false},
      {"..GEBVs.txt.tmp.4242", false},
  };
  testing::ScratchDir dir;
  for (const Case& c : cases) dir.write(c.name, "x");
  // Held by a live writer: stays.
  dir.write(".GEBVs.txt.tmp.77", "live");
  // The descriptor stays open over the first cleanup. Closing it ends the hold, which makes the
  // same file an abandoned one for the second cleanup.
  const int holder = ::open((dir / ".GEBVs.txt.tmp.77").c_str(), O_RDONLY);
  ASSERT_GE(holder, 0);
  ASSERT_TRUE(hold_temporary(holder));

  remove_abandoned_temporaries((dir / "GEBVs.txt").string());
  for (const Case& c : cases) EXPECT_EQ(dir.exists(c.name), !c.removed) << c.name;
  EXPECT_EQ(dir.read(".GEBVs.txt.tmp.77"), "live");
  ::close(holder);

  remove_abandoned_temporaries((dir / "GEBVs.txt").string());
  EXPECT_FALSE(dir.exists(".GEBVs.txt.tmp.77"));
  remove_abandoned_temporaries((dir / "missing" / "GEBVs.txt").string());  // no folder: nothing to do
}

TEST(TemporaryFiles, AbandonedTemporaryThatIsAFolderOrLinkStays) {
  testing::ScratchDir dir;
  fs::create_directory(dir / ".GEBVs.txt.tmp.5");
  dir.write("elsewhere.txt", "kept");
  fs::create_symlink("elsewhere.txt", dir / ".GEBVs.txt.tmp.6");
  remove_abandoned_temporaries((dir / "GEBVs.txt").string());
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{".GEBVs.txt.tmp.5", ".GEBVs.txt.tmp.6", "elsewhere.txt"}));
}

// A run keeps every output it wrote listed until it ends: thousands for many traits.
TEST(TemporaryFiles, TheSignalListGrowsAndRefusesOnlyOverlongPaths) {
  std::vector<int> slots;
  for (int i = 0; i < 5000; ++i) {
    const int slot = remember_temporary("/tmp/.x.tmp." + std::to_string(i));
    ASSERT_GE(slot, 0) << "after " << i;
    slots.push_back(slot);
  }
  slots.push_back(remember_new_folder("/tmp/new-folder"));
  ASSERT_GE(slots.back(), 0);
  // A sorted copy puts equal slots side by side for adjacent_find. The original keeps its order,
  // since its elements 3 and 4000 are picked by position below.
  std::vector<int> sorted = slots;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());  // each slot given once
  forget_temporary(slots[3]);
  EXPECT_EQ(remember_temporary("/tmp/.again-with-a-longer-path-than-before"), slots[3]);
  forget_temporary(slots[4000]);
  EXPECT_EQ(remember_temporary("/tmp/.again"), slots[4000]);
  EXPECT_EQ(remember_temporary(std::string(5000, 'a')), -1);  // beyond PATH_MAX
  // The two slots given out again have the numbers they had before, so this loop frees them as
  // well.
  for (const int slot : slots) forget_temporary(slot);
  forget_temporary(-1);
}

}  // namespace
}  // namespace mbs
