// The genotype file: one animal per line (or per two lines for allele pairs), its ID and
// its codes, in the layout that its first lines decide (inputs/genotype_layout.h).
//
// The file is read once, in chunks of animals. The main thread sorts the lines (an
// animal's, a blank one, or a stray one) and copies each chunk's lines out of the unit's
// buffer; worker threads parse chunks side by side, each with its own work vectors, into
// one reused genotype block per chunk slot, and run the caller's work on it while it is in
// their cache. Chunks are handed out in file order, so every message keeps the file's
// order. Nothing here grows with the number of animals but the table of the IDs seen.
#include "inputs/genotype_file.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <type_traits>

#include "core/animal_id.h"
#include "core/digit_codes.h"
#include "core/file_names.h"
#include "core/memory_plan.h"
#include "inputs/genotype_lines.h"
#include "inputs/genotype_stop.h"
#include "textio/fixed_text.h"
#include "textio/list_read.h"
#include "textio/words.h"

namespace mbs {
namespace {

// A code above 2.9999 in single precision (2.9999001026153564) stands for a missing
// genotype; the comparison is made in double precision, strictly greater.
constexpr double kMissingAbove = static_cast<double>(2.9999f);

// Codes that are not single digits (the separated layout's other files) are copied as
// values: missing codes are rare, so the copy runs as plain loops that g++ turns into
// vector code, and the missing codes are then found and replaced (core/digit_codes.h
// does the same for digits).

// Number of codes above the missing threshold. Four separate sums, so that the additions
// need not happen in order and g++ keeps vector sums instead of one chain of scalar
// additions (each sum is exact: a block has far fewer than 2^53 codes).
double count_missing(const double* __restrict g, std::int64_t n) {
  double lanes[4] = {0.0, 0.0, 0.0, 0.0};
  std::int64_t s = 0;
  for (; s + 4 <= n; s += 4) {
    for (int j = 0; j < 4; ++j) lanes[j] += g[s + j] > kMissingAbove ? 1.0 : 0.0;
  }
  double total = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
  for (; s < n; ++s) total += g[s] > kMissingAbove ? 1.0 : 0.0;
  return total;
}

// Separated layout: any real; codes above 2.9999 are missing. The copy, the count and the
// replacement run over blocks that stay in the first-level cache.
std::int64_t store_real_codes(const double* __restrict codes, const double* __restrict mean,
                              double* __restrict column, std::int64_t n) {
  constexpr std::int64_t kBlock = 2048;
  std::int64_t missing = 0;
  for (std::int64_t start = 0; start < n; start += kBlock) {
    const std::int64_t end = std::min(n, start + kBlock);
    const double block_missing = count_missing(codes + start, end - start);
    if (block_missing == 0.0) {
      std::copy(codes + start, codes + end, column + start);
      continue;
    }
    for (std::int64_t s = start; s < end; ++s) {
      const double g = codes[s];
      const double m = mean[s];
      column[s] = g > kMissingAbove ? m : g;
    }
    missing += static_cast<std::int64_t>(block_missing);
  }
  return missing;
}

bool begins_with_id(std::string_view line) {
  std::int32_t id = 0;
  const LineReadResult result = list_read_line(line, {id});
  return result.status == ReadStatus::ok && result.values_read == 1;
}

}  // namespace

// One animal's lines turned into its ID and one genotype value per locus: allele pairs
// become the number of copies of the locus's largest allele code, a missing genotype code
// (above 2.9999) the locus mean. Holds the work vectors of one thread.
class GenotypeFileReader::AnimalParser {
 public:
  AnimalParser(const GenotypeLayout& layout, const LocusTable& loci);
  // Line `part` (0, or 1 for the second line of an allele pair) of the animal; the fault
  // in words when the line has one. Digit codes go straight into `digits` (n_snps bytes,
  // the animal's column of the chunk).
  std::optional<std::string> read_line(int part, std::string_view line, std::int32_t& id, std::int8_t* digits);
  // The animal of the lines read, as animal `a` of the chunk (whose digit column read_line
  // filled); returns the number of its codes that stand for a missing genotype (to be
  // taken as the locus mean).
  std::int64_t store(GenotypeChunk& chunk, std::int64_t a) const;

