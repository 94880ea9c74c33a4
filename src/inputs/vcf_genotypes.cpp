// Genotypes are decoded record by record into the caller's block, through small tables
// indexed by htslib's allele codes: no branch per genotype. A VCF of calls is cut into
// lines here, from large reads of the decompressed stream: htslib's own line reader looks
// at one byte at a time and copies every line.
#include "inputs/vcf_genotypes.h"

#include <htslib/bgzf.h>
#include <htslib/hfile.h>
#include <htslib/hts.h>
#include <htslib/kseq.h>
#include <htslib/vcf.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "core/file_names.h"
#include "core/io_error.h"
#include "core/memory_plan.h"
#include "core/vector_code.h"
#include "inputs/genotype_stop.h"
#include "textio/line_end.h"
#include "textio/words.h"

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define MBS_VCF_AVX2 1
#endif

namespace mbs {
namespace {

#ifdef MBS_VCF_AVX2
// The calls "a/b\t" of eight samples a step (32 bytes, each sample's tab included), with
// the checks of the word-at-a-time loop below as byte compares: an allele byte is '.', '0'
// or '1', a separator '/' or '|', the fourth byte a tab. A sample with a '.' takes
// missing_value, any other its copies of the counted allele. False when a byte fails.
MBS_TARGET_AVX2 bool decode_calls_avx2(const unsigned char* g, std::int64_t steps, char counted, double missing_value,
                                       double* out, std::int64_t& copies, std::int64_t& absent) {
  const __m256i allele_bytes = _mm256_set1_epi32(0x00ff00ff);
  const __m256i separator_bytes = _mm256_set1_epi32(0x0000ff00);
  const __m256i tab_bytes = _mm256_set1_epi32(static_cast<int>(0xff000000u));
  const __m256i low_bits = _mm256_set1_epi32(0x00010001);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i two_bits = _mm256_set1_epi32(3);
  const __m256d missing = _mm256_set1_pd(missing_value);
  __m256i ok_all = _mm256_set1_epi8(-1);
  __m256i copies_sum = zero, absent_sum = zero;
  for (std::int64_t step = 0; step < steps; ++step, g += 32, out += 8) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g));
    const __m256i is_dot = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('.'));
    const __m256i is_digit =
        _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('0')), _mm256_cmpeq_epi8(v, _mm256_set1_epi8('1')));
    const __m256i is_allele = _mm256_or_si256(is_dot, is_digit);
    const __m256i is_separator =
        _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('/')), _mm256_cmpeq_epi8(v, _mm256_set1_epi8('|')));
    const __m256i is_tab = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\t'));
    const __m256i ok = _mm256_or_si256(
        _mm256_or_si256(_mm256_and_si256(is_allele, allele_bytes), _mm256_and_si256(is_separator, separator_bytes)),
        _mm256_and_si256(is_tab, tab_bytes));
    ok_all = _mm256_and_si256(ok_all, ok);
    // Per sample (32-bit lane): all ones where neither allele is '.'.
    const __m256i present = _mm256_cmpeq_epi32(_mm256_and_si256(is_dot, allele_bytes), zero);
    const __m256i counted_bits = _mm256_and_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(counted)), low_bits);
    const __m256i n_counted = _mm256_and_si256(
        _mm256_and_si256(_mm256_add_epi32(counted_bits, _mm256_srli_epi32(counted_bits, 16)), two_bits), present);
    copies_sum = _mm256_add_epi32(copies_sum, n_counted);
    absent_sum = _mm256_add_epi32(absent_sum, _mm256_andnot_si256(present, one));
    const __m128i n_low = _mm256_castsi256_si128(n_counted), n_high = _mm256_extracti128_si256(n_counted, 1);
    const __m128i p_low = _mm256_castsi256_si128(present), p_high = _mm256_extracti128_si256(present, 1);
    _mm256_storeu_pd(out, _mm256_blendv_pd(missing, _mm256_cvtepi32_pd(n_low),
                                           _mm256_castsi256_pd(_mm256_cvtepi32_epi64(p_low))));
    _mm256_storeu_pd(out + 4, _mm256_blendv_pd(missing, _mm256_cvtepi32_pd(n_high),
                                               _mm256_castsi256_pd(_mm256_cvtepi32_epi64(p_high))));
  }
  alignas(32) std::int32_t lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), copies_sum);
  for (std::int32_t lane : lanes) copies += lane;
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), absent_sum);
  for (std::int32_t lane : lanes) absent += lane;
  return _mm256_movemask_epi8(ok_all) == -1;
}
#endif

