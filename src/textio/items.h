#pragma once
// The items of a read or a write: where read values go, and what a write prints.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace mbs {

// Destination of one item of a list-directed or formatted read. A span counts as all its
// elements, in storage order.
class ReadItem {
 public:
  enum class Kind : std::uint8_t { int32, real64, real32, int32_array, real64_array, int8_array, text };

  ReadItem(std::int32_t& value) : kind_(Kind::int32), target_(&value), count_(1) {}
  ReadItem(double& value) : kind_(Kind::real64), target_(&value), count_(1) {}
  ReadItem(float& value) : kind_(Kind::real32), target_(&value), count_(1) {}
  ReadItem(std::span<std::int32_t> values) : kind_(Kind::int32_array), target_(values.data()), count_(values.size()) {}
  ReadItem(std::span<double> values) : kind_(Kind::real64_array), target_(values.data()), count_(values.size()) {}
  ReadItem(std::span<std::int8_t> values) : kind_(Kind::int8_array), target_(values.data()), count_(values.size()) {}
  // A character variable of fixed `length`: the value read is blank-padded or cut.
  static ReadItem text(std::string& value, std::size_t length) {
    ReadItem item(Kind::text, &value, 1);
    item.length_ = length;
    return item;
  }

  Kind kind() const { return kind_; }
  void* target() const { return target_; }
  std::size_t count() const { return count_; }    // number of values the item takes
  std::size_t length() const { return length_; }  // text items: the variable's length

 private:
  ReadItem(Kind kind, void* target, std::size_t count) : kind_(kind), target_(target), count_(count) {}
  Kind kind_;
  void* target_;
  std::size_t count_;
  std::size_t length_ = 0;
};

// One item of a write. Text is written as stored (trailing blanks included). A 4-byte
// integer, an 8-byte real and a 4-byte real keep their kinds, which decide their
// list-directed fields (I12, 1PG24.15E3, 1PG15.7E2).
class WriteItem {
 public:
  enum class Kind : std::uint8_t { int32, real64, real32, text };

  WriteItem(std::int32_t value) : kind_(Kind::int32), int_(value) {}
  WriteItem(double value) : kind_(Kind::real64), real_(value) {}
  WriteItem(float value) : kind_(Kind::real32), real_(value) {}
  WriteItem(std::string_view value) : kind_(Kind::text), text_(value) {}
  WriteItem(const char* value) : kind_(Kind::text), text_(value) {}
  WriteItem(const std::string& value) : kind_(Kind::text), text_(value) {}

  Kind kind() const { return kind_; }
  std::int32_t int_value() const { return int_; }
  double real_value() const { return real_; }  // real32 items hold the float's value
  std::string_view text_value() const { return text_; }

 private:
  Kind kind_;
  std::int32_t int_ = 0;
  double real_ = 0.0;
  std::string_view text_;
};

}  // namespace mbs
