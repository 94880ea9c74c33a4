// Bad inputs through the executable: every input file missing, empty, cut short, with a
// letter where a number belongs, a tab where a blank belongs, over-long lines, counts
// that disagree between files, sizes beyond memory, locus numbers out of range and
// negative counts. Each case must end with a defined exit status and a message that
// names the file (and, for an I/O diagnostic, the unit and the full path), must not
// crash or hang, and must leave exactly the outputs that the run got to write: the inputs
// and an earlier run's outputs keep their bytes, and a stopped run's log holds no line.
//
// The starting point is a generated computing run of eight animals, 16 loci and two
// traits, with the genotype file, the report and the single-SNP files asked for.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/demo_data.h"
#include "support/compress.h"
#include "support/run_program.h"

namespace mbs::testing {
namespace {

namespace fs = std::filesystem;

// The outputs a run can leave; a case lists those that must exist afterwards.
enum Output : unsigned {
  // The values are separate bits, so a case can join several with | and run_case can remove some
  // with & and ~. A new output needs the next free power of two, a place in kAll and a branch in
  // output_names.
  kNone = 0,
  kLog = 1,             // WARNING_ERROR_marker_backsolv.log
  kSnpEffects = 2,      // SNP-effects.txt
  kSingleSnpFiles = 4,  // 1/ and 2/ with ase10000.sol, ebv10000.sol, metrmul8.inp
  kGebvs = 8,           // GEBVs.txt
  // 1 | 2 | 4 | 8 = 15, the full set that a run ending with status 0 is expected to leave when the
  // single-SNP files are asked for.
  kAll = kLog | kSnpEffects | kSingleSnpFiles | kGebvs,
};

// Turns the bits into the relative paths that listing() reports, so that the two can be compared
// as sets. kAll gives 11 names: the log, SNP-effects.txt, two folders with three files each, and
// GEBVs.txt.
std::vector<std::string> output_names(unsigned outputs) {
  std::vector<std::string> names;
  if (outputs & kLog) names.push_back("WARNING_ERROR_marker_backsolv.log");
  if (outputs & kSnpEffects) names.push_back("SNP-effects.txt");
  if (outputs & kSingleSnpFiles) {
    for (const char* trait : {"1", "2"}) {
      // The folder is a name of its own, because listing() reports directories as well as files.
      // Without it the comparison in run_case would find "1" and "2" unexpected.
      names.push_back(trait);
      for (const char* file : {"/ase10000.sol", "/ebv10000.sol", "/metrmul8.inp"}) names.push_back(trait + std::string(file));
    }
  }
  if (outputs & kGebvs) names.push_back("GEBVs.txt");
  return names;
}

// Every file and directory under dir, as relative paths.
std::set<std::string> listing(const ScratchDir& dir) {
  // A set gives a fixed order whatever the file system returns, and comparing two of them shows a
  // missing and a surplus entry alike. Names beginning with a dot are included, so a temporary
  // that a run leaves behind is noticed.
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    names.insert(fs::relative(entry.path(), dir.path()).string());
  }
  return names;
}

// Splits at newlines without keeping them. A final newline adds no empty last line, but an empty
// line in the middle is kept: "a\n\nb\n" gives "a", "" and "b". The edits below count on this,
// since their line numbers must match those in the messages.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // A last line without a newline ends at the end of the text. The next start is then one past
    // the size, which also ends the loop.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// Puts a newline after each line, the last one too. A file that ended without one therefore gains
// it when it goes through split_lines and back.
std::string join_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Edits of the input files.
void replace_line(const ScratchDir& dir, const std::string& file, std::size_t number, const std::string& line) {
  // The number is 1-based, as in the program's messages. at() throws for a line that does not
  // exist, so a case whose line number no longer fits its file fails loudly instead of running on
  // unchanged input. The new text may be empty, which leaves a blank line.
  std::vector<std::string> lines = split_lines(dir.read(file));
  lines.at(number - 1) = line;
  dir.write(file, join_lines(lines));
}
void keep_lines(const ScratchDir& dir, const std::string& file, std::size_t count) {
  // Shortens the file to its first `count` lines. A count above the file's length would add blank
  // lines instead, because resize() fills up with empty strings.
  std::vector<std::string> lines = split_lines(dir.read(file));
  lines.resize(count);
  dir.write(file, join_lines(lines));
}
void append_line(const ScratchDir& dir, const std::string& file, const std::string& line) {
  // The file has to end with a newline already; if it did not, the new text would be joined to its
  // last line.
  dir.write(file, dir.read(file) + line + "\n");
}
void keep_bytes(const ScratchDir& dir, const std::string& file, std::size_t count) {
  // Cuts by bytes, not lines, so it can stop inside a line, a record or a record marker. A count
  // beyond the size leaves the file whole.
  dir.write(file, dir.read(file).substr(0, count));
}
// fs::remove reports a missing file by its return value, which is dropped here, so removing a file
// that is not there goes unnoticed.
void remove(const ScratchDir& dir, const std::string& file) { fs::remove(dir / file); }

// The genotype file with `extra` codes 0 after every line's codes (loci beyond the 16 of
// the matrix, whose effect is 0), in the separated or the fixed layout.
std::string widened_genotypes(const ScratchDir& dir, std::size_t extra, bool fixed) {
  // In the separated layout each extra code takes two characters, a blank and the digit; in the
  // fixed layout it takes one. The text is returned rather than written, so the caller chooses the
  // file it goes to.
  std::string text;
  for (const std::string& line : split_lines(dir.read(fixed ? "genotypes_fixed.txt" : "genotypes.txt"))) {
    text += line;
    for (std::size_t i = 0; i < extra; ++i) text += fixed ? "0" : " 0";
    text += "\n";
  }
  return text;
}

// Word `index` (0-based) of line `number` replaced by `word`.
void replace_word(const ScratchDir& dir, const std::string& file, std::size_t number, std::size_t index,
                  const std::string& word) {
  // Only blanks separate words here, not tabs. Each step goes from the start of a word to the
  // blank after it and on to the next word. If the line has too few words the position becomes
  // npos and replace() throws, so a wrong index cannot pass unnoticed.
  std::string line = split_lines(dir.read(file)).at(number - 1);
  std::size_t at = line.find_first_not_of(' ');
  for (std::size_t i = 0; i < index; ++i) at = line.find_first_not_of(' ', line.find(' ', at));
  // The last word has no blank after it, so its end is the line's size. In "4242 0 1" word 2
  // starts at 7; find gives npos, min gives 8, and one character is replaced.
  line.replace(at, std::min(line.find(' ', at), line.size()) - at, word);
  replace_line(dir, file, number, line);
}

// Line `number` cut after its first `count` words.
void keep_words(const ScratchDir& dir, const std::string& file, std::size_t number, std::size_t count) {
  // Steps to the start of the word after the last one kept and cuts there, so the blanks before it
  // stay: two words of "88 0 1" give "88 0 ". With no further word the position is npos and the
  // line is left as it is.
  std::string line = split_lines(dir.read(file)).at(number - 1);
  std::size_t at = line.find_first_not_of(' ');
  for (std::size_t i = 0; i < count && at != std::string::npos; ++i) at = line.find_first_not_of(' ', line.find(' ', at));
  replace_line(dir, file, number, line.substr(0, at == std::string::npos ? line.size() : at));
}

// The same genotypes as allele pairs on two lines per animal (allele 2 counted): a
// genotype g gives the alleles 1 or 2 on the first line and 1 or 2 on the second.
void make_allele_pairs(const ScratchDir& dir) {
  // The appended allele columns make 5 of the 3 statistics columns, which is what tells the
  // program to read alleles. Both files have to change together; the cases that restore the old
  // statistics afterwards show what happens when they disagree.
  std::string statistics;
  for (const std::string& line : split_lines(dir.read("genotype_statistics.txt"))) statistics += line + " 1 2\n";
  dir.write("genotype_statistics.txt", statistics);
  std::string pairs;
  for (const std::string& line : split_lines(dir.read("genotypes.txt"))) {
    const std::vector<std::string_view> words = e2e::split_words(line);
    std::string first(words.at(0)), second(words.at(0));
    for (std::size_t i = 1; i < words.size(); ++i) {
      // Genotype 0 gives 1 and 1, genotype 1 gives 2 and 1, genotype 2 gives 2 and 2. The number
      // of 2s over both lines is thus the old code, and the run's results can stay the same.
      first += words[i] == "0" ? " 1" : " 2";
      second += words[i] == "2" ? " 2" : " 1";
    }
    pairs += first + "\n" + second + "\n";
  }
  dir.write("genotypes.txt", pairs);
}

// genotypes.txt as the plink .bed/.bim/.fam young.*, written by plink2 from a VCF, and
// named on line 2: locus L on chromosome 1 at position L, named snpL, the .bed's first
// allele C counted, except at the loci in `flipped`, where its first allele is the other.
void make_bed(const ScratchDir& dir, const std::set<int>& flipped) {
  const std::vector<std::string> lines = split_lines(dir.read("genotypes.txt"));
  std::string vcf = "##fileformat=VCFv4.2\n##contig=<ID=1>\n"
                    "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
                    "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
  for (const std::string& line : lines) vcf += "\t" + std::string(e2e::split_words(line).at(0));
  for (int locus = 1; locus <= 16; ++locus) {
    // At a flipped locus REF and ALT change places, and the call below is turned round with them,
    // so the animal's real alleles stay as they were. What changes is which allele plink2 writes
    // first in the .bim, and so which one is counted.
    const bool other = flipped.count(locus) > 0;
    vcf += "\n1\t" + std::to_string(locus) + "\tsnp" + std::to_string(locus) + (other ? "\tC\tA" : "\tA\tC") +
           "\t.\t.\t.\tGT";
    for (const std::string& line : lines) {
      // The locus number is also the index of its word, since word 0 is the ID. Taking the first
      // character is enough because the codes of this file are single digits.
      const int code = e2e::split_words(line).at(static_cast<std::size_t>(locus))[0] - '0';
      static const char* const kGt[] = {"\t0/0", "\t0/1", "\t1/1"};
      // A call counts copies of ALT. Code 2 means two copies of C: with C as ALT that is 1/1, but
      // at a flipped locus C is REF, so 2 - 2 = 0 picks 0/0. A heterozygote is 0/1 either way.
      vcf += kGt[other ? 2 - code : code];
    }
  }
  dir.write("young.vcf", vcf + "\n");
  // The path is quoted for the shell, and plink2 works inside the scratch directory so that
  // young.* land there. Its output is thrown away, so a failure, such as plink2 not being
  // installed, shows up as the nonzero status checked next.
  const std::string command =
      "cd '" + dir.path().string() + "' && plink2 --vcf young.vcf --make-bed --out young > /dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  replace_line(dir, "marker_backsolve.inp", 2, "young.bed RP");
}

// The matrix record of the good run with `extra` more values after the matrix's.
void lengthen_matrix(const ScratchDir& dir, std::size_t extra) {
  // Skips the 4-byte marker before the data and copies the 16 * 8 = 128 values, 1024 bytes. The
  // extra values at the end stay 0.0. One extra value gives a record of 1032 bytes, which fits no
  // whole column; 16 give 1152 bytes, exactly one more animal column.
  const std::string bytes = dir.read("ZPZZP-1.bin");
  std::vector<double> values(16 * 8 + extra, 0.0);
  std::memcpy(values.data(), bytes.data() + 4, 16 * 8 * sizeof(double));
  dir.write("ZPZZP-1.bin", matrix_record(values));
}

// The genotypes of "genotypes.txt" as a VCF, "genotypes.vcf", named on line 2 of the
// parameter file: REF A, ALT C counted, locus k at position k of chromosome 1. `edit`
// changes the lines first; line n of the file is lines[n - 1] (lines 1 to 3 the meta
// lines, 4 the #CHROM line, then one per locus).
void make_vcf(const ScratchDir& dir, const std::function<void(std::vector<std::string>&)>& edit = {}) {
  std::vector<std::vector<std::string_view>> animals;
  const std::string text = dir.read("genotypes.txt");
  // The words are views into these strings, not copies, so the lines must stay alive and unchanged
  // for as long as `animals` is used.
  const std::vector<std::string> lines_of_text = split_lines(text);
  for (const std::string& line : lines_of_text) animals.push_back(e2e::split_words(line));
  std::vector<std::string> lines = {"##fileformat=VCFv4.2", "##contig=<ID=1>",
                                    "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">",
                                    "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT"};
  for (const auto& words : animals) lines[3] += "\t" + std::string(words.at(0));
  for (std::size_t s = 1; s < animals.at(0).size(); ++s) {
    std::string line = "1\t" + std::to_string(s) + "\tsnp" + std::to_string(s) + "\tA\tC\t.\t.\t.\tGT";
    // The calls are unphased and three characters long, and the last one ends its line. The edits
    // in the table depend on that when they overwrite the last 3 characters to change the last
    // sample's call.
    for (const auto& words : animals) line += words.at(s) == "0" ? "\t0/0" : words.at(s) == "1" ? "\t0/1" : "\t1/1";
    lines.push_back(line);
  }
  // An empty function is skipped, which gives a good VCF. The edit comes before the lines are
  // joined, so it may change, insert or remove lines without caring about newlines.
  if (edit) edit(lines);
  dir.write("genotypes.vcf", join_lines(lines));
  replace_line(dir, "marker_backsolve.inp", 2, "genotypes.vcf RP");
}

// The same genotypes as a plink fileset, "genotypes.bed" (variant-major, C counted: two
// copies are code 00) with its .bim and .fam, named on line 2 of the parameter file.
void make_bed(const ScratchDir& dir) {
  // This form writes the three files itself and needs no plink2; the form with a second argument,
  // even an empty {}, runs plink2. The cases that damage the fileset use this one, since they then
  // know each byte and each line.
  std::vector<std::vector<std::string_view>> animals;
  const std::vector<std::string> lines = split_lines(dir.read("genotypes.txt"));
  // Two bytes that mark a .bed and a third for the mode, 01 being variant-major. None of them is
  // zero, so building the string from a plain literal keeps all three.
  std::string fam, bim, bed("\x6c\x1b\x01");
  for (const std::string& line : lines) {
    animals.push_back(e2e::split_words(line));
    // The ID is the second column of a .fam line; the first is the family, given as 0. The order
    // of the lines must be that in which the animals' bits are packed below.
    fam += "0 " + std::string(animals.back().at(0)) + " 0 0 0 -9\n";
  }
  for (std::size_t s = 1; s < animals.at(0).size(); ++s) {
    bim += "1 snp" + std::to_string(s) + " 0 " + std::to_string(s) + " C A\n";
    // Four animals share a byte, and a new variant starts with a new byte. With the run's eight
    // animals a variant takes two bytes; with a number that is no multiple of four, the unused
    // high bits of the last byte would stay 0.
    for (std::size_t a = 0; a < animals.size(); a += 4) {
      int byte = 0;
      for (std::size_t k = 0; k < 4 && a + k < animals.size(); ++k) {
        const std::string_view code = animals[a + k].at(s);
        // The first animal of the four takes the lowest two bits. Codes 2, 1, 0, 2 give 0, 2, 3,
        // 0, packed as 0 + (2 << 2) + (3 << 4) + 0 = 8 + 48 = 56. The pattern 1 stands for a
        // missing genotype in a .bed and does not arise here.
        byte |= (code == "2" ? 0 : code == "1" ? 2 : 3) << (2 * k);
      }
      bed += static_cast<char>(byte);
    }
  }
  dir.write("genotypes.bed", bed);
  dir.write("genotypes.bim", bim);
  dir.write("genotypes.fam", fam);
  replace_line(dir, "marker_backsolve.inp", 2, "genotypes.bed RP");
}

// Sets the limit of the program's address space: a machine with that much memory.
void limit_memory(rlim_t bytes) {
  // Sets the soft and the hard limit alike, so the program cannot raise it again. Limits survive
  // the exec, but they belong to the process: call this from in_child, or the test program itself
  // would be held to it.
  rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_AS, &limit);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;  // its shadow memory needs far more address space
#else
constexpr bool kAddressSanitizer = false;
#endif

// Chooses which of the two captured streams run_case searches. The tables pair standard error with
// exit status 1, and standard output with status 9 and with runs that end well.
enum class Stream { out, err };

// Rows fill the fields by position, so the order here is that of the tables, and a new field
// belongs at the end with a default. To reach a late field, a row writes {} for those before it,
// which leaves them at their defaults.
struct BadInput {
  // Becomes part of the test's name through case_name(), where punctuation is lost. Two names that
  // differ in nothing but punctuation would clash, and GoogleTest refuses repeated test names.
  const char* name;
  // Gets a fresh copy of the base inputs for this case alone, so it may remove or spoil anything
  // in it. It runs before the earlier run's outputs are put there.
  std::function<void(const ScratchDir&)> change;
  int exit_status;
  Stream stream;         // where the message goes
  // For standard output a part is enough. For standard error the text must be the whole of what
  // was printed, including its newline, because run_case compares that stream for equality as
  // well.
  std::string message;   // a part of it; "{dir}" stands for the working directory's full path
  unsigned outputs;      // what exists afterwards
  // Rows that set this are skipped in a build with the address sanitizer, whatever the function
  // does, since the limits would stop the sanitizer first.
  std::function<void()> in_child = {};  // set in the program's process before it starts
  // Looked for in standard output even when the message is expected on standard error. It also
  // holds the rest of a message whose middle, such as an animal's ID, is left out of the row.
  std::string also_out = {};            // a further part of standard output (what explains a diagnostic)
  // A {} in this place means unset, not an empty log. The difference matters for a run that ends
  // well: unset leaves its log unchecked, while a text, even an empty one, is compared with it.
  std::optional<std::string> log = {};  // the log's whole content; unset: empty after a stop, unchecked otherwise
  bool alone = false;                   // the message is all the run printed: the other stream stays empty
};

// Test names and failure reports show the case by its name.
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

// An I/O diagnostic: the whole line on standard error.
std::string io_error(int number, const std::string& text, int unit, const std::string& file) {
  // The result ends with its newline, so it stands for the entire error output. A row that expects
  // a second line, such as the system's own reason, adds it with +. The working directory is left
  // as {dir} because it is not known until the case runs.
  return "marker_backsolve: error " + std::to_string(number) + ": " + text + ", unit " + std::to_string(unit) +
         ", file {dir}/" + file + "\n";
}

// The table is built once, on the first call, and lives to the end of the process. Each row
// changes as little as it can from the good run, so that the fault it names is the first one the
// program meets. The rows follow the input files, and the expected outputs show how far a run
// gets: kNone for a stop in the parameter file, before the log is there, and kLog for most later
// stops.
const std::vector<BadInput>& computing_run_cases() {
  static const std::vector<BadInput> cases = {
      // ---- "marker_backsolve.inp", unit 1 ----
      {"parameter file missing", [](auto& d) { remove(d, "marker_backsolve.inp"); }, 1, Stream::err,
       io_error(29, "file not found", 1, "marker_backsolve.inp"), kNone, {}, {}, {}, true},
      {"parameter file empty", [](auto& d) { d.write("marker_backsolve.inp", ""); }, 1, Stream::err,
       io_error(24, "end-of-file during read", 1, "marker_backsolve.inp"), kNone, {},
       " marker_backsolve.inp ends after line           0; line           1 holds the name of the DGV file.\n"},
      {"parameter file cut after line 4", [](auto& d) { keep_lines(d, "marker_backsolve.inp", 4); }, 1, Stream::err,
       io_error(24, "end-of-file during read", 1, "marker_backsolve.inp"), kNone, {},
       " marker_backsolve.inp ends after line           4; line           5 holds the number of threads (an integer).\n"},
      {"parameter file cut inside line 6",
       [](auto& d) { d.write("marker_backsolve.inp", "dgv.txt\ngenotypes.txt RP\n2\n3\n1\nVanRa"); }, 1, Stream::err,
       io_error(24, "end-of-file during read", 1, "marker_backsolve.inp"), kNone, {},
       " marker_backsolve.inp ends after line           6; line           7 holds the mode word.\n"},
      {"parameter file cut after line 1", [](auto& d) { keep_lines(d, "marker_backsolve.inp", 1); }, 1, Stream::err,
       io_error(24, "end-of-file during read", 1, "marker_backsolve.inp"), kNone, {},
       " marker_backsolve.inp ends after line           1; line           2 holds the name of the genotype file, or no.\n"},
      {"unsupported G-matrix type", [](auto& d) { replace_line(d, "marker_backsolve.inp", 6, "VANRADEN"); }, 9,
       Stream::out,
       "  The type of G-matrix as indicated on line 6 of marker_backsolve.inp:VANRADEN \n"
       "   is not supported.\n"
       "  Program is stopped!\n",
       kNone},
      // The type is checked before any other input is looked for: none is there.
      {"unsupported G-matrix type, the parameter file alone",
       [](auto& d) {
         // The names are collected before anything is deleted, so the directory is not changed
         // while it is walked. A folder sorts before its contents; by the time those come up they
         // are gone, and remove_all takes a missing path without complaint.
         for (const std::string& name : listing(d)) fs::remove_all(d / name);
         d.write("marker_backsolve.inp",
                 "dgv.txt\ngenotypes.txt RP\n2\n3\n1\nVanRaden1\ncompute_SNP_effects\nvantor\n");
       },
       9, Stream::out,
       "  The type of G-matrix as indicated on line 6 of marker_backsolve.inp:VanRaden1\n"
       "   is not supported.\n"
       "  Program is stopped!\n",
       kNone, {}, {}, {}, true},
      {"letter in the first trait column", [](auto& d) { replace_line(d, "marker_backsolve.inp", 3, "2x"); }, 1,
       Stream::err, io_error(64, "input conversion error", 1, "marker_backsolve.inp"), kNone, {},
       " Line 3 of marker_backsolve.inp holds \"2x\", where the DGV file column of the first trait (an "
       "integer) is expected.\n"},
      {"letter in the thread count", [](auto& d) { replace_line(d, "marker_backsolve.inp", 5, "one"); }, 1,
       Stream::err, io_error(64, "input conversion error", 1, "marker_backsolve.inp"), kNone, {},
       " Line 5 of marker_backsolve.inp holds \"one\", where the number of threads (an integer) is expected.\n"},
      {"a blank line 3 shifts the lines after it", [](auto& d) { replace_line(d, "marker_backsolve.inp", 3, ""); }, 1,
       Stream::err, io_error(64, "input conversion error", 1, "marker_backsolve.inp"), kNone, {},
       " Line 6 of marker_backsolve.inp holds \"VanRaden2\", where the number of threads (an integer) of "
       "line 5 is expected.\n"},
      {"unterminated quote in the DGV file name", [](auto& d) { replace_line(d, "marker_backsolve.inp", 1, "'dgv.txt"); },
       1, Stream::err, io_error(59, "list-directed I/O syntax error", 1, "marker_backsolve.inp"), kNone, {},
       " Line 1 of marker_backsolve.inp holds \"'dgv.txt\", where the name of the DGV file is expected.\n"},
      {"VanRaden followed by the method's number", [](auto& d) { replace_line(d, "marker_backsolve.inp", 6, "VanRaden 2"); },
       9, Stream::out,
       " Line 6 of marker_backsolve.inp holds the G-matrix type \"VanRaden\" followed by \"2\",\n"
       " but the method's number belongs in its word: VanRaden2 for the second method of VanRaden (2008), VanRaden "
       "alone for the first.\n"
       " Program is stopped!\n",
       kNone},
      {"the mode word in other capitals",
       [](auto& d) { replace_line(d, "marker_backsolve.inp", 7, "read_snp_effects"); }, 9, Stream::out,
       " Line 7 of marker_backsolve.inp holds the mode word \"read_snp_effects\",\n"
       " but stored SNP effects are read with read_SNP_effects, written with these capitals; any other word computes "
       "them.\n"
       " Program is stopped!\n",
       kNone},
      {"the report asked for as rp", [](auto& d) { replace_line(d, "marker_backsolve.inp", 2, "genotypes.txt rp"); },
       0, Stream::out, "   Correlation for trait   1, is:  1.000000\n", kAll},
      {"first trait column after the last",
       [](auto& d) {
         // Both lines have to change: the run's columns are 4 and 5, and with 3 and 2 the count is
         // 2 - 3 + 1 = 0 traits. Column 3 is still beyond the ID in column 1, so the complaint
         // about that column does not come first.
         replace_line(d, "marker_backsolve.inp", 3, "3");
         replace_line(d, "marker_backsolve.inp", 4, "2");
       },
       9, Stream::out,
       " The first trait column on line 3 of marker_backsolve.inp is           3,\n"
       " after the last trait column on line 4,           2: the run has no trait.\n"
       " Program is stopped!\n",
       kNone},
      {"a thousand traits", [](auto& d) { replace_line(d, "marker_backsolve.inp", 4, "1003"); }, 9, Stream::out,
       " The trait columns on lines 3 and 4 of marker_backsolve.inp give        1000 traits,\n"
       " but SNP-effects.txt and GEBVs.txt hold at most         999 traits.\n"
       " Program is stopped!\n",
       kNone},
      // The name cut to 60 characters would name this other file, which would be read.
      {"DGV file name over 60 characters",
       [](auto& d) {
         // The copy has the name that remains after a cut at 60 characters, so a program that cut
         // the name would find it and carry on. The name asked for has 60 + 4 = 64 characters, the
         // number in the message, and the message itself shows the first 60 and dots.
         const std::string name(60, 'd');
         d.write(name, d.read("dgv.txt"));
         replace_line(d, "marker_backsolve.inp", 1, name + ".txt");
       },
       9, Stream::out,
       "  The file name on line 1 of marker_backsolve.inp,\n"
       "   " + std::string(60, 'd') + "...,\n"
       "   has          64 characters; a file name may have at most          60.\n"
       "  Program is stopped!\n",
       kNone},
      {"genotype file name over 60 characters",
       [](auto& d) { replace_line(d, "marker_backsolve.inp", 2, std::string(70, 'g') + " RP"); }, 9, Stream::out,
       "  The file name on line 2 of marker_backsolve.inp,\n", kNone},
      {"first trait column 1 is the animal ID", [](auto& d) { replace_line(d, "marker_backsolve.inp", 3, "1"); }, 9,
       Stream::out, "line 3 of marker_backsolve.inp", kLog},

      // ---- "ZPZZP-1_first_10_lines.txt", unit 3 ----
      {"dimension file missing", [](auto& d) { remove(d, "ZPZZP-1_first_10_lines.txt"); }, 1, Stream::err,
       io_error(29, "file not found", 3, "ZPZZP-1_first_10_lines.txt"), kLog},
      {"dimension file empty", [](auto& d) { d.write("ZPZZP-1_first_10_lines.txt", ""); }, 1, Stream::err,
       io_error(24, "end-of-file during read", 3, "ZPZZP-1_first_10_lines.txt"), kLog},
      {"dimension file with two counts", [](auto& d) { d.write("ZPZZP-1_first_10_lines.txt", "16 8\n"); }, 1,
       Stream::err, io_error(24, "end-of-file during read", 3, "ZPZZP-1_first_10_lines.txt"), kLog},
      {"letter in a count", [](auto& d) { d.write("ZPZZP-1_first_10_lines.txt", "16 8 l6\n"); }, 1, Stream::err,
       io_error(64, "input conversion error", 3, "ZPZZP-1_first_10_lines.txt"), kLog},
      {"count beyond 32 bits", [](auto& d) { d.write("ZPZZP-1_first_10_lines.txt", "16 8 4294967312\n"); }, 1,
       Stream::err, io_error(64, "input conversion error", 3, "ZPZZP-1_first_10_lines.txt"), kLog},
      {"negative matrix row count", [](auto& d) { d.write("ZPZZP-1_first_10_lines.txt", "-16 8 16\n"); }, 9,
       Stream::out, " ZPZZP-1_first_10_lines.txt gives         -16 matrix SNPs,\n", kLog},
      {"negative animal count", [](auto& d) { d.write("ZPZZP-1_first_10_lines.txt", "16 -8 16\n"); }, 9,
       Stream::out, " ZPZZP-1_first_10_lines.txt gives          -8 matrix animals,\n", kLog},
      {"negative locus count", [](auto& d) { d.write("ZPZZP-1_first_10_lines.txt", "16 8 -16\n"); }, 9,
       Stream::out, " ZPZZP-1_first_10_lines.txt gives         -16 SNPs,\n", kLog},
      {"more matrix rows than loci", [](auto& d) { d.write("ZPZZP-1_first_10_lines.txt", "16 8 15\n"); }, 9,
       Stream::out,
       " ZPZZP-1_first_10_lines.txt gives the matrix          16 SNPs,\n"
       " more than the          15 SNPs of the whole genotype set.\n"
       " Program is stopped!\n",
       kLog},
      {"more matrix animals than IDs", [](auto& d) { d.write("ZPZZP-1_first_10_lines.txt", "16 9 16\n"); }, 9,
       Stream::out,
       " Animal_ID_in_ZPZZP-1.txt ends after line 9 with 8 IDs,\n"
       " but ZPZZP-1_first_10_lines.txt gives 9 matrix animals: the counts do not fit the ID list.\n"
       " Program is stopped!\n",
       kLog},
      {"matrix SNPs and animals swapped", [](auto& d) { d.write("ZPZZP-1_first_10_lines.txt", "8 16 16\n"); }, 9,
       Stream::out,
       " Animal_ID_in_ZPZZP-1.txt ends after line 9 with 8 IDs,\n"
       " but ZPZZP-1_first_10_lines.txt gives 16 matrix animals: the counts do not fit the ID list.\n"
       " Its first count, 8, fits the list: the first count is the matrix SNPs, the second its animals.\n"
       " Program is stopped!\n",
       kLog},

      // ---- "Animal_ID_in_ZPZZP-1.txt", unit 4 ----
      {"ID list missing", [](auto& d) { remove(d, "Animal_ID_in_ZPZZP-1.txt"); }, 9, Stream::out,
       " Problem opening input file  Animal_ID_in_ZPZZP-1.txt!\n Program is stopped!\n", kLog},
      {"ID list empty", [](auto& d) { d.write("Animal_ID_in_ZPZZP-1.txt", ""); }, 1, Stream::err,
       io_error(24, "end-of-file during read", 4, "Animal_ID_in_ZPZZP-1.txt"), kLog},
      {"ID list cut after 5 IDs", [](auto& d) { keep_lines(d, "Animal_ID_in_ZPZZP-1.txt", 6); }, 9, Stream::out,
       " Animal_ID_in_ZPZZP-1.txt ends after line 6 with 5 IDs,\n"
       " but ZPZZP-1_first_10_lines.txt gives 8 matrix animals: the counts do not fit the ID list.\n"
       " Program is stopped!\n",
       kLog},
      {"ID list without its heading line",
       [](auto& d) {
         const std::string ids = d.read("Animal_ID_in_ZPZZP-1.txt");
         // Drops the text up to and including the first newline. Eight lines remain; the program
         // takes the first as the heading and reads 7 IDs, one fewer than the matrix's 8 animals,
         // which is how the missing heading comes to light.
         d.write("Animal_ID_in_ZPZZP-1.txt", ids.substr(ids.find('\n') + 1));
       },
       9, Stream::out,
       " Line 1 of Animal_ID_in_ZPZZP-1.txt holds the ID 887656353 where its heading line belongs, and 7 IDs follow "
       "it;\n"
       " ZPZZP-1_first_10_lines.txt gives 8 matrix animals: the file has no heading line. Add one: line 1 is never "
       "read as an ID.\n"
       " Program is stopped!\n",
       kLog},
      {"ID list ID below its field", [](auto& d) { replace_line(d, "Animal_ID_in_ZPZZP-1.txt", 3, "-1000000000"); }, 9,
       Stream::out,
       " Line           3 of Animal_ID_in_ZPZZP-1.txt holds the animal ID -1000000000,\n"
       " but an animal ID must be at least  -999999999 to fit its field in GEBVs.txt.\n"
       " Program is stopped!\n",
       kLog},
      {"letter in an ID", [](auto& d) { replace_line(d, "Animal_ID_in_ZPZZP-1.txt", 3, "4513086l"); }, 1,
       Stream::err, io_error(64, "input conversion error", 4, "Animal_ID_in_ZPZZP-1.txt"), kLog},
      {"more IDs than matrix animals", [](auto& d) { append_line(d, "Animal_ID_in_ZPZZP-1.txt", "12345678"); }, 0,
       Stream::out,
       " Warning: Animal_ID_in_ZPZZP-1.txt lists 9 IDs, ZPZZP-1_first_10_lines.txt gives 8 animals: it may not "
       "describe this matrix.\n",
       kAll, {}, {},
       " Warning: Animal_ID_in_ZPZZP-1.txt lists 9 IDs, ZPZZP-1_first_10_lines.txt gives 8 animals: it may not "
       "describe this matrix.\n"},

      // ---- the DGV file, unit 2 ----
      {"DGV file missing", [](auto& d) { remove(d, "dgv.txt"); }, 9, Stream::out,
       " Problem opening input file  dgv.txt!\n Program is stopped!\n", kLog},
      {"DGV file empty", [](auto& d) { d.write("dgv.txt", ""); }, 9, Stream::out,
       "           0 animals were detected in file dgv.txt" + std::string(53, ' ') + "\n"
       " The number of animals in file dgv.txt" + std::string(53, ' ') + " was            0\n"
       "  being smaller than the number of animals in ZPZZP-1.bin.\n"
       " The results are therefore unreliable, and the program is stopped.\n",
       kLog},
      {"DGV file cut after 5 lines", [](auto& d) { keep_lines(d, "dgv.txt", 5); }, 9, Stream::out,
       " was            5\n", kLog},
      {"letter in a DGV ends the data", [](auto& d) { replace_line(d, "dgv.txt", 3, "88774412 -4.25 -7.O"); }, 9,
       Stream::out, "           2 animals were detected in file dgv.txt", kLog},
      {"DGV line ending before the last trait column", [](auto& d) { keep_words(d, "dgv.txt", 4, 2); }, 9,
       Stream::out,
       " Line           4 of dgv.txt ends after           2 values,\n"
       " but the last trait column on line 4 of marker_backsolve.inp is           5: each animal line must hold the "
       "ID and the values up to that column.\n"
       " Program is stopped!\n",
       kLog},
      {"DGV heading line", [](auto& d) { d.write("dgv.txt", "ID trait1 trait2\n" + d.read("dgv.txt")); }, 9,
       Stream::out,
       " The results are therefore unreliable, and the program is stopped.\n"
       " Line 1 of dgv.txt is not an animal line: its first value, \"ID\", is not an animal ID (an integer within 32 "
       "bits); the DGV file has no heading line.\n",
       kLog},
      {"DGV with semicolons and decimal commas",
       [](auto& d) {
         // A value such as 0.53 becomes 0,53 and the blanks between the values become semicolons,
         // the form a spreadsheet writes where the comma is the decimal sign. Since a comma alone
         // is accepted as a separator, it is the semicolons that the message speaks of.
         std::string text = d.read("dgv.txt");
         std::replace(text.begin(), text.end(), '.', ',');
         std::replace(text.begin(), text.end(), ' ', ';');
         d.write("dgv.txt", text);
       },
       9, Stream::out,
       " Line 1 of dgv.txt is not an animal line: its values are separated by semicolons, as where a comma is the "
       "decimal separator; write decimal points, and blanks, tabs or commas between the values.\n",
       kLog},
      {"DGV with a UTF-16 byte-order mark", [](auto& d) { d.write("dgv.txt", "\xFF\xFE" + d.read("dgv.txt")); }, 9,
       Stream::out,
       " Line 1 of dgv.txt is not an animal line: it begins with a UTF-16 byte-order mark; save the file as plain text "
       "(ASCII or UTF-8).\n",
       kLog},
      {"NaN as a DGV", [](auto& d) { replace_word(d, "dgv.txt", 3, 3, "NaN"); }, 9, Stream::out,
       " Line           3 of dgv.txt holds \"NaN\" in column           4,\n"
       " but a DGV must be a finite number.\n"
       " Program is stopped!\n",
       kLog},
      {"infinity as a DGV", [](auto& d) { replace_word(d, "dgv.txt", 6, 4, "-Inf"); }, 9, Stream::out,
       " Line           6 of dgv.txt holds \"-Inf\" in column           5,\n", kLog},
      {"DGV decimal comma on one line", [](auto& d) { replace_word(d, "dgv.txt", 4, 3, "89,77703625"); }, 9,
       Stream::out,
       " Line           4 of dgv.txt holds           6 values, but line           1, the first animal line, holds"
       "           5:\n"
       " every animal line must hold the same columns.\n"
       " Line 4 holds \"89,77703625\": a comma between digits separates two values. Write decimal points.\n"
       " Program is stopped!\n",
       kLog},
      {"NA as a DGV on line 7", [](auto& d) { replace_word(d, "dgv.txt", 7, 3, "NA"); }, 9, Stream::out,
       "           6 animals were detected in file dgv.txt" + std::string(53, ' ') + "\n"
       " The number of animals in file dgv.txt" + std::string(53, ' ') + " was            6\n"
       "  being smaller than the number of animals in ZPZZP-1.bin.\n"
       " The results are therefore unreliable, and the program is stopped.\n"
       " Line 7 of dgv.txt ends the animal lines: value 4, \"NA\", is not a number.\n",
       kLog},
      {"DGV animal listed twice",
       [](auto& d) { append_line(d, "dgv.txt", "1633244663 0.53 2018 104.1 68.7"); }, 9, Stream::out,
       " Line           9 of dgv.txt gives the DGVs of animal  1633244663 again, after line           2,\n"
       " but each animal must have one line: which of the two holds its DGVs?\n"
       " Program is stopped!\n",
       kLog},
      {"DGV ID below its field", [](auto& d) { replace_word(d, "dgv.txt", 5, 0, "-1000000000"); }, 9, Stream::out,
       " Line           5 of dgv.txt holds the animal ID -1000000000,\n"
       " but an animal ID must be at least  -999999999 to fit its field in GEBVs.txt.\n"
       " Program is stopped!\n",
       kLog},
      // A finite DGV whose effects SNP-effects.txt cannot take (the intercept is near
      // -5e298): the file fails at its first such value, and the run publishes nothing.
      {"a DGV of 1e300", [](auto& d) { replace_word(d, "dgv.txt", 3, 3, "1e300"); }, 1, Stream::err,
       io_error(63, "output conversion error", 5, "SNP-effects.txt"), kLog, {},
       " Start writing SNP-effects to file\n Line           1 of SNP-effects.txt would hold -5.00"},

      // ---- "genotype_statistics.txt", unit 54 ----
      {"statistics missing", [](auto& d) { remove(d, "genotype_statistics.txt"); }, 1, Stream::err,
       io_error(29, "file not found", 54, "genotype_statistics.txt"), kLog},
      {"statistics empty", [](auto& d) { d.write("genotype_statistics.txt", ""); }, 1, Stream::err,
       io_error(24, "end-of-file during read", 54, "genotype_statistics.txt"), kLog},
      {"statistics with 4 columns", [](auto& d) { replace_line(d, "genotype_statistics.txt", 1, "1 0.5 0.5 0"); }, 9,
       Stream::out,
       " The first line of genotype_statistics.txt contains            4 columns,\n"
       "  but should contain 3 (for genotypes) or 5 (for alleles) columns.\n",
       kLog},
      {"statistics with tabs",  // a tab separates the columns, as in every other input
       [](auto& d) {
         // Replaces the blanks one for one, so the number of columns is unchanged and a normal run
         // with all its outputs is expected.
         std::string text = d.read("genotype_statistics.txt");
         std::replace(text.begin(), text.end(), ' ', '\t');
         d.write("genotype_statistics.txt", text);
       },
       0, Stream::out, "         8 genotypes were read from file", kAll},
      {"statistics with a comma on line 1", [](auto& d) { replace_line(d, "genotype_statistics.txt", 1, "1,0.5,0.5"); },
       9, Stream::out, " The first line of genotype_statistics.txt contains            1 columns,\n", kLog},
      {"counts naming one locus more than the statistics",
       [](auto& d) { d.write("ZPZZP-1_first_10_lines.txt", "16 8 17\n"); }, 9, Stream::out,
       " No line of genotype_statistics.txt names the locus          17, the last of the          17 SNPs that "
       "ZPZZP-1_first_10_lines.txt gives,\n"
       " though its lines up to line          16 name every other locus. Does the SNP count of "
       "ZPZZP-1_first_10_lines.txt name one locus too many, or is a line missing from genotype_statistics.txt?\n"
       " Program is stopped!\n",
       kLog},
      {"statistics with a line too many", [](auto& d) { append_line(d, "genotype_statistics.txt", "17 0.5 0.5"); }, 9,
       Stream::out,
       "  The file genotype_statistics.txt contains           17 SNPs\n"
       "    while only           16 are expected!\n"
       "  Program is stopped.\n",
       kLog},
      {"statistics locus beyond the loci", [](auto& d) { replace_line(d, "genotype_statistics.txt", 5, "17 1.5 0.5"); },
       9, Stream::out, "genotype_statistics.txt names the locus          17", kLog},
      {"statistics shorter than the matrix rows",  // 16 matrix rows of 20 loci: lines 1 to 16 name their loci
       [](auto& d) {
         d.write("ZPZZP-1_first_10_lines.txt", "16 8 20\n");
         keep_lines(d, "genotype_statistics.txt", 10);
       },
       9, Stream::out, "genotype_statistics.txt end after line          10", kLog},
      {"statistics of the matrix rows out of order",
       [](auto& d) {
         d.write("ZPZZP-1_first_10_lines.txt", "16 8 20\n");
         replace_line(d, "genotype_statistics.txt", 6, "3 1.0 0.5");
       },
       9, Stream::out, "Line           6 of genotype_statistics.txt names the locus           3", kLog},
      {"statistics locus 0", [](auto& d) { replace_line(d, "genotype_statistics.txt", 5, "0 1.5 0.5"); }, 9,
       Stream::out, "genotype_statistics.txt names the locus           0", kLog},
      {"NaN as a locus mean", [](auto& d) { replace_line(d, "genotype_statistics.txt", 3, "3 nan 0.5"); }, 9,
       Stream::out,
       " Line           3 of genotype_statistics.txt holds \"nan\" in column           2,\n"
       " but a locus mean must be a finite number.\n"
       " Program is stopped!\n",
       kLog},
      {"infinite locus SD", [](auto& d) { replace_line(d, "genotype_statistics.txt", 4, "4 1.0 Infinity"); }, 9,
       Stream::out,
       " Line           4 of genotype_statistics.txt holds \"Infinity\" in column           3,\n"
       " but a locus SD must be a finite number.\n",
       kLog},
      {"negative locus SD", [](auto& d) { replace_line(d, "genotype_statistics.txt", 5, "5 1.0 -0.5"); }, 9,
       Stream::out,
       " Line           5 of genotype_statistics.txt holds \"-0.5\" in column           3,\n"
       " but a standard deviation cannot be negative.\n"
       " Program is stopped!\n",
       kLog},
      {"statistics naming a locus twice and another not",
       [](auto& d) { replace_line(d, "genotype_statistics.txt", 5, "6 1.0 0.5"); }, 9, Stream::out,
       " No line of genotype_statistics.txt names the locus           5,\n"
       " but the matrix covers all          16 loci (ZPZZP-1_first_10_lines.txt): each needs its mean and SD.\n"
       " Program is stopped!\n",
       kLog},
      {"statistics without their last line", [](auto& d) { keep_lines(d, "genotype_statistics.txt", 15); }, 9,
       Stream::out, " No line of genotype_statistics.txt names the locus          16,\n", kLog},

      // ---- "ZPZZP-1.bin", unit 4 ----
      {"matrix missing", [](auto& d) { remove(d, "ZPZZP-1.bin"); }, 1, Stream::err,
       io_error(29, "file not found", 4, "ZPZZP-1.bin"), kLog},
      {"matrix empty", [](auto& d) { d.write("ZPZZP-1.bin", ""); }, 1, Stream::err,
       io_error(24, "end-of-file during read", 4, "ZPZZP-1.bin"), kLog},
      {"matrix cut inside its data", [](auto& d) { keep_bytes(d, "ZPZZP-1.bin", 500); }, 1, Stream::err,
       io_error(24, "end-of-file during read", 4, "ZPZZP-1.bin"), kLog},
      {"matrix cut inside its first marker", [](auto& d) { keep_bytes(d, "ZPZZP-1.bin", 3); }, 1, Stream::err,
       io_error(24, "end-of-file during read", 4, "ZPZZP-1.bin"), kLog},
      {"matrix record one element short",
       [](auto& d) {
         std::string bytes = d.read("ZPZZP-1.bin");
         // 127 values make 127 * 8 = 1016 bytes. 127 can be divided by neither 8 nor 16, so no
         // other count of SNPs or of animals explains the record, and the message says so. Compare
         // the row with counts 15 and 8, where 128 / 8 = 16 SNPs would fit.
         std::vector<double> values(16 * 8 - 1, 0.125);
         d.write("ZPZZP-1.bin", matrix_record(values));
       },
       9, Stream::out,
       " ZPZZP-1.bin's first record holds 1016 bytes, but ZPZZP-1_first_10_lines.txt gives 16 matrix SNPs of 8 "
       "animals, 1024 bytes.\n"
       " The counts cannot describe this matrix: no count of SNPs for 8 animals and no count of animals for 16 SNPs "
       "fits its 127 values.\n"
       " Program is stopped!\n",
       kLog},
      {"matrix record a value longer than the matrix", [](auto& d) { lengthen_matrix(d, 1); }, 9, Stream::out,
       " ZPZZP-1.bin's first record holds 1032 bytes, but ZPZZP-1_first_10_lines.txt gives 16 matrix SNPs of 8 "
       "animals, 1024 bytes.\n"
       " The counts cannot describe this matrix: no count of SNPs for 8 animals and no count of animals for 16 SNPs "
       "fits its 129 values.\n",
       kLog},
      {"matrix of a locus more than the counts",  // 15 matrix rows of the 16 loci: every column read shifted
       [](auto& d) { d.write("ZPZZP-1_first_10_lines.txt", "15 8 16\n"); }, 9, Stream::out,
       " ZPZZP-1.bin's first record holds 1024 bytes, but ZPZZP-1_first_10_lines.txt gives 15 matrix SNPs of 8 "
       "animals, 960 bytes.\n"
       " The counts cannot describe this matrix: 16 SNPs of 8 animals would fit its 128 values.\n"
       " Program is stopped!\n",
       kLog},
      {"matrix record a column longer than the matrix", [](auto& d) { lengthen_matrix(d, 16); }, 0, Stream::out,
       " Warning: ZPZZP-1.bin's first record holds 1152 bytes, ZPZZP-1_first_10_lines.txt gives 1024: it may not "
       "describe this matrix.\n",
       kAll, {}, {},
       " Warning: ZPZZP-1.bin's first record holds 1152 bytes, ZPZZP-1_first_10_lines.txt gives 1024: it may not "
       "describe this matrix.\n"},
      {"matrix with 8-byte record markers",
       [](auto& d) {
         // Takes the 1024 data bytes from between the two 4-byte markers, so that the values stay
         // the good ones and the markers alone are in question.
         const std::string data = d.read("ZPZZP-1.bin").substr(4, 1024);
         // The length 8 has to be given: without it the string would end at its first zero byte.
         // The second byte is 4, so the value is 4 * 256 = 1024. Its first four bytes alone also
         // read as 1024, which means that the fault cannot be seen from the leading length by
         // itself.
         const std::string marker("\0\4\0\0\0\0\0\0", 8);  // 1024, little-endian
         d.write("ZPZZP-1.bin", marker + data + marker);
       },
       9, Stream::out,
       " The record markers of ZPZZP-1.bin are 8 bytes long, but this program reads 4-byte little-endian record "
       "lengths.\n"
       " Write the file with 4-byte record markers.\n"
       " Program is stopped!\n",
       kLog},
      {"matrix with big-endian record markers",
       [](auto& d) {
         const std::string data = d.read("ZPZZP-1.bin").substr(4, 1024);
         // Again the length must be given because of the zero bytes. Read as big-endian this is 4
         // * 256 = 1024; read as little-endian it would be 4 * 65536 = 262144, a length that the
         // file does not have.
         const std::string marker("\0\0\4\0", 4);  // 1024, big-endian
         d.write("ZPZZP-1.bin", marker + data + marker);
       },
       9, Stream::out,
       " The record markers of ZPZZP-1.bin are big-endian, but this program reads 4-byte little-endian record "
       "lengths.\n"
       " Write the file in little-endian byte order, its values included.\n"
       " Program is stopped!\n",
       kLog},
      {"NaN in the matrix",
       [](auto& d) {
         std::string bytes = d.read("ZPZZP-1.bin");
         const double nan = std::numeric_limits<double>::quiet_NaN();
         // The matrix is stored by columns, one column of 16 locus rows per animal. Two full
         // columns and four rows come first: 2 * 16 + 4 = 36 values, 288 bytes, plus the 4-byte
         // marker gives byte 292. The message counts from 1 and so names row 5 of column 3.
         std::memcpy(bytes.data() + 4 + (2 * 16 + 4) * sizeof(double), &nan, sizeof nan);  // row 5 of column 3
         d.write("ZPZZP-1.bin", bytes);
       },
       9, Stream::out,
       " ZPZZP-1.bin holds NaN in locus row           5 of animal column           3 (animal   425583793),\n"
       " but every value of the matrix must be a finite number.\n"
       " Program is stopped!\n",
       kLog},
      {"matrix record going on in a second subrecord",
       [](auto& d) {
         // Makes the 9-column record first, then reads its values back to write them again in two
         // pieces.
         lengthen_matrix(d, 16);
         const std::string bytes = d.read("ZPZZP-1.bin");
         std::vector<double> values(16 * 9);
         std::memcpy(values.data(), bytes.data() + 4, values.size() * sizeof(double));
         // The first piece ends after 1000 bytes, or 125 values, inside the eighth column and
         // before the 1024 bytes that the run needs. The reader has to go on into the second piece
         // to complete the matrix, and the warning must give the length of both pieces together,
         // 1152, not 1000.
         d.write("ZPZZP-1.bin", matrix_record(values, {1000}));
       },
       0, Stream::out, " Warning: ZPZZP-1.bin's first record holds 1152 bytes, ZPZZP-1_first_10_lines.txt gives 1024",
       kAll},
      {"matrix continued in a subrecord that is missing",
       [](auto& d) { d.write("ZPZZP-1.bin", matrix_record(std::vector<double>(16 * 8, 0.5), {800}).substr(0, 808)); },
       1, Stream::err, io_error(24, "end-of-file during read", 4, "ZPZZP-1.bin"), kLog},

      // ---- the genotype file, unit 2: read after "SNP-effects.txt" and the single-SNP files are ----
      // ---- written; a stop there publishes neither, and the earlier run's stay as they were ----
      {"genotype file missing", [](auto& d) { remove(d, "genotypes.txt"); }, 1, Stream::err,
       io_error(29, "file not found", 2, "genotypes.txt"), kLog},
      {"genotype file empty", [](auto& d) { d.write("genotypes.txt", ""); }, 1, Stream::err,
       io_error(24, "end-of-file during read", 2, "genotypes.txt"), kLog},
      {"genotype file cut inside line 5",
       [](auto& d) {
         keep_lines(d, "genotypes.txt", 5);
         keep_bytes(d, "genotypes.txt", d.read("genotypes.txt").size() - 10);
       },
       9, Stream::out, "Genotype file genotypes.txt, line 5", kLog},
      {"letter among the codes",
       [](auto& d) {
         std::string line = split_lines(d.read("genotypes.txt")).at(2);
         // The line ends with a code, a blank and a code, so size - 3 is the code before the last.
         // The number of codes stays 16, and the letter is the one thing wrong with the line.
         line[line.size() - 3] = 'x';
         replace_line(d, "genotypes.txt", 3, line);
       },
       9, Stream::out, "Genotype file genotypes.txt, line 3", kLog},
      {"a code too few",
       [](auto& d) {
         std::string line = split_lines(d.read("genotypes.txt")).at(3);
         // Removes the last code and the blank before it, which leaves 15 codes.
         replace_line(d, "genotypes.txt", 4, line.substr(0, line.size() - 2));
       },
       9, Stream::out, "Genotype file genotypes.txt, line 4", kLog},
      {"a code too many", [](auto& d) { replace_line(d, "genotypes.txt", 6, split_lines(d.read("genotypes.txt")).at(5) + " 1"); },
       9, Stream::out, "Genotype file genotypes.txt, line 6", kLog},
      // A .bed counting the other allele at four loci whose means lie far from 1 (those of
      // the eight animals the statistics come from): more than chance gives.
      {"a .bed counting the other allele at 4 of 16 loci", [](auto& d) { make_bed(d, {2, 5, 10, 12}); }, 9,
       Stream::out,
       " The genotype file young.bed seems to count the other allele at 4 of 16 loci (25.00%):\n"
       " their mean genotype is nearer 2 - mean than the mean of genotype_statistics.txt,\n"
       " first at loci 2 (snp2), 5 (snp5), 10 (snp10), 12 (snp12) (all of them in "
       "WARNING_ERROR_marker_backsolv.log).\n"
       " Name each locus's counted allele with --map and the evaluation's .bim file (its first allele is counted).\n"
       " Program is stopped!\n",
       kLog, {}, {},
       " Counted-allele check of young.bed: 4 of 16 loci nearer the flipped mean genotype (locus, name, mean in the "
       "file, mean in genotype_statistics.txt):\n"
       " 2 snp2 0.1250 1.8750\n 5 snp5 1.7500 0.2500\n 10 snp10 1.7500 0.2500\n 12 snp12 1.8750 0.1250\n"},
      {"a .bim going back in position",
       [](auto& d) {
         // The empty set picks the form that runs plink2, with no locus flipped. The run is
         // therefore expected to report 0 of 16 loci in its counted-allele check.
         make_bed(d, {});
         // Position 3 follows position 6 of the variant before it. The name and the alleles are
         // those the line had, so nothing but the order is odd, and that earns a warning, not a
         // stop: status 0 and the full set of outputs.
         replace_line(d, "young.bim", 7, "1\tsnp7\t0\t3\tC\tA");
       },
       0, Stream::out,
       " Warning: the variant snp7 (locus 7, chromosome 1, position 3) of young.bed follows position 6 (snp6) on its "
       "chromosome: the variants are taken as the loci in file order.\n"
       "  Counted-allele check: 0 of 16 loci (0.00%) nearer the flipped mean genotype.\n",
       kAll, {}, {},
       " Warning: the variant snp7 (locus 7, chromosome 1, position 3) of young.bed follows position 6 (snp6) on its "
       "chromosome: the variants are taken as the loci in file order.\n"},
      {"fixed layout: a line one column short",
       [](auto& d) {
         d.write("genotypes.txt", d.read("genotypes_fixed.txt"));
         std::string line = split_lines(d.read("genotypes.txt")).at(1);
         replace_line(d, "genotypes.txt", 2, line.substr(0, line.size() - 1));
       },
       9, Stream::out, "Genotype file genotypes.txt, line 2", kLog},
      {"fixed layout: a tab between ID and codes on line 1",
       [](auto& d) {
         d.write("genotypes.txt", d.read("genotypes_fixed.txt"));
         std::string line = split_lines(d.read("genotypes.txt")).at(0);
         // The ID may have blanks before it, so the search passes those first and then takes the
         // first blank after the ID. A blank in front of the ID must stay where it is.
         line[line.find(' ', line.find_first_not_of(' '))] = '\t';
         replace_line(d, "genotypes.txt", 1, line);  // one word: read as the separated layout
       },
       9, Stream::out, "Genotype file genotypes.txt, line 1", kLog},
      {"fixed layout: ID field over 99 columns",
       [](auto& d) {
         std::string text;
         // The 100 blanks move the end of the ID from column 10 to column 110. Each line gets the
         // same number, so the columns agree from line to line and the width of the ID field is
         // the one thing out of range.
         for (const std::string& line : split_lines(d.read("genotypes_fixed.txt"))) text += std::string(100, ' ') + line + "\n";
         d.write("genotypes.txt", text);
       },
       9, Stream::out, "Genotype file genotypes.txt, line 1", kLog},
      {"genotype code -9 of another tool", [](auto& d) { replace_word(d, "genotypes.txt", 3, 5, "-9"); }, 9,
       Stream::out,
       "Genotype file genotypes.txt, line 3 (animal 3):\n"
       "  code 5, \"-9\" in column 19, is negative: a code above 2.9999 (such as 5 or 9) marks a missing "
       "genotype.\n",
       kLog},
      {"NaN as a genotype code", [](auto& d) { replace_word(d, "genotypes.txt", 4, 2, "NaN"); }, 9, Stream::out,
       "Genotype file genotypes.txt, line 4 (animal 4):\n  code 2, \"NaN\" in column 13, is not a finite number.\n",
       kLog},
      {"allele pairs on two lines per animal", make_allele_pairs, 0, Stream::out,
       "         8 genotypes were read from file", kAll},
      {"allele pair of two animals",
       [](auto& d) {
         make_allele_pairs(d);
         replace_word(d, "genotypes.txt", 6, 0, "12345678");
       },
       9, Stream::out, "Genotype file genotypes.txt, line 6 (animal 3):\n  its ID, 12345678, differs from the ID ",
       kLog},
      {"more loci than the genotype lines hold",
       [](auto& d) {
         // The statistics get a seventeenth line to match the count. Without it the run would stop
         // at the statistics, as an earlier row shows, and would not reach the genotype file whose
         // lines hold 16 codes.
         d.write("ZPZZP-1_first_10_lines.txt", "16 8 17\n");
         append_line(d, "genotype_statistics.txt", "17 1.0 0.5");
       },
       9, Stream::out, "Genotype file genotypes.txt, line 1", kLog},
      {"ID on two lines of the genotype file",
       [](auto& d) {
         // The two lines are three apart, so comparing an ID with that of the line before would
         // not find the repeat. The message has to name both lines, the later one first.
         replace_word(d, "genotypes.txt", 2, 0, "4242");
         replace_word(d, "genotypes.txt", 5, 0, "4242");
       },
       9, Stream::out,
       " Genotype file genotypes.txt, line 5 (animal 5):\n  its ID, 4242, is also that of line 2: every animal is "
       "listed once.\n Program is stopped!\n",
       kLog},
      {"allele pairs on two lines read with the statistics of genotype codes",
       [](auto& d) {
         // Read before make_allele_pairs() rewrites both files, and put back after it. The
         // genotype file then holds two lines per animal while the statistics have their 3 columns
         // again.
         const std::string statistics = d.read("genotype_statistics.txt");
         make_allele_pairs(d);
         d.write("genotype_statistics.txt", statistics);
       },
       9, Stream::out,
       ", is also that of line 1: the first two lines under one ID are allele codes, two lines per animal, which "
       "need the two allele columns of genotype_statistics.txt (5 columns); with its 3 columns every line is read as "
       "one animal's genotype codes.\n Program is stopped!\n",
       kLog, {}, " Genotype file genotypes.txt, line 2 (animal 2):\n  its ID, "},
      {"allele pairs on one line read with the statistics of genotype codes",
       [](auto& d) {
         std::string pairs;
         for (const std::string& line : split_lines(d.read("genotypes.txt"))) {
           const std::vector<std::string_view> words = e2e::split_words(line);
           pairs += words.at(0);
           // Genotype 0, 1 or 2 becomes the alleles 1 1, 1 2 or 2 2 on the same line. The 16 loci
           // give 32 codes after the ID, exactly twice the number expected, and the message
           // explains that as allele codes.
           for (std::size_t i = 1; i < words.size(); ++i) pairs += words[i] == "0" ? " 1 1" : words[i] == "1" ? " 1 2" : " 2 2";
           pairs += "\n";
         }
         d.write("genotypes.txt", pairs);
       },
       9, Stream::out,
       " Genotype file genotypes.txt, line 1 (animal 1):\n  the line holds 32 codes after the ID, but 16 are "
       "expected. Two codes per locus are allele codes, which need the two allele columns of "
       "genotype_statistics.txt (5 columns); with its 3 columns, genotype codes are read.\n",
       kLog},
      {"fixed layout with no blank after the ID",
       [](auto& d) {
         std::string text;
         for (std::string line : split_lines(d.read("genotypes_fixed.txt"))) {
           // Removes the first blank after the ID, so that the ID and the codes run together: 9
           // digits of ID and 16 codes make the word of 25 digits in the message. The lines are
           // copied in the loop because each one is changed.
           line.erase(line.find(' ', line.find_first_not_of(' ')), 1);
           text += line + "\n";
         }
         d.write("genotypes.txt", text);
       },
       9, Stream::out,
       " Genotype file genotypes.txt, line 1:\n  the line is one word of 25 digits, with no blank after the ID: in "
       "the fixed layout a blank separates the ID from the 16 one-digit codes (here after column 10).\n",
       kLog},
      {"genotype ID below -999999999", [](auto& d) { replace_word(d, "genotypes.txt", 3, 0, "-1000000000"); }, 9,
       Stream::out,
       " Genotype file genotypes.txt, line 3 (animal 3):\n  its ID, -1000000000, is below -999999999, the lowest "
       "that the 10 columns of an ID in GEBVs.txt can hold.\n",
       kLog},
      // The report pairs each animal with its own DGV: another order reproduces them as
      // well as matrix order; an animal without one is left out and counted.
      {"genotype file in reverse matrix order",
       [](auto& d) {
         std::vector<std::string> lines = split_lines(d.read("genotypes.txt"));
         // Turns the order of the animals round but keeps each ID with its own codes. A report
         // that paired animals by position would lose its correlation of 1, so the expected lines
         // show that the pairing goes by ID.
         std::reverse(lines.begin(), lines.end());
         d.write("genotypes.txt", join_lines(lines));
       },
       0, Stream::out,
       "  Strong deviations from 1.0 may indicate an error.\n  \n   Correlation for trait   1, is:  1.000000\n"
       "   Correlation for trait   2, is:  1.000000\n",
       kAll},
      {"a genotyped animal without a DGV", [](auto& d) { replace_word(d, "genotypes.txt", 3, 0, "4242"); }, 0,
       Stream::out,
       " The report leaves out 1 animal of the genotype file: its ID is not in Animal_ID_in_ZPZZP-1.txt, so it has "
       "no initial DGV.\n +++++",
       kAll},
      {"genotype file of another animal count",
       [](auto& d) {
         append_line(d, "genotypes.txt", split_lines(d.read("genotypes.txt")).at(0));
         // The added line is a copy of the first, so it needs an ID of its own; otherwise the run
         // would stop because an animal is listed twice, and the different number of animals would
         // not be reached.
         replace_word(d, "genotypes.txt", 9, 0, "4242");
       },
       0, Stream::out, "+ The number of animals in the genotype file \n", kAll},
      {"fewer matrix animals than IDs",  // the eighth DGV line names no matrix animal
       [](auto& d) { d.write("ZPZZP-1_first_10_lines.txt", "16 7 16\n"); }, 0, Stream::out,
       "+ The number of animals in the genotype file \n", kAll},
      {"counts of two thousand million", [](auto& d) { d.write("ZPZZP-1_first_10_lines.txt", "2000000000 2000000000 2000000000\n"); },
       9, Stream::out,
       " Animal_ID_in_ZPZZP-1.txt ends after line 9 with 8 IDs,\n"
       " but ZPZZP-1_first_10_lines.txt gives 2000000000 matrix animals: the counts do not fit the ID list.\n",
       kLog},

      // ---- the outputs ----
      // The disk fills while the last output, GEBVs.txt, is written (a link to the full
      // device stands in its place): the run publishes none of its files, and the earlier
      // run's SNP-effects.txt and single-SNP files stay.
      {"full disk at the last output", [](auto& d) { fs::create_symlink("/dev/full", d / "GEBVs.txt"); }, 1,
       Stream::err,
       io_error(38, "error during write", 8, "GEBVs.txt") + "marker_backsolve: the system reports: No space left on device\n",
       kLog},
      // A file-size limit (ulimit -f) below the first output's size: a failed write like a
      // full disk's, not a signal that kills the run beside its temporary. (Standard output
      // goes to a terminal, as it would, so that the limit meets the output file first.)
      {"file-size limit at the first output", [](auto&) {}, 1, Stream::err,
       io_error(38, "error during write", 5, "SNP-effects.txt") + "marker_backsolve: the system reports: File too large\n",
       kLog, [] {
         // A captured standard output may be a file and would count against the limit too. If it
         // cannot be redirected, _exit leaves the child without running the test program's exit
         // handlers, and 126 differs from the status the row expects, so the case fails.
         if (!freopen("/dev/null", "w", stdout)) _exit(126);
         // An ignored signal stays ignored across exec. Setting the default action means that
         // going over the limit would kill the program, unless the program itself sees to it that
         // the write fails with an error instead.
         signal(SIGXFSZ, SIG_DFL);
         // 200 bytes, less than SNP-effects.txt needs. Soft and hard limit are equal, so the
         // program cannot raise it.
         rlimit limit{200, 200};
         setrlimit(RLIMIT_FSIZE, &limit);
       }},

      // ---- sizes beyond memory ----
      // A garbled locus count asks for 16 GB per locus vector: refused with 41 on a machine
      // with 2 GB, before any of it is touched.
      {"locus count beyond memory",
       [](auto& d) { d.write("ZPZZP-1_first_10_lines.txt", "16 8 2000000000\n"); }, 1, Stream::err,
       "marker_backsolve: error 41: insufficient virtual memory\n", kLog, [] { limit_memory(rlim_t{2} << 30); }},
      // A garbled last trait column: more traits than an output line holds, refused before anything is read.
      {"trait column of two thousand million", [](auto& d) { replace_line(d, "marker_backsolve.inp", 4, "2000000000"); },
       9, Stream::out, " The trait columns on lines 3 and 4 of marker_backsolve.inp give  1999999997 traits,\n", kNone},

      // ---- the genotype file as a VCF or a plink fileset, unit 2 ----
      {"VCF: the same genotypes as the text file", [](auto& d) { make_vcf(d); }, 0, Stream::out,
       "  VCF genotype file: 8 samples, genotypes (GT) read.\n", kAll},
      {"VCF: blank lines at the end are no variants",
       [](auto& d) { make_vcf(d, [](auto& lines) { lines.insert(lines.end(), {"", "\r"}); }); }, 0, Stream::out,
       "  VCF genotype file: 8 samples, genotypes (GT) read.\n", kAll},
      {"VCF: a record cut after CHROM", [](auto& d) { make_vcf(d, [](auto& lines) { lines.at(6) = "1"; }); }, 9,
       Stream::out,
       " Line 7 of genotypes.vcf holds 1 column, but a record of it holds 17, separated by tabs:\n"
       " CHROM, POS, ID, REF, ALT, QUAL, FILTER, INFO, FORMAT and one per sample.\n Program is stopped!\n",
       kLog},
      {"VCF: a blank line before the first record",
       [](auto& d) { make_vcf(d, [](auto& lines) { lines.insert(lines.begin() + 4, ""); }); }, 9, Stream::out,
       " Line 5 of genotypes.vcf is blank, but line 6 holds a record after it: a VCF has no blank line among its "
       "records.\n",
       kLog},
      {"VCF: a haploid call beside diploid calls",
       [](auto& d) { make_vcf(d, [](auto& lines) { lines.at(8).replace(lines.at(8).size() - 3, 3, "1"); }); }, 9,
       Stream::out, "The variant snp5 (locus 5, chromosome 1, position 5) of genotypes.vcf gives sample ", 
       kLog, {}, " the haploid call 1 beside diploid calls:\n"},
      {"VCF: allele 2 at a biallelic site",
       [](auto& d) { make_vcf(d, [](auto& lines) { lines.at(9).replace(lines.at(9).size() - 3, 3, "0/2"); }); }, 9,
       Stream::out, "The variant snp6 (locus 6, chromosome 1, position 6) of genotypes.vcf gives sample ",
       kLog, {},
       " the call 0/2, but allele 2 is not one of the site's:\n it has alleles 0 (REF A) and 1 (ALT C) only.\n"},
      {"VCF: ALT . with a non-reference call",
       [](auto& d) {
         make_vcf(d, [](auto& lines) {
           // Element 4 is the record of locus 1. REF is A, so the first C standing between tabs is
           // the ALT column, which becomes a dot: a site with no second allele.
           lines.at(4).replace(lines.at(4).find("\tC\t"), 3, "\t.\t");
           // Overwrites the last sample's call, so that at least one call names allele 1, whatever
           // genotypes the generated animals have at this locus. An earlier sample may be reported
           // first, which is why the expected text stops before the sample's name.
           lines.at(4).replace(lines.at(4).size() - 3, 3, "0/1");
         });
       },
       9, Stream::out, "The variant snp1 (locus 1, chromosome 1, position 1) of genotypes.vcf gives sample ",
       kLog, {}, " its ALT is \".\", so it has allele 0 (REF A) only.\n"},
      {"VCF: position 0",
       [](auto& d) { make_vcf(d, [](auto& lines) { lines.at(5).replace(0, 3, "1\t0"); }); }, 9, Stream::out,
       " Line 6 of genotypes.vcf: the position \"0\" (POS, column 2) is not a positive integer.\n",
       kLog},
      {"VCF: no sample columns",
       [](auto& d) {
         make_vcf(d, [](auto& lines) {
           // Starts at the #CHROM line and leaves the three meta lines whole. That line is cut
           // before its FORMAT column, and the records before their GT column, so both keep the
           // same 8 columns and the file is consistent apart from having no samples.
           for (std::size_t i = 3; i < lines.size(); ++i) lines[i].resize(lines[i].find("\tGT") == std::string::npos
                                                                             ? lines[i].find("\tFORMAT")
                                                                             : lines[i].find("\tGT"));
         });
       },
       9, Stream::out, " The genotype file genotypes.vcf has no sample columns: its #CHROM line names no animal\n",
       kLog},
      {"VCF: a sample named twice",
       [](auto& d) {
         const std::string second = split_lines(d.read("genotypes.txt")).at(1);
         // The name is copied into a string of its own. The edit below may hold it by reference,
         // because make_vcf() runs the edit before it returns.
         const std::string name(e2e::split_words(second).at(0));
         // Replaces all that follows the last tab of the #CHROM line, the name of sample 8, with
         // that of sample 2. The calls are not touched.
         make_vcf(d, [&name](auto& lines) { lines.at(3).replace(lines.at(3).rfind('\t') + 1, std::string::npos, name); });
       },
       9, Stream::out, "Samples 2 and 8 of genotypes.vcf are both named \"", kLog, {},
       "\": an animal may have one column only.\n Program is stopped!\n"},
      {"VCF: gzip cut short",
       [](auto& d) {
         make_vcf(d);
         const std::string gz = gzip(d.read("genotypes.vcf"));
         // A gzip stream ends with 8 bytes of checksum and length, so cutting 20 also takes 12
         // bytes before them. The file keeps the name genotypes.vcf, so that it is compressed has
         // to be seen from its contents.
         d.write("genotypes.vcf", gz.substr(0, gz.size() - 20));
       },
       9, Stream::out,
       " The genotype file genotypes.vcf cannot be read: its compressed data are damaged or cut short.\n",
       kLog},
      {"VCF: compressed with zstd",
       [](auto& d) {
         make_vcf(d);
         // Written under the plain name as before, so the program has to recognise zstd by the
         // contents. The advice in the message repeats the file's name, which ties the expected
         // text to genotypes.vcf.
         d.write("genotypes.vcf", zstd(d.read("genotypes.vcf")));
       },
       9, Stream::out,
       " The genotype file genotypes.vcf is a VCF compressed with zstd, which is not read here:\n"
       " a VCF is read plain or compressed with bgzip (or gzip). Convert it with\n"
       " zstd -dc genotypes.vcf | bgzip > genotypes.vcf.gz and name that file.\n",
       kLog},
      {".bed: the same genotypes as the text file", [](auto& d) { make_bed(d); }, 0, Stream::out,
       "  Plink binary genotype file: 8 animals (.fam), 16 variants (.bim).\n", kAll},
      {".bed: the old sample-major mode",
       [](auto& d) {
         make_bed(d);
         std::string bed = d.read("genotypes.bed");
         // The third byte holds the mode. The sizes of the three files still fit each other, so
         // the mode is the only ground for the stop. A std::string keeps a zero byte, so the rest
         // of the file is written too.
         bed[2] = '\0';
         d.write("genotypes.bed", bed);
       },
       9, Stream::out,
       " The genotype file genotypes.bed is a .bed in the old sample-major mode (third byte 00),\n"
       " which is not read: only the variant-major mode (01) is. Convert it with\n"
       " plink --bfile genotypes --make-bed --out genotypes-variant-major and name genotypes-variant-major.bed.\n",
       kLog},
      {".fam: no animals",
       [](auto& d) {
         make_bed(d);
         d.write("genotypes.fam", "");
       },
       9, Stream::out, " The genotype file genotypes.bed has no animals: genotypes.fam lists none.\n",
       kLog},
      {".fam: an animal on two lines",
       [](auto& d) {
         make_bed(d);
         replace_line(d, "genotypes.fam", 7, split_lines(d.read("genotypes.fam")).at(2));
       },
       9, Stream::out, " Line 7 of genotypes.fam repeats the animal ID ", kLog, {},
       " of line 3: an animal may have one line only.\n"},
  };
  return cases;
}

// The stored-effects run: 16 loci, two traits, effects from "effects.txt", the young
// animals' genotypes in the fixed layout.
const std::vector<BadInput>& stored_effects_run_cases() {
  // Laid out like the other table, but for a run that reads its effects. Locus L stands on line L
  // + 1 of effects.txt, after the intercept line, which is why the line numbers and the locus
  // numbers in these rows differ by one. No matrix record is damaged here, since these rows are
  // about the effects and the counts.
  static const std::vector<BadInput> cases = {
      {"stored effects missing", [](auto& d) { remove(d, "effects.txt"); }, 1, Stream::err,
       io_error(29, "file not found", 5, "effects.txt"), kLog},
      {"stored effects empty", [](auto& d) { d.write("effects.txt", ""); }, 9, Stream::out,
       " SNP-effects file effects.txt holds no line: line 1 should hold an integer and the intercept of each trait, "
       "each line after it a locus number and that locus's effects.\n Program is stopped!\n",
       kLog},
      {"stored effects cut after 10 loci", [](auto& d) { keep_lines(d, "effects.txt", 11); }, 9, Stream::out,
       " SNP-effects file effects.txt ends after line 11: after its intercept line it holds 10 locus lines, but "
       "ZPZZP-1_first_10_lines.txt gives 16 loci.\n No line names the locus 11.\n Program is stopped!\n",
       kLog},
      {"stored effects without their intercept line", [](auto& d) { d.write("effects.txt", d.read("effects.txt").substr(13)); },
       9, Stream::out,
       " SNP-effects file effects.txt ends after line 16: after its intercept line it holds 15 locus lines, but "
       "ZPZZP-1_first_10_lines.txt gives 16 loci.\n"
       " Its line 1, read as the intercept line, names the locus 1, which no other line names: the intercept line (0 "
       "and the intercept of each trait) is missing before it.\n Program is stopped!\n",
       kLog},
      {"stored effects skipping a locus", [](auto& d) { replace_line(d, "effects.txt", 8, "8 0.5 -0.25"); }, 9,
       Stream::out,
       " Locus 8 is named again on line 9 of effects.txt (first on line 8); line 9 is used.\n"
       " SNP-effects file effects.txt, lines 2 to 17: no line names the locus 7, but each of the 16 loci that "
       "ZPZZP-1_first_10_lines.txt gives needs its line.\n Program is stopped!\n",
       kLog},
      {"stored effect of a locus without statistics",
       [](auto& d) { replace_line(d, "genotype_statistics.txt", 9, "10 1.0 0.5"); }, 9, Stream::out,
       " No line of genotype_statistics.txt names the locus           9,\n"
       " but line 10 of SNP-effects file effects.txt gives it an effect: each locus with an effect needs its mean.\n"
       " Program is stopped!\n",
       kLog},
      {"stored effects of 16 loci, counts naming 17",
       [](auto& d) { d.write("ZPZZP-1_first_10_lines.txt", "16 8 17\n"); }, 9, Stream::out,
       " No line of genotype_statistics.txt names the locus          17, the last of the          17 SNPs that "
       "ZPZZP-1_first_10_lines.txt gives,\n",
       kLog},
      {"asterisks for an effect too large",
       [](auto& d) { replace_line(d, "effects.txt", 4, "         3  0.25000000****************"); }, 1, Stream::err,
       io_error(64, "input conversion error", 5, "effects.txt"), kLog},
      {"fewer SNPs than matrix SNPs", [](auto& d) { d.write("ZPZZP-1_first_10_lines.txt", "16 8 15\n"); }, 9,
       Stream::out,
       " ZPZZP-1_first_10_lines.txt gives the matrix          16 SNPs,\n"
       " more than the          15 SNPs of the whole genotype set.\n"
       " Program is stopped!\n",
       kLog},
      {"stored locus beyond the loci", [](auto& d) { replace_line(d, "effects.txt", 5, "17 0.5 0.5"); }, 9,
       Stream::out, "effects.txt, line 5", kLog},
      {"stored locus 0", [](auto& d) { replace_line(d, "effects.txt", 5, "0 0.5 0.5"); }, 9, Stream::out,
       "effects.txt, line 5", kLog},
      {"stored effects written for one trait",
       [](auto& d) {
         std::string effects = "0 10.5\n";
         for (int locus = 1; locus <= 16; ++locus) effects += std::to_string(locus) + " 0.5\n";
         d.write("effects.txt", effects);
       },
       9, Stream::out,
       " SNP-effects file effects.txt, line 1: the line ends after 2 values, but 3 are expected: an integer and the "
       "intercept of each trait.\n"
       " Was the file written for fewer traits than lines 3 and 4 of marker_backsolve.inp give?\n"
       " Program is stopped!\n",
       kLog},
      {"stored locus line ending early", [](auto& d) { replace_line(d, "effects.txt", 5, "4 0.5"); }, 9, Stream::out,
       " SNP-effects file effects.txt, line 5: the line ends after 2 values, but 3 are expected: the locus number and "
       "its effect on each trait.\n",
       kLog},
      {"NaN as a stored intercept", [](auto& d) { replace_line(d, "effects.txt", 1, "0 NaN -2.25"); }, 9, Stream::out,
       " SNP-effects file effects.txt, line 1: value 2, \"NaN\", is not a finite number.\n Program is stopped!\n", kLog},
      {"infinite stored effect", [](auto& d) { replace_line(d, "effects.txt", 6, "5 0.5 -inf"); }, 9, Stream::out,
       " SNP-effects file effects.txt, line 6: value 3, \"-inf\", is not a finite number.\n", kLog},
      {"stored-effects file name over 60 characters",
       [](auto& d) { replace_line(d, "marker_backsolve.inp", 7, "read_SNP_effects " + std::string(61, 'e')); }, 9,
       Stream::out, "  The file name on line 7 of marker_backsolve.inp,\n", kNone},
      {"a tab between the mode word and the file name, and a comment",  // the named file is read
       [](auto& d) {
         // Tabs stand on both sides of the file name, and a comment follows. Since the file is
         // then removed, the error shows the name as the program understood it: it must be
         // effects.txt with neither a tab nor the comment attached.
         replace_line(d, "marker_backsolve.inp", 7, "read_SNP_effects\teffects.txt\t(run 1)");
         remove(d, "effects.txt");
       },
       1, Stream::err, io_error(29, "file not found", 5, "effects.txt"), kLog},
      // 2000000000 loci of 8 bytes per trait, on a machine with 2 GB.
      {"effects beyond memory", [](auto& d) { d.write("ZPZZP-1_first_10_lines.txt", "16 8 2000000000\n"); }, 1,
       Stream::err, "marker_backsolve: error 41: insufficient virtual memory\n", kLog,
       [] { limit_memory(rlim_t{2} << 30); }},
  };
  return cases;
}

// The files of a good computing run, made once; the stored-effects run works on the same
// files with its own parameter file and effects.
const ScratchDir& good_run_inputs() {
  // Both statics are set up on the first call, the directory before the files in it. Callers copy
  // from it and must not write to it, since the other cases of the same process start from the
  // same files.
  static const ScratchDir dir;
  static const bool made = [] {
    // The fixed seed makes the generated files the same each time. The tables quote IDs, means and
    // lengths from them, so a change to any of these arguments means going through the expected
    // messages again.
    e2e::generate(dir, {"--animals", "8", "--young", "3", "--snps", "16", "--traits", "2", "--seed", "7"});
    append_line(dir, "marker_backsolve.inp", "vantor");
    return true;
  }();
  EXPECT_TRUE(made);
  return dir;
}

void make_stored_effects_run(const ScratchDir& dir) {
  dir.write("marker_backsolve.inp",
            "dgv.txt\nyoung_fixed.txt\n4\n5\n1\nVanRaden2\nread_SNP_effects effects.txt\n");
  // The intercept line is 13 bytes long with its newline, and the case without an intercept line
  // removes exactly that many. A change of these numbers must change the cut as well.
  std::string effects = "0 10.5 -2.25\n";
  for (int locus = 1; locus <= 16; ++locus) effects += std::to_string(locus) + " 0.5 -0.25\n";
  dir.write("effects.txt", effects);
}

// Every regular file under dir with its bytes.
std::map<std::string, std::string> contents(const ScratchDir& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : listing(dir)) {
    // Folders are left out, and so is the link to /dev/full in the full-disk case: is_regular_file
    // follows the link and finds a device. Reading that device would not end.
    if (fs::is_regular_file(dir / name)) files[name] = dir.read(name);
  }
  return files;
}

