// What the genotype file is, by its first bytes; a pipe is text, and its bytes are left
// for the reader.
#include "inputs/genotype_container.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/compress.h"
#include "support/run_program.h"

namespace mbs {
namespace {

using testing::ScratchDir;

TEST(GenotypeContainer, ByTheFirstBytesOfARegularFile) {
  ScratchDir dir;
  const struct {
    const char* name;
    std::string content;
    GenotypeContainer expected;
  } cases[] = {
      {"plink.bed", std::string("\x6c\x1b\x01\x00", 4), GenotypeContainer::plink_bed},
      // Modes the .bed reader refuses by name.
      {"sample-major.bed", std::string("\x6c\x1b\x00\x00", 4), GenotypeContainer::plink_bed},
      {"unknown-mode.bed", std::string("\x6c\x1b\x7f\x00", 4), GenotypeContainer::plink_bed},
      // A zstd VCF goes to the VCF reader, which refuses it with the way to convert it.
      {"zstd.vcf.zst", testing::zstd("##fileformat=VCFv4.2\n#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\n"),
       GenotypeContainer::vcf},
      {"genotypes.txt.zst", testing::zstd("11 0 1 2\n12 2 1 0\n"), GenotypeContainer::text},
      {"damaged.zst", testing::zstd("##fileformat=VCFv4.2\n").substr(0, 6), GenotypeContainer::text},
      {"plain.vcf", "##fileformat=VCFv4.2\n#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\n", GenotypeContainer::vcf},
      {"gzipped.vcf.gz", testing::gzip("##fileformat=VCFv4.2\n#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\n"),
       GenotypeContainer::vcf},
      {"genotypes.txt", "11 0 1 2\n12 2 1 0\n", GenotypeContainer::text},
      {"genotypes.txt.gz", testing::gzip("11 0 1 2\n12 2 1 0\n"), GenotypeContainer::text},
      {"empty.txt", "", GenotypeContainer::text},
  };
  for (const auto& c : cases) {
    dir.write(c.name, c.content);
    EXPECT_EQ(detect_genotype_container((dir / c.name).string()), c.expected) << c.name;
  }
  EXPECT_EQ(detect_genotype_container((dir / "missing.txt").string()), GenotypeContainer::text);
}

// A genotype file given as a named pipe (a shell's process substitution, or mkfifo): the
// bytes already in it must all still be there for the text reader after the look.
TEST(GenotypeContainer, APipeIsTextAndKeepsItsBytes) {
  ScratchDir dir;
  const std::string fifo = (dir / "genotypes.fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Open for reading and writing, which does not wait for the other end: the content
  // waits in the pipe, and a look that opened and read it could not block.
  const int fd = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  const std::string content = "11 0 1 2\n12 2 1 0\n";
  ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));

  EXPECT_EQ(detect_genotype_container(fifo), GenotypeContainer::text);

  std::string left(content.size() + 16, '\0');
  const ssize_t got = read(fd, left.data(), left.size());
  close(fd);
  ASSERT_GE(got, 0);
  left.resize(static_cast<std::size_t>(got));
  EXPECT_EQ(left, content);
}

}  // namespace
}  // namespace mbs
