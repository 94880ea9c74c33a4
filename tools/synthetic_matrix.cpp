// Writes the inputs of a computing run whose matrix is random: "ZPZZP-1.bin" of any
// size, streamed from a small buffer, with the few text files the run reads beside it.
// The demo generator cannot make a matrix larger than memory (it factorises animals x
// animals and holds animals x loci), and timing the streamed back-solving needs only a
// valid file of the right shape, not a meaningful one.
//
//   synthetic_matrix DIR ANIMALS LOCI [TRAITS [MAX_SUBRECORD_BYTES]]
//
// The matrix is one record of ANIMALS x LOCI doubles, column by column (one column per
// animal), in subrecords of at most MAX_SUBRECORD_BYTES (default 2^31 - 1) data bytes:
// a 4-byte little-endian leading marker, negative when the record goes on, the data, a
// trailing marker, negative for every subrecord after the first. Values are uniform in
// [-1e-4, 1e-4) from a xorshift generator: generating them costs far less than writing.
// The run reads no genotypes ("no" in the parameter file).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "synthetic_matrix: %s: %s\n", what.c_str(), errno != 0 ? std::strerror(errno) : "failed");
  std::exit(1);
}

long long count_argument(const char* text, const char* what, long long least) {
  long long value = 0;
  const char* end = text + std::strlen(text);
  const auto [stop, ec] = std::from_chars(text, end, value);
  if (ec != std::errc() || stop != end || value < least) {
    std::fprintf(stderr, "synthetic_matrix: %s must be an integer of at least %lld, not '%s'\n", what, least, text);
    std::exit(2);
  }
  return value;
}

class File {
 public:
  explicit File(const std::filesystem::path& path) : path_(path.string()) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd_ < 0) fail("create " + path_);
  }
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  void write(const void* data, std::size_t bytes) {
    auto* at = static_cast<const char*>(data);
    while (bytes > 0) {
      const ssize_t n = ::write(fd_, at, std::min<std::size_t>(bytes, 0x7ffff000));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) fail("write " + path_);
      at += n;
      bytes -= static_cast<std::size_t>(n);
    }
  }
  void write(const std::string& text) { write(text.data(), text.size()); }
  void close() {
    if (::close(fd_) != 0) fail("write " + path_);  // a full disk may show only here
    fd_ = -1;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

void put_marker(File& file, std::int32_t value) {
  static_assert(std::endian::native == std::endian::little, "the record markers are little-endian");
  file.write(&value, sizeof value);
}

struct Xorshift {
  std::uint64_t s;
  std::uint64_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
};

void write_matrix(const std::filesystem::path& path, std::uint64_t record_bytes, std::uint64_t max_subrecord) {
  constexpr std::size_t kBufferDoubles = std::size_t{1} << 20;  // 8 MB, rewritten for every piece
  std::vector<double> buffer(kBufferDoubles);
  Xorshift rng{0x9e3779b97f4a7c15ULL};
  File file(path);
  std::uint64_t left = record_bytes, written_in_buffer = kBufferDoubles * sizeof(double);
  bool first = true;
  while (first || left > 0) {
    const std::uint64_t size = std::min(left, max_subrecord);
    const bool continues = left > size;
    const auto marker = static_cast<std::int32_t>(size);
    put_marker(file, continues ? -marker : marker);
    for (std::uint64_t done = 0; done < size;) {
      if (written_in_buffer == kBufferDoubles * sizeof(double)) {
        for (double& v : buffer) v = (static_cast<double>(rng.next() >> 11) * 0x1p-53 - 0.5) * 2e-4;
        written_in_buffer = 0;
      }
      const std::uint64_t piece = std::min(size - done, kBufferDoubles * sizeof(double) - written_in_buffer);
      file.write(reinterpret_cast<const char*>(buffer.data()) + written_in_buffer, piece);
      written_in_buffer += piece;
      done += piece;
    }
    put_marker(file, first ? marker : -marker);
    first = false;
    left -= size;
  }
  file.close();
}

void write_text(const std::filesystem::path& path, const std::string& text) {
  File file(path);
  file.write(text);
  file.close();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 6) {
    std::fprintf(stderr, "usage: synthetic_matrix DIR ANIMALS LOCI [TRAITS [MAX_SUBRECORD_BYTES]]\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  const long long animals = count_argument(argv[2], "ANIMALS", 1);
  const long long loci = count_argument(argv[3], "LOCI", 1);
  const long long traits = argc > 4 ? count_argument(argv[4], "TRAITS", 1) : 3;
  const long long max_subrecord = argc > 5 ? count_argument(argv[5], "MAX_SUBRECORD_BYTES", 1) : 0x7fffffff;
  if (max_subrecord > 0x7fffffff) {
    std::fprintf(stderr, "synthetic_matrix: a subrecord holds at most 2147483647 bytes\n");
    return 2;
  }
  if (animals > 999999999 || loci > 999999999) {
    std::fprintf(stderr, "synthetic_matrix: at most 999,999,999 animals and loci (IDs and counts are 10 columns)\n");
    return 2;
  }
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) fail("create " + dir.string() + ": " + error.message());

  char counts[64];
  std::snprintf(counts, sizeof counts, "%10lld%10lld%10lld\n", loci, animals, loci);
  write_text(dir / "ZPZZP-1_first_10_lines.txt", counts);

  // Animals 1..ANIMALS, every one with a DGV line of reliability 0.5, born 2020.
  std::string ids = "Animal_ID\n", dgv;
  for (long long a = 1; a <= animals; ++a) {
    ids += std::to_string(a) + '\n';
    dgv += std::to_string(a) + " 0.50 2020";
    for (long long t = 1; t <= traits; ++t) dgv += ' ' + std::to_string(100 + (a * 7 + t * 13) % 41) + ".00000000";
    dgv += '\n';
  }
  write_text(dir / "Animal_ID_in_ZPZZP-1.txt", ids);
  write_text(dir / "dgv.txt", dgv);

  // Locus number, mean and SD of a locus at allele frequency 0.5.
  std::string statistics;
  for (long long s = 1; s <= loci; ++s) statistics += std::to_string(s) + " 1.0 0.7071067811865476\n";
  write_text(dir / "genotype_statistics.txt", statistics);

  write_text(dir / "marker_backsolve.inp",
             "dgv.txt\nno\n4\n" + std::to_string(3 + traits) + "\n2\nVanRaden2\ncompute_SNP_effects\n");

  write_matrix(dir / "ZPZZP-1.bin", static_cast<std::uint64_t>(animals) * static_cast<std::uint64_t>(loci) * 8,
               static_cast<std::uint64_t>(max_subrecord));
  std::printf("synthetic_matrix: %lld animals x %lld loci, %llu bytes of matrix in %s\n", animals, loci,
              static_cast<unsigned long long>(animals) * static_cast<unsigned long long>(loci) * 8,
              (dir / "ZPZZP-1.bin").c_str());
}