// `earlier`: the outputs an earlier run left, which a run that does not get to write them
// must keep (the stored-effects run may read "SNP-effects.txt", so it gets none of those).
void run_case(const BadInput& c, const std::function<void(const ScratchDir&)>& make_base, unsigned earlier) {
  // Runs one row from start to end: copy the good inputs, turn them into the base run, apply the
  // row's change, add an earlier run's outputs, note names and bytes, run the program, compare.
  // The order matters, since what is noted must include every edit. The checks are EXPECTs, so one
  // failing case reports its status, message, files and log together.
  if (c.in_child && kAddressSanitizer) GTEST_SKIP() << "a memory limit leaves no room for the sanitizer's shadow memory";
  ScratchDir dir;
  dir.copy_from(good_run_inputs().path());
  make_base(dir);
  c.change(dir);
  // An earlier output is placed only where this run is not expected to write it. With earlier = 14
  // and outputs = kLog, 14 & ~1 & 2 = 2, so the file is put there; with kAll the result is 0 and
  // the run has to create the file itself.
  if (earlier & ~c.outputs & kSnpEffects) dir.write("SNP-effects.txt", "an earlier run's SNP effects\n");
  if (earlier & ~c.outputs & kGebvs) dir.write("GEBVs.txt", "an earlier run's breeding values\n");
  if (earlier & ~c.outputs & kSingleSnpFiles) {
    for (const std::string& name : output_names(kSingleSnpFiles)) {
      // The names without a slash are the folders 1 and 2. Writing those as files would stand in
      // the way of the folders themselves.
      if (name.find('/') != std::string::npos) dir.write(name, "an earlier run's " + name + "\n");
    }
  }
  // Taken after all preparation, so "inputs" here means everything present before the run, the
  // earlier run's outputs included. From this point on nothing but the program may change the
  // directory.
  const std::set<std::string> inputs = listing(dir);
  const std::map<std::string, std::string> input_bytes = contents(dir);

  RunResult result = run_program(dir, MBS_BINARY, {}, [&c] {
    // A pending alarm survives exec, so the timer runs on in the program. It is set before the
    // row's own function, which may limit the process further.
    alarm(60);  // a hang ends the run with SIGALRM instead of stalling the suite
    if (c.in_child) c.in_child();
  });

  EXPECT_EQ(result.exit_status, c.exit_status) << result.out << result.err;
  std::string message = c.message;
  if (std::size_t at = message.find("{dir}"); at != std::string::npos) {
    // The 5 is the length of {dir}. One replacement is enough because a message holds the mark
    // once at most. The path is made canonical because the scratch directory may be reached
    // through a link, while the program reports the real path.
    message.replace(at, 5, fs::canonical(dir.path()).string());
  }
  const std::string& stream = c.stream == Stream::out ? result.out : result.err;
  EXPECT_NE(stream.find(message), std::string::npos) << "expected:\n" << message << "\nout:\n"
                                                     << result.out << "err:\n" << result.err;
  if (c.stream == Stream::err) {
    // Stricter than the search above: anything printed before or after the expected text, such as
    // a second diagnostic, fails the case.
    EXPECT_EQ(result.err, message);  // the diagnostic is the only line
  }
  if (c.alone) {
    EXPECT_EQ(stream, message);
    // With `alone` set, neither stream may hold more than the message. This is for stops so early
    // that not even a heading should have been printed.
    EXPECT_EQ(c.stream == Stream::out ? result.err : result.out, "");
  }
  // Checked whichever stream the message went to. A row that leaves also_out unset has an empty
  // string here, which find() reports at position 0, so the check passes.
  EXPECT_NE(result.out.find(c.also_out), std::string::npos) << "expected:\n" << c.also_out << "\nout:\n" << result.out;

  // Exactly the inputs and the expected outputs: no input created, no temporary left.
  std::set<std::string> expected = inputs;
  // Inserting a name that is already there changes nothing. The set therefore becomes what was
  // there before plus what the run may add, and equality rejects a missing output, a surplus file
  // and a removed input.
  for (const std::string& name : output_names(c.outputs)) expected.insert(name);
  EXPECT_EQ(listing(dir), expected);
  // Inputs and an earlier run's outputs keep their bytes.
  for (const auto& [name, bytes] : input_bytes) {
    // A file that has gone is already reported by the comparison of the names, so it is passed
    // over here instead of being read.
    if (dir.exists(name)) {
      EXPECT_EQ(dir.read(name), bytes) << name << " changed";
    }
  }
  // A stopped run has written no warning; a warning is the log's whole content.
  const std::string log_name = output_names(kLog).front();
  // Two reasons to look at the log: the row gives its content, or the run stopped and left one. A
  // run that ended well without a given content is not checked. "(no log)" stands in for a missing
  // file, so that it cannot be mistaken for an empty log.
  if (c.log || (c.exit_status != 0 && dir.exists(log_name))) {
    EXPECT_EQ(dir.exists(log_name) ? dir.read(log_name) : "(no log)", c.log.value_or(""));
  }
}