 private:
  template <class Code>
  std::int64_t store_codes(const std::vector<Code>& c, const std::vector<Code>& d, double* column) const;

  const GenotypeLayout& layout_;
  const LocusTable& loci_;
  std::vector<std::int8_t> digit_codes_, second_digit_codes_;  // fixed layout
  std::vector<double> real_codes_, second_real_codes_;         // separated layout
  bool digits_read_ = false;  // the last separated line was of the common form, read as digits
};

GenotypeFileReader::AnimalParser::AnimalParser(const GenotypeLayout& layout, const LocusTable& loci)
    : layout_(layout), loci_(loci) {
  const std::size_t second_line_codes = layout.two_lines_per_animal ? static_cast<std::size_t>(layout.n_snps) : 0;
  if (layout.fixed) {
    digit_codes_.resize(static_cast<std::size_t>(layout.codes_per_line));
    second_digit_codes_.resize(second_line_codes);
  } else {
    real_codes_.resize(static_cast<std::size_t>(layout.codes_per_line));
    second_real_codes_.resize(second_line_codes);
  }
}

std::optional<std::string> GenotypeFileReader::AnimalParser::read_line(int part, std::string_view line,
                                                                       std::int32_t& id, std::int8_t* digits) {
  const std::span<std::int8_t> column(digits, static_cast<std::size_t>(layout_.n_snps));
  // Separated genotype codes are nearly always single digits after single blanks; such a
  // line is read as digits, four times as fast as free-form reals, with the same values.
  digits_read_ = !layout_.fixed && !layout_.allele_coding && read_separated_digit_line(line, id, column);
  if (digits_read_) return std::nullopt;
  if (layout_.fixed && !layout_.allele_coding) return read_fixed_line(line, layout_, id, column);
  if (layout_.fixed) return read_fixed_line(line, layout_, id, part == 0 ? digit_codes_ : second_digit_codes_);
  return read_separated_line(line, id, part == 0 ? real_codes_ : second_real_codes_, layout_.allele_coding);
}

std::int64_t GenotypeFileReader::AnimalParser::store(GenotypeChunk& chunk, std::int64_t a) const {
  const bool digits = digits_read_ || (layout_.fixed && !layout_.allele_coding);
  chunk.is_digits[a] = digits ? 1 : 0;
  if (digits) return count_missing_digits(chunk.digits.column(a), layout_.n_snps);
  double* genotypes = chunk.genotypes.column(a);
  return layout_.fixed ? store_codes<std::int8_t>(digit_codes_, second_digit_codes_, genotypes)
                       : store_codes<double>(real_codes_, second_real_codes_, genotypes);
}

// One animal's codes into its column: allele pairs become the number of copies of the
// locus's largest allele code; a missing genotype code becomes the locus mean.
template <class Code>
std::int64_t GenotypeFileReader::AnimalParser::store_codes(const std::vector<Code>& c, const std::vector<Code>& d,
                                                          double* column) const {
  const std::int64_t n_snps = layout_.n_snps;
  // Fixed-layout codes without allele coding stay digits (store() above): only real codes
  // come here uncoded.
  if constexpr (std::is_same_v<Code, double>) {
    if (!layout_.allele_coding) return store_real_codes(c.data(), loci_.mean.data(), column, n_snps);
  }
  const std::int32_t* max_allele = loci_.max_allele_code.data();
  if (layout_.two_lines_per_animal) {
    for (std::int64_t s = 0; s < n_snps; ++s) {
      const double m = max_allele[s];
      column[s] = (c[s] == m ? 1.0 : 0.0) + (d[s] == m ? 1.0 : 0.0);
    }
  } else {
    for (std::int64_t s = 0; s < n_snps; ++s) {
      const double m = max_allele[s];
      column[s] = (c[2 * s] == m ? 1.0 : 0.0) + (c[2 * s + 1] == m ? 1.0 : 0.0);
    }
  }
  return 0;  // a count of copies never exceeds 2: nothing is missing
}

GenotypeFileReader::GenotypeFileReader(std::string_view file_name, const LocusTable& loci, std::int64_t n_snps)
    : name_(file_name),
      // The workers parse while this thread reads: a compressed file is decompressed here,
      // straight into the chunks' buffers.
      // Only the layout's first lines are read through the unit's own buffer (it grows for
      // longer ones); the chunks are read straight into their own.
      unit_(open_text_source(files::kGenotypeUnit, file_name, Decompression::in_reader), kLayoutBufferBytes),
      loci_(loci),
      layout_(detect_genotype_layout(unit_, name_, loci.allele_coding, n_snps)) {}

GenotypeFileReader::~GenotypeFileReader() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (PlannedThread& worker : workers_) worker.join();
}