// A zstd frame (28 b5 2f fd): htslib cannot read one, and would call it no VCF at all.
bool is_zstd_file(const std::string& name) {
  unsigned char magic[4] = {};
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) return false;
  const std::size_t got = std::fread(magic, 1, 4, file);
  std::fclose(file);
  return got == 4 && std::memcmp(magic, "\x28\xb5\x2f\xfd", 4) == 0;
}

// The name a bgzip copy of a zstd file would take: ".zst" becomes ".gz".
std::string bgzip_name(std::string_view name) {
  if (name.size() > 4 && name.substr(name.size() - 4) == ".zst") name.remove_suffix(4);
  return std::string(name) + ".gz";
}

// Whether htslib's BGZF layer met data it could not inflate, or a file that ends inside a
// block: a fault of the compressed stream, not of the records in it.
bool compressed_data_damaged(const htsFile* file) {
  const bool through_bgzf = file->format.format == bcf || file->format.compression != no_compression;
  return through_bgzf && file->fp.bgzf != nullptr && file->fp.bgzf->errcode != 0;
}

// The sample names of the #CHROM line, read apart from htslib's header parser (which
// refuses a repeated name without naming it); none when the line cannot be found. A BCF
// begins with "BCF\2\2", the header text's length (4 bytes, little-endian) and the text.
std::vector<std::string> header_sample_names(const std::string& name) {
  htsFile* file = hts_open(name.c_str(), "r");
  if (file == nullptr) return {};
  std::string chrom_line;
  if (file->format.format == bcf) {
    unsigned char start[9];
    if (bgzf_read(file->fp.bgzf, start, sizeof start) == sizeof start) {
      const std::uint32_t length = start[5] | start[6] << 8 | start[7] << 16 | std::uint32_t{start[8]} << 24;
      std::string text(std::min<std::uint32_t>(length, std::uint32_t{1} << 30), '\0');
      if (bgzf_read(file->fp.bgzf, text.data(), text.size()) == static_cast<ssize_t>(text.size())) {
        const std::size_t at = text.rfind("#CHROM");
        if (at != std::string::npos && (at == 0 || text[at - 1] == '\n')) {
          chrom_line = text.substr(at, text.find_first_of("\n\0", at, 2) - at);
        }
      }
    }
  } else {
    kstring_t line = KS_INITIALIZE;
    while (hts_getline(file, KS_SEP_LINE, &line) >= 0 && line.l > 0 && line.s[0] == '#') {
      if (std::string_view(line.s, line.l).starts_with("#CHROM")) {
        chrom_line.assign(line.s, line.l);
        break;
      }
    }
    ks_free(&line);
  }
  hts_close(file);
  if (!chrom_line.empty() && chrom_line.back() == '\r') chrom_line.pop_back();
  std::vector<std::string> samples;
  std::size_t column = 0;
  for (std::size_t at = 0; at <= chrom_line.size() && !chrom_line.empty(); ++column) {
    std::size_t tab = chrom_line.find('\t', at);
    if (tab == std::string::npos) tab = chrom_line.size();
    if (column >= 9) samples.push_back(chrom_line.substr(at, tab - at));
    at = tab + 1;
  }
  return samples;
}

}  // namespace

struct VcfReader::Handles {
  htsFile* file = nullptr;
  bcf_hdr_t* header = nullptr;
  bcf1_t* record = nullptr;
  std::int32_t* genotypes = nullptr;  // htslib's buffers, grown by htslib
  int genotypes_size = 0;
  float* dosages = nullptr;
  int dosages_size = 0;
  kstring_t line = KS_INITIALIZE;  // a VCF line as text, for htslib's parser
  std::vector<char> text;          // decompressed text; the lines not yet taken at [begin, end)
  std::size_t begin = 0, end = 0;
  bool text_ended = false;
  // The next line without its line end ('\n', and a '\r' before it, as htslib drops them):
  // 1, or 0 after the last, or -2 when the file cannot be read.
  int next_line(std::string_view& out);
  ~Handles() {
    ks_free(&line);
    std::free(genotypes);
    std::free(dosages);
    if (record) bcf_destroy(record);
    if (header) bcf_hdr_destroy(header);
    if (file) hts_close(file);
  }
};

