#pragma once
// The genotype file: IDs and genotype codes of the animals whose breeding values are
// recomputed, separated or in fixed columns, genotype or allele coding, read in chunks of
// animals that worker threads parse side by side while the file order is kept.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/arrays.h"
#include "core/id_index.h"
#include "core/progress_bar.h"
#include "core/run_state.h"
#include "core/thread_plan.h"
#include "inputs/genotype_layout.h"
#include "textio/chunk_lines.h"
#include "textio/input_unit.h"

namespace mbs {

// The text of a chunk of whole animals, read into a buffer of its own so that a worker can
// parse it while the next chunk is read.
struct ChunkText {
  LineBuffer bytes;
  std::vector<std::size_t> line_begins;     // place of each animal line in bytes
  std::vector<std::size_t> line_ends;
  std::vector<std::int64_t> line_numbers;   // file line number of each line
  std::int64_t first_animal = 0;            // 0-based index of the chunk's first animal
  std::int64_t n_animals = 0;               // whole animals in the chunk
  // A line that is not an animal's where none may stand (before the first animal, or
  // with animals after it): the data end there, and the run stops when the chunk's turn
  // comes, after the animals before it.
  struct StrayLine {
    std::int64_t line_number;
    bool heading;  // no animal line came before it
    bool is_text;
    std::optional<std::string> joined;  // one word of digits: an ID run into its codes, in words
  };
  std::optional<StrayLine> stray;
};

// A chunk parsed: the animals' IDs and genotypes, or the first fault of its lines.
// Genotype codes that are single digits (the fixed layout, and nearly every separated
// file) stay digits: one byte per locus instead of eight, widened only where they are
// used. Other animals (allele pairs, codes that are not digits) are held as values.
struct GenotypeChunk {
  std::int64_t first_animal = 0;
  std::int64_t n_animals = 0;
  std::vector<std::int32_t> ids;
  Array2<std::int8_t> digits;  // n_snps x capacity: column a is animal a's codes when is_digits[a]; 3 and above are missing
  Array2<double> genotypes;    // n_snps x capacity (0 x capacity where every animal is digits): column a is
                               // animal a's values otherwise, missing ones replaced
  std::vector<std::uint8_t> is_digits;  // per animal of the chunk
  std::int64_t missing_replaced = 0;
  std::vector<double> results;  // what the caller's per-chunk work made of the genotypes
  struct Fault {
    std::int64_t line_number;
    std::int64_t animal;
    std::string what;
  };
  std::optional<Fault> fault;
};

// The genotype file, read once, chunk by chunk of animals in file order. Chunks are parsed
// by `workers` threads side by side (inline when 1); a faulty line stops the run when its
// chunk's turn comes, so the first fault in file order is the one reported, after every
// animal before it.
//
// An animal is a line (or a pair of lines) whose first item is an ID, an integer within
// 32 bits. A line that holds something else stops the run when an animal line follows it,
// or when no animal line comes before it (a heading, a file that is not text); after the
// last animal such lines are ignored. An ID that comes a second time stops the run: two
// breeding values under one ID could not be told apart.
class GenotypeFileReader {
 public:
  // Told the number of animals once it is known: at the end of the data, or before the
  // run stops on a faulty animal line (the count then runs to the end of the data), but
  // not before a stop on a repeated ID.
  using OnAnimalCount = std::function<void(std::int64_t n_animals)>;
  // Work on a chunk's genotypes done on the thread that parsed it, so that the genotypes
  // are used while they are in the cache, and in parallel; it fills chunk.results.
  using ChunkWork = std::function<void(GenotypeChunk& chunk)>;

  // file_name: the name as given, for messages. Reads the layout from the first lines.
  GenotypeFileReader(std::string_view file_name, const LocusTable& loci, std::int64_t n_snps);
  ~GenotypeFileReader();
  GenotypeFileReader(const GenotypeFileReader&) = delete;
  GenotypeFileReader& operator=(const GenotypeFileReader&) = delete;

