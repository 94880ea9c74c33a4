#include "inputs/genotype_container.h"

#include <htslib/hfile.h>
#include <htslib/hts.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "core/file_names.h"
#include "core/io_error.h"
#include "byte_sources/byte_source.h"

namespace mbs {
namespace {

// A zstd file holds text genotypes, which the text layer decompresses, or a VCF, which
// the VCF reader refuses with the way to convert it: its text begins with "##".
GenotypeContainer zstd_content(const std::string& name) {
  try {
    const std::unique_ptr<ByteSource> source = open_text_source(files::kGenotypeUnit, name, Decompression::in_reader);
    char start[2];
    std::size_t got = 0;
    while (got < sizeof start) {
      const std::size_t n = source->read(start + got, sizeof start - got);
      if (n == 0) break;
      got += n;
    }
    if (got == 2 && start[0] == '#' && start[1] == '#') return GenotypeContainer::vcf;
  } catch (const IoError&) {
    // The text reader meets the fault again and names it.
  }
  return GenotypeContainer::text;
}

}  // namespace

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
    // Whatever its mode byte: the .bed reader names a mode it does not read.
    if (got == 3 && magic[0] == 0x6c && magic[1] == 0x1b) return GenotypeContainer::plink_bed;
    if (got == 3 && magic[0] == 0x28 && magic[1] == 0xb5 && magic[2] == 0x2f) return zstd_content(name);
    // Only a gzip stream (1f 8b), "##" or "BCF" can be a VCF or BCF: a text genotype file
    // begins with an ID.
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
