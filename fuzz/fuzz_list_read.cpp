// List-directed reading: the items of a read (chosen by the first byte) from a file
// holding the rest of the input, read through a unit with backspaces and rewinds as the
// readers use them, and every line of it read on its own by list_read_line.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "textio/input_unit.h"
#include "core/io_error.h"
#include "textio/list_read.h"

namespace {

using mbs::ReadItem;

struct Targets {
  std::int32_t integer = -1;
  double real = -1.0;
  float single = -1.0f;
  std::array<double, 7> reals{};
  std::array<std::int32_t, 5> integers{};
  std::array<std::int8_t, 9> codes{};
  std::string name, code;
};

// The item lists the program's readers use, and a few mixtures.
template <class Read>
auto with_items(int layout, Targets& t, Read read) {
  switch (layout % 10) {
    case 0: return read({});
    case 1: return read({t.integer});
    case 2: return read({t.integer, t.real, t.real});
    case 3: return read({ReadItem::text(t.name, 60)});
    case 4: return read({ReadItem::text(t.name, 60), ReadItem::text(t.code, 2)});
    case 5: return read({t.integer, std::span<double>(t.reals)});
    case 6: return read({t.integer, std::span<std::int8_t>(t.codes)});
    case 7: return read({t.single, std::span<std::int32_t>(t.integers), ReadItem::text(t.code, 9)});
    case 8: return read({t.integer, t.real, t.real, t.integer, t.integer});
    default: return read({std::span<std::int32_t>(t.integers), t.integer});
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mbs::fuzz::enter_scratch_directory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mbs::fuzz::Bytes input(data, size);
  const int layout = input.byte();
  const std::uint8_t moves = input.byte();  // bit i: a step back after read i
  const std::string_view text = input.rest();
  mbs::fuzz::write_file("list.txt", text);

  Targets t;
  try {
    mbs::InputUnit unit(3, "list.txt");
    for (int read = 0; read < 40; ++read) {
      mbs::ReadStatus status = with_items(layout + read / 8, t, [&](std::initializer_list<ReadItem> items) {
        return mbs::list_read_status(unit, items);
      });
      if (status == mbs::ReadStatus::end_of_file) break;
      if (moves & (1u << (read % 8))) unit.backspace();
      if (read == 20 && (moves & 1u)) unit.rewind();
    }
    unit.rewind();
    (void)unit.read_line_text(2000);
    unit.backspace();
    with_items(layout, t, [&](std::initializer_list<ReadItem> items) {
      mbs::list_read(unit, items);
      return 0;
    });
  } catch (const mbs::IoError&) {
  }

  std::string_view lines = text;
  while (!lines.empty()) {
    std::size_t end = lines.find('\n');
    std::string_view line = lines.substr(0, end);
    lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
    with_items(layout, t, [&](std::initializer_list<ReadItem> items) { return mbs::list_read_line(line, items); });
  }
  return 0;
}