int VcfReader::Handles::next_line(std::string_view& out) {
  std::size_t searched = 0;  // bytes after the line's start that hold no line end
  std::size_t length;
  std::size_t takes;
  while (!find_line(text.data() + begin, end - begin, searched, text_ended, length, takes)) {
    if (text_ended) return 0;
    // The start of a line moves to the front; a line longer than the room left doubles it.
    if (begin > 0) {
      std::memmove(text.data(), text.data() + begin, end - begin);
      end -= begin;
      begin = 0;
    }
    if (text.size() - end < kVcfLineBytes / 2) text.resize(std::max(text.size() * 2, kVcfLineBytes));
    const ssize_t got = file->format.compression == no_compression
                            ? hread(file->fp.hfile, text.data() + end, text.size() - end)
                            : bgzf_read(file->fp.bgzf, text.data() + end, text.size() - end);
    if (got < 0) return -2;
    if (got == 0) text_ended = true;
    end += static_cast<std::size_t>(got);
  }
  out = std::string_view(text.data() + begin, length);
  begin += takes;
  return 1;
}

VcfReader::VcfReader(std::string_view file_name, std::int64_t n_snps, const LocusMap& map, bool dosages,
                     int decompression_threads)
    : name_(file_name), n_snps_(n_snps), map_(map), dosages_(dosages), h_(std::make_unique<Handles>()) {
  // htslib's own warnings (contigs missing from the header, for one) would only repeat on
  // standard error what the program checks itself.
  hts_set_log_level(HTS_LOG_ERROR);
  if (is_zstd_file(name_)) {
    stop_on_genotype_file({"The genotype file " + name_ + " is a VCF compressed with zstd, which is not read here:",
                           "a VCF is read plain or compressed with bgzip (or gzip). Convert it with",
                           "zstd -dc " + name_ + " | bgzip > " + bgzip_name(name_) + " and name that file."});
  }
  h_->file = hts_open(name_.c_str(), "r");
  if (h_->file == nullptr) fail_io(IoErrorCode::open_failure, files::kGenotypeUnit, name_);
  if (decompression_threads > 0) hts_set_threads(h_->file, decompression_threads);
  h_->header = bcf_hdr_read(h_->file);
  if (h_->header == nullptr) stop_on_header();
  h_->record = bcf_init();
  check_samples();
  names_.reserve(static_cast<std::size_t>(std::max<std::int64_t>(n_snps, 0)));
  text_lines_ = h_->file->format.format == vcf;
  line_number_ = h_->file->lineno;  // the header's lines, read by htslib
}

VcfReader::~VcfReader() = default;

void VcfReader::stop_on_header() {
  if (compressed_data_damaged(h_->file)) stop_on_damaged_data();
  // htslib refuses a sample named twice without saying which: the names are looked at here.
  const std::vector<std::string> samples = header_sample_names(name_);
  std::unordered_map<std::string_view, std::size_t> first;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto [at, added] = first.emplace(samples[i], i);
    if (!added) {
      stop_on_genotype_file({"Samples " + std::to_string(at->second + 1) + " and " + std::to_string(i + 1) + " of " +
                             name_ + " are both named \"" + samples[i] + "\": an animal may have one column only."});
    }
  }
  stop_on_genotype_file({"The genotype file " + name_ + " has no readable VCF header."});
}

// The decompression runs ahead of the records: where the fault lies is not known.
void VcfReader::stop_on_damaged_data() const {
  stop_on_genotype_file({"The genotype file " + name_ + " cannot be read: its compressed data are damaged or cut short."});
}

// A BGZF file (as bgzip writes it) ends with an empty block; one cut at a block's end
// reads without a fault, and only that block tells that its records are not all there.
std::vector<std::string> VcfReader::with_cut_short_hint(std::vector<std::string> lines) const {
  htsFile* file = h_->file;
  if (file->format.compression == bgzf && bgzf_check_EOF(file->fp.bgzf) == 0) {
    lines.push_back("It lacks the end-of-file block that bgzip writes: the file is cut short.");
  }
  return lines;
}

