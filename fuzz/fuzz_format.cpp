// Formats: the first line of the input is parsed as a format; the rest makes the items
// of a formatted write and is the line of a formatted read through the same format.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "textio/format.h"

namespace {

// Values whose fields take every branch of the F and G editing.
constexpr std::array<double, 16> kReals = {0.0, -0.0, 0.5, 0.001234, 1.0, 9.9999995, -12345.678, 1e-310,
                                           1e300, -1e300, 0.1, 0.09999999, 99.5, 1e15,
                                           std::numeric_limits<double>::infinity(),
                                           std::numeric_limits<double>::quiet_NaN()};

// Formats whose single line would be longer than this are parsed and read with, but not
// written with: the program writes no such line, and a write would only measure the
// allocator. (Reading costs the length of the line read, not of the format.)
constexpr std::int64_t kMaxWrittenLineLength = 1 << 16;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mbs::fuzz::enter_scratch_directory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mbs::fuzz::Bytes input(data, size);
  const std::string_view format_text = input.line();
  mbs::Format format;
  try {
    format = mbs::Format::parse(format_text);
  } catch (const mbs::FormatSyntaxError&) {
    return 0;
  }
  const bool writable = format.line_length() <= kMaxWrittenLineLength;

  // Items: one byte picks the kind, the next the value.
  const std::string_view rest = input.rest();
  mbs::fuzz::Bytes item_bytes(data + (size - rest.size()), rest.size());
  std::vector<mbs::WriteItem> items;
  std::vector<std::string> texts;
  texts.reserve(16);
  for (int i = 0; i < 16 && !item_bytes.rest().empty(); ++i) {
    const std::uint8_t kind = item_bytes.byte();
    const std::uint8_t value = item_bytes.byte();
    switch (kind % 4) {
      case 0: items.emplace_back(static_cast<std::int32_t>(value) * (kind & 0x80 ? -1000003 : 1)); break;
      case 1: items.emplace_back(kReals[value % kReals.size()] * (kind & 0x80 ? 3.0 : 1.0)); break;
      case 2: items.emplace_back(static_cast<float>(kReals[value % kReals.size()])); break;
      default: items.emplace_back(std::string_view(texts.emplace_back(value % 40, 'a' + value % 26)));
    }
  }

  std::string out;
  try {
    if (writable) mbs::append_formatted(out, format, items);
  } catch (const mbs::FormatSyntaxError&) {
  } catch (const mbs::FormatMismatchError&) {
  }

  // The rest read as one line of fixed columns, into the items the genotype reader uses.
  std::int32_t id = -1;
  std::array<std::int32_t, 8> integers{};
  std::vector<std::int8_t> codes(static_cast<std::size_t>(rest.size() % 97));
  const std::string_view line = rest.substr(0, rest.find('\n'));
  try {
    (void)mbs::formatted_read_line(line, format, {id, std::span<std::int32_t>(integers), std::span<std::int8_t>(codes)});
    (void)mbs::formatted_read_line(line, format, {id});
  } catch (const std::logic_error&) {
    // Formatted reading takes I and X only, with integer items: another format is a
    // caller's mistake, reported as such.
  }

  // An internal write, as run-time formats are built.
  try {
    if (writable) (void)mbs::internal_write(33, format_text, {static_cast<std::int32_t>(rest.size())});
  } catch (const mbs::FormatMismatchError&) {
  } catch (const mbs::FormatSyntaxError&) {  // no descriptor takes the item
  } catch (const std::length_error&) {  // the text does not fit its variable
  }
  return 0;
}
