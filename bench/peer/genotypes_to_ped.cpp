// The peer's text input: turns a genotype file of the separated layout (an ID, then one
// code 0, 1 or 2 per locus, the number of copies of the counted allele; 9 or more is
// missing) into a PLINK text fileset, PREFIX.ped and PREFIX.map. The counted allele is
// "C" and the other "A", so a score file naming allele C scores exactly our codes.
// Loci are variants "snp<i>" on chromosome 1 at position i.
//
//   genotypes_to_ped GENOTYPE_FILE N_SNPS PREFIX
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "genotypes_to_ped: %s\n", what.c_str());
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: genotypes_to_ped GENOTYPE_FILE N_SNPS PREFIX\n");
    return 2;
  }
  const long n_snps = std::strtol(argv[2], nullptr, 10);
  if (n_snps <= 0) fail("N_SNPS must be positive");
  const std::string prefix = argv[3];

  std::FILE* map = std::fopen((prefix + ".map").c_str(), "w");
  if (map == nullptr) fail("cannot create " + prefix + ".map");
  for (long s = 1; s <= n_snps; ++s) std::fprintf(map, "1 snp%ld 0 %ld\n", s, s);
  if (std::fclose(map) != 0) fail("cannot write " + prefix + ".map");

  std::FILE* in = std::fopen(argv[1], "r");
  if (in == nullptr) fail(std::string("cannot open ") + argv[1]);
  std::FILE* ped = std::fopen((prefix + ".ped").c_str(), "w");
  if (ped == nullptr) fail("cannot create " + prefix + ".ped");
  static const char* const kPair[] = {" A A", " A C", " C C"};
  std::string out;
  char* line = nullptr;
  std::size_t capacity = 0;
  long line_number = 0;
  for (ssize_t length; (length = getline(&line, &capacity, in)) > 0;) {
    ++line_number;
    const char* p = line;
    const char* end = line + length;
    while (p < end && *p == ' ') ++p;
    const char* id = p;
    while (p < end && *p != ' ' && *p != '\n') ++p;
    const std::string id_text(id, p);
    if (id_text.empty()) continue;
    out.assign(id_text).append(" ").append(id_text).append(" 0 0 0 -9");
    long count = 0;
    for (; p < end; ++p) {
      if (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t' || *p == ',') continue;
      const char* next = p;
      while (next < end && *next != ' ' && *next != '\n' && *next != '\r') ++next;
      double code = 0;
      if (std::from_chars(p, next, code).ec != std::errc()) fail("line " + std::to_string(line_number) + ": not a code");
      if (code == 0 || code == 1 || code == 2) out += kPair[static_cast<int>(code)];
      else if (code > 2.9999) out += " 0 0";
      else fail("line " + std::to_string(line_number) + ": code " + std::string(p, next) + " has no allele pair");
      ++count;
      p = next - 1;
    }
    if (count != n_snps) fail("line " + std::to_string(line_number) + ": " + std::to_string(count) + " codes");
    out += '\n';
    if (std::fwrite(out.data(), 1, out.size(), ped) != out.size()) fail("cannot write " + prefix + ".ped");
  }
  std::free(line);
  std::fclose(in);
  if (std::fclose(ped) != 0) fail("cannot write " + prefix + ".ped");
}