void VcfReader::check_samples() {
  const int n_samples = bcf_hdr_nsamples(h_->header);
  if (n_samples == 0) {
    stop_on_genotype_file({"The genotype file " + name_ + " has no sample columns: its #CHROM line names no animal",
                           "after FORMAT, so it holds no genotype."});
  }
  ids_.resize(static_cast<std::size_t>(n_samples));
  for (int i = 0; i < n_samples; ++i) {
    const std::string_view sample = h_->header->samples[i];
    if (!parse_animal_id(sample, ids_[static_cast<std::size_t>(i)])) {
      stop_on_genotype_file({"Sample " + std::to_string(i + 1) + " of " + name_ + ", \"" + std::string(sample) +
                             "\", is not an animal ID (an integer within 32 bits)."});
    }
  }
  // Names that differ can still be one animal ("12" and "012"). Sorted by ID, then by
  // column: the repeat nearest the front is the one named.
  std::vector<std::pair<std::int32_t, int>> by_id(static_cast<std::size_t>(n_samples));
  for (int i = 0; i < n_samples; ++i) by_id[static_cast<std::size_t>(i)] = {ids_[static_cast<std::size_t>(i)], i};
  std::sort(by_id.begin(), by_id.end());
  int first = -1, repeat = n_samples;
  for (std::size_t k = 1; k < by_id.size(); ++k) {
    if (by_id[k].first == by_id[k - 1].first && by_id[k].second < repeat &&
        (k < 2 || by_id[k - 2].first != by_id[k].first)) {
      first = by_id[k - 1].second;
      repeat = by_id[k].second;
    }
  }
  if (first >= 0) {
    stop_on_genotype_file({"Samples " + std::to_string(first + 1) + " (\"" + h_->header->samples[first] + "\") and " +
                           std::to_string(repeat + 1) + " (\"" + h_->header->samples[repeat] + "\") of " + name_ +
                           " are both animal " + std::to_string(ids_[static_cast<std::size_t>(first)]) + ":",
                           "an animal may have one column only."});
  }
}

std::uint64_t VcfReader::bytes_read() const {
  htsFile* file = h_->file;
  if (file->format.compression == no_compression && file->format.format == vcf) {
    return static_cast<std::uint64_t>(htell(file->fp.hfile));
  }
  return static_cast<std::uint64_t>(bgzf_tell(file->fp.bgzf) >> 16);
}

bool VcfReader::next_text_line(std::string_view& line) {
  const int status = h_->next_line(line);
  if (status == -2) {
    if (h_->file->format.compression == no_compression) {
      fail_io(IoErrorCode::read_error, files::kGenotypeUnit, full_path(name_), errno);
    }
    stop_on_damaged_data();
  }
  if (status == 0) return false;
  ++line_number_;
  return true;
}

// The next line that is not blank; false when only blank lines are left. Blank lines at
// the end are no variants; one with a record after it stops the run.
bool VcfReader::next_record_line(std::string_view& line) {
  if (!next_text_line(line)) return false;
  if (!is_blank_line(line)) return true;
  const std::int64_t blank = line_number_;
  while (next_text_line(line)) {
    if (!is_blank_line(line)) {
      stop_on_genotype_file({line_of(blank, name_) + " is blank, but line " + std::to_string(line_number_) +
                             " holds a record after it: a VCF has no blank line among its records."});
    }
  }
  return false;
}

void VcfReader::stop_on_more_variants() {
  std::int64_t more = loci_read_ + 1;
  std::string_view line;
  while (text_lines_ ? next_record_line(line) : bcf_read(h_->file, h_->header, h_->record) == 0) ++more;
  stop_on_genotype_file({"The genotype file " + name_ + " holds " + std::to_string(more) +
                         " variants, but the run has " + std::to_string(n_snps_) + " loci."});
}

