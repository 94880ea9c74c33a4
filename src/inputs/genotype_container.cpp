#include "inputs/genotype_container.h"

#include <htslib/hfile.h>
#include <htslib/hts.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace mbs {

GenotypeContainer detect_genotype_container(std::string_view file_name) {
  const std::string name(file_name);
  // A pipe's first bytes cannot be looked at without taking them from the reader that
  // opens it next: anything but a regular file is text, read as it comes.
  std::error_code unknown;
  const std::filesystem::file_status status = std::filesystem::status(name, unknown);
  if (!unknown && !std::filesystem::is_regular_file(status)) return GenotypeContainer::text;
  if (std::FILE* file = std::fopen(name.c_str(), "rb")) {
    unsigned char magic[3] = {};
    const std::size_t got = std::fread(magic, 1, 3, file);
    std::fclose(file);
    if (got == 3 && magic[0] == 0x6c && magic[1] == 0x1b && magic[2] == 0x01) return GenotypeContainer::plink_bed;
    // Only a gzip stream (1f 8b), "##" or "BCF" can be a VCF or BCF: a text genotype file
    // begins with an ID, and a zstd one is never handed to htslib.
    if (got < 2 || !((magic[0] == 0x1f && magic[1] == 0x8b) || (magic[0] == '#' && magic[1] == '#') ||
                     (got == 3 && magic[0] == 'B' && magic[1] == 'C' && magic[2] == 'F'))) {
      return GenotypeContainer::text;
    }
  } else {
    return GenotypeContainer::text;
  }
  hFILE* stream = hopen(name.c_str(), "r");
  if (stream == nullptr) return GenotypeContainer::text;
  htsFormat format{};
  const bool known = hts_detect_format(stream, &format) == 0;
  hclose_abruptly(stream);
  if (known && format.category == variant_data && (format.format == vcf || format.format == bcf)) {
    return GenotypeContainer::vcf;
  }
  return GenotypeContainer::text;
}

}  // namespace mbs