// Each case is a test of its own, named after it.
std::string case_name(const ::testing::TestParamInfo<BadInput>& info) {
  // GoogleTest accepts letters, digits and underscores in such a name. Each run of other
  // characters becomes one underscore, and those at the start are dropped: ".fam: no animals"
  // gives "fam_no_animals".
  std::string name;
  for (const char* p = info.param.name; *p != '\0'; ++p) {
    // isalnum is defined for unsigned char values and EOF, and plain char may be negative, hence
    // the cast.
    if (std::isalnum(static_cast<unsigned char>(*p))) {
      name += *p;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  return name;
}

class ComputingRun : public ::testing::TestWithParam<BadInput> {};
TEST_P(ComputingRun, EndsWithItsStatusMessageAndOutputs) {
  // The good inputs are already a computing run, so the base needs no change. The outputs of all
  // three kinds, 2 + 8 + 4 = 14, are placed beforehand, and run_case leaves out those that the row
  // expects the run to write.
  run_case(GetParam(), [](const ScratchDir&) {}, kSnpEffects | kGebvs | kSingleSnpFiles);
}
INSTANTIATE_TEST_SUITE_P(BadInputs, ComputingRun, ::testing::ValuesIn(computing_run_cases()), case_name);

class StoredEffectsRun : public ::testing::TestWithParam<BadInput> {};
TEST_P(StoredEffectsRun, EndsWithItsStatusMessageAndOutputs) {
  // Only GEBVs.txt is placed beforehand. This run reads its effects instead of writing them, and
  // it has no line asking for single-SNP files.
  run_case(GetParam(), make_stored_effects_run, kGebvs);
}
INSTANTIATE_TEST_SUITE_P(BadInputs, StoredEffectsRun, ::testing::ValuesIn(stored_effects_run_cases()), case_name);

// A real rerun: the first run's outputs, every one of them, are what a rerun that stops in
// the genotype file leaves, byte for byte; only the log starts empty. The folders for the
// single-SNP files and the plots exist only if an earlier run left them.
TEST(BadInputs, ARerunThatStopsInTheGenotypeFileLeavesTheEarlierRunsOutputs) {
  ScratchDir dir;
  dir.copy_from(good_run_inputs().path());
  // The same options go to all three runs, so the stopped runs would write the same set of files,
  // plots and weights included, if they got that far.
  const std::vector<std::string> options = {"--plots", "--weights", "u2", "--regions"};
  const RunResult first = run_program(dir, MBS_BINARY, options);
  ASSERT_EQ(first.exit_status, 0) << first.out << first.err;
  std::map<std::string, std::string> before = contents(dir);
  for (const char* output : {"SNP-effects.txt", "GEBVs.txt", "1/ase10000.sol", "2/metrmul8.inp", "SNP-weights.txt",
                             "SNP-regions.txt", "SNP-variance.txt", "SNP-windows.txt",
                             "plots/GEBV-vs-DGV-trait1.svg"}) {
    // Guards the comparison below. If the first run did not write a file, leaving it unchanged
    // would prove nothing. The list names files of each kind, not the full set.
    EXPECT_EQ(before.count(output), 1u) << output << " was not written by the first run";
  }

  // Code 2 of animal 4 is no number, so the run gets through its earlier inputs and stops in the
  // genotype file. By then the effects have been worked out, which makes this the point where
  // half-finished outputs could replace the old ones.
  replace_word(dir, "genotypes.txt", 4, 2, "NaN");
  const RunResult rerun = run_program(dir, MBS_BINARY, options);
  EXPECT_EQ(rerun.exit_status, 9) << rerun.out << rerun.err;
  EXPECT_NE(rerun.out.find("Genotype file genotypes.txt, line 4 (animal 4):"), std::string::npos) << rerun.out;
  // The earlier run also published its log; this one emptied it at its start.
  before["WARNING_ERROR_marker_backsolv.log"] = "";
  // The test itself changed this file, so its new bytes are what the directory should hold.
  // Everything else in `before` is from the first run.
  before["genotypes.txt"] = dir.read("genotypes.txt");
  EXPECT_EQ(contents(dir), before);
  // contents() holds regular files only, while listing() also names directories. The difference
  // must be the three folders, so a leftover temporary or a further folder would change the count.
  EXPECT_EQ(listing(dir).size(), before.size() + 3);  // and the folders 1/, 2/ and plots/, nothing else

  // Without the earlier run's folders, the stopped run leaves none of its own.
  for (const char* folder : {"1", "2", "plots"}) fs::remove_all(dir / folder);
  // Noted after the folders are gone. The log is in this list already, from the runs before, so
  // the next run emptying it does not change the names.
  const std::set<std::string> without_folders = listing(dir);
  const RunResult again = run_program(dir, MBS_BINARY, options);
  EXPECT_EQ(again.exit_status, 9) << again.out << again.err;
  EXPECT_EQ(listing(dir), without_folders);
}

// Lines far beyond the 2000 columns that decide the layout, with more than 30000 codes:
// the animals' breeding values are those of the 16 loci alone.
TEST(BadInputs, GenotypeLinesOver2000ColumnsAndOver30000CodesAreReadInFull) {
  // Keeps 7 lines of the parameter file, which drops the line asking for the single-SNP files.
  // Both the plain run and the widened ones are prepared this way, so that their GEBVs.txt can be
  // compared.
  auto without_single_snp_files = [](const ScratchDir& dir) {
    dir.copy_from(good_run_inputs().path());
    keep_lines(dir, "marker_backsolve.inp", 7);
  };
  ScratchDir base;
  without_single_snp_files(base);
  // The reference: the same animals with their 16 codes. It runs once, and both layouts are held
  // against its GEBVs.txt.
  RunResult result = run_program(base);
  ASSERT_EQ(result.exit_status, 0) << result.out << result.err;

  for (bool fixed : {true, false}) {
    SCOPED_TRACE(fixed ? "fixed layout" : "separated layout");
    ScratchDir dir;
    without_single_snp_files(dir);
    // 16 + 40000 = 40016 loci, to match the widened lines. The first count stays 16, so the matrix
    // and its statistics still fit, and the loci beyond them have no effect.
    dir.write("ZPZZP-1_first_10_lines.txt", "16 8 40016\n");
    // The lines become more than 40000 characters long in the fixed layout and about twice that in
    // the separated one. The right-hand side is worked out before the file is written, so reading
    // and writing the same file do not get mixed up.
    dir.write("genotypes.txt", widened_genotypes(dir, 40000, fixed));
    result = run_program(dir);
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
    // Compares "the notice was found" with "the layout is fixed", so it also fails if the notice
    // is printed for the separated layout.
    EXPECT_EQ(result.out.find("  Fixed format without spaces between genotypes is assumed.\n") != std::string::npos,
              fixed);
    EXPECT_NE(result.out.find("         8 genotypes were read from file"), std::string::npos) << result.out;
    // The added codes are 0 at loci of effect 0, so they must add nothing. A line cut short, or
    // codes assigned to the wrong loci, would show here as different values.
    EXPECT_EQ(dir.read("GEBVs.txt"), base.read("GEBVs.txt"));
  }
}

// A UTF-8 byte-order mark, as Windows editors write one, before any text input changes
// nothing: every output is byte for byte that of the same run without it.
TEST(BadInputs, AUtf8ByteOrderMarkBeforeAnyTextInputIsSkipped) {
  const auto fixed_layout = [](const ScratchDir& dir) { dir.write("genotypes.txt", dir.read("genotypes_fixed.txt")); };
  const auto computing_run = [](const ScratchDir&) {};
  struct Case {
    const char* file;
    std::function<void(const ScratchDir&)> make_base;
  };
  // Each row names the file that gets the mark and the run that reads it. The genotype file comes
  // up three times, once for each way its lines are laid out, and the last two rows belong to the
  // run with stored effects.
  const Case cases[] = {
      {"marker_backsolve.inp", computing_run},
      {"dgv.txt", computing_run},
      {"Animal_ID_in_ZPZZP-1.txt", computing_run},  // its heading line is skipped anyway
      {"ZPZZP-1_first_10_lines.txt", computing_run},
      {"genotype_statistics.txt", computing_run},
      {"genotypes.txt", computing_run},
      {"genotypes.txt", fixed_layout},  // the columns of line 1 set those of every line
      {"genotypes.txt", make_allele_pairs},
      {"effects.txt", make_stored_effects_run},
      {"young_fixed.txt", make_stored_effects_run},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ScratchDir plain;
    ScratchDir marked;
    // Both directories go through the same steps, so the three bytes added to one of them are the
    // sole difference between the two runs. Pointers are used because an initializer list cannot
    // hold references.
    for (const ScratchDir* dir : {&plain, &marked}) {
      dir->copy_from(good_run_inputs().path());
      c.make_base(*dir);
    }
    // The mark goes on after the base is made, since some bases write this file anew and would
    // remove it.
    marked.write(c.file, "\xEF\xBB\xBF" + marked.read(c.file));
    const RunResult expected = run_program(plain);
    // The plain run must succeed first; if both runs failed alike, comparing their outputs would
    // say nothing about the mark.
    ASSERT_EQ(expected.exit_status, 0) << expected.out << expected.err;
    const RunResult result = run_program(marked);
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
    for (const std::string& name : output_names(kAll)) {
      // Skips the names of the folders 1 and 2, which cannot be read as files, and the outputs
      // that this kind of run does not write, such as the single-SNP files of the stored-effects
      // run.
      if (fs::is_regular_file(plain / name)) {
        EXPECT_EQ(marked.read(name), plain.read(name)) << name;
      }
    }
  }
}

}  // namespace
}  // namespace mbs::testing