// A line of a VCF that htslib's parser gets must be a record of the file's columns, with
// a position: the parser takes a shorter line, or a header line, as a record without a
// chromosome, which nothing after it can read.
void VcfReader::check_text_record(std::string_view line) const {
  if (line.front() == '#') {
    stop_on_genotype_file({line_of(line_number_, name_) +
                           " begins with \"#\" among the records: header lines come before the #CHROM line."});
  }
  // htslib's parser takes a NUL byte for the line's end.
  if (!looks_like_text(line)) stop_on_genotype_file({line_of(line_number_, name_) + ": " + kNotTextFault});
  const std::int64_t columns = std::count(line.begin(), line.end(), '\t') + 1;
  const std::int64_t want = 9 + n_animals();
  if (columns != want) {
    stop_on_genotype_file(with_cut_short_hint({line_of(line_number_, name_) + " holds " + std::to_string(columns) +
                                                   (columns == 1 ? " column" : " columns") +
                                                   ", but a record of it holds " + std::to_string(want) +
                                                   ", separated by tabs:",
                                               "CHROM, POS, ID, REF, ALT, QUAL, FILTER, INFO, FORMAT and one per "
                                               "sample."}));
  }
  const std::size_t first = line.find('\t') + 1;
  const std::string_view position = line.substr(first, line.find('\t', first) - first);
  std::int64_t value = 0;
  if (!parse_whole(position, value, LeadingPlus::refused) || value < 1) {
    stop_on_genotype_file({line_of(line_number_, name_) + ": the position \"" + std::string(position.substr(0, 40)) +
                           "\" (POS, column 2) is not a positive integer."});
  }
}

std::int64_t VcfReader::read_loci(double* values, std::int64_t max_loci, const double* mean,
                                  std::vector<LocusObservations>& observations, std::int64_t& missing) {
  const std::int64_t n = n_animals();
  std::int64_t done = 0;
  while (done < max_loci) {
    const std::int64_t locus = loci_read_;
    double* out = values + done * n;
    int status = 0;
    if (text_lines_) {
      std::string_view line;
      if (!next_record_line(line)) break;
      if (locus == n_snps_) stop_on_more_variants();
      if (!dosages_ &&
          decode_text_line(line, locus, mean[locus], out, observations[static_cast<std::size_t>(locus)], missing)) {
        ++loci_read_;
        ++done;
        continue;
      }
      check_text_record(line);
      h_->line.l = 0;
      kputsn(line.data(), line.size(), &h_->line);
      status = vcf_parse(&h_->line, h_->header, h_->record);
    } else {
      status = bcf_read(h_->file, h_->header, h_->record);
      if (compressed_data_damaged(h_->file)) stop_on_damaged_data();
      if (status == -1) break;
      if (locus == n_snps_) stop_on_more_variants();
    }
    bcf1_t* record = h_->record;
    // A contig or tag missing from the header is no fault: htslib defines it on the way. A
    // record without a chromosome or a REF cannot be told apart from the next.
    if (status < 0 || (record->errcode & ~(BCF_ERR_CTG_UNDEF | BCF_ERR_TAG_UNDEF)) != 0 || record->rid < 0 ||
        bcf_hdr_id2name(h_->header, record->rid) == nullptr || record->n_allele < 1) {
      stop_on_genotype_file({"The genotype file " + name_ + " cannot be read after " + std::to_string(loci_read_) +
                             " variants: record " + std::to_string(loci_read_ + 1) +
                             (text_lines_ ? " (line " + std::to_string(line_number_) + ")" : std::string()) +
                             " is damaged."});
    }
    bcf_unpack(record, BCF_UN_STR);
    VariantSite site;
    site.chromosome = bcf_hdr_id2name(h_->header, record->rid);
    site.name = record->d.id;
    site.position = record->pos + 1;
    site.other = record->d.allele[0];
    site.counted = record->n_allele > 1 ? std::string_view(record->d.allele[1]) : std::string_view(".");
    if (site.position < 1) {
      stop_on_genotype_file({"The " + describe_variant(site, locus, name_) + " has no position: POS is 1 or more."});
    }
    if (record->n_allele > 2) {
      std::string alts;
      for (int a = 1; a < record->n_allele; ++a) {
        if (a > 1) alts += ',';
        alts += record->d.allele[a];
      }
      stop_on_genotype_file({"The " + describe_variant(site, locus, name_) + " has " +
                                 std::to_string(record->n_allele - 1) + " ALT alleles (" + alts + "):",
                             "only sites with one ALT allele can be read; split them or leave them out."});
    }
    const bool count_ref = count_other_allele(site, locus, map_, name_);
    names_.emplace_back(site.name);
    observations[static_cast<std::size_t>(locus)] = {};
    if (dosages_) {
      decode_dosages(locus, count_ref, mean[locus], out, observations[static_cast<std::size_t>(locus)], missing);
    } else {
      decode_genotypes(locus, count_ref, mean[locus], out, observations[static_cast<std::size_t>(locus)], missing);
    }
    ++loci_read_;
    ++done;
  }
  if (done == 0 && loci_read_ != n_snps_) {
    stop_on_genotype_file(with_cut_short_hint({"The genotype file " + name_ + " holds " + std::to_string(loci_read_) +
                                               " variants, but the run has " + std::to_string(n_snps_) + " loci."}));
  }
  return done;
}