  // What the layout's reading has to say (the fixed layout names itself), or empty.
  const std::string& layout_line() const { return layout_.console_line; }
  // Whether the animals come as digit codes (nearly all of them, in a separated layout):
  // every layout but allele pairs, which come as values.
  bool digit_codes() const { return !layout_.allele_coding; }
  // Starts the pass, in chunks that fit working_memory.
  void start(std::uint64_t working_memory, int workers, OnAnimalCount on_animal_count = {}, ChunkWork chunk_work = {});
  // The next chunk in file order, valid until the following call; nullptr after the last.
  const GenotypeChunk* next();

 private:
  class AnimalParser;  // one thread's work vectors; defined beside the reader's code
  struct Slot {
    ChunkText text;
    GenotypeChunk chunk;
    bool parsed = false;
    std::exception_ptr failure;  // thrown while a worker parsed it, raised by next()
  };
  // The next line that is not blank, read into `text`.
  bool next_data_line(ChunkText& text, std::string_view& line, std::size_t& begin, std::size_t& end);
  void read_chunk_text(ChunkText& text);
  std::int64_t count_rest();
  void parse(Slot& slot, AnimalParser& parser) const;
  // parse(), with what it throws kept in the slot; the caller holds no lock.
  void parse_keeping_failure(Slot& slot, AnimalParser& parser) const;
  void work();
  // The slots' buffers as they stand, but for the text that this thread fills first: a
  // worker backs them with memory (populate_block) while this thread reads. Places, not
  // the buffers themselves, since a text buffer may grow meanwhile.
  std::vector<std::pair<void*, std::size_t>> slot_blocks();
  [[noreturn]] void stop_on_stray_line(const ChunkText::StrayLine& stray) const;
  // Stops on a fault of an animal's line, once the count that the run reports is known.
  [[noreturn]] void stop_at_animal(std::int64_t line_number, std::int64_t animal, const std::string& what);
  // Adds the IDs of the chunk handed out; stops on the first that came before.
  void check_repeated_ids(const Slot& slot);

  std::string name_;
  InputUnit unit_;
  const LocusTable& loci_;
  GenotypeLayout layout_;
  std::int64_t chunk_animals_ = 1;
  OnAnimalCount on_animal_count_;
  ChunkWork chunk_work_;
  // The main thread's scan of the file, ahead of the chunks handed out.
  std::optional<ChunkLines> lines_;       // the data lines after the layout was read, in place
  ChunkText rest_text_;                   // where the lines after a fault are counted
  std::int64_t id_lines_ = 0;             // lines that begin with an ID, so far
  std::int64_t animals_read_ = 0;         // whole animals put into chunk texts
  bool data_ended_ = false;               // the end of the file, or a stray line, was met
  std::optional<std::int64_t> stray_at_; // a non-animal line after the animals so far
  bool stray_is_text_ = true;
  std::optional<std::string> stray_joined_;  // its fault when it is an ID run into its codes
  std::int64_t chunks_read_ = 0;          // chunk texts read
  std::int64_t chunks_handed_ = 0;        // chunks handed out by next()
  std::int64_t animals_handed_ = 0;
  std::optional<ChunkText::StrayLine> pending_stray_;  // ends the data after the chunk handed out
  IdIndex ids_seen_;                      // the IDs handed out, each with its animal's first line
  std::uint64_t file_size_ = 0;           // bytes, when known: a plain file's size
  std::optional<ProgressBar> bar_;

  // Chunk i lives in slot i % slots_.size(), so a slot is reused once its chunk is handed
  // out and done with: reading runs at most slots_.size() chunks ahead.
  std::vector<Slot> slots_;
  std::unique_ptr<AnimalParser> inline_parser_;  // with one worker, chunks are parsed here
  std::unique_ptr<AnimalParser> helping_parser_; // otherwise this thread parses while it waits
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Slot*> queue_;  // read, waiting for a worker
  bool stopping_ = false;
  std::vector<PlannedThread> workers_;
};

}  // namespace mbs