bool GenotypeFileReader::next_data_line(ChunkText& text, std::string_view& line, std::size_t& begin,
                                        std::size_t& end) {
  while (lines_->next_line(begin, end)) {
    line = text.bytes.line(begin, end);
    if (!is_blank_line(line)) return true;
  }
  return false;
}

void GenotypeFileReader::stop_on_stray_line(const ChunkText::StrayLine& stray) const {
  std::string what;
  if (!stray.is_text) {
    what = kNotTextFault;
  } else if (stray.joined) {
    what = *stray.joined;
  } else if (stray.heading) {
    what = "the line does not begin with an animal ID (an integer within 32 bits): genotype files have no "
           "heading line.";
  } else {
    what = "the line does not begin with an animal ID (an integer within 32 bits), but animal lines follow "
           "it: every line between the animals must be an animal's.";
  }
  stop_at_genotype_line(name_, stray.line_number, "", what);
}

void GenotypeFileReader::stop_at_animal(std::int64_t line_number, std::int64_t animal, const std::string& what) {
  if (on_animal_count_) on_animal_count_(count_rest());
  stop_at_genotype_line(name_, line_number, animal_label(animal), what);
}

void GenotypeFileReader::check_repeated_ids(const Slot& slot) {
  const GenotypeChunk& chunk = slot.chunk;
  const auto lines = static_cast<std::size_t>(layout_.lines_per_animal());
  // The table sized once, for as many animals as the file holds if its lines are as long
  // as the first chunk's (it grows if they are shorter, or a compressed file holds more).
  if (ids_seen_.size() == 0 && chunk.n_animals > 0 && file_size_ > 0) {
    const std::size_t text_bytes = slot.text.line_ends.back() - slot.text.line_begins.front();
    const double animals = static_cast<double>(file_size_) * static_cast<double>(chunk.n_animals) /
                           static_cast<double>(std::max<std::size_t>(text_bytes, 1));
    ids_seen_ = IdIndex(static_cast<std::int64_t>(std::min(animals, 1e9)));
  }
  // The table's slots are fetched a few IDs ahead: a large table misses the cache on
  // nearly every insert, and the waits then overlap.
  constexpr std::int64_t kAhead = 16;
  for (std::int64_t a = 0; a < std::min(kAhead, chunk.n_animals); ++a) ids_seen_.prefetch(chunk.ids[a]);
  for (std::int64_t a = 0; a < chunk.n_animals; ++a) {
    if (a + kAhead < chunk.n_animals) ids_seen_.prefetch(chunk.ids[a + kAhead]);
    const std::int64_t line = slot.text.line_numbers[static_cast<std::size_t>(a) * lines];
    const std::int32_t id = chunk.ids[a];
    if (const std::optional<std::int64_t> earlier = ids_seen_.insert(id, line)) {
      std::string what = "its ID, " + std::to_string(id) + ", is also that of line " + std::to_string(*earlier);
      // The first two lines under one ID are how allele codes, two lines per animal,
      // begin: such a file read with a statistics file of genotype codes.
      if (!layout_.allele_coding && chunk.first_animal + a == 1) {
        what += ": the first two lines under one ID are allele codes, two lines per animal, which need the two "
                "allele columns of " + std::string(files::kStatistics.name) +
                " (5 columns); with its 3 columns every line is read as one animal's genotype codes.";
      } else {
        what += ": every animal is listed once.";
      }
      // No count first: lines under repeated IDs do not count animals.
      stop_at_genotype_line(name_, line, animal_label(chunk.first_animal + a), what);
    }
  }
}

