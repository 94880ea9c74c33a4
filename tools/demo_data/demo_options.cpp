/*
 * Turns the command line into a DemoOptions value and holds the text that --help prints. Parsing
 * starts from the struct's defaults and walks the arguments once; each recognised option
 * overwrites its field, so the last of repeated options wins. Values come from the same argument
 * after '=' or from the next one, and numeric ones pass through one range-checking converter.
 * Every rejection is a UsageError, which main reports with exit status 2. Nothing is printed here,
 * and --help merely sets a field that main tests after the whole line has parsed.
 */
#include "demo_options.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <string_view>

namespace demo {

// The defaults quoted here repeat the initialisers of DemoOptions, and the ranges repeat the
// limits in parse_demo_options, so a change to one has to be made in the others too.
const char* const kDemoUsage =
    "usage: make_demo_data [options]\n"
    "\n"
    "Simulates a consistent genomic evaluation and writes it in marker_backsolve's input\n"
    "formats: allele frequencies per locus, genotypes of the matrix animals and of young\n"
    "animals, locus means and SDs, true SNP effects, DGVs = mu + Z u, and the back-solving\n"
    "matrix Z'(ZZ' + lambda I)^-1 (Cholesky factorisation through LAPACK).\n"
    "\n"
    "  --dir DIR           directory of the files (created if missing; default: .)\n"
    "  --animals N         animals of the matrix (default 1000)\n"
    "  --young N           young animals, genotyped but not in the matrix (default 200)\n"
    "  --snps M            loci (default 5000)\n"
    "  --traits T          traits, 1 to 999 (default 2)\n"
    "  --seed S            random seed (default 1); a seed always gives the same files\n"
    "  --lambda L          ridge added to the diagonal of ZZ', > 0 (default 0.001)\n"
    "  --method 1|2        VanRaden's first (centred) or second (centred and scaled by\n"
    "                      the locus SD) method (default 2)\n"
    "  --split-bytes B     at most B data bytes per subrecord of ZPZZP-1.bin, 1 to\n"
    "                      2147483647 (default 2147483647: split only when it must be)\n"
    "  --allele-coding     genotype files of allele pairs and 5-column statistics\n"
    "  --missing F         share of the young animals' codes written as missing, 9\n"
    "                      (default 0.001; genotype coding only)\n"
    "  --monomorphic F     share of loci fixed for one allele (default 0.01)\n"
    "  --threads N         BLAS threads (default: the BLAS's own setting)\n"
    "  --help              this text\n"
    "\n"
    "Files: ZPZZP-1.bin, ZPZZP-1_first_10_lines.txt, Animal_ID_in_ZPZZP-1.txt, dgv.txt\n"
    "(ID, reliability, birth year, one DGV per trait; lines shuffled),\n"
    "genotype_statistics.txt, genotypes.txt and genotypes_fixed.txt (matrix animals, in\n"
    "matrix order; separated and fixed layout), young.txt and young_fixed.txt, and two\n"
    "parameter files: marker_backsolve.inp (back-solve, recompute the matrix animals,\n"
    "report) and stored.inp (read SNP-effects.txt, recompute the young animals).\n";

namespace {

// Converts the whole of `text` and checks it against the inclusive range low..high. Callers name
// Number explicitly, so plain literals such as 1 and 999 convert to the field's type.
template <class Number>
Number number(std::string_view option, std::string_view text, Number low, Number high) {
  Number value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so the end must be checked as well:
  // "12x" parses as 12 but leaves "x" and is refused. A number too big for the type also ends
  // here, through ec.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
    throw UsageError("option " + std::string(option) + ": '" + std::string(text) + "' is not a number");
  }
  // Written as a negated test so that "nan", which from_chars accepts for a double, is refused:
  // every comparison with NaN is false.
  if (!(value >= low && value <= high)) {
    throw UsageError("option " + std::string(option) + ": " + std::string(text) + " is out of range");
  }
  return value;
}

}  // namespace

DemoOptions parse_demo_options(int argc, char** argv) {
  DemoOptions options;
  constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
  for (int i = 1; i < argc; ++i) {
    std::string_view option = argv[i];
    std::string_view value;
    bool has_value = false;
    // Splits at the first '=' only, so "--dir=a=b" gives the option "--dir" and the value "a=b".
    if (auto equals = option.find('='); option.starts_with("--") && equals != std::string_view::npos) {
      value = option.substr(equals + 1);
      option = option.substr(0, equals);
      // Kept apart from `value` so that "--dir=" counts as giving an empty value instead of taking
      // the next argument.
      has_value = true;
    }
    // Advances the loop's own `i`, so the loop does not read the value as an option. Call it at
    // most once per option, and only in the branch that matched.
    auto next = [&]() -> std::string_view {
      if (has_value) return value;
      if (i + 1 >= argc) throw UsageError("option " + std::string(option) + " needs a value");
      return argv[++i];
    };
    auto flag = [&] {
      if (has_value) throw UsageError("option " + std::string(option) + " takes no value");
    };
    // flag() runs before the assignment, so "--help=x" throws without setting the field.
    if (option == "--help") flag(), options.help = true;
    else if (option == "--allele-coding") flag(), options.allele_coding = true;
    else if (option == "--dir") options.dir = std::string(next());
    else if (option == "--animals") options.animals = number<std::int64_t>(option, next(), 2, kInt32Max);
    else if (option == "--young") options.young = number<std::int64_t>(option, next(), 0, kInt32Max);
    else if (option == "--snps") options.snps = number<std::int64_t>(option, next(), 1, kInt32Max);
    else if (option == "--traits") options.traits = number<int>(option, next(), 1, 999);
    else if (option == "--seed") options.seed = number<std::uint64_t>(option, next(), 0, UINT64_MAX);
    else if (option == "--lambda") options.lambda = number<double>(option, next(), 1e-300, 1e300);
    else if (option == "--method") options.method = number<int>(option, next(), 1, 2);
    else if (option == "--split-bytes") options.split_bytes = number<std::int64_t>(option, next(), 1, kInt32Max);
    else if (option == "--missing") options.missing = number<double>(option, next(), 0.0, 1.0);
    else if (option == "--monomorphic") options.monomorphic = number<double>(option, next(), 0.0, 1.0);
    else if (option == "--threads") options.threads = number<int>(option, next(), 0, 1024);
    else throw UsageError("unknown option '" + std::string(argv[i]) + "'");
  }
  // draw_ids redraws until each ID is new among 1..2147483647, so a larger total would never
  // finish. The sum is taken in 64 bits and cannot overflow, as each term is at most 2147483647.
  if (options.animals + options.young > kInt32Max) throw UsageError("too many animals for distinct 32-bit IDs");
  return options;
}

}  // namespace demo