// The common line of a VCF of calls, "CHROM POS ID REF ALT QUAL FILTER INFO GT" and then
// one-digit diploid calls ("0/1", "1|1", "./."), is decoded here, four bytes a sample,
// with the checks folded into one flag so that no genotype takes a branch; any other line
// (more alleles, other fields, haploid calls, a fault) goes to htslib's parser and the
// checks after it.
bool VcfReader::decode_text_line(std::string_view line, std::int64_t locus, double mean, double* out,
                                 LocusObservations& seen, std::int64_t& missing) {
  const std::int64_t n = n_animals();
  const char* p = line.data();
  const char* end = p + line.size();
  std::string_view fields[9];
  for (int f = 0; f < 9; ++f) {
    const char* tab = static_cast<const char*>(std::memchr(p, '\t', static_cast<std::size_t>(end - p)));
    if (tab == nullptr) return false;
    fields[f] = std::string_view(p, static_cast<std::size_t>(tab - p));
    p = tab + 1;
  }
  // ALT "." leaves a '1' no allele: htslib's parser and the checks after it take that site.
  if (n == 0 || fields[8] != "GT" || fields[4].find(',') != std::string_view::npos || fields[4] == "." ||
      end - p != 4 * n - 1) {
    return false;
  }
  VariantSite site;
  site.chromosome = fields[0];
  if (!parse_whole(fields[1], site.position, LeadingPlus::refused) || site.position < 1) return false;
  site.name = fields[2];
  site.other = fields[3];
  site.counted = fields[4];
  // Per byte: 0 missing allele, 1 REF, 2 ALT, 3 not a one-digit allele; and 1 for a byte
  // that cannot part the two alleles.
  static const std::array<std::uint8_t, 256> kAllele = [] {
    std::array<std::uint8_t, 256> table;
    table.fill(3);
    table['.'] = 0;
    table['0'] = 1;
    table['1'] = 2;
    return table;
  }();
  static const std::array<std::uint8_t, 256> kNotSeparator = [] {
    std::array<std::uint8_t, 256> table;
    table.fill(1);
    table['/'] = 0;
    table['|'] = 0;
    return table;
  }();
  const bool count_ref = count_other_allele(site, locus, map_, name_);
  // Per pair of allele indices (first x 4 + second): the value, whether the genotype is
  // missing, the counted copies, and whether a byte is no allele.
  double value[16];
  std::uint8_t is_missing[16], copies[16], not_allele[16];
  for (int i0 = 0; i0 < 4; ++i0)
    for (int i1 = 0; i1 < 4; ++i1) {
      const int pair = i0 * 4 + i1;
      is_missing[pair] = (i0 == 0 || i0 == 3 || i1 == 0 || i1 == 3) ? 1 : 0;
      const int counted = count_ref ? 1 : 2;
      copies[pair] = is_missing[pair] ? 0 : static_cast<std::uint8_t>((i0 == counted) + (i1 == counted));
      value[pair] = is_missing[pair] ? 0.0 + mean : copies[pair];
      not_allele[pair] = (i0 == 3 || i1 == 3) ? 1 : 0;
    }
  const auto* g = reinterpret_cast<const unsigned char*>(p);
  unsigned bad = 0;
  std::int64_t counted_copies = 0, absent = 0;
  // Four bytes a sample, the last sample's tab being the line's end.
  constexpr std::uint32_t kTab = static_cast<std::uint32_t>('\t') << 24;
  std::int64_t a = 0;
#ifdef MBS_VCF_AVX2
  if (cpu_has_avx2()) {
    const std::int64_t steps = (n - 1) / 8;
    bad |= decode_calls_avx2(g, steps, count_ref ? '0' : '1', 0.0 + mean, out, counted_copies, absent) ? 0u : 1u;
    a = steps * 8;
    g += 4 * a;
  }
#endif
  for (; a + 1 < n; ++a, g += 4) {
    std::uint32_t word;
    std::memcpy(&word, g, 4);
    const unsigned pair = kAllele[word & 0xffu] * 4u + kAllele[(word >> 16) & 0xffu];
    bad |= not_allele[pair] | kNotSeparator[(word >> 8) & 0xffu] | ((word & 0xff000000u) != kTab);
    out[a] = value[pair];
    counted_copies += copies[pair];
    absent += is_missing[pair];
  }
  {
    const unsigned pair = kAllele[g[0]] * 4u + kAllele[g[2]];
    bad |= not_allele[pair] | kNotSeparator[g[1]];
    out[a] = value[pair];
    counted_copies += copies[pair];
    absent += is_missing[pair];
  }
  if (bad) return false;
  names_.emplace_back(site.name);
  seen.sum = static_cast<double>(counted_copies);
  seen.n = n - absent;
  missing += absent;
  return true;
}