void GenotypeFileReader::start(std::uint64_t working_memory, int workers, OnAnimalCount on_animal_count,
                               ChunkWork chunk_work) {
  on_animal_count_ = std::move(on_animal_count);
  chunk_work_ = std::move(chunk_work);
  workers = std::max(workers, 1);
  const std::size_t n_slots = static_cast<std::size_t>(workers) + 1;
  // A few hundred animals per chunk make the product efficient; more would only cost
  // memory when loci are few.
  constexpr std::int64_t kMostAnimalsPerChunk = 512;
  // Only the fixed layout of genotype codes is digits throughout: the others keep a column
  // of values per animal for the lines that are not digits.
  const bool digits_only = layout_.fixed && !layout_.allele_coding;
  const std::uint64_t digit_bytes = static_cast<std::uint64_t>(layout_.n_snps);
  const std::uint64_t genotype_bytes = digits_only ? digit_bytes : digit_bytes * sizeof(double);
  // What a parsed animal usually holds: digits, but values under allele coding (separated
  // codes that are not single digits are rare).
  const std::uint64_t parsed_bytes = layout_.allele_coding ? genotype_bytes : digit_bytes;
  // The genotypes of a chunk are used at once by the thread that parsed them: a chunk of
  // about 1 MB of them stays in that core's cache. Where the data's size is unknown (a
  // compressed file, decompressed by the reading thread, or a pipe), reading is the
  // slowest step and the parsers wait for it: each chunk handed over then costs the
  // reading thread the wake-up of an idle parser, and chunks four times as large are
  // faster.
  const bool reading_bound = !unit_.source().size().has_value();
  const std::uint64_t chunk_cache_bytes = std::uint64_t{reading_bound ? 4u : 1u} << 20;
  const std::uint64_t text_per_animal =
      static_cast<std::uint64_t>(layout_.codes_per_line) * (layout_.fixed ? 1 : 2) * layout_.lines_per_animal();
  // Everything a slot allocates per animal: its genotypes as values (unless all are
  // digits) and as digits, its text (about two bytes per separated code, one per fixed
  // digit), and its ID, flag and line positions.
  const std::uint64_t per_animal = (digits_only ? 0 : genotype_bytes) + digit_bytes + text_per_animal + 64;
  chunk_animals_ =
      animals_per_buffer(working_memory, n_slots, per_animal,
                         std::min<std::int64_t>(kMostAnimalsPerChunk, chunk_cache_bytes / (parsed_bytes + 1)));
  slots_.resize(n_slots);
  for (Slot& slot : slots_) {
    slot.chunk.genotypes = Array2<double>(digits_only ? 0 : layout_.n_snps, chunk_animals_);
    slot.chunk.digits = Array2<std::int8_t>(layout_.n_snps, chunk_animals_);
    slot.chunk.is_digits.assign(static_cast<std::size_t>(chunk_animals_), 0);
    slot.chunk.ids.reserve(static_cast<std::size_t>(chunk_animals_));
    // A line more than the chunk's, for the part of the next chunk read with it.
    slot.text.bytes.reserve(static_cast<std::size_t>((text_per_animal + 64) * (chunk_animals_ + 1)));
  }
  lines_.emplace(unit_);
  if (workers == 1) {
    inline_parser_ = std::make_unique<AnimalParser>(layout_, loci_);
  } else {
    // This thread is one of the parsers: it reads ahead while a slot is free and parses
    // queued chunks while it waits, so that the threads never outnumber the cores asked
    // for, and a core that decompresses is not shared with two parsers.
    helping_parser_ = std::make_unique<AnimalParser>(layout_, loci_);
    // The first worker backs the slots' memory before it starts, while this thread reads
    // the first chunk: fresh memory costs this thread (the one that decompresses a
    // compressed file, the pass's slowest step) nothing then.
    workers_.emplace_back(ThreadRole::worker, [this, blocks = slot_blocks()] {
      for (const auto& [data, bytes] : blocks) populate_block(data, bytes);
      work();
    });
    for (int w = 2; w < workers; ++w) workers_.emplace_back(ThreadRole::worker, [this] { work(); });
  }
  std::error_code unknown;
  const std::uintmax_t file_size = std::filesystem::file_size(unit_.path(), unknown);
  bar_.emplace("genotypes", unknown ? 0 : file_size);
  file_size_ = unknown ? 0 : file_size;
}

