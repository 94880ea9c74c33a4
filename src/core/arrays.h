#pragma once
// The run's arrays: dense and column-major. Element (i, j) of the 1-based description is
// at(i - 1, j - 1) here. Arrays from 128 KB up come from 2 MB-aligned anonymous memory
// advised for transparent huge pages: touching fresh memory page by page costs about
// 13 us per 4 KB page on these machines, which for a 4 GB matrix outweighs reading it.
// The large I/O buffers are byte arrays for the same reason.
// A failed allocation is error 41, a size that overflows the byte count error 179.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace mbs {

// Memory for `count` elements of `element_size` bytes, zero-filled. Blocks from 128 KB up
// are mapped and huge-page advised; small ones come from the heap.
struct AlignedBlockDeleter {
  std::size_t bytes;
  void operator()(void* p) const;
};
using AlignedBlock = std::unique_ptr<void, AlignedBlockDeleter>;
AlignedBlock allocate_block(std::int64_t count, std::size_t element_size);
// The memory an array of `bytes` bytes takes: a mapped one spans whole huge pages.
std::uint64_t allocated_bytes(std::uint64_t bytes);
// Backs a mapped block's memory now, on the calling thread, so that the thread that writes
// it first does not stop for fresh pages; the contents stay as they are, and other threads
// may use the block meanwhile. Nothing happens to heap blocks, nor where the kernel cannot
// (before Linux 5.14).
void populate_block(void* data, std::size_t bytes);

template <class T>
class Array2 {
 public:
  Array2() = default;
  // A negative extent counts as zero.
  Array2(std::int64_t rows, std::int64_t cols)
      : rows_(rows < 0 ? 0 : rows), cols_(cols < 0 ? 0 : cols),
        block_(allocate_block(checked_count(rows_, cols_), sizeof(T))) {}

  bool allocated() const { return block_ != nullptr; }
  std::int64_t rows() const { return rows_; }
  std::int64_t cols() const { return cols_; }
  std::int64_t size() const { return rows_ * cols_; }
  T* data() { return static_cast<T*>(block_.get()); }
  const T* data() const { return static_cast<const T*>(block_.get()); }
  T& at(std::int64_t row, std::int64_t col) { return data()[col * rows_ + row]; }
  const T& at(std::int64_t row, std::int64_t col) const { return data()[col * rows_ + row]; }
  T* column(std::int64_t col) { return data() + col * rows_; }
  const T* column(std::int64_t col) const { return data() + col * rows_; }

 private:
  static std::int64_t checked_count(std::int64_t rows, std::int64_t cols);
  std::int64_t rows_ = 0;
  std::int64_t cols_ = 0;
  AlignedBlock block_{nullptr, AlignedBlockDeleter{0}};
};

// A vector is a one-column array.
template <class T>
class Array1 : public Array2<T> {
 public:
  Array1() = default;
  explicit Array1(std::int64_t n) : Array2<T>(n, 1) {}
  T& operator[](std::int64_t i) { return this->data()[i]; }
  const T& operator[](std::int64_t i) const { return this->data()[i]; }
};

// Element count rows x cols, checked so that the byte count fits: error 179 otherwise.
std::int64_t checked_element_count(std::int64_t rows, std::int64_t cols, std::size_t element_size);

template <class T>
std::int64_t Array2<T>::checked_count(std::int64_t rows, std::int64_t cols) {
  return checked_element_count(rows, cols, sizeof(T));
}

}  // namespace mbs