void VcfReader::decode_genotypes(std::int64_t locus, bool count_ref, double mean, double* out,
                                 LocusObservations& seen, std::int64_t& missing) {
  const std::int64_t n = n_animals();
  const int got = bcf_get_genotypes(h_->header, h_->record, &h_->genotypes, &h_->genotypes_size);
  VariantSite site{bcf_hdr_id2name(h_->header, h_->record->rid), h_->record->d.id, h_->record->pos + 1, "", ""};
  if (n > 0 && got <= 0) {
    stop_on_genotype_file({"The " + describe_variant(site, locus, name_) + " has no GT field."});
  }
  const std::int32_t* gt = h_->genotypes;
  // Calls of one allele each at every sample: read only when all are "." (a record no
  // sample was called at, as merging tools write it), missing like "./.".
  if (got == n && std::all_of(gt, gt + n, [](std::int32_t g) { return g >> 1 == 0 || g == bcf_int32_missing; })) {
    std::fill(out, out + n, mean);
    seen = {};
    missing += n;
    return;
  }
  if (n > 0 && got != 2 * n) {
    stop_on_genotype_file({"The " + describe_variant(site, locus, name_) + " has " + std::to_string(got / n) +
                           " alleles per sample: only diploid genotypes are read."});
  }
  // htslib writes allele k as (k + 1) << 1 (plus a phase bit), a missing allele as 0, and
  // a missing second allele of a haploid call as a large negative number; shifted right
  // and capped at 3, each is an index: 0 missing, 1 REF, 2 ALT, 3 missing.
  const double copies_ref[4] = {0.0, 1.0, 0.0, 0.0};
  const double copies_alt[4] = {0.0, 0.0, 1.0, 0.0};
  const double* copies = count_ref ? copies_ref : copies_alt;
  constexpr int kMissing[4] = {1, 0, 0, 1};
  // Per index, 1 where the call needs a look (check_calls): an index beyond the site's
  // alleles (ALT of a site whose ALT is "."), or 3, which may also be an allele the site
  // does not have or the end of a haploid call.
  const int n_allele = h_->record->n_allele;
  const int unusual_of[4] = {0, n_allele < 1, n_allele < 2, 1};
  const double value_of[2] = {0.0, mean};  // [missing]: the code, or the mean in its place
  double sum = 0.0;
  std::int64_t absent = 0;
  int unusual = 0;
  for (std::int64_t a = 0; a < n; ++a) {
    const std::uint32_t i0 = std::min<std::uint32_t>(static_cast<std::uint32_t>(gt[2 * a]) >> 1, 3u);
    const std::uint32_t i1 = std::min<std::uint32_t>(static_cast<std::uint32_t>(gt[2 * a + 1]) >> 1, 3u);
    const int is_missing = kMissing[i0] | kMissing[i1];
    const double code = (copies[i0] + copies[i1]) * (1 - is_missing);
    out[a] = code + value_of[is_missing];
    sum += code;
    absent += is_missing;
    unusual |= unusual_of[i0] | unusual_of[i1];
  }
  if (unusual) check_calls(locus);
  seen.sum = sum;
  seen.n = n - absent;
  missing += absent;
}