void GenotypeFileReader::read_chunk_text(ChunkText& text) {
  lines_->start(text.bytes);
  text.line_begins.clear();
  text.line_ends.clear();
  text.line_numbers.clear();
  text.first_animal = animals_read_;
  text.n_animals = 0;
  text.stray.reset();
  int lines_of_animal = 0;  // lines taken of the animal being read
  while (text.n_animals < chunk_animals_) {
    std::string_view line;
    std::size_t begin = 0;
    std::size_t end = 0;
    if (!next_data_line(text, line, begin, end)) {
      data_ended_ = true;
      break;
    }
    if (begins_with_id(line)) {
      if (stray_at_) {  // an animal line after a stray one: the stray one lost animals
        text.stray = ChunkText::StrayLine{*stray_at_, false, stray_is_text_, stray_joined_};
        data_ended_ = true;
        break;
      }
      ++id_lines_;
      text.line_begins.push_back(begin);
      text.line_ends.push_back(end);
      text.line_numbers.push_back(lines_->line_number());
      if (++lines_of_animal == layout_.lines_per_animal()) {
        lines_of_animal = 0;
        ++text.n_animals;
      }
      continue;
    }
    if (id_lines_ == 0) {  // nothing but this before it: a heading, or not text at all
      text.stray = ChunkText::StrayLine{lines_->line_number(), true, looks_like_text(line),
                                        missing_blank_after_id(line, layout_)};
      data_ended_ = true;
      break;
    }
    if (!stray_at_) {
      stray_at_ = lines_->line_number();
      stray_is_text_ = looks_like_text(line);
      // Only line 1 can make a file of such lines look separated.
      if (layout_.fixed) stray_joined_ = missing_blank_after_id(line, layout_);
    }
  }
  // The first line of an allele pair whose second line never came is not an animal.
  for (; lines_of_animal > 0; --lines_of_animal) {
    text.line_begins.pop_back();
    text.line_ends.pop_back();
    text.line_numbers.pop_back();
  }
  animals_read_ += text.n_animals;
}

std::int64_t GenotypeFileReader::count_rest() {
  // The count the run reports runs to the first line that is not an animal's. The lines
  // go through a buffer of their own: the slots may still be parsed.
  std::string_view line;
  std::size_t begin = 0;
  std::size_t end = 0;
  lines_->start(rest_text_.bytes);
  while (!data_ended_ && !stray_at_ && next_data_line(rest_text_, line, begin, end)) {
    lines_->start(rest_text_.bytes);  // keeps only the bytes after the line
    if (!begins_with_id(line)) break;
    ++id_lines_;
  }
  return id_lines_ / layout_.lines_per_animal();
}

void GenotypeFileReader::parse(Slot& slot, AnimalParser& parser) const {
  const ChunkText& text = slot.text;
  GenotypeChunk& chunk = slot.chunk;
  chunk.first_animal = text.first_animal;
  chunk.n_animals = 0;
  chunk.ids.clear();
  chunk.missing_replaced = 0;
  chunk.fault.reset();
  std::size_t line = 0;
  for (std::int64_t a = 0; a < text.n_animals; ++a) {
    std::int32_t id = 0;
    for (int part = 0; part < layout_.lines_per_animal(); ++part, ++line) {
      const std::string_view view = text.bytes.line(text.line_begins[line], text.line_ends[line]);
      std::int32_t line_id = 0;
      if (std::optional<std::string> fault = parser.read_line(part, view, line_id, chunk.digits.column(a))) {
        chunk.fault = GenotypeChunk::Fault{text.line_numbers[line], text.first_animal + a, std::move(*fault)};
        return;
      }
      // The two lines of an allele pair are one animal's: a line lost or added between
      // pairs would pair one animal's alleles with another's.
      if (part > 0 && line_id != id) {
        chunk.fault = GenotypeChunk::Fault{
            text.line_numbers[line], text.first_animal + a,
            "its ID, " + std::to_string(line_id) + ", differs from the ID " + std::to_string(id) + " on line " +
                std::to_string(text.line_numbers[line - 1]) + ": both lines of an allele pair carry the animal's ID."};
        return;
      }
      if (part == 0 && line_id < kLowestAnimalId) {
        chunk.fault = GenotypeChunk::Fault{
            text.line_numbers[line], text.first_animal + a,
            "its ID, " + std::to_string(line_id) + ", is below " + std::to_string(kLowestAnimalId) +
                ", the lowest that the 10 columns of an ID in " + std::string(files::kGebv.name) + " can hold."};
        return;
      }
      id = line_id;
    }
    chunk.missing_replaced += parser.store(chunk, a);
    chunk.ids.push_back(id);
    ++chunk.n_animals;
  }
  if (chunk_work_) chunk_work_(chunk);
}

