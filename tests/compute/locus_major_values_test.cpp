#include "compute/locus_major_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace mbs {
namespace {

// Random loci of .bed codes and their effects; the oracle sums value x effect per animal
// directly, locus by locus.
struct PackedSet {
  std::int64_t n_animals, n_loci, n_traits, bytes_per_locus;
  std::vector<std::uint8_t> packed;           // n_loci x bytes_per_locus
  std::vector<PackedCodeValues> code_values;  // per locus
  SnpEffects effects;
  int code(std::int64_t locus, std::int64_t animal) const {
    return (packed[locus * bytes_per_locus + animal / 4] >> (2 * (animal % 4))) & 3;
  }
  PackedSet(std::int64_t animals, std::int64_t loci, std::int64_t traits, std::uint32_t seed)
      : n_animals(animals), n_loci(loci), n_traits(traits), bytes_per_locus((animals + 3) / 4) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    packed.resize(static_cast<std::size_t>(n_loci * bytes_per_locus));
    for (std::uint8_t& byte : packed) byte = static_cast<std::uint8_t>(random());
    for (std::int64_t l = 0; l < n_loci; ++l) code_values.push_back(packed_code_values(random() % 2, 1.0 + uniform(random)));
    effects.effects = Array2<double>(n_loci, n_traits);
    effects.intercept = Array1<double>(n_traits);
    for (std::int64_t t = 0; t < n_traits; ++t) {
      effects.intercept[t] = 10.0 * uniform(random);
      for (std::int64_t l = 0; l < n_loci; ++l) effects.effects.at(l, t) = uniform(random);
    }
  }
  double oracle(std::int64_t a, std::int64_t t) const {
    double sum = 0.0;
    for (std::int64_t l = 0; l < n_loci; ++l) sum += code_values[l].value[code(l, a)] * effects.effects.at(l, t);
    return sum + effects.intercept[t];
  }
};

TEST(PackedCodeValues, CountedAlleleAndMean) {
  const PackedCodeValues first = packed_code_values(false, 0.75);
  const PackedCodeValues second = packed_code_values(true, 1.25);
  EXPECT_EQ(std::vector<double>(first.value, first.value + 4), (std::vector<double>{2.0, 0.75, 1.0, 0.0}));
  EXPECT_EQ(std::vector<double>(second.value, second.value + 4), (std::vector<double>{0.0, 1.25, 1.0, 2.0}));
  const PackedCodeValues digits = digit_code_values(0.5);
  EXPECT_EQ(std::vector<double>(digits.value, digits.value + 4), (std::vector<double>{0.0, 1.0, 2.0, 0.5}));
}

