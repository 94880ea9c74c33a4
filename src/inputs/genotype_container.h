#pragma once
// What kind of file the genotype file is, by its content alone: a plink 1 binary genotype
// file (.bed, its magic bytes, whatever its mode), a VCF or BCF (plain, gzip or BGZF;
// htslib's sniffing of the first bytes; and a zstd-compressed VCF, which its reader
// refuses), or text in one of the layouts of genotype_layout.h. A file that
// cannot be opened is taken as text, whose reader names the failure as it always has, and
// so is anything but a regular file (a pipe: its bytes can be read only once).
#include <string_view>

namespace mbs {

enum class GenotypeContainer { text, plink_bed, vcf };

GenotypeContainer detect_genotype_container(std::string_view file_name);

}  // namespace mbs