void GenotypeFileReader::parse_keeping_failure(Slot& slot, AnimalParser& parser) const {
  std::exception_ptr failure;
  try {
    parse(slot, parser);
  } catch (...) {
    failure = std::current_exception();
  }
  slot.failure = failure;  // read by next() only after it sees the slot parsed, under the lock
}

std::vector<std::pair<void*, std::size_t>> GenotypeFileReader::slot_blocks() {
  std::vector<std::pair<void*, std::size_t>> blocks;
  for (std::size_t s = 0; s < slots_.size(); ++s) {
    GenotypeChunk& chunk = slots_[s].chunk;
    // The values' columns stay unbacked: most layouts need them only for rare lines.
    blocks.emplace_back(chunk.digits.data(), static_cast<std::size_t>(chunk.digits.size()));
    if (s > 0) blocks.push_back(slots_[s].text.bytes.block());
  }
  return blocks;
}

void GenotypeFileReader::work() {
  AnimalParser parser(layout_, loci_);
  for (;;) {
    Slot* slot = nullptr;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      slot = queue_.front();
      queue_.pop_front();
    }
    parse_keeping_failure(*slot, parser);
    {
      std::lock_guard lock(mutex_);
      slot->parsed = true;
    }
    changed_.notify_all();
  }
}

const GenotypeChunk* GenotypeFileReader::next() {
  if (pending_stray_) stop_on_stray_line(*pending_stray_);
  // Read ahead into every slot whose chunk is done with; the slot of the chunk handed out
  // last is free again now.
  const auto n_slots = static_cast<std::int64_t>(slots_.size());
  while (!data_ended_ && chunks_read_ < chunks_handed_ + n_slots) {
    Slot& slot = slots_[chunks_read_ % n_slots];
    read_chunk_text(slot.text);
    if (slot.text.n_animals == 0 && !slot.text.stray) break;  // the end of the file
    ++chunks_read_;
    if (inline_parser_) {
      parse(slot, *inline_parser_);
      slot.parsed = true;
    } else {
      {
        std::lock_guard lock(mutex_);
        slot.parsed = false;
        queue_.push_back(&slot);
      }
      changed_.notify_one();
    }
  }
  if (chunks_handed_ == chunks_read_) {
    if (on_animal_count_) on_animal_count_(animals_handed_);
    on_animal_count_ = nullptr;
    return nullptr;
  }
  Slot& slot = slots_[chunks_handed_ % n_slots];
  if (!inline_parser_) {
    std::unique_lock lock(mutex_);
    while (!slot.parsed) {
      if (queue_.empty()) {
        changed_.wait(lock);
        continue;
      }
      // Every slot is taken: parse the oldest queued chunk here rather than wait.
      Slot* queued = queue_.front();
      queue_.pop_front();
      lock.unlock();
      parse_keeping_failure(*queued, *helping_parser_);
      lock.lock();
      queued->parsed = true;
    }
  }
  ++chunks_handed_;
  if (slot.failure) std::rethrow_exception(slot.failure);
  const GenotypeChunk& chunk = slot.chunk;
  check_repeated_ids(slot);  // the animals before a faulty line come first
  if (chunk.fault) stop_at_animal(chunk.fault->line_number, chunk.fault->animal, chunk.fault->what);
  if (slot.text.stray) {
    if (chunk.n_animals == 0) stop_on_stray_line(*slot.text.stray);
    pending_stray_ = slot.text.stray;  // raised once the animals before it are used
  }
  animals_handed_ += chunk.n_animals;
  bar_->update(unit_.source().file_bytes_read());
  return &chunk;
}

}  // namespace mbs