// The calls of a record of two alleles per sample that the decoding flagged: a "." (a
// haploid missing call) or an allele missing in a BCF is missing; a haploid call beside
// diploid ones, or an allele the site does not have, stops the run.
void VcfReader::check_calls(std::int64_t locus) const {
  const bcf1_t* record = h_->record;
  const std::int32_t* gt = h_->genotypes;
  const auto absent = [](std::int32_t g) { return g >> 1 == 0 || g == bcf_int32_missing; };
  const auto allele = [](std::int32_t g) { return g >> 1 == 0 ? std::string(".") : std::to_string((g >> 1) - 1); };
  VariantSite site{bcf_hdr_id2name(h_->header, record->rid), record->d.id, record->pos + 1, "", ""};
  for (std::int64_t a = 0; a < n_animals(); ++a) {
    const std::int32_t g0 = gt[2 * a], g1 = gt[2 * a + 1];
    const std::string sample = "sample " + std::to_string(ids_[static_cast<std::size_t>(a)]);
    if (g1 == bcf_int32_vector_end) {
      if (absent(g0)) continue;
      stop_on_genotype_file({"The " + describe_variant(site, locus, name_) + " gives " + sample +
                                 " the haploid call " + allele(g0) + " beside diploid calls:",
                             "each call has two alleles (./. when it is missing); the other allele is not guessed."});
    }
    for (const std::int32_t g : {g0, g1}) {
      if (absent(g) || g == bcf_int32_vector_end || (g > 0 && (g >> 1) - 1 < record->n_allele)) continue;
      const std::string call = allele(g0) + (g1 & 1 ? "|" : "/") + allele(g1);
      stop_on_genotype_file(
          {"The " + describe_variant(site, locus, name_) + " gives " + sample + " the call " + call + ", but allele " +
               allele(g) + " is not one of the site's:",
           record->n_allele < 2 ? "its ALT is \".\", so it has allele 0 (REF " + std::string(record->d.allele[0]) +
                                      ") only."
                                : "it has alleles 0 (REF " + std::string(record->d.allele[0]) + ") and 1 (ALT " +
                                      record->d.allele[1] + ") only."});
    }
  }
}

void VcfReader::decode_dosages(std::int64_t locus, bool count_ref, double mean, double* out,
                               LocusObservations& seen, std::int64_t& missing) {
  const std::int64_t n = n_animals();
  const int got = bcf_get_format_float(h_->header, h_->record, "DS", &h_->dosages, &h_->dosages_size);
  VariantSite site{bcf_hdr_id2name(h_->header, h_->record->rid), h_->record->d.id, h_->record->pos + 1, "", ""};
  if (n > 0 && got != n) {
    stop_on_genotype_file({"The " + describe_variant(site, locus, name_) +
                           (got <= 0 ? std::string(" has no DS field (asked for by --vcf-dosage).")
                                     : " has " + std::to_string(got / n) + " DS values per sample, not one.")});
  }
  // The dosage of the ALT allele; a missing one (htslib writes a NaN) takes the mean.
  const double sign = count_ref ? -1.0 : 1.0;
  const double offset = count_ref ? 2.0 : 0.0;
  const float* ds = h_->dosages;
  double sum = 0.0;
  std::int64_t absent = 0;
  bool outside = false;  // a dosage below 0 or above 2 cannot be right
  for (std::int64_t a = 0; a < n; ++a) {
    const double dosage = offset + sign * static_cast<double>(ds[a]);
    const bool is_missing = std::isnan(dosage);
    outside |= dosage < 0.0 || dosage > 2.0;
    out[a] = is_missing ? mean : dosage;
    sum += is_missing ? 0.0 : dosage;
    absent += is_missing;
  }
  if (outside) {
    std::int64_t a = 0;
    while (!(ds[a] < 0.0f || ds[a] > 2.0f)) ++a;
    stop_on_genotype_file({"The " + describe_variant(site, locus, name_) + " gives sample " +
                           std::to_string(ids_[static_cast<std::size_t>(a)]) + " the dosage " + std::to_string(ds[a]) +
                           ": a dosage lies between 0 and 2."});
  }
  seen.sum = sum;
  seen.n = n - absent;
  missing += absent;
}

}  // namespace mbs
