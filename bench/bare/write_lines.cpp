// Bound of the writers of "GEBVs.txt" and "SNP-effects.txt": the same bytes made by a
// bare std::to_chars loop (an I10 field, then N_VALUES F16.8 fields per line) into a
// 1 MiB buffer, written with write() to OUT_FILE. The values are taken, untimed, from
// the program's own file IN_FILE; OUT_FILE must come out identical, or the bound is void.
//
//   write_lines IN_FILE OUT_FILE N_VALUES
#include <charconv>
#include <string_view>
#include <vector>

#include "bare_common.h"

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;

std::string read_file(const char* name) {
  const int fd = bare::open_read(name);
  std::string text(bare::file_size(fd, name), '\0');
  if (bare::read_fully(fd, text.data(), text.size()) != text.size()) bare::fail(std::string("short read of ") + name);
  ::close(fd);
  return text;
}

template <class Number>
Number field(std::string_view line, std::size_t first, std::size_t width) {
  std::string_view text = line.substr(first, width);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  Number value{};
  if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) {
    std::fprintf(stderr, "write_lines: not a number: '%.*s'\n", static_cast<int>(text.size()), text.data());
    std::exit(1);
  }
  return value;
}

// Right-justifies [digits, digits + n) in a field of `width` columns at `out`.
char* right_justified(char* out, const char* digits, std::size_t n, std::size_t width) {
  std::memset(out, ' ', width - n);
  std::memcpy(out + width - n, digits, n);
  return out + width;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: write_lines IN_FILE OUT_FILE N_VALUES\n");
    return 2;
  }
  const auto n_values = static_cast<std::size_t>(bare::number_argument(argv[3], "N_VALUES"));
  const std::string expected = read_file(argv[1]);
  const std::size_t line_length = 10 + 16 * n_values;
  std::vector<std::int32_t> ids;
  std::vector<double> values;
  for (std::size_t at = 0; at < expected.size(); at += line_length + 1) {
    const std::string_view line(expected.data() + at, line_length);
    ids.push_back(field<std::int32_t>(line, 0, 10));
    for (std::size_t v = 0; v < n_values; ++v) values.push_back(field<double>(line, 10 + 16 * v, 16));
  }

  const bare::Stopwatch stopwatch;
  const int fd = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) bare::fail(std::string("create ") + argv[2]);
  std::vector<char> buffer(kBlock + line_length + 1);
  char* out = buffer.data();
  char digits[64];
  for (std::size_t i = 0; i < ids.size(); ++i) {
    auto end = std::to_chars(digits, digits + sizeof digits, ids[i]).ptr;
    out = right_justified(out, digits, static_cast<std::size_t>(end - digits), 10);
    for (std::size_t v = 0; v < n_values; ++v) {
      end = std::to_chars(digits, digits + sizeof digits, values[i * n_values + v], std::chars_format::fixed, 8).ptr;
      out = right_justified(out, digits, static_cast<std::size_t>(end - digits), 16);
    }
    *out++ = '\n';
    if (static_cast<std::size_t>(out - buffer.data()) >= kBlock) {
      bare::write_fully(fd, buffer.data(), static_cast<std::size_t>(out - buffer.data()));
      out = buffer.data();
    }
  }
  bare::write_fully(fd, buffer.data(), static_cast<std::size_t>(out - buffer.data()));
  if (::close(fd) != 0) bare::fail(std::string("close ") + argv[2]);
  stopwatch.report("write_lines");

  if (read_file(argv[2]) != expected) {
    std::fprintf(stderr, "write_lines: %s differs from %s\n", argv[2], argv[1]);
    return 1;
  }
}