// Animals not a multiple of four, loci not a multiple of a group or a panel, blocks of
// any size and the animals split between adders: every value as the direct sum gives it.
TEST(LocusMajorSums, PackedBlocksGiveTheDirectSums) {
  struct Case {
    const char* title;
    std::int64_t animals, loci, traits, block, splits;
  };
  const Case cases[] = {
      {"one animal, one locus", 1, 1, 1, 1, 1},
      {"five animals, seven loci in blocks of three", 5, 7, 2, 3, 1},
      {"four animals, 32 loci in one block", 4, 32, 3, 32, 1},
      {"103 animals, 301 loci, blocks of 64, three adders", 103, 301, 3, 64, 3},
      {"2,061 animals: quads past a chunk of 256, and left over from steps of four", 2061, 70, 3, 40, 2},
      {"six traits: two vectors an animal", 13, 45, 6, 16, 2},
      {"many traits", 9, 40, 20, 40, 2},
      {"nine traits: a block of eight and one of four, three of them padding", 21, 37, 9, 37, 2},
      {"twelve traits: a block of eight and one of four", 6, 9, 12, 4, 1},
      {"69 traits: nine blocks, the last of five traits", 37, 70, 69, 33, 3},
      {"150 traits: nineteen blocks, the last of six", 11, 41, 150, 41, 1},
      {"one trait over animals past a chunk, in one block", 1031, 29, 1, 29, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const PackedSet set(c.animals, c.loci, c.traits, 7);
    LocusMajorSums sums(c.animals, c.traits);
    std::vector<double> tables(static_cast<std::size_t>(LocusMajorSums::table_doubles(c.traits)));
    for (std::int64_t first = 0; first < c.loci; first += c.block) {
      const std::int64_t n = std::min(c.block, c.loci - first);
      for (std::int64_t k = 0; k < c.splits; ++k) {
        sums.add_packed(set.packed.data() + first * set.bytes_per_locus, set.bytes_per_locus, n,
                        set.code_values.data() + first, set.effects, first, sums.n_quads() * k / c.splits,
                        sums.n_quads() * (k + 1) / c.splits, tables.data());
      }
    }
    const std::vector<double> values = sums.breeding_values(set.effects);
    ASSERT_EQ(values.size(), static_cast<std::size_t>(c.animals * c.traits));
    for (std::int64_t a = 0; a < c.animals; ++a)
      for (std::int64_t t = 0; t < c.traits; ++t)
        EXPECT_NEAR(values[a * c.traits + t], set.oracle(a, t), 1e-12 * (1.0 + std::abs(set.oracle(a, t))))
            << "animal " << a << " trait " << t;
  }
}

// Animals of digit codes (missing ones 3 to 9), packed animal by animal, give the bits
// that the same codes give as a .bed's loci in blocks of whole groups, whether the
// animals or the blocks of traits are split between adders; and the direct sums within
// rounding. The same genotypes as a VCF's calls pack to the .bed's bytes.
TEST(LocusMajorSums, PackedAnimalsGiveThePackedLociBits) {
  struct Case {
    const char* title;
    std::int64_t animals, loci, traits, splits;
    bool by_traits;
  };
  const Case cases[] = {
      {"one animal, one locus", 1, 1, 1, 1, false},
      {"seven animals, 10 loci: a last group of two", 7, 10, 5, 2, false},
      {"1,030 animals past a chunk, 33 loci past a panel", 1030, 33, 9, 3, false},
      {"69 traits, blocks of traits split three ways", 21, 70, 69, 3, true},
      {"150 traits, blocks split in two, loci past two panels", 13, 67, 150, 2, true},
      {"twelve traits: a block of eight and one of four, split", 6, 9, 12, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    const std::int64_t bytes_per_animal = (c.loci + 3) / 4;
    const std::int64_t padded = (c.animals + 3) / 4 * 4;
    std::vector<std::int8_t> digits(static_cast<std::size_t>(c.animals * c.loci));
    for (std::int8_t& d : digits) d = static_cast<std::int8_t>(random() % 8 == 0 ? 3 + random() % 7 : random() % 3);
    std::vector<PackedCodeValues> code_values;
    SnpEffects effects;
    effects.effects = Array2<double>(c.loci, c.traits);
    effects.intercept = Array1<double>(c.traits);
    for (std::int64_t l = 0; l < c.loci; ++l) code_values.push_back(digit_code_values(1.0 + uniform(random)));
    for (std::int64_t t = 0; t < c.traits; ++t) {
      effects.intercept[t] = 10.0 * uniform(random);
      for (std::int64_t l = 0; l < c.loci; ++l) effects.effects.at(l, t) = uniform(random);
    }
    // Animal by animal (the last quad's padding animals 0), and locus by locus as a .bed.
    std::vector<std::uint8_t> by_animal(static_cast<std::size_t>(padded * bytes_per_animal), 0);
    const std::int64_t bytes_per_locus = padded / 4;
    std::vector<std::uint8_t> by_locus(static_cast<std::size_t>(c.loci * bytes_per_locus), 0);
    for (std::int64_t a = 0; a < c.animals; ++a) {
      pack_digit_codes(digits.data() + a * c.loci, c.loci, by_animal.data() + a * bytes_per_animal);
      for (std::int64_t l = 0; l < c.loci; ++l) {
        const int code = std::min<int>(digits[a * c.loci + l], 3);
        by_locus[l * bytes_per_locus + a / 4] |= static_cast<std::uint8_t>(code << (2 * (a % 4)));
      }
    }
    // The same genotypes as a VCF's values (a missing one as the locus mean), packed as
    // calls: the .bed's bytes; a value that is neither a call nor the mean is refused.
    std::vector<double> calls(static_cast<std::size_t>(c.loci * c.animals)), means;
    for (std::int64_t l = 0; l < c.loci; ++l) {
      means.push_back(code_values[l].value[3]);
      for (std::int64_t a = 0; a < c.animals; ++a)
        calls[l * c.animals + a] = code_values[l].value[std::min<int>(digits[a * c.loci + l], 3)];
    }
    std::vector<std::uint8_t> packed_calls(by_locus.size(), 0xFF);
    EXPECT_TRUE(pack_genotype_calls(calls.data(), c.animals, c.loci, means.data(), packed_calls.data(), bytes_per_locus));
    EXPECT_EQ(packed_calls, by_locus);
    calls[calls.size() / 2] = 2.5;
    EXPECT_FALSE(pack_genotype_calls(calls.data(), c.animals, c.loci, means.data(), packed_calls.data(), bytes_per_locus));
    calls.back() = 0.5;
    EXPECT_FALSE(pack_genotype_calls(calls.data() + (c.loci - 1) * c.animals, c.animals, 1, means.data() + c.loci - 1,
                                     packed_calls.data(), bytes_per_locus));

    std::vector<double> tables(static_cast<std::size_t>(LocusMajorSums::table_doubles(c.traits)));
    LocusMajorSums want(c.animals, c.traits);
    constexpr std::int64_t kBlock = 32;  // whole groups, as the .bed pass reads them
    for (std::int64_t first = 0; first < c.loci; first += kBlock)
      want.add_packed(by_locus.data() + first * bytes_per_locus, bytes_per_locus, std::min(kBlock, c.loci - first),
                      code_values.data() + first, effects, first, 0, want.n_quads(), tables.data());
    // A batch larger than the animals, reset once, as the text pass uses it.
    LocusMajorSums got(c.animals + 9, c.traits);
    got.reset(c.animals);
    const std::int64_t blocks = LocusMajorSums::trait_blocks(c.traits);
    for (std::int64_t k = 0; k < c.splits; ++k) {
      const auto share = [&](std::int64_t n, std::int64_t part) { return n * part / c.splits; };
      if (c.by_traits) {
        got.add_packed_animals(by_animal.data(), bytes_per_animal, c.loci, code_values.data(), effects, 0,
                               got.n_quads(), share(blocks, k), share(blocks, k + 1), tables.data());
      } else {
        got.add_packed_animals(by_animal.data(), bytes_per_animal, c.loci, code_values.data(), effects,
                               share(got.n_quads(), k), share(got.n_quads(), k + 1), 0, blocks, tables.data());
      }
    }
    const std::vector<double> values = got.breeding_values(effects);
    EXPECT_EQ(values, want.breeding_values(effects));
    for (std::int64_t a = 0; a < c.animals; ++a)
      for (std::int64_t t = 0; t < c.traits; ++t) {
        double direct = effects.intercept[t];
        for (std::int64_t l = 0; l < c.loci; ++l)
          direct += code_values[l].value[std::min<int>(digits[a * c.loci + l], 3)] * effects.effects.at(l, t);
        EXPECT_NEAR(values[a * c.traits + t], direct, 1e-12 * (1.0 + std::abs(direct))) << "animal " << a;
      }
  }
}

// Every sum takes its loci one after the other, multiplied then added: the bits of that
// plain loop, whatever the traits (in the kernel's groups of four and their rest), the
// blocks of loci and the split of the animals.
TEST(LocusMajorSums, ValueBlocksGiveTheDirectSums) {
  for (const std::int64_t n_traits : {1, 2, 3, 4, 5, 8, 13, 69}) {
    SCOPED_TRACE(std::to_string(n_traits) + " traits");
    const std::int64_t n_animals = 300, n_loci = 37;
    std::mt19937 random(3);
    std::uniform_real_distribution<double> uniform(0.0, 2.0);
    std::vector<double> genotypes(static_cast<std::size_t>(n_animals * n_loci));
    for (double& g : genotypes) g = uniform(random);
    SnpEffects effects;
    effects.effects = Array2<double>(n_loci, n_traits);
    effects.intercept = Array1<double>(n_traits);
    for (std::int64_t t = 0; t < n_traits; ++t) {
      effects.intercept[t] = static_cast<double>(t) + 0.5;
      for (std::int64_t l = 0; l < n_loci; ++l)
        effects.effects.at(l, t) = (uniform(random) - 1.0) * std::pow(10.0, static_cast<double>(random() % 9) - 4.0);
    }
    LocusMajorSums sums(n_animals, n_traits);
    constexpr std::int64_t kBlock = 10;
    for (std::int64_t first = 0; first < n_loci; first += kBlock) {
      const std::int64_t n = std::min(kBlock, n_loci - first);
      sums.add_values(genotypes.data() + first * n_animals, n, effects, first, 0, 100);
      sums.add_values(genotypes.data() + first * n_animals, n, effects, first, 100, n_animals);
    }
    const std::vector<double> values = sums.breeding_values(effects);
    for (std::int64_t a = 0; a < n_animals; ++a)
      for (std::int64_t t = 0; t < n_traits; ++t) {
        double want = 0.0;
        for (std::int64_t l = 0; l < n_loci; ++l) want += genotypes[l * n_animals + a] * effects.effects.at(l, t);
        ASSERT_EQ(values[a * n_traits + t], want + effects.intercept[t]) << "animal " << a << " trait " << t;
      }
  }
}

}  // namespace
}  // namespace mbs
